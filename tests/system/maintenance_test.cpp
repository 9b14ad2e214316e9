/*
 * Backs up and restores a real database file under home(), then runs the initialisation that
 * empties tables. The backup cases tell which file is in place by its departments: 运输部 is written
 * by the set-up, and a case that needs to see a difference changes the live rows to 维修部 after its
 * backup. A restore that succeeds brings 运输部 back, a refused one leaves the live rows alone and
 * the main connection open. Spoiled backups are built from a good one before restoreFrom() reads
 * them. The initialisation cases compare row counts per table before and after a run.
 */
#include "core/backup.h"
#include "core/db/database.h"
#include "core/query.h"
#include "core/schema.h"
#include "system/company.h"
#include "system/initialisation.h"
#include "support/drive.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <functional>

namespace {

// The embedded database: on the network edition the backup copies nothing, so these cases
// open the main connection on the program folder's database file whichever the suite runs on.
class BackupTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (TestOnPostgres()) {
            ConnParams p;
            p.sqliteFile = home() + QStringLiteral("/dat/jyclgl.db");
            QString error;
            // A fatal failure in SetUp keeps the test body from running, so no case works on the
            // server's database by mistake when the file cannot be opened.
            ASSERT_TRUE(Schema::openMigrated(kMainDb, p, &error)) << error.toStdString();
        }
        // The cases compare the whole department list with this one name, so they rely on the base
        // set-up leaving cl_bmb empty.
        addDepartment("运输部");
    }
    static void addDepartment(const QString& name) {
        Query().sql("insert into cl_bmb (bmmc) values (:m)").bind("m", name).exec();
    }
    // Sorted by name, so that a list of two can be compared whatever order the rows were added in.
    static QStringList departments() {
        Query q;
        q.sql("select bmmc from cl_bmb order by bmmc").open();
        return drive::column(q, "bmmc");
    }
    QString live() const { return home() + QStringLiteral("/dat/jyclgl.db"); }
};

TEST_F(BackupTest, BackupThenRestoreBringsTheOldRowsBack) {
    // The Chinese folder name takes the copying through a path outside ASCII as well.
    const QString chosen = home() + QStringLiteral("/外部备份");
    ASSERT_TRUE(QDir().mkpath(chosen));
    // The default folder is made at its first use; a chosen folder is used as it is.
    for (const QString& folder : {Backup::defaultFolder(), chosen}) {
        // Backup and restore answer with an empty string on success and with the text for the user
        // on a refusal.
        EXPECT_EQ(Backup::backupTo(folder), QString()) << folder.toStdString();
        EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/jyclgl.db")).isFile());
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/jyclgl.db-wal")));   // one file stands alone
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"jyclgl.db"});      // no part left behind
    }
    ASSERT_TRUE(Database::isOpen(kMainDb));
    // From here the live rows differ from both copies, so 运输部 can come back only out of the
    // restored file.
    Query().sql("delete from cl_bmb").exec();
    addDepartment("维修部");

    EXPECT_EQ(Backup::restoreFrom(chosen + QStringLiteral("/jyclgl.db")), QString());
    // The restore puts another file in place and still has to hand back an open main connection,
    // which the queries below use.
    EXPECT_TRUE(Database::isOpen(kMainDb));
    EXPECT_EQ(departments(), QStringList{"运输部"});
    addDepartment("维修部");   // the restored database takes new rows
    EXPECT_EQ(departments().size(), 2);
}

TEST_F(BackupTest, BackupRefusesAMissingFolderAndTheDatabasesOwnFolder) {
    // An empty name gets the answer for a missing folder and does not fall back to the default
    // one. The dat folder exists, so it is refused for another reason: a backup there would have
    // the live database's own name.
    const struct {
        QString folder;
        QString message;
    } cases[] = {
        {home() + QStringLiteral("/没有这个文件夹"), QStringLiteral("路径不存在，不能备份！")},
        {QString(), QStringLiteral("路径不存在，不能备份！")},
        {home() + QStringLiteral("/dat"), QStringLiteral("备份路径不对，不能备份！")},
    };
    // The file names are noted before the refusals, so that a part file left behind or a database
    // moved away shows in the comparison below.
    const QStringList before = QDir(home() + QStringLiteral("/dat")).entryList(QDir::Files);
    for (const auto& c : cases) EXPECT_EQ(Backup::backupTo(c.folder), c.message) << c.folder.toStdString();
    // A missing folder is refused and not created, unlike the default folder, which a backup makes
    // for itself.
    EXPECT_FALSE(QFileInfo::exists(cases[0].folder));
    EXPECT_EQ(QDir(home() + QStringLiteral("/dat")).entryList(QDir::Files), before);
    EXPECT_TRUE(Database::isOpen(kMainDb));
    EXPECT_EQ(departments(), QStringList{"运输部"});
}

