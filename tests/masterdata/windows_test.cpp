/*
 * Drives list windows and entry forms through their widgets and checks what they show, which
 * prompts they raise and what reaches the database. ToyList and ToyForm, two small windows over a
 * scratch table, exercise the shared list and form pattern; later tests turn to the real windows
 * for employees, partner units and others. A handler for a dialog is registered with WhenDialog
 * before the click that opens it. Prompts collect in Prompt::texts() until Prompt::reset(), so a
 * test compares the whole sequence since the last reset. SessionFleet is a global that decides
 * which rows load, and the tests that set it leave it at kAllFleets.
 */
#include "core/db/dialect.h"
#include "core/ui/prompt.h"
#include "core/rights.h"
#include "core/session.h"
#include "masterdata/driverwindows.h"
#include "masterdata/employeewindows.h"
#include "masterdata/fuelcardwindows.h"
#include "masterdata/goodswindows.h"
#include "masterdata/guestwindows.h"
#include "masterdata/masterwindows.h"
#include "masterdata/partnerwindows.h"
#include "support/modal.h"
#include "support/drive.h"
#include "support/testenv.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

using namespace drive;

// A small window declared the way the real ones are.
class ToyForm : public MasterForm {
public:
    // desc() has to be static: it runs to make the argument of the base constructor, when the
    // form's own object does not exist yet.
    ToyForm(bool edit, QWidget* parent) : MasterForm(desc(edit), parent) {}
    static FormSpec desc(bool edit) {
        FormSpec s;
        s.caption = edit ? QStringLiteral("修改") : QStringLiteral("新增");
        // Each field ties a column to its label and to the object name by which the tests find the
        // box: Edit1 is the name, Edit2 the quick code, Edit3 the phone. The search boxes of
        // ToyList use the names Edit1 and Edit2 too, so a test must look inside the right window.
        s.fields = {Field(QStringLiteral("mc"), QStringLiteral("名称"), QStringLiteral("Edit1")),
                    Field(QStringLiteral("pyzjh"), QStringLiteral("助记符"), QStringLiteral("Edit2")),
                    Field(QStringLiteral("tell"), QStringLiteral("电话"), QStringLiteral("Edit3"))};
        s.record.table = QStringLiteral("t_toy");
        s.record.columns = {{QStringLiteral("mc")}, {QStringLiteral("pyzjh")}, {QStringLiteral("tell")}};
        // The order counts: with both boxes empty the name is complained about first, and the
        // phone only once the name is filled. The list test relies on that sequence.
        s.record.checks = {{Master::Check::Required, QStringLiteral("mc"), QStringLiteral("名称不能为空！"), true},
                           {Master::Check::Required, QStringLiteral("tell"), QStringLiteral("电话不能为空！"), true}};
        // The duplicate check and the box that receives the quick code are declared for adding
        // only. An edit form with the same duplicate check would have to leave its own row out of
        // the comparison.
        if (!edit) {
            s.record.duplicateColumns = {QStringLiteral("mc")};
            s.record.duplicateMessage = QStringLiteral("存在相同名称！");
            s.codeField = QStringLiteral("Edit2");
        }
        s.isEdit = edit;
        s.nameField = QStringLiteral("Edit1");
        return s;
    }
};

// List window over t_toy. One constructor takes the usual declaration with the modify right
// applied or not; the other takes a finished ListWindowSpec, so a test can show another table or a
// crowded search row with the same class.
class ToyList : public MasterListWindow {
public:
    explicit ToyList(bool modifyRight = false) : MasterListWindow(desc(modifyRight)) {}
    explicit ToyList(const ListWindowSpec& declared) : MasterListWindow(declared) {}
    static ListWindowSpec desc(bool modifyRight) {
        ListWindowSpec s;
        s.caption = QStringLiteral("测试");
        s.enforceModifyRight = modifyRight;
        s.table.table = QStringLiteral("t_toy");
        s.table.load = Tables::AllRows(s.table.table);
        // t_toy has no sscd column to restrict by, so the list opts out by name. Left undeclared,
        // the scope would follow the operator's fleet.
        s.table.fleet = Tables::FleetScope::NoFleetScope;
        // The condition 1<>0 is true for all rows. It is there so that each search piece can begin
        // with " and ", whichever boxes are filled.
        s.table.search.head = QStringLiteral("select * from t_toy where 1<>0 ");
        // The leading number is the index of the search box. Box 0 feeds both :t0 and :t1, so one
        // text looks in the quick code or the name; the parentheses keep that "or" together when
        // the phone condition follows. With "zs" and "05" typed, a row needs a code or name
        // beginning with zs and also a phone beginning with 05.
        s.table.search.pieces = {{0, QStringLiteral(" and (pyzjh like :t0 or mc like :t1)"),
                                  {QStringLiteral("t0"), QStringLiteral("t1")}, Master::Match::Prefix, false},
                                 {1, QStringLiteral(" and tell like :t2"), {QStringLiteral("t2")}, Master::Match::Prefix, false}};
        // Ordering by iid keeps the rows in the order they were inserted, which the tests need
        // when they pick a row by position.
        s.table.search.tail = QStringLiteral(" order by iid ");
        s.table.nameColumn = QStringLiteral("mc");
        s.boxes = {{QStringLiteral("名称"), QStringLiteral("Edit1")}, {QStringLiteral("电话"), QStringLiteral("Edit2")}};
        s.columns = Columns({{"pyzjh", "助记符"}, {"mc", "名称"}, {"tell", "电话"}});
        return s;
    }

protected:
    // After an add the whole table is loaded, dropping the search, so that the new row is seen
    // even if it does not match what was searched for.
    QDialog* createAddForm() override {
        auto* f = new ToyForm(false, this);
        f->setAfterSave([this] { loadAll(); });
        return f;
    }
    // fill() takes the values from the list's current row, so the row has to be chosen before the
    // form is created. After a save the list is reopened with its search kept, unlike after an
    // add.
    QDialog* createEditForm() override {
        auto* f = new ToyForm(true, this);
        f->fill(m_list);
        f->setAfterSave([this] { reopenList(); });
        return f;
    }
};

