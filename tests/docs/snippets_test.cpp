// The code the architecture notes show is code the program runs: every line of a C++ block
// and every SQL statement quoted in the text stands in the sources, as written there.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

const QString kRoot = QStringLiteral(JY_SOURCE_DIR);

QString readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A text as compared: QStringLiteral("x") read as "x", and no white space at all, so that a
// line wrapped otherwise in the notes still matches.
QString normalised(QString text) {
    static const QRegularExpression literal(QStringLiteral(R"(QStringLiteral\(("(?:[^"\\]|\\.)*")\))"));
    static const QRegularExpression space(QStringLiteral(R"(\s+)"));
    text.replace(literal, QStringLiteral("\\1"));
    return text.remove(space);
}

// Every source and build file of the program, its tools, benchmarks and tests, normalised.
const QString& sources() {
    static const QString all = [] {
        QString out;
        for (const char* folder : {"app", "core", "system", "masterdata", "costs", "transport", "running", "finance",
                                   "records", "tools", "bench", "tests"}) {
            QDirIterator it(kRoot + QLatin1Char('/') + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                            QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) out += normalised(readFile(it.next())) + QLatin1Char('\n');
        }
        return out;
    }();
    return all;
}

// A line of a C++ block without its trailing comment; empty for what is left out ("...").
QString codeOf(const QString& line) {
    QString code = line;
    const qsizetype comment = code.indexOf(QStringLiteral("  //"));
    if (comment >= 0) code.truncate(comment);
    if (code.trimmed().startsWith(QStringLiteral("//"))) return {};
    if (code.contains(QStringLiteral("...")) || code.contains(QChar(0x2026))) return {};
    return code.trimmed();
}

// What the notes quote: the lines of every C++ block and every statement in backticks.
QStringList quoted(const QString& notes) {
    QStringList out;
    bool inCpp = false;
    for (const QString& line : notes.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.startsWith(QStringLiteral("```"))) {
            inCpp = !inCpp && t == QStringLiteral("```cpp");
            continue;
        }
        if (inCpp) {
            if (const QString code = codeOf(line); !code.isEmpty()) out << code;
        }
    }
    // Statements quoted in the text may wrap over lines.
    static const QRegularExpression span(QStringLiteral(R"(`((?:select|update|insert|delete) [^`]*)`)"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (auto it = span.globalMatch(notes); it.hasNext();) {
        const QString sql = it.next().captured(1);
        if (!sql.contains(QStringLiteral("..."))) out << sql;
    }
    return out;
}

}  // namespace

TEST(ArchitectureNotes, QuoteOnlyCodeTheProgramRuns) {
    const QString notes = readFile(kRoot + QStringLiteral("/docs/architecture.md"));
    ASSERT_FALSE(notes.isEmpty());
    const QStringList lines = quoted(notes);
    EXPECT_GT(lines.size(), 50);   // the blocks were found
    for (const QString& line : lines)
        EXPECT_TRUE(sources().contains(normalised(line))) << "not in the sources: " << line.toStdString();
}

// The comparison finds a line wrapped otherwise and reads the shortened literals, and it
// tells a changed statement.
TEST(ArchitectureNotes, ComparisonIgnoresWrappingButNotWords) {
    EXPECT_EQ(normalised(QStringLiteral("s.head = QStringLiteral(\"select * from x\");")),
              normalised(QStringLiteral("s.head =\n    \"select * from x\";")));
    EXPECT_NE(normalised(QStringLiteral("set dqye= coalesce(dqye,0) - :je")),
              normalised(QStringLiteral("set dqye= round(coalesce(dqye,0) + :je, 4)")));
    EXPECT_EQ(codeOf(QStringLiteral("    r.checks = {...};")), QString());
    EXPECT_EQ(codeOf(QStringLiteral("    x = 1;   // a note")), QStringLiteral("x = 1;"));
}