TEST_F(BackupTest, RestoreRefusesWhatIsNoBackupOfThisSystemAndKeepsTheLiveDatabase) {
    const QString text = home() + QStringLiteral("/文本.db");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("这不是数据库，只是一个文本文件。\n");
    // Closing writes the text out to the disk before the restore reads the file.
    f.close();
    // A sound SQLite file that even has a table called cl_bmb: one familiar table name does not
    // make it a backup of this system.
    const QString foreign = home() + QStringLiteral("/别的程序.db");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "foreign");
        db.setDatabaseName(foreign);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec("create table cl_bmb (iid integer, bmmc text)");
        db.close();
    }
    // Qt wants no QSqlDatabase or QSqlQuery on a connection alive when it is removed, hence the
    // block above, which ends both first.
    QSqlDatabase::removeDatabase("foreign");

    const struct {
        QString file;
        QString starts;
    } cases[] = {
        {home() + QStringLiteral("/没有.db"), QStringLiteral("以前备份的路径或文件找不到,不能恢复！")},
        {text, QStringLiteral("所选文件不是本系统的数据库备份，不能恢复！")},
        {foreign, QStringLiteral("所选文件不是本系统的数据库备份，不能恢复！")},
    };
    for (const auto& c : cases) {
        // Only the beginning is compared, as the answer may go on with more text.
        EXPECT_TRUE(Backup::restoreFrom(c.file).startsWith(c.starts)) << c.file.toStdString();
        EXPECT_TRUE(Database::isOpen(kMainDb));
        EXPECT_EQ(departments(), QStringList{"运输部"});
    }
    // A refused file leaves no half-made copy beside the live database.
    EXPECT_EQ(QDir(home() + QStringLiteral("/dat")).entryList({"*.part"}, QDir::Files), QStringList());
}

// Runs statements on a database file through a connection of its own.
void OnFile(const QString& file, const QStringList& statements) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "onfile");
        db.setDatabaseName(file);
        // ASSERT_TRUE needs a function that returns void, and it leaves only this one: the failure
        // is recorded and the calling test goes on.
        ASSERT_TRUE(db.open());
        // The statements run in order on one connection, so a list may attach a second database
        // and read from it in its next statement.
        for (const QString& st : statements) EXPECT_TRUE(QSqlQuery(db).exec(st)) << st.toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase("onfile");
}

