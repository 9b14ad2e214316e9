/*
 * Checks who may do what: the rows a new database starts with, the modify right, the fleet scope,
 * the grants per operator and the window that edits them. The menu layout is the source; fcd holds
 * its governed menus, scd their items, and yhqxb the names granted to each operator.
 * Login::startSession brings a catalogue that lacks entries back in line with the layout and gives
 * the administrator what was added. The window tests work on the same tables through Tyhsqglfm,
 * where the active list decides which buttons are enabled. Session values such as SessionFleet and
 * SessionModifyRight are globals that the checks read, so each test sets them before calling.
 */
#include "core/appconnections.h"
#include "core/login.h"
#include "core/mainmenu.h"
#include "core/schema.h"
#include "core/ui/menurights.h"
#include "core/passwords.h"
#include "core/ui/prompt.h"
#include "core/query.h"
#include "core/rights.h"
#include "core/search.h"
#include "core/session.h"
#include "support/testenv.h"
#include "system/operators.h"
#include "system/rights_window.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

using RightsTest = DbTest;

// Reads one field of every row in query order. The field is looked up by name, so the statement
// has to select it.
QStringList column(const QString& sql, const QString& field) {
    Query q;
    q.sql(sql).open();
    QStringList out;
    for (q.first(); !q.eof(); q.next()) out << q.str(field);
    return out;
}

// Creates an operator with the scope of every fleet and the right to modify, but without any
// granted menu functions; the tests rely on that empty start.
void addOperator(const QString& dm, const QString& userid) {
    Operators::Operator op;
    op.dm = dm;
    op.loginuser = dm;
    op.userid = userid;
    op.grant1 = QStringLiteral("管理所有车队");
    op.qxsm = QStringLiteral("有");
    Operators::save(op, QStringLiteral("1"));
}

TEST_F(RightsTest, NewDatabaseHoldsAdministratorCatalogueFleetAndCompany) {
    Query q;
    q.sql(QStringLiteral("select * from userk")).open();
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q.str("dm"), QStringLiteral("admin"));
    EXPECT_EQ(q.str("userid"), QStringLiteral("001"));
    EXPECT_EQ(q.str("grant1"), QStringLiteral("管理所有车队"));
    EXPECT_TRUE(Passwords::isHash(q.str("pd")));
    EXPECT_TRUE(Passwords::verify(settings().str_adminpass, q.str("pd")));

    QStringList menus, items;
    for (const MainMenu& m : MainMenuLayout()) {
        // Menus that are not governed have no rows in the catalogue, so they are left out of the
        // expected lists.
        if (!m.governed) continue;
        menus << m.name;
        for (const MainMenuItem& it : m.items) items << it.name;
    }
    EXPECT_EQ(menus, (QStringList{"m_jcsjgl", "m_rccl", "m_dqgl", "m_cxcjbb", "m_xtwh", "m_tcgl"}));
    EXPECT_EQ(column(QStringLiteral("select * from fcd order by iid"), "ownerename"), menus);
    EXPECT_EQ(column(QStringLiteral("select * from scd order by iid"), "funcename"), items);
    // The administrator holds one grant for each governed menu and one for each of their items.
    EXPECT_EQ(Rights::grantedNames(QStringLiteral("admin")).size(), menus.size() + items.size());
    EXPECT_EQ(column(QStringLiteral("select * from cl_sscdb"), "sscd"), QStringList{QStringLiteral("管理所有车队")});
    EXPECT_EQ(column(QStringLiteral("select * from cl_sygsmcb"), "fzr").size(), 1);

    // Only cphm is given, so the 否 read back is the column's default.
    q.sql(QStringLiteral("insert into cl_bsjb (cphm) values (:c)")).bind("c", QStringLiteral("A1")).exec();
    EXPECT_EQ(column(QStringLiteral("select wjbz from cl_bsjb"), "wjbz"), QStringList{QStringLiteral("否")});
}

