// The record-window kit over a toy table: the save with its ledger and due rows, the list
// options, the delete order.
#include "core/db/dialect.h"
#include "core/duerows.h"
#include "core/formats.h"
#include "core/ui/guard.h"
#include "core/ledger.h"
#include "core/ui/prompt.h"
#include "core/rights.h"
#include "core/session.h"
#include "masterdata/masterwindows.h"
#include "records/records_rules_module.h"
#include "support/drive.h"
#include "support/fixtures.h"
#include "support/testenv.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using namespace drive;
using Master::Check;
using Master::Kind;

// The create statement in SetUp spells this name out again, so the two must change together.
const QString kToy = QStringLiteral("t_rec");

// A numbered record with an amount, a ledger row "测试费用" and a due row in cl_njdqb.
Master::RecordSpec toyRecord() {
    Master::RecordSpec r;
    r.table = kToy;
    r.columns = {{"cphm"}, {"rq", Kind::DateTime}, {"je", Kind::Number}, {"jsr"}, {"xcrq", Kind::DateTime}};
    // Two checks stand on rq because they catch different input: an empty date stops at the first,
    // while a text such as 昨天 passes it and stops at the second.
    r.checks = {{Check::Required, "cphm", "车牌号码不能为空！", true},
                {Check::Required, "rq", "日期不能为空！", true},
                {Check::DateTime, "rq", "日期格式不对！", true}};
    r.numbered = DocKind::OtherReminder;
    // The fleet is looked up by this column. Saving 甘A001 puts 一车队 into sscd, and a plate that is
    // not in the archive gives an empty fleet.
    r.plateColumn = "cphm";
    // The lambda reads the user code when a record is saved, not when the spec is built.
    r.computed = {{"czy", [] { return QVariant(SessionUserCode); }}};
    Master::LedgerSpec l;
    l.fylb = "测试费用";
    l.amount = "je";
    l.date = "rq";
    l.handler = "jsr";
    // Makes riid in the ledger row carry the iid of the saved record.
    l.riidIsRecord = true;
    r.ledger = l;
    Master::DueSpec d;
    d.table = &DueRows::inspection();
    d.due = "xcrq";
    // Each pair is a column of the due table and the saved value that fills it. sscd is not typed
    // by the user; it comes from the plate lookup.
    d.columns = {{"cphm", "cphm"}, {"Njrq", "rq"}, {"sscd", "sscd"}};
    // A record without a next date gets no due row. Both forms of "no value", invalid and null,
    // are ruled out here.
    d.when = [](const Master::Saved& s) { return s.value("xcrq").isValid() && !s.value("xcrq").isNull(); };
    r.due = d;
    return r;
}

// One description serves both forms, so their fields and rules cannot drift apart; only the
// caption and isEdit differ.
FormSpec toyForm(bool edit) {
    FormSpec s;
    s.caption = edit ? "修改测试" : "新增测试";
    s.fields = {VehicleField("cphm", "车牌号码", "Edit1"), DateField("rq", "日期", "Edit2", "BitBtn3"),
                NumberField("je", "金额", "Edit3"), Field("jsr", "经手人", "Edit4", FieldSpec::Employee),
                DateField("xcrq", "下次日期", "Edit5", "BitBtn4")};
    s.record = toyRecord();
    s.isEdit = edit;
    s.firstField = "Edit1";
    // A new form starts with the current date in rq.
    s.todayColumns = {"rq"};
    return s;
}

class RecordKitTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        Query().sql(Dialect::ddl("create table t_rec (iid IDENTITY, djh text(30), cphm text(20), rq datetime, "
                                 "je float, jsr text(20), xcrq datetime, czy text(20), sscd text(20))",
                                 Database::kind(kMainDb)))
            .exec();
        // The two vehicles give the plate lookup something to find: 甘A001 belongs to 一车队 and 甘B002
        // to 二车队.
        AddVehicle("甘A001", "一车队");
        AddVehicle("甘B002", "二车队");
        // These are globals that tests overwrite, so each test sets them again before it starts.
        SessionUserCode = "op1";
        SessionFleet = kAllFleets;
    }
    // Inserts through the real save, so a ledger row is written too, and a due row when a due date
    // is given. The static counter keeps running across tests in the same process.
    static qint64 add(const char* plate, const char* date, const char* je = "10", const char* due = "") {
        qint64 iid = 0;
        static int n = 0;
        const auto refusal = Master::InsertRecord(toyRecord(),
                                                  {{"cphm", plate}, {"rq", date}, {"je", je}, {"jsr", "张三"},
                                                   {"xcrq", due}, {"djh", QStringLiteral("QT%1").arg(++n)}},
                                                  &iid);
        // The message is only read when the expectation fails, so an empty result is not
        // dereferenced.
        EXPECT_FALSE(refusal) << refusal->message.toStdString();
        return iid;
    }
    static ListWindowSpec listSpec(Master::Match plate, Tables::FleetScope fleet) {
        ListWindowSpec s;
        s.caption = "测试记录";
        s.table = Tables::RecordTable(kToy, "rq", plate, fleet);
        s.boxes = {{"车牌号", "Edit1"},
                   {"日期从", "Edit2", SearchBoxSpec::Date},
                   {"到", "Edit3", SearchBoxSpec::Date}};
        // The fleet box comes last, so the first three boxes keep their positions whether or not
        // it is there.
        if (fleet == Tables::FleetScope::Box) {
            SearchBoxSpec box{"所属车队", "cbsscd", SearchBoxSpec::Fleet};
            box.fleets = Tables::FleetSource::VehicleFleets;
            s.boxes << box;
        }
        s.columns = Columns({{"cphm", "车牌号"}, {"rq", "日期"}, {"je", "金额"}});
        s.totals = {{"合计金额：", "je", "lbSum"}};
        s.deleteAsk = ListWindowSpec::DeleteAsk::Plate;
        s.enforceModifyRight = true;
        // The dependent rows go first and the record last. The due and ledger rows are found by
        // the djh of the chosen row, the record by its iid.
        s.deleteOrder = {Master::DeleteBy("cl_njdqb", "djh"), Master::DeleteBy(Ledger::kTable, "djh"),
                         Master::DeleteBy(kToy, "iid")};
        // The factory hands out a plain pointer with the given widget as owner. The tests delete
        // the form themselves once they are done with it.
        s.addForm = [](QWidget* owner) { return new MasterForm(toyForm(false), owner); };
        s.editForm = [](QWidget* owner) { return new MasterForm(toyForm(true), owner); };
        return s;
    }
    // The current row is remembered and put back, so looking at the plates does not change the row
    // that the buttons work on.
    static QStringList plates(MasterListWindow& w) {
        const int keep = w.list().row();
        QStringList out = column(w.list(), "cphm");
        w.list().setRow(keep);
        return out;
    }
};