// Only a main database of this program takes the live database's place: not the work
// database, not a file holding only the migrations table, not a backup that lost a table
// or has damaged pages. The live database stays as it was and opens again.
TEST_F(BackupTest, RestoreTakesOnlyAWholeMainDatabaseOfThisSystem) {
    // Taken while 运输部 is the only department; the spoiled files below are made from this copy or
    // measured against it.
    ASSERT_EQ(Backup::backupTo(Backup::defaultFolder()), QString());
    const QString good = Backup::defaultFolder() + QStringLiteral("/jyclgl.db");
    const auto copyOf = [&](const QString& name) {
        const QString f = home() + u'/' + name;
        // EXPECT and not ASSERT, because the lambda returns a value and ASSERT can only return
        // void.
        EXPECT_TRUE(QFile::copy(good, f));
        return f;
    };
    const QString onlyMigrations = home() + QStringLiteral("/只有迁移表.db");
    OnFile(onlyMigrations, {"create table schema_migrations (id varchar(120) primary key, applied datetime)"});
    const QString claimsVersion = home() + QStringLiteral("/只有迁移记录.db");
    // The same empty table as above plus the migration records of a good backup. The records
    // change the answer: the file now counts as one of this system that lacks its tables, so it is
    // called incomplete and not foreign.
    OnFile(claimsVersion, {"create table schema_migrations (id varchar(120) primary key, applied datetime)",
                           "attach database '" + good + "' as b",
                           "insert into schema_migrations select * from b.schema_migrations"});
    const QString noTrips = copyOf(QStringLiteral("缺运输表.db"));
    OnFile(noTrips, {"drop table cl_ysb"});
    const QString damaged = copyOf(QStringLiteral("损坏.db"));
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Makes sure the zeros written next fall inside the file and do not lengthen it. They
        // cover bytes 32768 to 131071 (8 * 4096, then 24 * 4096 more), while 40 * 4096 is 163840.
        // The start of the file with SQLite's header stays whole, so the damage has to be found
        // further in.
        ASSERT_GT(f.size(), 40 * 4096);
        f.seek(8 * 4096);
        f.write(QByteArray(24 * 4096, '\0'));
    }
    const QString notOurs = QStringLiteral("所选文件不是本系统的数据库备份，不能恢复！原有数据没有改变。");
    const QString broken = QStringLiteral("所选备份文件已损坏或不完整，不能恢复！原有数据没有改变。");
    const struct {
        QString file;
        QString starts;
        QString detail;
    } cases[] = {
        {Database::embeddedFile(kLocalDb), notOurs, {}},
        {onlyMigrations, notOurs, {}},
        {claimsVersion, broken, QStringLiteral("文件中缺少数据表：")},   // the first few of them, and how many
        {noTrips, broken, QStringLiteral("cl_ysb")},
        {damaged, broken, {}},
    };
    // After the backup, so that a file wrongly taken would show itself by bringing 运输部 back.
    Query().sql("delete from cl_bmb").exec();
    addDepartment("维修部");
    const QByteArray liveBytes = [&] {
        QFile f(live());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    for (const auto& c : cases) {
        const QString said = Backup::restoreFrom(c.file);
        EXPECT_TRUE(said.startsWith(c.starts)) << c.file.toStdString() << ": " << said.toStdString();
        // contains() is true for an empty string, so a case without a detail asks only for the
        // right beginning.
        EXPECT_TRUE(said.contains(c.detail)) << said.toStdString();
        EXPECT_TRUE(Database::isOpen(kMainDb));
        EXPECT_EQ(departments(), QStringList{"维修部"});
    }
    // The live database opens as it did.
    Database::close(kMainDb);
    // The connection closed above is opened anew from the file, so the rows compared below are
    // those on the disk and not what an old connection still held.
    ConnParams p;
    p.sqliteFile = live();
    QString error;
    ASSERT_TRUE(Schema::openMigrated(kMainDb, p, &error)) << error.toStdString();
    EXPECT_EQ(departments(), QStringList{"维修部"});

    // A backup older than the program lacks the tables of later migrations: it is taken, and
    // opening it adds them.
    const QStringList ids = Schema::migrationIds(DbTarget::Main);
    // Looks for a migration that can be taken out of a backup: one that makes tables, but not
    // cl_bmb, which departments() reads afterwards. The loop does not stop at a hit, so the last
    // fitting one in the list wins. With migrations a, b and c, where c only adds an index, c
    // loses no table and b is kept.
    QString laterId;
    QStringList laterTables;
    const QStringList all = Schema::tablesAfter(DbTarget::Main, ids);
    for (const QString& id : ids) {
        QStringList without = ids;
        without.removeAll(id);
        // The tables there would be if this one migration had not run; whatever is in the full
        // list and not here was made by it.
        const QStringList rest = Schema::tablesAfter(DbTarget::Main, without);
        QStringList lost;
        for (const QString& t : all)
            if (!rest.contains(t)) lost << t;
        if (!lost.isEmpty() && !lost.contains("cl_bmb")) {
            laterId = id;
            laterTables = lost;
        }
    }
    // With no such migration nothing would be dropped below, and the restore would prove nothing
    // about older backups.
    ASSERT_FALSE(laterTables.isEmpty());
    QStringList olderStatements;
    for (const QString& t : laterTables) olderStatements << "drop table " + t;
    // The record goes together with its tables. If it stayed, the file would claim the migration
    // and lack its tables, which is the damaged case refused above; without it the file is simply
    // older.
    olderStatements << "delete from schema_migrations where id = '" + laterId + "'";
    const QString older = copyOf(QStringLiteral("旧版本备份.db"));
    OnFile(older, olderStatements);
    EXPECT_EQ(Backup::restoreFrom(older), QString());
    // 运输部 shows that the older file was really taken; the loop after this shows that opening it
    // made the dropped tables again.
    EXPECT_EQ(departments(), QStringList{"运输部"});
    for (const QString& t : laterTables)
        EXPECT_NO_THROW(Query().sql("select count(*) as expr1000 from " + t).open()) << t.toStdString();
}