// Gives the tests an empty t_toy and two helpers: row() puts data in past the windows, and
// listed() reads back what a window holds.
class WindowsTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The statement goes through Dialect::ddl with the kind of the main database, because
        // IDENTITY and text(20) are not column types that all databases spell alike.
        Query().sql(Dialect::ddl(QStringLiteral("create table t_toy (iid IDENTITY, pyzjh text(20), mc text(20), tell text(20))"),
                                 Database::kind(kMainDb)))
            .exec();
    }
    // Takes the quick code before the name, in the column order of the insert. The iid is left to
    // the database, so rows are numbered in the order of the calls.
    static void row(const char* py, const char* mc, const char* tell) {
        Query()
            .sql(QStringLiteral("insert into t_toy(pyzjh,mc,tell) values(:a,:b,:c)"))
            .bind("a", QString::fromUtf8(py))
            .bind("b", QString::fromUtf8(mc))
            .bind("c", QString::fromUtf8(tell))
            .exec();
    }
    // Collects one column from the window's own query and not from a fresh one, so it sees exactly
    // the rows the search left.
    static QStringList listed(MasterListWindow& w, const char* field = "mc") {
        QStringList out;
        Query& q = w.list();
        // The query's position is also the row that edit and delete act on. Without putting it
        // back, reading the list would leave it past the end and change what the next click does.
        const int keep = q.row();
        for (q.first(); !q.eof(); q.next()) out << q.str(QString::fromUtf8(field));
        q.setRow(keep);
        return out;
    }
};