TEST_F(RecordKitTest, SaveWritesRecordLedgerAndDueRowsInOneTransaction) {
    QString no;
    qint64 iid = 0;
    // The next date is filled in, so this one call has to write to three tables.
    ASSERT_FALSE(Master::InsertRecord(toyRecord(),
                                      {{"cphm", "甘A001"}, {"rq", "2024-03-05"}, {"je", "12.5"}, {"jsr", "张三"},
                                       {"xcrq", "2025-03-05"}},
                                      &iid, &no));
    EXPECT_TRUE(no.startsWith("QT"));
    // The save also leaves the fleet it found in this global.
    EXPECT_EQ(CurrentFleet, "一车队");
    Query q;
    q.sql("select * from t_rec").open();
    EXPECT_EQ(q.str("djh"), no);
    EXPECT_EQ(q.str("sscd"), "一车队");
    EXPECT_EQ(q.str("czy"), "op1");
    q.sql("select * from cl_xhmxb").open();
    EXPECT_EQ(q.integer("riid"), iid);
    EXPECT_EQ(q.str("Fylb"), "测试费用");
    EXPECT_DOUBLE_EQ(q.num("Je"), 12.5);
    EXPECT_EQ(q.str("Jsrxm"), "张三");
    EXPECT_EQ(q.str("sscd"), "一车队");
    // The spec does not set this value; a ledger row written by a save comes out as an expense.
    EXPECT_EQ(q.str("srbz"), "支出");
    EXPECT_EQ(q.str("djh"), no);
    q.sql("select * from cl_njdqb").open();
    EXPECT_EQ(q.str("djh"), no);
    EXPECT_EQ(q.date("Xcnjrq"), QDate(2025, 3, 5));
    EXPECT_EQ(q.date("Njrq"), QDate(2024, 3, 5));
    EXPECT_EQ(q.str("Sfcl"), "否");

    // The edit: a plate not in the archive takes an empty fleet everywhere; the ledger row
    // keeps its category; the due row is unhandled again.
    Query().sql("update cl_njdqb set Sfcl='是'").exec();
    // Sfcl was set to 是 by SQL just before, so the 否 read further down can only come from this
    // update.
    ASSERT_FALSE(Master::UpdateRecord(toyRecord(),
                                      {{"cphm", "无此车"}, {"rq", "2024-03-06"}, {"je", "20"}, {"jsr", "李四"},
                                       {"xcrq", "2025-04-01"}},
                                      iid));
    q.sql("select * from cl_xhmxb").open();
    EXPECT_EQ(q.str("Cphm"), "无此车");
    EXPECT_EQ(q.str("sscd"), "");
    EXPECT_DOUBLE_EQ(q.num("Je"), 20);
    EXPECT_EQ(q.str("Fylb"), "测试费用");
    q.sql("select * from cl_njdqb").open();
    EXPECT_EQ(q.date("Xcnjrq"), QDate(2025, 4, 1));
    EXPECT_EQ(q.str("Sfcl"), "否");

    // A failing write after the record leaves nothing of the save.
    Master::RecordSpec failing = toyRecord();
    // This hook runs inside the save, so its error has to undo the record that was already
    // written.
    failing.alsoWrite = [](const Master::Saved&) { Query().sql("update no_such_table set x=1").exec(); };
    EXPECT_THROW(Master::InsertRecord(failing, {{"cphm", "甘A001"}, {"rq", "2024-03-05"}, {"xcrq", "2025-01-01"}}),
                 DbError);
    EXPECT_THROW(Master::UpdateRecord(failing, {{"cphm", "甘A001"}, {"rq", "2024-01-01"}, {"je", "99"}}, iid), DbError);
    // The single rows are those of the first save. The failed insert would have made two, and the
    // failed update would have left 99 in je instead of 20.
    EXPECT_EQ(rowCount("t_rec"), 1);
    EXPECT_EQ(rowCount("cl_xhmxb"), 1);
    EXPECT_EQ(rowCount("cl_njdqb"), 1);
    q.sql("select * from t_rec").open();
    EXPECT_DOUBLE_EQ(q.num("je"), 20);

    // Bad input is refused before anything is written; a vanished row says so.
    EXPECT_EQ(Master::InsertRecord(toyRecord(), {{"cphm", "甘A001"}, {"rq", "昨天"}})->message, "日期格式不对！");
    // An unreadable number is thrown, while a failed check of the spec is returned as a refusal;
    // callers have to handle both.
    EXPECT_THROW(Master::InsertRecord(toyRecord(), {{"cphm", "甘A001"}, {"rq", "2024-01-01"}, {"je", "1.2.3"}}),
                 InputError);
    // No row has this id. An update that finds nothing must raise an error and not pass as a
    // successful save.
    EXPECT_THROW(Master::UpdateRecord(toyRecord(), {{"cphm", "甘A001"}, {"rq", "2024-01-01"}}, iid + 100), DbError);
    EXPECT_EQ(rowCount("t_rec"), 1);
}