// A backup of another shape than the program's own migrations make is refused before anything
// is replaced, in one line that names its first difference: a trigger or view the program
// does not make, a table, column or index it lacks, a column of another type. What a later
// version of the program may add (a table, a column, an index) is taken.
TEST_F(BackupTest, RestoreRefusesABackupOfAnotherShape) {
    ASSERT_EQ(Backup::backupTo(Backup::defaultFolder()), QString());
    const QString good = Backup::defaultFolder() + QStringLiteral("/jyclgl.db");
    // The fuel cards' table made again with its balance a text.
    QStringList cardColumns;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "columns");
        db.setDatabaseName(good);
        ASSERT_TRUE(db.open());
        // The order by cid matters: the rows are later moved with "insert ... select *", which
        // pairs columns by position. Only names and types are carried over, not keys or defaults,
        // and the expected answer still names the type of dqye.
        QSqlQuery q("select name, type from pragma_table_info('cl_ykxxb') order by cid", db);
        while (q.next())
            cardColumns << q.value(0).toString() + u' ' +
                               (q.value(0).toString().compare("dqye", Qt::CaseInsensitive) == 0 ? QStringLiteral("text")
                                                                                                 : q.value(1).toString());
    }
    QSqlDatabase::removeDatabase("columns");
    // Proves that the column was found and changed; otherwise the table would be rebuilt with its
    // own types and the case would test nothing.
    ASSERT_TRUE(cardColumns.contains(QStringLiteral("dqye text"), Qt::CaseInsensitive));
    const QString notOurs = QStringLiteral("所选文件不是本系统的数据库备份，不能恢复！原有数据没有改变。\n原因：");
    const QString broken = QStringLiteral("所选备份文件已损坏或不完整，不能恢复！原有数据没有改变。\n原因：");
    // Something the program does not make, or a column of another type, gets the answer for a
    // foreign file; something missing gets the one for a damaged file. For the table cut down to
    // one column the expected text stops before the column's name, so any of the missing ones may
    // be reported.
    const struct {
        const char* name;
        QStringList statements;
        QString said;   // empty: restored
    } cases[] = {
        {"触发器.db", {"create trigger qk after insert on cl_jyjlb begin delete from cl_ykxxb; end"},
         notOurs + QStringLiteral("文件中有本系统不建立的触发器qk。")},
        {"视图.db", {"create view ykxx as select * from cl_ykxxb"}, notOurs + QStringLiteral("文件中有本系统不建立的视图ykxx。")},
        {"缺列.db", {"alter table cl_ykxxb drop column dqye"}, broken + QStringLiteral("数据表cl_ykxxb中缺少列dqye。")},
        {"一列.db", {"drop table cl_jyjlb", "create table cl_jyjlb (x text)"}, broken + QStringLiteral("数据表cl_jyjlb中缺少列")},
        {"缺索引.db", {"drop index ix_cl_jyjlb_drxh"}, broken + QStringLiteral("数据表cl_jyjlb中缺少索引ix_cl_jyjlb_drxh。")},
        {"改类型.db",
         {"create table ykxx (" + cardColumns.join(", ") + ")", "insert into ykxx select * from cl_ykxxb", "drop table cl_ykxxb",
          "alter table ykxx rename to cl_ykxxb"},
         notOurs + QStringLiteral("数据表cl_ykxxb中的列dqye类型不对。")},
        {"新版本.db", {"create table cl_xbb (a text)", "alter table cl_bmb add column xbz text", "create index ix_xbb on cl_bmb (bmmc)"}, {}},
    };
    Query().sql("delete from cl_bmb").exec();
    addDepartment("维修部");
    // The case that is restored has to stay last: it puts 运输部 into the live database, and a
    // refusal after it would no longer find 维修部.
    for (const auto& c : cases) {
        const QString file = home() + u'/' + QString::fromUtf8(c.name);
        // QFile::copy() does not overwrite, so each case needs a file name of its own.
        ASSERT_TRUE(QFile::copy(good, file));
        OnFile(file, c.statements);
        const QString said = Backup::restoreFrom(file);
        if (c.said.isEmpty()) {
            EXPECT_EQ(said, QString());
            EXPECT_EQ(departments(), QStringList{"运输部"});
            continue;
        }
        EXPECT_TRUE(said.startsWith(c.said)) << c.name << ": " << said.toStdString();
        // One line break means two lines: the system's sentence and a single reason.
        EXPECT_EQ(said.count(u'\n'), 1) << said.toStdString();
        EXPECT_TRUE(Database::isOpen(kMainDb));
        EXPECT_EQ(departments(), QStringList{"维修部"});
    }
}

