#pragma once
#include <QList>
#include <QPair>
#include <QString>

// A small INI file: sections and keys compare without regard to case, and the order of
// sections and keys is kept as read, so a rewrite changes only what was assigned.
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
    const Section* find(const QString& section) const;
    QList<Section> m_sections;
};