TEST_F(RecordKitTest, DeleteOrderIsAllOrNothingAndToleratesWhereAsked) {
    // The due date matters here: without it there would be no row in cl_njdqb to lose and get
    // back.
    add("甘A001", "2024-03-05", "10", "2025-01-01");
    Query row;
    row.sql("select * from t_rec").open();
    // A failure in the middle: the due row deleted first comes back.
    const QList<Master::DeleteStep> broken = {Master::DeleteBy("cl_njdqb", "djh"),
                                              Master::DeleteBy("no_such_table", "djh"), Master::DeleteBy(kToy, "iid")};
    EXPECT_THROW(Master::RunDeleteOrder(broken, row), DbError);
    EXPECT_EQ(rowCount("cl_njdqb"), 1);
    EXPECT_EQ(rowCount("t_rec"), 1);

    // Tolerant: the failing step is skipped, the others go through.
    Master::DeleteStep tolerant = Master::DeleteBy("no_such_table", "djh");
    // The record goes first this time, so the later steps must take djh from the open query and
    // not from the table, where the row is already gone.
    const QList<Master::DeleteStep> order = {Master::DeleteBy(kToy, "iid"),
                                             Master::DeleteBy(Ledger::kTable, "djh").where("Fylb", "别的费用"),
                                             tolerant.tolerate(), Master::DeleteBy("cl_njdqb", "djh")};
    // Does not throw although one table is missing, because that step was marked as tolerant.
    Master::RunDeleteOrder(order, row);
    EXPECT_EQ(rowCount("t_rec"), 0);
    EXPECT_EQ(rowCount("cl_xhmxb"), 1);   // another category: kept
    EXPECT_EQ(rowCount("cl_njdqb"), 0);
}