// One window goes through search, delete, add and edit in turn, and each step starts from the rows
// and the search text the step before left. Steps cannot be moved or dropped without reworking the
// later counts.
TEST_F(WindowsTest, ListPatternCountsSearchesAddsEditsAndDeletesByRow) {
    row("zs", "张三", "138");
    row("ls", "李四", "139");
    row("zs", "张三", "0571");
    ToyList w;
    w.show();
    EXPECT_EQ(w.countText(), QStringLiteral("3"));

    // 查询: only the filled boxes add their conditions.
    type(&w, "Edit1", QStringLiteral("zs"));
    click(&w, "bSearch");
    // "zs" is the quick code of the first and third rows, so both people called 张三 remain. The
    // phone prefix "05" then narrows them to the one with 0571.
    EXPECT_EQ(listed(w), (QStringList{QStringLiteral("张三"), QStringLiteral("张三")}));
    EXPECT_EQ(w.countText(), QStringLiteral("2"));
    type(&w, "Edit2", QStringLiteral("05"));
    click(&w, "bSearch");
    EXPECT_EQ(listed(w, "tell"), QStringList{QStringLiteral("0571")});
    // Emptying the phone box and searching again brings back both 张三 rows, which the delete needs
    // to start from.
    type(&w, "Edit2", QString());
    click(&w, "bSearch");

    // 删除 takes the chosen row only, and the list keeps its search.
    w.list().setRow(1);
    // Rows count from 0, so row 1 is the second hit, the 张三 with phone 0571. The query was moved
    // directly, and the grid has to be told to show the same row before the button is clicked.
    w.grid()->showQueryRow();
    // The answer is set before the click because the question is asked during it. Answering no has
    // to leave both rows.
    Prompt::setNextAnswer(false);
    click(&w, "bDelete");
    EXPECT_EQ(w.countText(), QStringLiteral("2"));
    Prompt::setNextAnswer(true);
    click(&w, "bDelete");
    EXPECT_EQ(Prompt::texts().last(), QStringLiteral("您确定要删除张三记录吗？"));
    // Both hits carry the same name, so only the phone tells which one went. That 138 is left
    // shows the delete went by row and not by name.
    EXPECT_EQ(listed(w, "tell"), QStringList{QStringLiteral("138")});
    EXPECT_EQ(w.countText(), QStringLiteral("1"));

    // 新增: refusals in order, a duplicate, one saved row; afterwards every row is listed.
    Prompt::reset();
    // The clicks meet the checks one after another: no name, then no phone, then 李四 as a name
    // already in the table, and at last 王五 with 137, which is saved. Only the three refusals raise
    // a prompt; the save itself is silent.
    WhenDialog([&](QDialog* d) {
        click(d, "BitBtn1");
        type(d, "Edit1", QStringLiteral("李四"));
        click(d, "BitBtn1");
        type(d, "Edit3", QStringLiteral("1"));
        click(d, "BitBtn1");
        type(d, "Edit1", QStringLiteral("王五"));
        type(d, "Edit3", QStringLiteral("137"));
        click(d, "BitBtn1");
        // A save empties the form and keeps it open for the next record, so the dialog has to be
        // closed by its own button below.
        EXPECT_TRUE(d->findChild<QLineEdit*>("Edit1")->text().isEmpty());
        // The list behind the form is already reloaded.
        EXPECT_EQ(w.list().rowCount(), 3);
        click(d, "BitBtn2");
    });
    click(&w, "bAdd");
    EXPECT_EQ(Prompt::texts(), (QStringList{QStringLiteral("名称不能为空！"), QStringLiteral("电话不能为空！"),
                                            QStringLiteral("存在相同名称！")}));
    // The search for "zs" would have hidden 李四 and 王五. Seeing three rows proves that the whole
    // table was loaded after the add.
    EXPECT_EQ(listed(w), (QStringList{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")}));
    EXPECT_EQ(w.countText(), QStringLiteral("3"));

    // 新增 that saves nothing leaves list and count as they were.
    type(&w, "Edit1", QStringLiteral("李"));
    // "李" matches the beginning of the name and not the code "ls", so this search goes through the
    // second half of the "or".
    click(&w, "bSearch");
    WhenDialog([&](QDialog* d) { click(d, "BitBtn2"); });
    click(&w, "bAdd");
    // Had closing the form run the reload that follows a save, the list would be back at three
    // rows.
    EXPECT_EQ(listed(w), QStringList{QStringLiteral("李四")});
    EXPECT_EQ(w.countText(), QStringLiteral("1"));

    // 修改 writes the row it was filled from, reopens the search, then moves to the row last
    // clicked in any list.
    type(&w, "Edit1", QString());
    click(&w, "bSearch");
    // The cursor visits 王五 only to read its id, then returns to the first row, 张三, which is the
    // one to be edited.
    w.list().locate("mc", QStringLiteral("王五"));
    const qint64 wang = w.list().integer("iid");
    w.list().first();
    w.grid()->showQueryRow();
    // SelectedRecordId is shared between lists. Pointing it at 王五 while 张三 is current separates
    // the two meanings: the save must go to the row the form was filled from, and only the cursor
    // afterwards may follow the global.
    SelectedRecordId = wang;
    Prompt::reset();
    WhenDialog([&](QDialog* d) {
        EXPECT_EQ(d->findChild<QLineEdit*>("Edit1")->text(), QStringLiteral("张三"));
        type(d, "Edit3", QStringLiteral("999"));
        click(d, "BitBtn1");
    });
    click(&w, "bEdit");
    EXPECT_EQ(Prompt::texts(), QStringList{QStringLiteral("修改成功！")});
    // The new phone is in the first row, so 张三 was written, while the cursor now stands on 王五.
    EXPECT_EQ(listed(w, "tell").first(), QStringLiteral("999"));
    EXPECT_EQ(w.list().integer("iid"), wang);

    // On an empty list 修改, 删除 and 导出Excel do nothing and say nothing.
    type(&w, "Edit1", QStringLiteral("无此人"));
    click(&w, "bSearch");
    // With no hits there is no current row to fill a form from, delete or export. No dialog
    // handler is registered here, as none of the three buttons should open anything.
    EXPECT_EQ(w.countText(), QStringLiteral("0"));
    Prompt::reset();
    click(&w, "bEdit");
    click(&w, "bDelete");
    click(&w, "bExport");
    EXPECT_TRUE(Prompt::texts().isEmpty());
}

// A list that loads its whole table keeps to the operator's fleet without a word from the
// window; only a list that says NoFleetScope shows the rows of every fleet.
TEST_F(WindowsTest, WholeTableListKeepsToTheOperatorsFleetUnlessItSaysNoFleetScope) {
    Query().sql(Dialect::ddl(QStringLiteral("create table t_fleetrows (iid IDENTITY, mc text(20), sscd text(50))"),
                             Database::kind(kMainDb)))
        .exec();
    // 甲 and 丙 belong to 一车队 and 乙 to 二车队, so a restricted list is the first and third row and
    // differs from the full one in both count and content.
    for (const auto& [mc, fleet] : {std::pair{"甲", "一车队"}, std::pair{"乙", "二车队"}, std::pair{"丙", "一车队"}})
        Query()
            .sql(QStringLiteral("insert into t_fleetrows(mc,sscd) values(:a,:b)"))
            .bind("a", QString::fromUtf8(mc))
            .bind("b", QString::fromUtf8(fleet))
            .exec();
    // Builds a list declaration that touches the fleet scope only when one is given. With nullopt
    // the field keeps its default, so the default itself is under test.
    auto listOf = [](std::optional<Tables::FleetScope> declared) {
        ListWindowSpec s;
        s.caption = QStringLiteral("测试");
        s.table.table = QStringLiteral("t_fleetrows");
        s.table.load = Tables::AllRows(s.table.table);
        if (declared) s.table.fleet = *declared;
        s.columns = Columns({{"mc", "名称"}, {"sscd", "所属车队"}});
        return s;
    };
    const QStringList all{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};
    const QStringList own{QStringLiteral("甲"), QStringLiteral("丙")};
    // The first and third cases expect the same rows: leaving the scope out must mean the same as
    // naming Session. The last shows that NoFleetScope wins over an operator limited to one fleet.
    struct Case {
        const char* name;
        const char* operatorFleet;
        std::optional<Tables::FleetScope> declared;
        QStringList rows;
    } cases[] = {
        {"undeclared, one fleet", "一车队", std::nullopt, own},
        {"undeclared, every fleet", "管理所有车队", std::nullopt, all},
        {"session, one fleet", "一车队", Tables::FleetScope::Session, own},
        {"opted out by name, one fleet", "一车队", Tables::FleetScope::NoFleetScope, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the window is built, so that its first load already runs for this operator.
        SessionFleet = QString::fromUtf8(c.operatorFleet);
        ToyList w(listOf(c.declared));
        w.show();
        EXPECT_EQ(listed(w), c.rows);
        EXPECT_EQ(w.countText(), QString::number(c.rows.size()));
        // The reload after an add keeps the same scope.
        w.loadAll();
        EXPECT_EQ(listed(w), c.rows);
    }
    SessionFleet = kAllFleets;
}

// Every master list that loads its whole table says whose rows it shows, and opens for an
// operator of one fleet: a table without a fleet column opts out by name, and the fleet
// list shows every fleet.
TEST_F(WindowsTest, MasterListsThatLoadTheirWholeTableOpenForAnOperatorOfOneFleet) {
    // Adds a fleet other than the operator's own, so that the fleet list would come out shorter if
    // it were restricted.
    Query().sql(QStringLiteral("insert into cl_sscdb(sscd) values(:a)")).bind("a", QStringLiteral("二车队")).exec();
    SessionFleet = QStringLiteral("一车队");
    const QList<Tables::TableDef> lists = {Tables::CodeNames(), Tables::Departments(), Tables::Fleets(),
                                           Tables::PartnerUnits(), Tables::UnitTypes(), Tables::Employees(),
                                           Tables::Parts(),       Tables::Guests(),    Tables::FuelCards(),
                                           Tables::TopUps()};
    for (const Tables::TableDef& d : lists) {
        SCOPED_TRACE(d.table.toStdString());
        // The definition's load statement is what gets opened below; an empty one would mean the
        // table does not belong in this group.
        ASSERT_FALSE(d.load.isEmpty());
        EXPECT_EQ(d.fleet, Tables::FleetScope::NoFleetScope);
        Query q;
        // A condition on sscd makes the statement fail on a table without that column, so opening
        // without an exception shows that none was added.
        EXPECT_NO_THROW(Tables::OpenWholeTable(q, d, d.load));
    }
    Query fleets;
    Tables::OpenWholeTable(fleets, Tables::Fleets(), Tables::Fleets().load);
    QStringList names;
    for (fleets.first(); !fleets.eof(); fleets.next()) names << fleets.str("sscd");
    // The kAllFleets entry is in the table without this test inserting it. 二车队 appears although
    // the operator belongs to 一车队.
    EXPECT_EQ(names, (QStringList{kAllFleets, QStringLiteral("二车队")}));
    SessionFleet = kAllFleets;
}

TEST_F(WindowsTest, NarrowListWrapsItsSearchRowButtonsAndTotalsInsideTheWindow) {
    ListWindowSpec s = ToyList::desc(false);
    // Together with the two boxes of the usual declaration this makes nine, named Edit1 to Edit9,
    // too many for one line of a 520 pixel window.
    for (int i = 3; i <= 9; ++i)
        s.boxes.append({QStringLiteral("条件%1").arg(i), QStringLiteral("Edit%1").arg(i)});
    s.countLabel = QStringLiteral("总记录数");
    for (int i = 1; i <= 5; ++i)
        s.totals.append({QStringLiteral("合计金额%1").arg(i), QStringLiteral("f%1").arg(i), QStringLiteral("sbSum%1").arg(i)});
    ToyList w(s);
    // A window does not shrink below the minimum its layout asks for, so a larger hint here would
    // stop the resize that follows short of 520.
    EXPECT_LE(w.minimumSizeHint().width(), 520);
    w.resize(520, 480);
    w.show();
    // Layout is carried out by events, so the positions read below are only settled after they
    // have been processed.
    QApplication::processEvents();
    ASSERT_EQ(w.width(), 520);

    // Compares in window coordinates, because a widget's own position is relative to its parent.
    // QRect::right() is left + width - 1: a button 100 wide at x = 420 ends at 519 and still fits
    // into 520. Only the horizontal direction is checked.
    auto inside = [&](QWidget* c) {
        const QRect r(c->mapTo(&w, QPoint(0, 0)), c->size());
        return r.left() >= 0 && r.right() < w.width();
    };
    // Hidden buttons are skipped, since a layout does not place them and their position says
    // nothing.
    for (QPushButton* b : w.findChildren<QPushButton*>()) {
        if (b->isVisible()) {
            EXPECT_TRUE(inside(b)) << b->objectName().toStdString();
        }
    }
    for (int i = 1; i <= 5; ++i) {
        QLabel* sum = w.findChild<QLabel*>(QStringLiteral("sbSum%1").arg(i));
        ASSERT_TRUE(sum);
        EXPECT_TRUE(inside(sum)) << i;
        EXPECT_EQ(sum->visibleRegion().boundingRect().size(), sum->size()) << i;   // not clipped by the bar
    }
    // Every label stays on the line of its box; the row did wrap.
    int lines = 0, lastY = -1;
    for (int i = 0; i < s.boxes.size(); ++i) {
        QLineEdit* box = w.findChild<QLineEdit*>(s.boxes.at(i).objectName);
        ASSERT_TRUE(box);
        EXPECT_TRUE(inside(box)) << i;
        QLabel* label = nullptr;
        // The label is found by its caption, which works because the captions of this declaration
        // all differ.
        for (QLabel* l : w.findChildren<QLabel*>())
            if (l->text() == s.boxes.at(i).label) label = l;
        ASSERT_TRUE(label);
        // geometry() is relative to the parent, so the comparison holds only while label and box
        // have the same one. Equal centres mean they share a line, and the next check puts the
        // label to the left.
        EXPECT_EQ(label->geometry().center().y(), box->geometry().center().y()) << i;
        EXPECT_LT(label->geometry().right(), box->geometry().left()) << i;
        // A box at another height than the one before starts a new line. Since lastY begins at -1
        // the first box counts as well: heights 5, 5, 35 would give 2.
        if (box->y() != lastY) ++lines, lastY = box->y();
    }
    EXPECT_GT(lines, 1);

    // Tab order still follows the boxes.
    w.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setFocus();
    // Wrapping changes where the boxes stand and must not change the order in which Tab visits
    // them.
    EXPECT_EQ(w.findChild<QLineEdit*>(QStringLiteral("Edit1"))->nextInFocusChain(),
              w.findChild<QLineEdit*>(QStringLiteral("Edit2")));
}

// Lists whose buttons stand in an order of their own show them so, left to right.
TEST_F(WindowsTest, ListsShowTheirButtonsInTheirOwnOrder) {
    SessionFleet = kAllFleets;
    // The windows are given as functions and not as objects, so that each one is built in its own
    // round, after SessionFleet is set, and destroyed before the next.
    const std::pair<std::function<QWidget*()>, QStringList> cases[] = {
        {[] { return new TFormjsycx; }, {"查询", "退出", "新增", "删除", "修改", "导出Excel", "图片信息管理"}},
        {[] { return new TFormykxx; }, {"查询", "退出", "新增", "删除", "修改", "导出Excel"}},
        {[] { return new TFormykczcx; }, {"查询", "退出", "充值", "导出Excel", "充值删除"}},
        {[] { return new TFormspxxcx; }, {"查询", "返回", "导出Excel", "新增", "修改", "删除"}},
        {[] { return new TFormgbcx; }, {"查询", "返回", "新增", "删除", "修改", "导出Excel"}},
    };
    for (const auto& [make, order] : cases) {
        std::unique_ptr<QWidget> w(make());
        w->resize(1300, 600);
        w->show();
        QApplication::processEvents();
        // Buttons captioned ">>>" are left out, as the expected orders do not list them.
        QList<QPushButton*> shown;
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->isVisible() && b->text() != ">>>") shown << b;
        // findChildren follows the object tree and not the screen, so the buttons are sorted by
        // position: by line first, then left to right. Positions are mapped to the window because
        // the buttons may have different parents. Buttons on one line need exactly the same y for
        // this to give the reading order.
        std::sort(shown.begin(), shown.end(), [&](QPushButton* a, QPushButton* b) {
            const QPoint pa = a->mapTo(w.get(), QPoint()), pb = b->mapTo(w.get(), QPoint());
            return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
        });
        QStringList captions;
        for (QPushButton* b : shown) captions << b->text();
        EXPECT_EQ(captions, order) << w->objectName().toStdString();
    }
}

TEST_F(WindowsTest, ListsThatApplyTheModifyRightRefuseEditAndDeleteButNotAdd) {
    row("zs", "张三", "138");
    // The right is taken away before the window is built. The refused edit and delete raise one
    // prompt each and open no form, so only the add needs a dialog handler.
    SessionModifyRight = QStringLiteral("无");
    ToyList w(true);
    w.show();
    click(&w, "bEdit");
    click(&w, "bDelete");
    EXPECT_EQ(Prompt::texts(), (QStringList{QStringLiteral("您没有此权限！"), QStringLiteral("您没有此权限！")}));
    WhenDialog([&](QDialog* d) { click(d, "BitBtn2"); });
    click(&w, "bAdd");
    EXPECT_EQ(Prompt::texts().size(), 2);
    EXPECT_EQ(w.countText(), QStringLiteral("1"));
}

// Leaving the name box is what fills the code, so the test has to move the focus for real and not
// just set the text.
TEST_F(WindowsTest, AddFormFillsTheQuickCodeOnLeavingTheNameAndFollowsTheEnterChain) {
    TFormxzyg f;
    f.show();
    // focusWidget() and the focus changes below need an active window.
    QApplication::setActiveWindow(&f);
    auto* name = f.findChild<QLineEdit*>("Edit1");
    auto* code = f.findChild<QLineEdit*>("Edit2");
    name->setFocus();
    // The code is made of the first letters of the syllables: dong feng che dui gives dfcd.
    name->setText(QStringLiteral("东风车队"));
    QTest::keyClick(name, Qt::Key_Return);   // Enter moves on, leaving the name
    EXPECT_EQ(QApplication::focusWidget(), code);
    EXPECT_EQ(code->text(), QStringLiteral("dfcd"));
    // Leaving an empty name has to clear the code again, or dfcd would stay behind for a name that
    // is gone.
    name->setFocus();
    name->clear();
    code->setFocus();
    EXPECT_TRUE(code->text().isEmpty());

    // Enter in the last field of the chain saves nothing.
    auto* last = f.findChild<QLineEdit*>("Edit16");
    last->setFocus();
    QTest::keyClick(last, Qt::Key_Return);
    EXPECT_TRUE(Prompt::texts().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), last);
}

// Three refusals and one save between them. The save leaves no prompt, so the list of texts alone
// does not show it; the single row read back from cl_ygb does.
TEST_F(WindowsTest, EmployeeAddChecksInOrderAndKeepsTheSex) {
    TFormxzyg f;
    f.show();
    type(&f, "Edit1", QStringLiteral("张三"));
    click(&f, "BitBtn1");
    type(&f, "Edit3", QStringLiteral("办公室"));
    // Month 13 has the shape of a date but is none. The box is emptied afterwards, and an empty
    // entry date is accepted.
    type(&f, "Edit17", QStringLiteral("2020-13-01"));
    click(&f, "BitBtn1");
    type(&f, "Edit17", QString());
    f.findChild<QComboBox*>("ComboBox1")->setCurrentIndex(1);
    click(&f, "BitBtn1");
    type(&f, "Edit1", QStringLiteral("张三"));
    type(&f, "Edit3", QStringLiteral("办公室"));
    click(&f, "BitBtn1");
    EXPECT_EQ(Prompt::texts(), (QStringList{QStringLiteral("所属部门不能为空！"), QStringLiteral("入职日期格式不对！"),
                                            QStringLiteral("存在相同的员工姓名！")}));
    // The choice made before the save is still there after it, ready for the next employee.
    EXPECT_EQ(f.findChild<QComboBox*>("ComboBox1")->currentText(), QStringLiteral("女"));
    Query q;
    q.sql(QStringLiteral("select * from cl_ygb")).open();
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q.str("Xb"), QStringLiteral("女"));
    EXPECT_EQ(q.str("Sfty"), QStringLiteral("否"));
    EXPECT_EQ(q.str("Rzrq"), QString());
}

// Unlike the add form, the edit form does not refuse a name that another employee has.
TEST_F(WindowsTest, EmployeeRenameOntoAnotherNameIsAccepted) {
    for (const char* n : {"张三", "李四"})
        Query().sql(QStringLiteral("insert into cl_ygb(Ygxm,Bmmc,bxrq) values(:n,'办公室','2020-01-02')"))
            .bind("n", QString::fromUtf8(n))
            .exec();
    TFormygcx w;
    w.show();
    // The second row, 李四, is the one renamed. The form also has to carry its bxrq date through the
    // save unchanged, which the last check confirms.
    w.list().setRow(1);
    WhenDialog([&](QDialog* d) {
        EXPECT_EQ(d->findChild<QLineEdit*>("Edit5")->text(), QStringLiteral("2020-01-02"));
        type(d, "Edit1", QStringLiteral("张三"));
        click(d, "BitBtn1");
    });
    click(&w, "bEdit");
    EXPECT_EQ(Prompt::texts(), QStringList{QStringLiteral("修改成功！")});
    EXPECT_EQ(listed(w, "ygxm"), (QStringList{QStringLiteral("张三"), QStringLiteral("张三")}));
    EXPECT_EQ(listed(w, "bxrq").last(), QStringLiteral("2020-01-02"));
}

TEST_F(WindowsTest, FieldsTakeTheLengthOfTheirColumnAndMessagesNameThem) {
    TFormxzwldw unit;
    EXPECT_EQ(unit.findChild<QLineEdit*>("Edit1")->maxLength(), 100);   // Gsmc text(100)
    EXPECT_EQ(unit.findChild<QLineEdit*>("Edit4")->maxLength(), 20);    // Yzbm text(20)
    // An editable combo box takes its limit from the line edit inside it.
    EXPECT_EQ(unit.findChild<QComboBox*>("ComboBox1")->lineEdit()->maxLength(), 50);
    ToyForm toy(false, nullptr);
    EXPECT_EQ(toy.findChild<QLineEdit*>("Edit1")->maxLength(), 20);
    // A text longer than the edit takes (set by code, pasted elsewhere) is refused with the
    // field's label and nothing is written.
    toy.setText("tell", QStringLiteral("1"));
    // 32767 is the default limit of a QLineEdit. Lifting the limit lets in 21 characters, one more
    // than the column takes, so the check in save() is reached. The phone is filled beforehand so
    // that only the length can be the reason for the refusal.
    toy.findChild<QLineEdit*>("Edit1")->setMaxLength(32767);
    toy.setText("mc", QString(21, u'x'));
    EXPECT_FALSE(toy.save());
    EXPECT_EQ(Prompt::lastText(), QStringLiteral("名称不能超过20个字！"));
    EXPECT_EQ(rowCount("t_toy"), 0);
}

TEST_F(WindowsTest, UnitTypesReplaceTheFixedTypesAfterTheSettings) {
    // One type is in the table before the form opens, yet the box still starts with its five fixed
    // entries. The table's types replace them only when the settings dialog has been closed.
    Query().sql(QStringLiteral("insert into cl_wldwlxb(wldwlx) values('修理厂')")).exec();
    TFormxzwldw f;
    f.show();
    auto* box = f.findChild<QComboBox*>("ComboBox1");
    EXPECT_EQ(box->count(), 5);
    EXPECT_EQ(box->itemText(1), QStringLiteral("油气站"));
    // In the settings dialog 修理厂 is refused as already stored, 车队 is added, and BitBtn3 closes it.
    // The button of the same name on the form behind is the one that opens the dialog.
    WhenDialog([&](QDialog* d) {
        type(d, "Edit1", QStringLiteral("修理厂"));
        click(d, "BitBtn1");
        type(d, "Edit1", QStringLiteral("车队"));
        click(d, "BitBtn1");
        click(d, "BitBtn3");
    });
    click(&f, "BitBtn3");
    EXPECT_EQ(Prompt::texts(), QStringList{QStringLiteral("存在相同的记录！")});
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("修理厂"), QStringLiteral("车队")}));

    // A unit saved with a type the edit form does not list keeps it through an edit.
    box->setEditText(QStringLiteral("车队"));
    type(&f, "Edit1", QStringLiteral("一号修理厂"));
    // The unit must be saved before the list is built, because its row is what the edit below
    // starts from.
    click(&f, "BitBtn1");
    TFormwlcx list;
    list.show();
    WhenDialog([&](QDialog* d) {
        EXPECT_EQ(d->findChild<QComboBox*>("ComboBox1")->currentText(), QStringLiteral("车队"));
        click(d, "BitBtn1");
    });
    click(&list, "bEdit");
    EXPECT_EQ(listed(list, "dwlx"), QStringList{QStringLiteral("车队")});
}

