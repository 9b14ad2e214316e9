/*
 * Drives the login dialog and the checks behind it against a test database: texts are put into its
 * fields, a button or Enter is pressed, and then the recorded prompts, session globals, settings
 * and vehicle rows are compared. The fixture points the login's connection at the test database
 * and adds one operator, zhang with password 123; several tests also use an admin account that is
 * already there. Recorded prompts pile up until they are reset, so tests that compare the whole
 * list depend on what was pressed before. Some tests apply to one database kind and skip
 * themselves on the other.
 */
#include "core/login.h"
#include "core/ui/login_window.h"
#include "system/operators.h"
#include "core/passwords.h"
#include "core/ui/prompt.h"
#include "core/query.h"
#include "core/session.h"
#include "records/leave.h"
#include "support/fixtures.h"
#include "transport/dispatch.h"
#include "support/testenv.h"

#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class LoginTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        const ConnParams p = mainParams();
        // The parameters are captured by value because the hook outlives SetUp. On Postgres the
        // host comes from the server passed in, so a wrong server name really fails to connect;
        // the embedded database ignores it.
        Login::setConnectionParams([p](const QString& server) {
            ConnParams c = p;
            if (c.kind == DbKind::Postgres) c.host = server;
            return c;
        });
        // The dialog shows this value in its server field, so it has to be set before a test
        // creates the dialog.
        settings().str_server = mainParams().host;
        Operators::Operator op;
        op.dm = QStringLiteral("zhang");
        op.loginuser = QStringLiteral("张三");
        op.userid = QStringLiteral("002");
        op.grant1 = QStringLiteral("一车队");
        op.qxsm = QStringLiteral("无");
        Operators::save(op, QStringLiteral("123"));
    }
    void TearDown() override {
        // The hook belongs to the login module, not to the fixture, and would carry over into
        // later tests. Setting an empty one hands the choice back to the settings.
        Login::setConnectionParams({});
        DbTest::TearDown();
    }

    // One press of 登录 with these texts.
    void press(Tloginfm& dlg, const QString& code, const QString& password) {
        dlg.Edit1->setText(code);
        dlg.Edit2->setText(password);
        QTest::mouseClick(dlg.spSkinButton3, Qt::LeftButton);
    }

    // Gives the first column of the first row as text, so counts compare as "0" or "2". No row
    // gives a null string, which also compares equal to an empty one.
    static QString scalar(const QString& sql) {
        Query q;
        q.sql(sql).open();
        return q.isEmpty() ? QString() : q.valueAt(0, 0).toString();
    }
};

TEST_F(LoginTest, AttemptsCountOnlyUnknownCodesAndWrongPasswords) {
    struct Attempt {
        const char* code;
        const char* password;
        const char* message;
        // Whether this press adds to the failure count. Presses stopped by the field checks, for
        // an empty field or a password that is not all digits, do not.
        bool counted;
    };
    const Attempt attempts[] = {
        {"admin", "", "请输和用户名和密码", false},
        {"", "1", "请输和用户名和密码", false},
        {"admin", "12a", "密码必须为数字值！", false},
        {"admin", "2", "口令错误!,请核对后重新输入！", true},
        {"admin", "", "请输和用户名和密码", false},
        {"zhang", "0123", "口令错误!,请核对后重新输入！", true},   // the whole text counts
        {"admin", "abc", "密码必须为数字值！", false},
        {"nobody", "1", "用户或密码输入不对！", true},
    };
    // One dialog serves all the attempts, since the count lives in it. The order of the table
    // matters: the counted rows are the fourth, sixth and eighth, and the uncounted ones between
    // them must neither raise nor clear the count.
    Tloginfm dlg;
    dlg.show();
    int counted = 0;
    for (const Attempt& a : attempts) {
        // Without the reset the list would also hold the messages of earlier attempts, and the
        // comparison with a single text would fail.
        Prompt::reset();
        press(dlg, QString::fromUtf8(a.code), QString::fromUtf8(a.password));
        EXPECT_EQ(Prompt::texts(), QStringList{QString::fromUtf8(a.message)}) << a.code << "/" << a.password;
        if (a.counted) ++counted;
        EXPECT_EQ(dlg.failedAttempts(), counted);
        // The dialog stays open at one and two counted failures and closes itself on the third,
        // which is the last row.
        EXPECT_EQ(dlg.isVisible(), counted < 3) << "after " << a.code << "/" << a.password;
    }
    EXPECT_FALSE(dlg.loginSucceeded());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(SessionUserCode.isEmpty());
    // Every counted press saved the typed code.
    EXPECT_EQ(settings().strjczy, QStringLiteral("nobody"));
}