TEST_F(RightsTest, InitialAdministratorPasswordComesFromTheSettingNeverEmpty) {
    if (TestOnPostgres()) GTEST_SKIP() << "a second database file is made on SQLite only";
    // A value the login cannot take (as an empty one when its sealed text could not be
    // opened) gives the documented default.
    const struct {
        const char* setting;
        const char* password;
    } cases[] = {{"4711", "4711"}, {"", "1"}, {"  ", "1"}, {"abc", "1"}, {"12345678", "1"}};
    int n = 0;
    for (const auto& c : cases) {
        settings().str_adminpass = QString::fromUtf8(c.setting);
        ConnParams p;
        // A new file name for each case: the first administrator is written while a new database
        // is being made, so a file used before would keep its old password.
        p.sqliteFile = home() + QStringLiteral("/other%1.db").arg(n++);
        // The program hands the setting in where it opens its main database.
        ASSERT_TRUE(Schema::openMigrated(kMainDb, p, nullptr, Database::mainSeedsFromSettings()));
        Query q;
        q.sql(QStringLiteral("select pd from userk where dm='admin'")).open();
        EXPECT_TRUE(Passwords::verify(QString::fromUtf8(c.password), q.str("pd"))) << c.setting;
        // An empty password must fail in each case, including those where the setting itself was
        // empty or blank.
        EXPECT_FALSE(Passwords::verify(QString(), q.str("pd"))) << c.setting;
    }
}

TEST_F(RightsTest, ModifyRightRefusesOnlyNo) {
    const struct {
        const char* right;
        bool allowed;
    } cases[] = {{"有", true}, {"", true}, {"无", false}};
    for (const auto& c : cases) {
        // Clears the prompts of the previous case, so that the list compared below holds only
        // those of this one.
        Prompt::reset();
        // Only 无 refuses. An empty right, as an operator without an entry would have, still allows
        // changes.
        SessionModifyRight = QString::fromUtf8(c.right);
        EXPECT_EQ(CheckModifyRight(), c.allowed) << c.right;
        EXPECT_EQ(Prompt::texts(), c.allowed ? QStringList{} : QStringList{QStringLiteral("您没有此权限！")});
    }
}

TEST_F(RightsTest, FleetScopeRestrictsToTheOperatorsFleet) {
    Query q;
    int plate = 0;
    for (const char* f : {"一车队", "二车队", "一车队"})
        q.sql(QStringLiteral("insert into cl_cldab (cphm, sscd) values (:c, :s)"))
            .bind("c", QStringLiteral("x%1").arg(++plate))
            .bind("s", QString::fromUtf8(f))
            .exec();
    auto count = [] {
        Query s;
        // The condition 1=1 gives the statement a where clause to which the scope can be appended.
        s.sql(QStringLiteral("select count(*) as expr1000 from cl_cldab where 1=1"));
        Search::AppendFleetScope(s);
        s.open();
        return s.integer("expr1000");
    };
    SessionFleet = QStringLiteral("一车队");
    EXPECT_EQ(count(), 2);
    // This value stands for every fleet and lifts the restriction, so all three vehicles count
    // instead of the two of 一车队.
    SessionFleet = QStringLiteral("管理所有车队");
    EXPECT_EQ(count(), 3);
    // The fleet name is compared as plain text, quotes included, and matches no vehicle. Pasted
    // into the statement it would make the condition true for each row and give 3.
    SessionFleet = QStringLiteral("x' or '1'='1");
    EXPECT_EQ(count(), 0);
}

TEST_F(RightsTest, GrantingTwiceKeepsOneRowPerFunctionAndRepairAddsOnlyWhatIsMissing) {
    addOperator(QStringLiteral("li"), QStringLiteral("003"));
    const Rights::Function group{0, "m_xtwh", "m_xtwh", "系统维护"};
    // Granting one sub-function also grants its group. The first grantGroup then adds the three
    // items still missing, and the second adds nothing, which leaves five names.
    Rights::grantSubFunction(QStringLiteral("li"), group, {0, "m_xtwh", "s_czygl", "操作员管理"});
    Rights::grantGroup(QStringLiteral("li"), group);
    Rights::grantGroup(QStringLiteral("li"), group);
    EXPECT_EQ(Rights::grantedNames(QStringLiteral("li")), (QStringList{"m_xtwh", "s_czygl", "s_sqgl", "s_sjbf", "s_csh"}));

    EXPECT_EQ(Rights::repairAdministratorRights(), 0);
    Rights::revokeAll(QStringLiteral("admin"));
    // One of the rights that the repair looks after is put back by hand. The repair must keep that
    // row and add only the other two, m_xtwh and s_czygl; it does not bring back the rest of the
    // catalogue.
    Query().sql(QStringLiteral("insert into yhqxb (loginuser, funcename, funccname) values ('admin', 's_sqgl', 'x')")).exec();
    EXPECT_EQ(Rights::repairAdministratorRights(), 2);
    EXPECT_EQ(Rights::grantedNames(QStringLiteral("admin")), (QStringList{"s_sqgl", "m_xtwh", "s_czygl"}));
}