TEST_F(WindowsTest, PartnerGridIsEditedInPlaceWithTheEditFormsChecks) {
    // The units get iid 1 and 2 in this order, which is how stored() addresses them; grid row 0 is
    // iid 1.
    for (const char* name : {"兰州钢厂", "西安物流"})
        Query().sql("insert into cl_wldwb(Gsmc, Tell, Sfty) values(:g, '1', '否')").bind("g", QString::fromUtf8(name)).exec();
    TFormwlcx list;
    list.show();
    QApplication::setActiveWindow(&list);
    // typeCell finds the open editor through the focus widget, so the window must really be active
    // before any key is sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
    QTableView* view = list.grid()->view();
    // Finds a column by its title, so the test does not depend on the column order. An unknown
    // title gives -1 and with it an invalid index.
    const auto column = [&](const char* title) {
        for (int c = 0; c < view->model()->columnCount(); ++c)
            if (view->model()->headerData(c, Qt::Horizontal).toString() == QString::fromUtf8(title)) return c;
        return -1;
    };
    // Types into a cell as a clerk does: a key opens the cell, Enter ends it.
    const auto typeCell = [&](int row, const char* title, const QString& text) {
        // The typed "x" serves only to open the editor; its text is replaced as a whole. A failed
        // ASSERT_TRUE in here leaves only this lambda, and the test goes on.
        const QModelIndex at = view->model()->index(row, column(title));
        view->setFocus();
        view->setCurrentIndex(at);
        QTest::keyClicks(view, "x");
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(editor) << title;
        editor->setText(text);   // what an input method gives
        QTest::keyClick(editor, Qt::Key_Return);
    };
    // Reads the table and not the grid, which can hold a text that is not written yet. The column
    // name is put into the statement with arg(), as a name cannot be bound like a value.
    const auto stored = [](const char* field, int iid) {
        return Query().sql(QStringLiteral("select %1 from cl_wldwb where iid= :i").arg(QString::fromLatin1(field)))
            .bind("i", iid).open().str(QString::fromLatin1(field));
    };

    // A cell typed is written when the cursor leaves its row, not before.
    typeCell(0, "电话", QStringLiteral("0931"));
    EXPECT_EQ(stored("Tell", 1), "1");
    // Moving to the next row triggers the write; the short wait lets the event loop run before the
    // table is read.
    QTest::keyClick(view, Qt::Key_Down);
    QTest::qWait(10);
    EXPECT_EQ(stored("Tell", 1), "0931");
    EXPECT_EQ(stored("Gsmc", 1), "兰州钢厂");
    EXPECT_EQ(stored("Sfty", 1), "否");   // what the grid does not show stays
    EXPECT_EQ(view->model()->index(0, column("电话")).data().toString(), "0931");
    EXPECT_EQ(view->currentIndex().row(), 1);   // the cursor stays where it went

    // A name another unit has is refused with the form's message; the cell goes back.
    typeCell(1, "单位名称", QStringLiteral("兰州钢厂"));
    QTest::keyClick(view, Qt::Key_Up);
    QTest::qWait(10);
    EXPECT_EQ(Prompt::lastText(), "存在相同单位名称，不能保存！");
    EXPECT_EQ(stored("Gsmc", 2), "西安物流");
    EXPECT_EQ(view->model()->index(1, column("单位名称")).data().toString(), "西安物流");
    // A single blank counts as an empty name, so the text is trimmed before the check.
    typeCell(1, "单位名称", QStringLiteral(" "));
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_EQ(Prompt::lastText(), "单位名称不能为空！");
    EXPECT_EQ(stored("Gsmc", 2), "西安物流");

    // Leaving the grid for another control writes the row too.
    typeCell(1, "联系人", QStringLiteral("王五"));
    // The focus goes to the first search box while the row stays current, so here leaving the grid
    // is the only thing that can cause the write.
    list.box(0)->setFocus();
    QTest::qWait(10);
    EXPECT_EQ(stored("Lxr", 2), "王五");
}

}  // namespace