// A damaged backup is refused in a few lines: the system's sentence, a short Chinese reason,
// and at most one line of the library's own words (its integrity check can report a hundred
// problems), so the box fits the screen. The live database stays.
TEST_F(BackupTest, ADamagedBackupIsRefusedInAFewChineseLines) {
    for (int i = 0; i < 3000; ++i) addDepartment(QStringLiteral("部门%1").arg(i));   // many pages
    ASSERT_EQ(Backup::backupTo(Backup::defaultFolder()), QString());
    const QString good = Backup::defaultFolder() + QStringLiteral("/jyclgl.db");
    QByteArray whole;
    {
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        whole = f.readAll();
    }
    // The widest damage below ends at byte 196608 (8 * 4096 plus 40 * 4096), well inside the
    // 262144 asked for here.
    ASSERT_GT(whole.size(), 64 * 4096);
    // Each kind of harm works on its own copy of the good bytes, so the damages do not add up. The
    // file is closed when f goes out of scope, before its path is used.
    const auto damaged = [&](const char* name, const std::function<void(QByteArray&)>& harm) {
        QByteArray bytes = whole;
        harm(bytes);
        const QString file = home() + u'/' + QString::fromUtf8(name);
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return file;
    };
    // Forty blocks zeroed after an untouched beginning, the start of nearly every block
    // overwritten, the second half cut off, and bytes 100 to 499 overwritten. The last leaves
    // SQLite's header of 100 bytes whole and spoils the list of tables right behind it. The
    // replacements are as long as what they replace, so those files keep their size.
    const QString files[] = {
        damaged("页被清零.db", [](QByteArray& b) { b.replace(8 * 4096, 40 * 4096, QByteArray(40 * 4096, '\0')); }),
        damaged("页被乱写.db", [](QByteArray& b) {
            // Begins at byte 8192, so the first two blocks stay; in each later one the first 64
            // bytes go, where SQLite keeps what describes the page.
            for (qsizetype i = 2 * 4096; i < b.size(); i += 4096) b.replace(i, 64, QByteArray(64, '\x5a'));
        }),
        damaged("截去一半.db", [](QByteArray& b) { b.truncate(b.size() / 2); }),
        damaged("目录页损坏.db", [](QByteArray& b) { b.replace(100, 400, QByteArray(400, '\x07')); }),
    };
    Query().sql("delete from cl_bmb").exec();
    addDepartment("维修部");
    for (const QString& file : files) {
        const QString said = Backup::restoreFrom(file);
        SCOPED_TRACE(said.toStdString());
        const QStringList lines = said.split(u'\n');
        // Fatal, since lines.at(1) below would be out of range for an answer of one line.
        ASSERT_GE(lines.size(), 2) << file.toStdString();
        EXPECT_LE(lines.size(), 3);
        EXPECT_EQ(lines.at(0), QStringLiteral("所选备份文件已损坏或不完整，不能恢复！原有数据没有改变。"));
        EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("原因："))) << file.toStdString();
        // No ASCII letter may stand in the reason, while digits and punctuation may. The library's
        // English words are let in only on the third line.
        for (const QChar c : lines.at(1)) EXPECT_FALSE(c.isLetter() && c.unicode() < 0x80) << file.toStdString();
        if (lines.size() == 3) {
            EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("技术信息：")));
            // The limit counts the five characters of the label too, which leaves 105 for the
            // library's text.
            EXPECT_LE(lines.at(2).size(), 110);
        }
        EXPECT_TRUE(Database::isOpen(kMainDb));
        EXPECT_EQ(departments(), QStringList{"维修部"});
    }
}

TEST_F(BackupTest, RestoreWaitsUntilNoOtherProgramHoldsTheDatabase) {
    ASSERT_EQ(Backup::backupTo(Backup::defaultFolder()), QString());
    addDepartment("维修部");
    ConnParams other;
    other.sqliteFile = live();
    // A second connection in this process plays the other program; the restore has to notice it
    // although the main connection is the program's own.
    ASSERT_TRUE(Schema::openMigrated(QStringLiteral("other"), other));
    Query(QStringLiteral("other")).sql("select count(*) as expr1000 from cl_bmb").open();
    const QString refusal = Backup::restoreFrom(Backup::defaultFolder() + QStringLiteral("/jyclgl.db"));
    // Closed before the checks, so that the file is free again even when one of them fails.
    Database::close(QStringLiteral("other"));
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("出错!系统恢复数据时,应关闭所有数据表"))) << refusal.toStdString();
    // The backup holds 运输部 alone, so both names together mean the live file was kept. The inner
    // parentheses keep the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(departments(), (QStringList{"维修部", "运输部"}));
}

