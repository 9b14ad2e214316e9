#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

// A small INI file: sections and keys compare without regard to case, and the order of
// sections and keys is kept as read, so a rewrite changes only what was assigned. The file
// is read line by line as UTF-8, else as GBK (the older program's encoding), and is always
// written as UTF-8; a value that reads in neither is written back as the bytes it was.
class IniFile {
public:
    bool load(const QString& path);          // false when the file does not exist
    bool save(const QString& path) const;    // false when it cannot be written

    QString value(const QString& section, const QString& key, const QString& def = {},
                  bool* found = nullptr) const;
    void setValue(const QString& section, const QString& key, const QString& value);
    // Renames the section as written (its lookup stays case-insensitive).
    void setSectionName(const QString& section, const QString& writtenName);
    QStringList keys(const QString& section) const;
    void removeSection(const QString& section);

private:
    struct Section {
        QString name;
        QList<QPair<QString, QString>> entries;
    };
    Section* find(const QString& section);
    // The bytes a key or value is written as: UTF-8, or the bytes of one that could not be read.
    QByteArray bytesOf(const QString& text) const;
    const Section* find(const QString& section) const;
    QList<Section> m_sections;
    QHash<QString, QByteArray> m_unreadable;   // reading of a key or value that could not be read -> its bytes
};
