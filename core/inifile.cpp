#include "core/inifile.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

bool IniFile::load(const QString& path) {
    m_sections.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    QTextStream in(&f);
    Section* current = nullptr;
    while (!in.atEnd()) {
        QString line = in.readLine().trimmed();
        // A byte-order mark (an editor may leave one at the head of any line) and the blanks
        // after it go, so the line reads as the writer writes it again: "\uFEFF [a]" is the
        // section a, not a key "[a".
        while (line.startsWith(QChar(0xFEFF))) line = line.mid(1).trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            current = find(name);
            if (!current) {
                m_sections.append(Section{name, {}});
                current = &m_sections.last();
            }
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0 || !current) continue;
        const QString key = line.left(eq).trimmed();
        const QString val = line.mid(eq + 1).trimmed();
        bool replaced = false;
        for (auto& e : current->entries)
            if (e.first.compare(key, Qt::CaseInsensitive) == 0) { e.second = val; replaced = true; }
        if (!replaced) current->entries.append({key, val});
    }
    return true;
}

bool IniFile::save(const QString& path) const {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
    QTextStream out(&f);
    bool first = true;
    for (const auto& s : m_sections) {
        if (!first) out << "\n";
        first = false;
        out << '[' << s.name << "]\n";
        for (const auto& e : s.entries) out << e.first << '=' << e.second << "\n";
    }
    out.flush();
    return f.commit();
}

IniFile::Section* IniFile::find(const QString& section) {
    for (auto& s : m_sections)
        if (s.name.compare(section, Qt::CaseInsensitive) == 0) return &s;
    return nullptr;
}

const IniFile::Section* IniFile::find(const QString& section) const {
    return const_cast<IniFile*>(this)->find(section);
}

QString IniFile::value(const QString& section, const QString& key, const QString& def, bool* found) const {
    if (found) *found = false;
    if (const Section* s = find(section))
        for (const auto& e : s->entries)
            if (e.first.compare(key, Qt::CaseInsensitive) == 0) {
                if (found) *found = true;
                return e.second;
            }
    return def;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value) {
    Section* s = find(section);
    if (!s) {
        m_sections.append(Section{section, {}});
        s = &m_sections.last();
    }
    for (auto& e : s->entries)
        if (e.first.compare(key, Qt::CaseInsensitive) == 0) { e = {key, value}; return; }
    s->entries.append({key, value});
}

void IniFile::setSectionName(const QString& section, const QString& writtenName) {
    if (Section* s = find(section)) s->name = writtenName;
    else m_sections.append(Section{writtenName, {}});
}

QStringList IniFile::keys(const QString& section) const {
    QStringList out;
    if (const Section* s = find(section))
        for (const auto& e : s->entries) out << e.first;
    return out;
}

void IniFile::removeSection(const QString& section) {
    m_sections.removeIf([&](const Section& s) { return s.name.compare(section, Qt::CaseInsensitive) == 0; });
}