TEST_F(LoginTest, TwoFailuresThenTheRightPasswordLogsIn) {
    Tloginfm dlg;
    dlg.show();
    press(dlg, QStringLiteral("zhang"), QStringLiteral("1"));
    press(dlg, QStringLiteral("zhang"), QStringLiteral("12"));
    // Both wrong passwords are digits, so they got past the format check and were counted. A third
    // failure would close the dialog, but the right password is still accepted here.
    EXPECT_TRUE(dlg.isVisible());
    dlg.Edit1->setText(QStringLiteral(" zhang"));
    press(dlg, QStringLiteral("zhang"), QStringLiteral("123"));
    EXPECT_TRUE(dlg.loginSucceeded());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(SessionUserCode, QStringLiteral("zhang"));
}

TEST_F(LoginTest, SuccessSetsLoginValuesVehiclesLeaveAndSettings) {
    Query q;
    // One vehicle for each state that is not free. The plate is built from the state, so 车维修 is
    // the vehicle under 维修 and later queries can pick it by name.
    for (const char* state : {"出车", "维修", "其它"})
        q.sql(QStringLiteral("insert into cl_cldab (cphm, dqzt, sscd) values (:c, :s, :f)"))
            .bind("c", QStringLiteral("车%1").arg(QString::fromUtf8(state)))
            .bind("s", QString::fromUtf8(state))
            .bind("f", QStringLiteral("一车队"))
            .exec();
    const QDateTime now = QDateTime::currentDateTime();
    // Two leaves: one ended yesterday, the other runs two more days. Neither insert sets wjbz; the
    // check after the failed attempt finds 否 on both.
    q.sql(QStringLiteral("insert into cl_bsjb (cphm, jssj) values (:c, :t)")).bind("c", QStringLiteral("车其它")).bind("t", now.addDays(-1)).exec();
    q.sql(QStringLiteral("insert into cl_bsjb (cphm, jssj) values (:c, :t)")).bind("c", QStringLiteral("车出车")).bind("t", now.addDays(2)).exec();
    q.sql(QStringLiteral("insert into cl_sscdb (sscd) values (:s)")).bind("s", QStringLiteral("一车队")).exec();
    q.sql(QStringLiteral("update cl_sygsmcb set gsmc= :g")).bind("g", QStringLiteral("某运输公司")).exec();

    // A failed attempt touches no data but keeps the typed code.
    Tloginfm dlg;
    int rightsApplied = 0, statusShown = 0;
    // The callbacks are counted, so the test can tell that a failed attempt calls no
    // applyMenuRights and that a success calls each of the two exactly once.
    dlg.applyMenuRights = [&] { ++rightsApplied; };
    dlg.showLoginStatus = [&] { ++statusShown; };
    dlg.show();
    press(dlg, QStringLiteral("zhang "), QStringLiteral("9"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from cl_cldab where dqzt='可用'")), QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from cl_bsjb where wjbz='否'")), QStringLiteral("2"));
    // The typed code is kept with its trailing space in strjczy, while strgbid holds it without.
    EXPECT_EQ(settings().strjczy, QStringLiteral("zhang "));
    EXPECT_EQ(settings().strgbid, QStringLiteral("zhang"));
    EXPECT_TRUE(SessionUserCode.isEmpty());
    EXPECT_EQ(rightsApplied, 0);

    // Enter in the password field logs in.
    dlg.Edit1->setText(QStringLiteral("zhang"));
    dlg.Edit2->setText(QStringLiteral("123"));
    QTest::keyClick(dlg.Edit2, Qt::Key_Return);
    ASSERT_TRUE(dlg.loginSucceeded());
    EXPECT_EQ(SessionUserCode, QStringLiteral("zhang"));
    EXPECT_EQ(SessionUserId, QStringLiteral("002"));
    EXPECT_EQ(SessionUserName, QStringLiteral("张三"));
    EXPECT_EQ(SessionFleet, QStringLiteral("一车队"));
    EXPECT_EQ(SessionModifyRight, QStringLiteral("无"));
    EXPECT_EQ(CurrentFleet, QStringLiteral("管理所有车队"));   // the first fleet row
    EXPECT_EQ(CompanyName, QStringLiteral("某运输公司"));
    // Every vehicle is free again but the one its still open leave holds.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from cl_cldab where dqzt<>'可用' and cphm<>'车出车'")), QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("select dqzt from cl_cldab where cphm='车出车'")), QStringLiteral("出车"));
    // The ended leave is closed and its vehicle freed; the running one stays open and its vehicle
    // keeps its state.
    EXPECT_EQ(scalar(QStringLiteral("select wjbz from cl_bsjb where cphm='车其它'")), QStringLiteral("是"));
    EXPECT_EQ(scalar(QStringLiteral("select wjbz from cl_bsjb where cphm='车出车'")), QStringLiteral("否"));
    EXPECT_EQ(rightsApplied, 1);
    EXPECT_EQ(statusShown, 1);
    // A second object reads the same path, so this checks what reached the settings file and not
    // just the values in memory.
    TGlobal reread(settings().path);
    EXPECT_EQ(reread.strjczy, QStringLiteral("zhang"));
}

