// The technical log beside the program: the driver's words of a failure, bounded in size.
#include "core/errorlog.h"
#include "core/query.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using ErrorLogTest = DbTest;

QString read(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as an empty string, so a missing log shows up as a failed
    // text check instead of a crash.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST_F(ErrorLogTest, AFailedStatementShowsTheReasonAndLeavesTheDriversWordsInTheLog) {
    try {
        Query().sql("select nosuchcolumn from nosuchtable").open();
        FAIL() << "a statement over no table ran";
    } catch (const DbError& e) {
        // The operator's message has exactly two lines, a plain reason and the log's path. The
        // driver's own text, which names the table, is looked for in the log further down.
        const QStringList lines = e.message().split('\n');
        ASSERT_EQ(lines.size(), 2) << e.message().toStdString();
        EXPECT_EQ(lines[0], "数据库错误：数据库没有执行这次操作。");
        EXPECT_EQ(lines[1], "技术细节已记入日志文件 " + QDir::toNativeSeparators(ErrorLog::file()));
        EXPECT_EQ(QFileInfo(ErrorLog::file()).absolutePath(), QFileInfo(home()).absoluteFilePath());
    }
    const QString log = read(ErrorLog::file());
    EXPECT_TRUE(log.contains("数据库错误：数据库没有执行这次操作。")) << log.toStdString();
    EXPECT_TRUE(log.contains("nosuchtable")) << log.toStdString();
}

TEST_F(ErrorLogTest, TheLogTurnsOverIntoOneOlderPartAndStaysBounded) {
    const QString detail = QString(2000, u'x');
    // The details alone come to nearly three times the limit, so two files cannot hold them all
    // and the oldest records have to go.
    for (int i = 0; i < 3 * int(ErrorLog::kLimitBytes / detail.size()); ++i)
        ASSERT_TRUE(ErrorLog::write(QStringLiteral("第%1次").arg(i), detail));
    ASSERT_TRUE(ErrorLog::write(QStringLiteral("最后一次"), QStringLiteral("the last words")));
    EXPECT_LE(QFileInfo(ErrorLog::file()).size(), ErrorLog::kLimitBytes);
    EXPECT_LE(QFileInfo(ErrorLog::olderFile()).size(), ErrorLog::kLimitBytes);
    // More than half full means the log turned over because it was filling up, not after a few
    // records.
    EXPECT_GT(QFileInfo(ErrorLog::olderFile()).size(), ErrorLog::kLimitBytes / 2);
    EXPECT_TRUE(read(ErrorLog::file()).endsWith("最后一次\n    the last words\n"));
    // No third part.
    EXPECT_EQ(QDir(home()).entryList({"jyclgl-error.log*"}, QDir::Files).size(), 2);
}

}  // namespace
