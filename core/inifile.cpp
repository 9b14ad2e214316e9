#include "core/inifile.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

#include <unicode/ucnv.h>

namespace {

// The text of a line of the file: UTF-8, else GBK (settings files of the older program are
// GBK), else *readable is false and the text is the UTF-8 reading with its bad bytes replaced.
QString decodeLine(const QByteArray& bytes, bool* readable) {
    *readable = true;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    UErrorCode e = U_ZERO_ERROR;
    UConverter* conv = ucnv_open("GBK", &e);
    if (U_SUCCESS(e)) {
        ucnv_setToUCallBack(conv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &e);
        QString gbk(bytes.size() + 1, Qt::Uninitialized);
        const int n = ucnv_toUChars(conv, reinterpret_cast<UChar*>(gbk.data()), int(gbk.size()), bytes.constData(),
                                    int(bytes.size()), &e);
        ucnv_close(conv);
        if (U_SUCCESS(e) && e != U_STRING_NOT_TERMINATED_WARNING) return gbk.left(n);
    }
    *readable = false;
    return QString::fromUtf8(bytes);
}

QString withoutMarks(QString line) {
    line = line.trimmed();
    // A byte-order mark (an editor may leave one at the head of any line) and the blanks
    // after it go, so the line reads as the writer writes it again: "\uFEFF [a]" is the
    // section a, not a key "[a".
    while (line.startsWith(QChar(0xFEFF))) line = line.mid(1).trimmed();
    return line;
}

}  // namespace

bool IniFile::load(const QString& path) {
    m_sections.clear();
    m_unreadable.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray data = f.readAll();
    QList<QByteArray> raw;
    QStringList lines;
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {   // UTF-16 with its mark
        QStringDecoder utf16(data.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        const QString text = utf16.decode(data.mid(2));
        for (const QString& l : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
            lines << l;
            raw << QByteArray();
        }
    } else {
        for (const QByteArray& l : data.split('\n'))
            for (const QByteArray& part : l.split('\r')) {
                bool readable = true;
                lines << decodeLine(part, &readable);
                raw << (readable ? QByteArray() : part);
            }
    }
    Section* current = nullptr;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = withoutMarks(lines[i]);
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
        QString key = line.left(eq).trimmed();
        QString val = line.mid(eq + 1).trimmed();
        if (!raw[i].isEmpty()) {
            // A line that reads in no encoding: its key and its value are read apart, and a
            // value that still cannot be read is written back as the bytes it was, never as
            // the replacement marks of its reading.
            const QByteArray& bytes = raw[i];
            const qsizetype at = bytes.indexOf('=');
            bool readable = true;
            key = withoutMarks(decodeLine(bytes.left(at), &readable));
            if (!readable) m_unreadable.insert(key, bytes.left(at).trimmed());
            const QByteArray valueBytes = bytes.mid(at + 1).trimmed();
            val = decodeLine(valueBytes, &readable).trimmed();
            if (!readable) m_unreadable.insert(val, valueBytes);
            if (key.isEmpty()) continue;
        }
        bool replaced = false;
        for (auto& e : current->entries)
            if (e.first.compare(key, Qt::CaseInsensitive) == 0) { e.second = val; replaced = true; }
        if (!replaced) current->entries.append({key, val});
    }
    return true;
}

bool IniFile::save(const QString& path) const {
    QByteArray out;
    bool first = true;
    for (const auto& s : m_sections) {
        if (!first) out += '\n';
        first = false;
        out += '[' + s.name.toUtf8() + "]\n";
        for (const auto& e : s.entries) out += bytesOf(e.first) + '=' + bytesOf(e.second) + '\n';
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    return f.write(out) == out.size() && f.commit();
}

QByteArray IniFile::bytesOf(const QString& text) const {
    const auto unread = m_unreadable.constFind(text);
    return unread != m_unreadable.cend() ? unread.value() : text.toUtf8();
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