// Another workstation logging in must not free a vehicle that is out or on leave: its return
// stays possible and a second dispatch stays refused.
TEST_F(LoginTest, ALoginKeepsVehiclesOutOnADispatchOrOnOpenLeave) {
    // Each plate has its own part: 甘A001 stays out on a dispatch, 甘A002 is on an open leave, 甘A003
    // is only marked 维修, and 甘A004 has come back from a dispatch before being marked the same way.
    for (const char* plate : {"甘A001", "甘A002", "甘A003", "甘A004"}) AddVehicle(QString::fromUtf8(plate), QStringLiteral("一车队"));
    Query().sql(QStringLiteral("update cl_cldab set dqzt='可用'")).exec();
    const auto state = [](const char* plate) {
        return Query().sql(QStringLiteral("select dqzt from cl_cldab where cphm= :c")).bind("c", QString::fromUtf8(plate)).open().str("dqzt");
    };
    const Dispatch::Times times{QTime(8, 0), QTime(18, 0)};
    // Save returns an empty result when it accepts the dispatch and an error with a message when
    // it refuses, so success is asserted with ASSERT_FALSE.
    const auto dispatch = [&](const char* plate) {
        return Dispatch::Save({{"cphm", QString::fromUtf8(plate)}, {"Ccsj", QStringLiteral("2024-05-06")}, {"Cclc", QStringLiteral("1000")},
                               {"Jsrxm", QStringLiteral("王五")}, {"Yjhcsj", QString()}},
                              times);
    };
    ASSERT_FALSE(dispatch("甘A001"));
    // A dispatch that came back holds nothing.
    ASSERT_FALSE(dispatch("甘A004"));
    // TripToReturn is dereferenced unchecked; the dispatch accepted just above gives it a trip to
    // find.
    ASSERT_FALSE(Dispatch::SaveReturn(*Dispatch::TripToReturn(QStringLiteral("甘A004")),
                                      {{"cphm", QStringLiteral("甘A004")}, {"Hcsj", QStringLiteral("2024-05-07")}}, QTime(9, 0)));
    // The state is written directly, so nothing backs it: no open trip and no leave. The login is
    // expected to free both vehicles, which for 甘A004 shows that a finished dispatch no longer
    // counts.
    Query().sql(QStringLiteral("update cl_cldab set dqzt='维修' where cphm in ('甘A003', '甘A004')")).exec();
    const QDateTime now = QDateTime::currentDateTime();
    ASSERT_FALSE(Leave::Add({{"Jsrxm", QStringLiteral("张三")}, {"Cphm", QStringLiteral("甘A002")}, {"Sjmc", QStringLiteral("病假")},
                             {"Kssj", now.addDays(-1).toString("yyyy-MM-dd HH:mm:ss")},
                             {"Jssj", now.addDays(3).toString("yyyy-MM-dd HH:mm:ss")}, {"bz", QString()}}));
    // Adding the leave has itself moved the vehicle to 其它. Without this check, the same state
    // after the login would prove little.
    ASSERT_EQ(state("甘A002"), QStringLiteral("其它"));

    // Starts the session without dialog or password, as a login from another workstation would
    // while these vehicles are out.
    Login::startSession(QStringLiteral("zhang"));
    EXPECT_EQ(state("甘A001"), QStringLiteral("出车"));
    EXPECT_EQ(state("甘A002"), QStringLiteral("其它"));
    EXPECT_EQ(state("甘A003"), QStringLiteral("可用"));
    EXPECT_EQ(state("甘A004"), QStringLiteral("可用"));

    const auto second = dispatch("甘A001");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->message, Dispatch::kNotAvailable);
    // The trip must still be found after the login. Saving its return is then what frees the
    // vehicle, not the login.
    const auto trip = Dispatch::TripToReturn(QStringLiteral("甘A001"));
    ASSERT_TRUE(trip);
    const auto r = Dispatch::SaveReturn(*trip, {{"cphm", QStringLiteral("甘A001")}, {"Hcsj", QStringLiteral("2024-05-07")}}, QTime(9, 0));
    ASSERT_FALSE(r) << r->message.toStdString();
    EXPECT_EQ(state("甘A001"), QStringLiteral("可用"));
}