// Every table of the main database, as the database lists it.
QStringList MainTables() {
    Query q;
    if (TestOnPostgres())
        q.sql("select table_name as name from information_schema.tables where table_schema = current_schema() "
              "and table_type = 'BASE TABLE'");
    else
        q.sql("select name from sqlite_master where type = 'table' and name not like 'sqlite%'");
    q.open();
    QStringList out = drive::column(q, "name");
    // The record of migrations is not the user's data: a row added to it by fillEveryTable() would
    // be a migration that does not exist.
    out.removeAll(QStringLiteral("schema_migrations"));
    return out;
}

// Keeps the order of the groups and any repeated name, which the check for duplicates depends on.
QStringList ListedTables(const std::vector<Initialisation::Group>& groups) {
    QStringList out;
    for (const auto& g : groups) out << g.tables;
    return out;
}

class InitialisationTest : public DbTest {
protected:
    // One more row in every table that takes one without values; the row counts after it.
    QHash<QString, int> fillEveryTable() {
        QHash<QString, int> counts;
        for (const QString& t : MainTables()) {
            try {
                Query().sql(QStringLiteral("insert into %1 default values").arg(t)).exec();
            } catch (const DbError&) {
                // a table whose columns need values keeps what it has
            }
            // Counted after the attempt, so the number covers the rows of the set-up as well as
            // the new one.
            counts.insert(t, drive::rowCount(t.toLatin1().constData()));
        }
        return counts;
    }
};

TEST_F(InitialisationTest, EmptiesExactlyItsTablesInOneRunAndKeepsTheRest) {
    const QStringList listed = ListedTables(Initialisation::Groups());
    // A set drops repeats, so equal sizes mean that no table is listed twice.
    EXPECT_EQ(listed.size(), QSet<QString>(listed.begin(), listed.end()).size());
    const QHash<QString, int> before = fillEveryTable();
    // value() gives 0 for a name it does not know, so a misspelt table fails here just as an empty
    // one does.
    for (const QString& t : listed) EXPECT_GT(before.value(t), 0) << t.toStdString();   // each exists and has rows
    QList<int> positions;
    Initialisation::Run([&](int p) { positions << p; });
    EXPECT_EQ(positions, (QList<int>{10, 30, 60, 70, 80, 95, 100}));
    // Goes over all the tables and not only the listed ones: a listed table must be empty, and
    // another must have exactly the rows it had.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(drive::rowCount(it.key().toLatin1().constData()), listed.contains(it.key()) ? 0 : it.value())
            << it.key().toStdString();
    // Fleets and operators stay; the company row goes, so the look-ahead reads empty.
    Query q;
    q.sql("select count(*) as expr1000 from cl_sscdb where sscd= :s").bind("s", QStringLiteral("管理所有车队")).open();
    EXPECT_EQ(q.integer("expr1000"), 1);
    EXPECT_GT(drive::rowCount("userk"), 0);
    EXPECT_EQ(LoadCompanyRow().fzr, QString());
}

TEST_F(InitialisationTest, AFailingStatementLeavesEveryTableAsItWas) {
    std::vector<Initialisation::Group> groups = Initialisation::Groups();
    // Put third in the fifth group, so that four whole groups and two tables of this one come
    // before the error and have to be undone.
    groups[4].tables.insert(2, QStringLiteral("cl_no_such_table"));
    const QHash<QString, int> before = fillEveryTable();
    QList<int> positions;
    EXPECT_THROW(Initialisation::Run([&](int p) { positions << p; }, groups), DbError);
    // The first four groups report 10, 30, 60 and 70; the fifth fails before it gets to its 80.
    EXPECT_EQ(positions, (QList<int>{10, 30, 60, 70}));
    for (const QString& t : ListedTables(Initialisation::Groups()))
        EXPECT_EQ(drive::rowCount(t.toLatin1().constData()), before.value(t)) << t.toStdString();
}

}  // namespace