// A database made before a menu item existed lacks its rows: every session start adds them
// to the catalogue and to the administrator, once, and grants nothing to other operators.
TEST_F(RightsTest, EveryStartAddsTheMenuItemsTheCatalogueLacks) {
    addOperator(QStringLiteral("li"), QStringLiteral("003"));
    const QStringList allAdmin = Rights::grantedNames(QStringLiteral("admin"));
    const QStringList scd = column(QStringLiteral("select * from scd order by iid"), "funcename");
    Query q;
    for (const char* sql : {"delete from scd where funcename='N23'", "delete from yhqxb where funcename='N23'",
                            "delete from fcd where ownerename='m_dqgl'", "delete from scd where ownerename='m_dqgl'",
                            "delete from yhqxb where funcename in ('m_dqgl', 's_dqtx')"})
        q.sql(QString::fromLatin1(sql)).exec();
    // The administrator has lost three names: N23, m_dqgl and s_dqtx.
    ASSERT_EQ(Rights::grantedNames(QStringLiteral("admin")).size(), allAdmin.size() - 3);

    Login::startSession(QStringLiteral("admin"));
    QStringList granted = Rights::grantedNames(QStringLiteral("admin"));
    QStringList expected = allAdmin;
    // Rows that are added again go to the end of their table, so both sides are sorted and
    // compared by content only.
    granted.sort();
    expected.sort();
    EXPECT_EQ(granted, expected);
    QStringList items = column(QStringLiteral("select * from scd order by iid"), "funcename");
    QStringList before = scd;
    items.sort();
    before.sort();
    EXPECT_EQ(items, before);
    // The restored rows must also carry the right owner and captions, which the comparison of
    // names alone would not show.
    EXPECT_EQ(column(QStringLiteral("select * from scd where funcename='s_dqtx'"), "ownerename"), QStringList{"m_dqgl"});
    EXPECT_EQ(column(QStringLiteral("select * from scd where funcename='N23'"), "funccname"),
              QStringList{QStringLiteral("车辆挂靠管理")});
    EXPECT_EQ(column(QStringLiteral("select * from fcd where ownerename='m_dqgl'"), "ownercname"),
              QStringList{QStringLiteral("到期管理")});
    EXPECT_TRUE(Rights::grantedNames(QStringLiteral("li")).isEmpty());

    // The next start finds nothing missing.
    Login::startSession(QStringLiteral("li"));
    // The return value counts what was added, and 0 means the catalogue was complete. The session
    // before it belonged to another operator, who still receives no grants.
    EXPECT_EQ(Rights::syncCatalogue(), 0);
    EXPECT_EQ(Rights::grantedNames(QStringLiteral("admin")).size(), allAdmin.size());
    EXPECT_EQ(column(QStringLiteral("select * from scd"), "funcename").size(), scd.size());
    EXPECT_TRUE(Rights::grantedNames(QStringLiteral("li")).isEmpty());
}

// Opens the rights window with the administrator signed in and one further operator without
// grants. The operator is saved before the window is built, so that the operator list already
// contains it.
class RightsWindowTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        addOperator(QStringLiteral("li"), QStringLiteral("003"));
        SessionUserCode = QStringLiteral("admin");
        w = std::make_unique<Tyhsqglfm>();
        w->show();
    }
    void TearDown() override {
        // The window goes first, while the database it works on is still open.
        w.reset();
        DbTest::TearDown();
    }
    void choose(const QString& code) {
        w->ComboBox1->setCurrentIndex(w->ComboBox1->findText(code));
        // setCurrentIndex does not emit activated, which Qt reserves for a choice made by the
        // user, so the signal is sent by hand to make the window load the operator.
        emit w->ComboBox1->activated(w->ComboBox1->currentIndex());
    }
    void selectGroup(const QString& caption) {
        // value(0) yields a null item when no caption matches, where indexing an empty list would
        // fail.
        w->Look1->setCurrentItem(w->Look1->findItems(caption, Qt::MatchExactly).value(0));
    }
    QStringList rights(const QString& code) { return Rights::grantedNames(code); }
    std::unique_ptr<Tyhsqglfm> w;
};

TEST_F(RightsWindowTest, OpeningChangesNoDataAndListsCatalogueAndOperators) {
    // Spaces around the code would reveal a window that trims or rewrites operator codes on
    // opening; they must still be there afterwards.
    Query().sql(QStringLiteral("update userk set dm= :dm where dm='admin'")).bind("dm", QStringLiteral(" admin ")).exec();
    Tyhsqglfm again;
    again.show();
    EXPECT_EQ(column(QStringLiteral("select dm from userk order by iid"), "dm"), (QStringList{" admin ", "li"}));
    // Six groups, one for each governed menu, and two operators: the administrator and li.
    EXPECT_EQ(again.Look1->count(), 6);
    EXPECT_EQ(again.ComboBox1->count(), 2);
    EXPECT_FALSE(again.SB1->isEnabled());
}