TEST_F(LoginTest, ClearDigitsOfAnOlderDatabaseAreAcceptedOnceAndRehashed) {
    // Overwrites the stored password with the bare digit, the form an older database holds.
    Query().sql(QStringLiteral("update userk set pd= :pd where dm='zhang'")).bind("pd", QStringLiteral("7")).exec();
    // The comparison is by text, not by number: 007 does not match 7. A failed check must also
    // leave the stored value as it is, so the next line still finds the digit.
    EXPECT_EQ(Login::checkOperator(QStringLiteral("zhang"), QStringLiteral("007")), Login::Check::WrongPassword);
    EXPECT_EQ(scalar(QStringLiteral("select pd from userk where dm='zhang'")), QStringLiteral("7"));
    EXPECT_EQ(Login::checkOperator(QStringLiteral("zhang"), QStringLiteral("7")), Login::Check::Ok);
    const QString stored = scalar(QStringLiteral("select pd from userk where dm='zhang'"));
    EXPECT_TRUE(Passwords::isHash(stored));
    EXPECT_TRUE(Passwords::verify(QStringLiteral("7"), stored));
    // The same password is checked again, this time against the hash that the first success
    // stored.
    EXPECT_EQ(Login::checkOperator(QStringLiteral("zhang"), QStringLiteral("7")), Login::Check::Ok);
}

TEST_F(LoginTest, ExitAndCloseEndWithoutSuccess) {
    {
        // The inner block destroys the first dialog before the second is created, so the exit
        // button and the window's own close are each tried on a fresh one.
        Tloginfm dlg;
        dlg.show();
        QTest::mouseClick(dlg.spSkinButton1, Qt::LeftButton);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_FALSE(dlg.loginSucceeded());
    }
    Tloginfm dlg;
    dlg.show();
    dlg.close();
    EXPECT_FALSE(dlg.loginSucceeded());
}

TEST_F(LoginTest, AWrongServerEndsTheLoginAtOnceSayingWhy) {
    if (!TestOnPostgres()) GTEST_SKIP() << "the embedded database has no server";
    Tloginfm dlg;
    dlg.show();
    EXPECT_EQ(dlg.Edit3->text(), mainParams().host);
    // The parts of an IPv4 address end at 255, so this text is no valid address and cannot reach a
    // machine by accident.
    dlg.Edit3->setText(QStringLiteral("256.0.0.1"));
    press(dlg, QStringLiteral("admin"), QString());   // the server fails before the fields are looked at
    ASSERT_EQ(Prompt::texts().size(), 1);
    const QStringList lines = Prompt::texts().first().split(u'\n');
    // The message is a fixed first line followed by the reason. The line count is asserted first
    // because lines[1] would be out of range on a message without a reason.
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("SQL数据库连接不对！"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("找不到服务器“256.0.0.1”"))) << lines[1].toStdString();
    // A connection failure closes the dialog on the first press; wrong passwords get three.
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.loginSucceeded());
}

TEST_F(LoginTest, AnUnknownDatabaseKindIsRefusedNotReadAsSqlite) {
    Login::setConnectionParams({});   // the settings decide
    settings().str_dbkind = QStringLiteral("mssql");
    Tloginfm dlg;
    dlg.show();
    press(dlg, QStringLiteral("admin"), QStringLiteral("1"));
    EXPECT_EQ(Prompt::texts(),
              QStringList{QStringLiteral("SQL数据库连接不对！\n设置文件中的数据库类型 str_dbkind=“mssql” 不对，只能是 sqlite 或 postgres。")});
    EXPECT_FALSE(dlg.loginSucceeded());
    // Had the unknown kind been taken for SQLite, a main database would now be open.
    EXPECT_FALSE(Database::isOpen(kMainDb));
}