// The options of the list, one case per row.
TEST_F(RecordKitTest, ListOptions) {
    add("甘A001", "2024-01-10", "10");
    add("甘B002", "2024-02-10", "20");
    // This plate contains 甘 but does not start with it, which tells a prefix match from a contains
    // match.
    add("京甘C003", "2024-03-10", "30");   // not in the archive: empty fleet
    // The date window moves with the current day, so one row is dated ten days back to fall inside
    // it; the fixed dates of 2024 stay outside.
    const QString recent = Fmt::date(QDate::currentDate().addDays(-10));
    add("甘A001", recent.toUtf8().constData(), "40");

    struct Case {
        const char* name;
        ListWindowSpec::FirstLoad load;
        bool datesShown;
        Master::Match plate;
        Tables::FleetScope fleet;
        const char* operatorFleet;
        const char* plateText;
        QStringList first;      // the plates of the first load
        QStringList searched;   // after 查询 with plateText and the date boxes as loaded
    };
    const QString all = kAllFleets;
    // With the window shown, its dates stand in the boxes and 查询 applies them again, so one row
    // remains. With the window hidden the boxes are empty, and the same click brings all four
    // rows. A one-fleet operator does not see 京甘C003, whose fleet is empty, unless the list has no
    // fleet scope.
    const Case cases[] = {
        {"whole table, all fleets", ListWindowSpec::FirstLoad::Table, true, Master::Match::Prefix,
         Tables::FleetScope::Session, "管理所有车队", "甘", {"甘A001", "甘B002", "京甘C003", "甘A001"},
         {"甘A001", "甘B002", "甘A001"}},
        {"whole table, one fleet", ListWindowSpec::FirstLoad::Table, true, Master::Match::Contains,
         Tables::FleetScope::Session, "一车队", "A0", {"甘A001", "甘A001"}, {"甘A001", "甘A001"}},
        {"contains", ListWindowSpec::FirstLoad::Table, true, Master::Match::Contains, Tables::FleetScope::NoFleetScope,
         "一车队", "甘", {"甘A001", "甘B002", "京甘C003", "甘A001"}, {"甘A001", "甘B002", "京甘C003", "甘A001"}},
        {"date window shown", ListWindowSpec::FirstLoad::DateWindow, true, Master::Match::Prefix,
         Tables::FleetScope::NoFleetScope, "管理所有车队", "", {"甘A001"}, {"甘A001"}},
        {"date window hidden", ListWindowSpec::FirstLoad::DateWindow, false, Master::Match::Prefix,
         Tables::FleetScope::NoFleetScope, "管理所有车队", "", {"甘A001"}, {"甘A001", "甘B002", "京甘C003", "甘A001"}},
        {"fleet box, one-fleet operator", ListWindowSpec::FirstLoad::OwnQuery, true, Master::Match::Prefix,
         Tables::FleetScope::Box, "二车队", "", {"甘B002"}, {"甘B002"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be set before the window is created, since the first load already depends on it.
        SessionFleet = QString::fromUtf8(c.operatorFleet);
        ListWindowSpec s = listSpec(c.plate, c.fleet);
        s.firstLoad = c.load;
        s.windowDatesShown = c.datesShown;
        MasterListWindow w(s);
        w.show();
        EXPECT_EQ(plates(w), c.first);
        EXPECT_EQ(w.countText(), QString::number(c.first.size()));
        if (c.fleet == Tables::FleetScope::Box) {
            auto* box = w.findChild<QComboBox*>("cbsscd");
            // A one-fleet operator can see the box but not change it.
            EXPECT_FALSE(box->isEnabled());
            EXPECT_EQ(box->currentText(), SessionFleet);
            // Whatever the box shows, the operator's own fleet applies.
            box->setCurrentText(all);
        }
        // The date boxes are left as the first load set them, so the search runs with whatever
        // they hold.
        type(&w, "Edit1", QString::fromUtf8(c.plateText));
        click(&w, "bSearch");
        EXPECT_EQ(plates(w), c.searched);
        EXPECT_EQ(w.countText(), QString::number(c.searched.size()));
    }
}

TEST_F(RecordKitTest, AllFleetOperatorChoosesInTheFleetBox) {
    add("甘A001", "2024-01-10");
    add("甘B002", "2024-02-10");
    MasterListWindow w(listSpec(Master::Match::Prefix, Tables::FleetScope::Box));
    w.show();
    auto* box = w.findChild<QComboBox*>("cbsscd");
    EXPECT_TRUE(box->isEnabled());
    EXPECT_EQ(box->currentText(), kAllFleets);
    // The entry for all fleets plus the two fleets of the vehicles added in SetUp.
    EXPECT_EQ(box->count(), 3);
    EXPECT_EQ(w.countText(), "2");
    box->setCurrentText("二车队");
    click(&w, "bSearch");
    EXPECT_EQ(plates(w), QStringList{"甘B002"});
}

TEST_F(RecordKitTest, FilterDateThatDoesNotReadLeavesTheListEmpty) {
    add("甘A001", "2024-01-10");
    MasterListWindow w(listSpec(Master::Match::Prefix, Tables::FleetScope::Session));
    w.show();
    EXPECT_EQ(w.countText(), "1");
    // Has the form of a date, but February has no 30th day.
    type(&w, "Edit2", "2024-02-30");
    click(&w, "bSearch");
    EXPECT_EQ(Prompt::lastText(), "“2024-02-30”不是正确的日期！");
    // The rows of the first load must not stay on screen as if they answered the new search, so
    // the list is closed and the count falls from 1 to 0.
    EXPECT_FALSE(w.list().isOpen());
    EXPECT_EQ(w.countText(), "0");
}

TEST_F(RecordKitTest, AddEditDeleteThroughTheWindow) {
    add("甘A001", "2024-01-10", "10");
    add("甘B002", "2024-02-10", "20");
    MasterListWindow w(listSpec(Master::Match::Prefix, Tables::FleetScope::Session));
    w.show();
    // 10 + 20 from the two rows above.
    EXPECT_EQ(w.totalText(0), "30");

    // 新增: numbered, today's date, the list reloaded after each save; stays open.
    {
        MasterForm* f = w.desc().addForm(&w);
        // The form does not know the list, so the reload has to be attached here. Without it the
        // count would stay at 2 and the sum at 30.
        f->setAfterSave([&w] { w.reloadTable(); });
        f->show();
        const QString first = f->text("djh");
        EXPECT_TRUE(first.startsWith("QT"));
        EXPECT_EQ(f->text("rq"), Fmt::date(QDate::currentDate()));
        f->setText("cphm", "甘A001");
        f->setText("je", "5");
        EXPECT_TRUE(f->save());
        // After a save the form for new records stays open with its fields cleared, ready for the
        // next one.
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->text("cphm"), "");
        EXPECT_TRUE(f->text("djh").startsWith("QT"));   // the next one (the toy shares the QT series)
        EXPECT_EQ(w.countText(), "3");
        EXPECT_EQ(w.totalText(0), "35");
        delete f;
    }

    // 修改 and 删除 refuse an operator without the modify right.
    SessionModifyRight = "无";
    // The right was taken away after the window opened, so it has to be looked up at each click.
    click(&w, "bEdit");
    click(&w, "bDelete");
    EXPECT_EQ(Prompt::texts(), QStringList({"您没有此权限！", "您没有此权限！"}));
    EXPECT_EQ(rowCount("t_rec"), 3);
    SessionModifyRight = "有";

    // 修改 of the second row: afterwards the list stands on the row last clicked.
    w.list().setRow(1);
    // The query and the grid each have a current row; this moves the grid to the row set in the
    // query.
    w.grid()->showQueryRow();
    // The id is kept because a row position may not hold after the reload, while the id still
    // finds the same record.
    SelectedRecordId = w.list().integer("iid");
    MasterForm* f = w.desc().editForm(&w);
    f->fill(w.list());
    EXPECT_EQ(f->text("cphm"), "甘B002");
    EXPECT_EQ(f->text("je"), "20");
    f->setText("je", "25");
    f->setAfterSave([&w] { w.reloadTable(); });
    EXPECT_TRUE(f->save());
    EXPECT_EQ(Prompt::lastText(), "修改成功！");
    delete f;
    // Moves away from the row first, so that only the search by id can bring the list back to it.
    w.list().first();
    if (w.list().locateId(SelectedRecordId)) w.grid()->showQueryRow();
    EXPECT_EQ(w.list().str("cphm"), "甘B002");
    EXPECT_DOUBLE_EQ(w.list().num("je"), 25);
    Query ledger;
    // Changing the amount must reach the ledger row with the same djh, not add a second one or
    // leave 20 behind.
    ledger.sql("select * from cl_xhmxb where djh= :d").bind("d", w.list().str("djh")).open();
    EXPECT_DOUBLE_EQ(ledger.num("Je"), 25);

    // 删除 with the plate in the question; No keeps the row.
    Prompt::setNextAnswer(false);
    // The answer has to be set before the click, because the question is asked and answered while
    // the click is handled.
    click(&w, "bDelete");
    EXPECT_EQ(Prompt::lastText(), "您确定要删除甘B002记录吗？");
    EXPECT_EQ(rowCount("t_rec"), 3);
    Prompt::setNextAnswer(true);
    click(&w, "bDelete");
    EXPECT_EQ(rowCount("t_rec"), 2);
    // Each of the three records had one ledger row, so the deleted record must have taken its own
    // along.
    EXPECT_EQ(rowCount("cl_xhmxb"), 2);
    EXPECT_EQ(w.countText(), "2");
    // 10 + 5 remain once the row with 25 is gone.
    EXPECT_EQ(w.totalText(0), "15");
}

// A query window: filters, fleet scope of the operator, sums and count, a detail grid.
// A read the database fails, by 查询 or by reading the list again after a save, leaves no
// row, count or sum of the read before, also in a list that keeps its rows on a refused
// 查询; the next read shows them again.
TEST_F(RecordKitTest, AFailedReadShowsNoRowCountOrSumOfTheReadBefore) {
    add("甘A001", "2024-01-10", "10");
    add("甘A001", "2024-01-20", "15");
    ListWindowSpec s = listSpec(Master::Match::Prefix, Tables::FleetScope::Session);
    // Marking je with Col::Sum gives the grid a footer sum beside the total label, so a stale
    // figure could remain in two places. Column 1 in footerText is je.
    s.columns = {{"cphm", "车牌号"}, {"je", "金额", 90, Col::Sum}};
    s.keepListOnError = true;
    MasterListWindow w(s);
    w.show();
    // Collects the places where old figures could survive: the count, the total, the footer and
    // the grid rows. After a good read they are 2, 10 + 15 = 25, again 25, and 2.
    const auto shown = [&] {
        return QStringList{w.countText(), w.totalText(0), w.grid()->footerText(1), QString::number(w.grid()->rowCount())};
    };
    const QStringList read = {"2", "25", "25", "2"};
    ASSERT_EQ(shown(), read);

    // The button handles its own errors, while reopenList is called directly and needs Guarded to
    // turn the error into a message.
    const std::pair<const char*, std::function<void()>> reads[] = {
        {"查询", [&] { click(&w, "bSearch"); }},
        {"reopen", [&] { Guarded([&] { w.reopenList(); }); }},
    };
    for (const auto& [what, again] : reads) {
        SCOPED_TRACE(what);
        {
            // The database is down only while this object lives. The inner block ends before the
            // next click, which therefore reads normally again.
            MainDatabaseDown down(mainParams(), settings());
            // Clears earlier messages, so that the count below covers this one failing read.
            Prompt::reset();
            again();
            EXPECT_EQ(Prompt::texts().size(), 1);
            // The failure text takes the place of the count, so a failed read cannot be mistaken
            // for an empty result of 0 rows.
            EXPECT_EQ(shown(), (QStringList{MasterListWindow::kQueryFailed, "", "", "0"}));
            EXPECT_TRUE(w.grid()->readFailed());
        }
        click(&w, "bSearch");
        EXPECT_EQ(shown(), read);
        EXPECT_FALSE(w.grid()->readFailed());
    }
}

TEST_F(RecordKitTest, QueryWindowSumsInTheOperatorsScopeAndFollowsTheRow) {
    add("甘A001", "2024-01-10", "10");
    add("甘A001", "2024-01-20", "15");
    add("甘B002", "2024-02-10", "20");
    SessionFleet = "一车队";
    ListWindowSpec s;
    s.caption = "测试统计";
    s.buttons = ListWindowSpec::Search | ListWindowSpec::Export | ListWindowSpec::Close;
    s.firstLoad = ListWindowSpec::FirstLoad::OwnQuery;
    // The filters go between head and tail, so they choose rows before the grouping, and the sums
    // cover only the rows chosen.
    s.table.search.head = "select cphm, sum(je) as je, count(*) as expr1000 from t_rec where 1=1 ";
    // The numbers are positions in the list of boxes below; reordering the boxes means changing
    // them here as well.
    s.table.search.pieces = {Search::PlatePiece(0, Master::Match::Contains), Search::DateFrom(1, "rq"),
                             Search::DateTo(2, "rq"), Search::FleetPiece(3)};
    s.table.search.tail = " group by cphm order by cphm";
    s.boxes = {{"车牌号", "Edit1"},
               {"日期从", "Edit2", SearchBoxSpec::Date},
               {"到", "Edit3", SearchBoxSpec::Date},
               {"所属车队", "cbsscd", SearchBoxSpec::Fleet}};
    s.columns = {{"cphm", "车牌号"}, {"je", "金额", 90, Col::Sum}};
    s.totals = {{"合计：", "je", "lbSum"}};
    DetailSpec d;
    d.columns = Columns({{"rq", "日期"}, {"je", "金额"}});
    // Called with the list standing on its current row. The condition uses the plate alone, so the
    // filters of the list do not narrow the detail.
    d.load = [](Query& detail, const Query& list) {
        detail.sql("select * from t_rec where cphm= :cphm order by iid").bind("cphm", list.str("cphm")).open();
    };
    s.detail = d;
    Query().sql("insert into cl_sscdb(sscd) values('一车队')").exec();
    MasterListWindow w(s);
    w.show();
    // 甘B002 belongs to 二车队 and is left out. The two rows of 甘A001 form one group with 10 + 15 =
    // 25.
    EXPECT_EQ(plates(w), QStringList{"甘A001"});
    EXPECT_EQ(w.countText(), "1");
    EXPECT_EQ(w.totalText(0), "25");
    EXPECT_DOUBLE_EQ(w.grid()->sum("je"), 25);
    EXPECT_EQ(w.detailGrid()->rowCount(), 2);
    // The buttons set above lack the one for adding, so it is not created at all, not merely
    // hidden.
    EXPECT_EQ(w.findChild<QPushButton*>("bAdd"), nullptr);

    type(&w, "Edit2", "2024-01-15");
    click(&w, "bSearch");
    // The row of 2024-01-10 lies before the new start date, so only the 15 is left in the sum.
    EXPECT_EQ(w.totalText(0), "15");
    EXPECT_EQ(w.detailGrid()->rowCount(), 2);   // the detail lists every row of the plate

    // 甘B002 matches the text and its date passes the filter, so only the fleet of the operator
    // keeps it out. With no list row left, the detail grid has to be emptied too.
    type(&w, "Edit1", "B");
    click(&w, "bSearch");
    EXPECT_EQ(w.countText(), "0");
    EXPECT_EQ(w.detailGrid()->rowCount(), 0);
}

}  // namespace