TEST_F(RightsWindowTest, GrantAndRevokeSteps) {
    // Without an operator nothing is granted.
    w->activate(Tyhsqglfm::Focus::SubFunctions);
    QTest::mouseClick(w->SB1, Qt::LeftButton);   // disabled
    // A disabled button ignores the click, so grant() is called directly to reach its own check.
    // The single prompt shows that the click before it did nothing.
    w->grant();
    EXPECT_EQ(Prompt::texts(), QStringList{QStringLiteral("代号不能为空！")});

    choose(QStringLiteral("li"));
    EXPECT_EQ(w->Edit1->text(), QStringLiteral("li"));
    EXPECT_TRUE(rights("li").isEmpty());

    // A group with every sub-function.
    selectGroup(QStringLiteral("系统维护"));
    w->activate(Tyhsqglfm::Focus::Groups);
    EXPECT_TRUE(w->SB1->isEnabled());
    EXPECT_FALSE(w->SB3->isEnabled());
    // The red label marks the list that is active at the moment.
    EXPECT_EQ(w->Label1->styleSheet(), QStringLiteral("color: red;"));
    QTest::mouseClick(w->SB1, Qt::LeftButton);
    EXPECT_EQ(rights("li"), (QStringList{"m_xtwh", "s_czygl", "s_sqgl", "s_sjbf", "s_csh"}));
    EXPECT_EQ(w->Look2->count(), 5);

    // One sub-function of another group brings its group along.
    selectGroup(QStringLiteral("到期管理"));
    // look3 lists the sub-functions of the selected group, so the group has to be chosen before a
    // row is set here.
    w->look3->setCurrentRow(0);
    w->activate(Tyhsqglfm::Focus::SubFunctions);
    QTest::mouseClick(w->SB1, Qt::LeftButton);
    // The first five names are those of the group granted before; new grants are appended after
    // them, the group ahead of its sub-function.
    EXPECT_EQ(rights("li").mid(5), (QStringList{"m_dqgl", "s_dqtx"}));

    // Revoke the current row of the rights list.
    w->activate(Tyhsqglfm::Focus::Rights);
    EXPECT_FALSE(w->SB1->isEnabled());
    // Row 1 is s_czygl, because the list follows the order of granting and starts with m_xtwh. Of
    // the seven grants, six remain.
    w->Look2->setCurrentRow(1);
    QTest::mouseClick(w->SB3, Qt::LeftButton);
    EXPECT_FALSE(rights("li").contains("s_czygl"));
    EXPECT_EQ(w->Look2->count(), 6);

    Prompt::reset();
    QTest::mouseClick(w->SB4, Qt::LeftButton);
    EXPECT_EQ(Prompt::texts(), QStringList{QStringLiteral("用户权限删除成功！")});
    EXPECT_TRUE(rights("li").isEmpty());
    EXPECT_EQ(w->Look2->count(), 0);

    w->activate(Tyhsqglfm::Focus::Groups);
    QTest::mouseClick(w->sb2, Qt::LeftButton);
    // Granting everything gives one name for each group and one for each catalogue item.
    EXPECT_EQ(rights("li").size(), Rights::groups().size() + column("select * from scd", "iid").size());
}

TEST_F(RightsWindowTest, AdministratorRightsCannotBeRevokedButCanBeGranted) {
    choose(QStringLiteral("admin"));
    const int before = int(rights("admin").size());
    w->activate(Tyhsqglfm::Focus::Rights);
    QTest::mouseClick(w->SB3, Qt::LeftButton);
    QTest::mouseClick(w->SB4, Qt::LeftButton);
    // Each of the two revoke buttons is refused with its own prompt, so the same text appears
    // twice.
    EXPECT_EQ(Prompt::texts(), (QStringList{"超级用户不能修改!", "超级用户不能修改!"}));
    EXPECT_EQ(rights("admin").size(), before);
    w->activate(Tyhsqglfm::Focus::Groups);
    QTest::mouseClick(w->sb2, Qt::LeftButton);
    // The administrator already holds the whole catalogue, so granting everything again must not
    // add duplicate rows.
    EXPECT_EQ(rights("admin").size(), before);
}

}  // namespace