TEST_F(LoginTest, EmbeddedDatabaseShowsNoServerToType) {
    if (TestOnPostgres()) GTEST_SKIP();
    // Gives the settings a server name that the embedded database has no use for. The successful
    // login below must leave it in place, although the user could not type in the server field.
    settings().str_server = QStringLiteral("myserver");
    Tloginfm dlg;
    dlg.show();
    EXPECT_TRUE(dlg.Edit3->isReadOnly());
    EXPECT_FALSE(dlg.Edit3->placeholderText().isEmpty());
    press(dlg, QStringLiteral("admin"), QStringLiteral("1"));
    EXPECT_TRUE(dlg.loginSucceeded());
    EXPECT_EQ(settings().str_server, QStringLiteral("myserver"));
}

}  // namespace

// The key file is lost: the network edition asks for the database password at the login,
// and keeps the typed one (sealed anew) only when the connection opens with it.
TEST_F(LoginTest, ALostDatabasePasswordIsAskedForAndKeptOnlyWhenItConnects) {
    settings().str_dbkind = QStringLiteral("postgres");
    settings().str_pass = QStringLiteral("right1");
    settings().str_adminpass = QStringLiteral("4711");
    // The order matters: saving seals both passwords with the key file, removing that file makes
    // them unreadable, and only the reload notices the loss.
    ASSERT_TRUE(settings().Save());
    ASSERT_TRUE(QFile::remove(settings().keyPath));
    settings().Load();
    ASSERT_TRUE(settings().secretLost(QStringLiteral("str_pass")));
    ASSERT_EQ(settings().unopenedSecrets(), (QStringList{"str_pass", "str_adminpass"}));
    const ConnParams p = mainParams();
    // The hook reads the password from the settings each time it is called, so it sees the one
    // just typed. Any text but right1 is reported as refused, which lets the test run on either
    // database kind.
    Login::setConnectionParams([p](const QString&) {
        ConnParams c = p;
        if (Settings().str_pass != QStringLiteral("right1")) c.problem = QStringLiteral("服务器拒绝了登录。");
        return c;
    });
    const QString ask = QStringLiteral("密钥文件丢失，请重新输入数据库密码（登录名 sa）：");
    {
        Tloginfm dlg;
        dlg.show();
        // The answer has to be queued before the press, because the question is asked while the
        // click is being handled.
        Prompt::setNextText(QStringLiteral("wrong"));
        press(dlg, QStringLiteral("admin"), QStringLiteral("1"));
        EXPECT_EQ(Prompt::texts(), (QStringList{ask, QStringLiteral("SQL数据库连接不对！\n服务器拒绝了登录。")}));
        EXPECT_FALSE(dlg.loginSucceeded());
        EXPECT_TRUE(settings().secretLost(QStringLiteral("str_pass")));   // the wrong one is not kept
        // After the failed connection both secrets still count as unopened, so the next login asks
        // again and nothing sealed has been given up yet.
        EXPECT_EQ(settings().unopenedSecrets(), (QStringList{"str_pass", "str_adminpass"}));
    }
    // Clears the two texts of the failed round, so the list below can show that the second login
    // asked once and reported nothing else.
    Prompt::reset();
    Tloginfm dlg;
    dlg.show();
    Prompt::setNextText(QStringLiteral("right1"));
    press(dlg, QStringLiteral("admin"), QStringLiteral("1"));
    EXPECT_EQ(Prompt::texts(), QStringList{ask});
    EXPECT_TRUE(dlg.loginSucceeded());
    EXPECT_FALSE(settings().secretLost(QStringLiteral("str_pass")));
    TGlobal again(settings().path);   // sealed anew with a new key file
    EXPECT_EQ(again.str_pass, QStringLiteral("right1"));
    // What the lost key sealed is given up: cleared, and no warning at the next start.
    EXPECT_EQ(again.str_adminpass, QString());
    EXPECT_TRUE(again.unopenedSecrets().isEmpty());
    EXPECT_EQ(again.lostKeyMessage(), QString());
}
