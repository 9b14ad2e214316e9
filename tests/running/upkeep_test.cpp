// Tyre changes and second-level maintenance: their rules over the database and their
// windows driven by control name.
#include "core/formats.h"
#include "core/inputerror.h"
#include "core/numbering.h"
#include "core/ui/prompt.h"
#include "core/query.h"
#include "repairfixture.h"
#include "masterdata/lookupdialogs.h"
#include "running/upkeep.h"
#include "running/upkeepwindows.h"
#include "support/modal.h"

#include <QDate>
#include <QLabel>
#include <QLineEdit>

using drive::click;
using drive::column;
using drive::exec;
using drive::rowCount;

namespace {

// Supplies complete, valid input sets that a test can spoil one field at a time, and readers that
// turn a refusal or the ledger into plain values to compare. Nothing here inserts the vehicles
// 浙A12345 and 浙B67890; the tests rely on their being present, in 一车队 and 二车队.
class UpkeepTest : public RunningTest {
protected:
    // Returns the message of an InputError, or an empty string when the save went through, so an
    // unexpected success fails the comparison. Any other exception passes on to the test.
    static QString refusal(const std::function<void()>& save) {
        try {
            save();
        } catch (const InputError& e) {
            return e.message;
        }
        return {};
    }
    // The amount is passed as text, as a user would type it, so that empty and unreadable amounts
    // can be tried as well.
    static Master::Texts tyre(const QString& number, const char* amount) {
        return {{"djh", number},    {"cphm", QStringLiteral("浙A12345")}, {"drq", "2024-03-05"},
                {"xbh", "T-01"},   {"ltmc", QStringLiteral("米其林")},   {"ltxh", "205/55R16"},
                {"jbh", "T-00"},   {"je", QString::fromUtf8(amount)},   {"bzsm", QStringLiteral("左前")}};
    }
    // Fills in a few of the record's fields on purpose. Others, such as ewrq3 and yyzh, are left
    // out so that a test can see what is stored for them.
    static Master::Texts record(const QString& number, const char* plate, const char* due) {
        return {{"djh", number}, {"cphm", QString::fromUtf8(plate)}, {"dqrq", QString::fromUtf8(due)},
                {"ywrq1", QStringLiteral("三月初")}, {"bzsm", QStringLiteral("年审前")}};
    }
    // Gives one line per ledger row, such as "轮胎费 800 riid=0", so a single list comparison checks
    // the number of rows, the kind, the amount and riid together.
    static QStringList ledgerOf(const QString& number) {
        Query q;
        q.sql("select * from cl_xhmxb where djh= :djh").bind("djh", number).open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << QStringLiteral("%1 %2 riid=%3").arg(q.str("Fylb"), Fmt::number(q.num("Je"))).arg(q.integer("riid"));
        return out;
    }
};

// ---------------------------------------------------------------- tyres

TEST_F(UpkeepTest, TyreEditsReplaceTheChangeAndItsLedgerRowToAndFromZero) {
    // A change that costs nothing is stored, but no ledger row is written for it.
    const QString number = Tyres::SaveChange(tyre(NewTyreNo(), "0"), false);
    EXPECT_EQ(rowCount("cl_ltb"), 1);
    EXPECT_TRUE(ledgerOf(number).isEmpty());
    // The input names no fleet: the save takes it from the vehicle and leaves it in CurrentFleet.
    EXPECT_EQ(CurrentFleet, QStringLiteral("一车队"));

    // Remembered to show below that an edit replaces the row: iid becomes a new one while the
    // document number stays the same.
    const qint64 first = Query().sql("select iid from cl_ltb").open().integer("iid");
    EXPECT_EQ(Tyres::SaveChange(tyre(number, "800"), true), number);
    EXPECT_EQ(ledgerOf(number), QStringList{QStringLiteral("轮胎费 800 riid=0")});
    Query row;
    row.sql("select * from cl_ltb").open();
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_NE(row.integer("iid"), first);
    EXPECT_EQ(row.str("djh"), number);
    EXPECT_EQ(row.str("czy"), QStringLiteral("op1"));
    EXPECT_EQ(row.str("sscd"), QStringLiteral("一车队"));

    // Refused edits leave the change and its ledger row as they were.
    Master::Texts bad = tyre(number, "8OO");
    // "8OO" ends in two letters O, so it does not read as a number.
    EXPECT_EQ(refusal([&] { Tyres::SaveChange(bad, true); }), QStringLiteral("金额格式不对！"));
    bad = tyre(number, "100");
    // A plate of blanks counts as empty. Each case starts again from a valid set, so the message
    // can come from one field alone.
    bad["cphm"] = QStringLiteral(" ");
    EXPECT_EQ(refusal([&] { Tyres::SaveChange(bad, true); }), QStringLiteral("车牌号不能为空！"));
    bad = tyre(number, "100");
    bad["drq"] = QString();
    EXPECT_EQ(refusal([&] { Tyres::SaveChange(bad, true); }), QStringLiteral("日期不能为空！"));
    EXPECT_EQ(ledgerOf(number), QStringList{QStringLiteral("轮胎费 800 riid=0")});
    EXPECT_EQ(rowCount("cl_ltb"), 1);

    // An empty amount is accepted and means 0, so going from 800 to nothing removes the ledger row
    // and keeps the change.
    Tyres::SaveChange(tyre(number, ""), true);
    EXPECT_TRUE(ledgerOf(number).isEmpty());
    EXPECT_EQ(Query().sql("select je from cl_ltb").open().num("je"), 0);
}

TEST_F(UpkeepTest, TyreListShowsAWeekFindsPlatesAnywhereAndNeedsTheModifyRight) {
    const QDate today = QDate::currentDate();
    // The ages of 0, 7 and 8 days lie on both sides of the list's default start, today − 7. The
    // first two are shown, 100 + 50 = 150, and the 30 is left out.
    for (const auto& [plate, days, amount] : {std::tuple{"浙A12345", 0, "100"}, {"浙B67890", 7, "50"},
                                              {"浙A12345", 8, "30"}}) {
        Master::Texts t = tyre(NewTyreNo(), amount);
        t["cphm"] = QString::fromUtf8(plate);
        t["drq"] = Fmt::date(today.addDays(-days));
        Tyres::SaveChange(t, false);
    }
    TFormltgl w;
    w.show();
    EXPECT_EQ(w.box(1)->text(), Fmt::date(today.addDays(-7)));
    EXPECT_EQ(w.countText(), QStringLiteral("2"));
    EXPECT_EQ(w.totalText(0), QStringLiteral("150"));
    w.box(0)->setText(QStringLiteral("12"));   // inside the plate, not its beginning
    // Without a start date the change of 8 days ago is found too. "12" occurs in 浙A12345 but not
    // in 浙B67890, so the total is 100 + 30 = 130.
    w.box(1)->clear();
    click(&w, "BitBtn1");
    EXPECT_EQ(w.countText(), QStringLiteral("2"));
    EXPECT_EQ(w.totalText(0), QStringLiteral("130"));

    SessionModifyRight = QStringLiteral("无");
    click(&w, "BitBtn3");
    click(&w, "BitBtn4");
    // Both buttons are refused, one message each, before any dialog or question appears.
    EXPECT_EQ(Prompt::texts(), (QStringList{QStringLiteral("您没有此权限！"), QStringLiteral("您没有此权限！")}));
    SessionModifyRight = QStringLiteral("有");
    Prompt::setNextAnswer(true);
    click(&w, "BitBtn4");
    EXPECT_EQ(Prompt::lastText(), QStringLiteral("您确定要删除你选择的这条记录吗？"));
    EXPECT_EQ(rowCount("cl_ltb"), 2);
    // The ledger shrinks with the list, from three rows to two: deleting a change deletes its
    // ledger row.
    EXPECT_EQ(rowCount("cl_xhmxb"), 2);
}

TEST_F(UpkeepTest, TyreDialogPicksAPartAndStaysOpenForTheNextChange) {
    exec("insert into cl_pjb(pjbm,Pjmc,Xhgg,Jldw,Dj) values('LT9','普利司通','215/60R16','条',600)");
    TFormltgl w;
    w.show();
    WhenModal<TFormxzlt>([](TFormxzlt* d) {
        const QString number = d->text("djh");
        d->setText("cphm", QStringLiteral("浙A12345"));
        // Typed first to show that picking a part overwrites a name already in the field.
        d->setText("ltmc", QStringLiteral("旧名称"));
        WhenModal<LookupDialog>([](LookupDialog* pick) { click(pick, "BitBtn1"); });
        d->pick("xbh");
        EXPECT_EQ(d->text("ltmc"), QStringLiteral("普利司通"));
        EXPECT_EQ(d->text("ltxh"), QStringLiteral("215/60R16"));
        d->setText("je", QStringLiteral("600"));
        d->saveButton()->click();
        EXPECT_EQ(Prompt::lastText(), QStringLiteral("新增成功！"));
        EXPECT_TRUE(d->text("cphm").isEmpty());
        // A fresh number is drawn after the save; keeping the old one would give two changes the
        // same number.
        EXPECT_NE(d->text("djh"), number);
        // After an add the dialog stays open, and the click on BitBtn2 below does not return until
        // it is closed.
        d->closeButton()->click();
    });
    click(&w, "BitBtn2");
    EXPECT_EQ(w.countText(), QStringLiteral("1"));
    EXPECT_EQ(w.totalText(0), QStringLiteral("600"));
}

// ---------------------------------------------------------------- second-level maintenance

TEST_F(UpkeepTest, SecondMaintenanceStoresTextsAsTypedAndAnEditIsDueAgain) {
    // The fixed number EB1 is never stored, as both of these saves are refused.
    EXPECT_EQ(refusal([] { SecondMaintenance::Save(record("EB1", "", "2024-05-01"), false); }),
              QStringLiteral("车牌号不能为空！"));
    EXPECT_EQ(refusal([] { SecondMaintenance::Save(record("EB1", "浙A12345", ""), false); }),
              QStringLiteral("二保到期日期不能为空！"));
    const QString number = SecondMaintenance::Save(record(NewSecondMaintenanceNo(), "浙A12345", "2024-05-01"), false);
    Query q;
    q.sql("select * from cl_ebb").open();
    // ywrq1 is free text and keeps "三月初" as typed, whereas dqrq has to read as a date.
    EXPECT_EQ(q.str("ywrq1"), QStringLiteral("三月初"));
    EXPECT_EQ(q.str("ewrq3"), QString());
    EXPECT_EQ(q.str("yyzh"), QString());
    // A field absent from the input is stored as empty text, not as NULL.
    EXPECT_FALSE(q.value("ewrq3").isNull());
    EXPECT_EQ(q.str("sfcl"), QStringLiteral("否"));
    EXPECT_EQ(q.str("sscd"), QStringLiteral("一车队"));
    EXPECT_EQ(q.str("czy"), QStringLiteral("op1"));
    EXPECT_EQ(q.date("dqrq"), QDate(2024, 5, 1));

    // Marks the record as handled, so that the refused edit can be seen to keep 是 and the accepted
    // one to put it back to 否.
    exec("update cl_ebb set sfcl='是'");
    // A due date that does not read leaves the record as it was.
    EXPECT_EQ(refusal([&] { SecondMaintenance::Save(record(number, "浙A12345", "五月"), true); }),
              QStringLiteral("到期日期格式不对！"));
    EXPECT_EQ(Query().sql("select sfcl from cl_ebb").open().str("sfcl"), QStringLiteral("是"));
    EXPECT_EQ(SecondMaintenance::Save(record(number, "浙A12345", "2025-05-01"), true), number);
    q.sql("select * from cl_ebb").open();
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q.str("sfcl"), QStringLiteral("否"));
    EXPECT_EQ(q.date("dqrq"), QDate(2025, 5, 1));
}

TEST_F(UpkeepTest, SecondMaintenanceListFollowsTheFleetScopeAndItsFilters) {
    // YY1 is also the beginning of YY12, so a filter matching by prefix would return both records.
    for (const auto& [plate, permit] : {std::pair{"浙A12345", "YY1"}, {"浙B67890", "YY12"}}) {
        Master::Texts t = record(NewSecondMaintenanceNo(), plate, "2024-05-01");
        t["yyzh"] = QString::fromUtf8(permit);
        SecondMaintenance::Save(t, false);
    }
    TFormebcx w;
    w.show();
    EXPECT_EQ(w.list().rowCount(), 2);
    w.box(1)->setText(QStringLiteral("YY1"));   // the whole number only
    click(&w, "BitBtn1");
    EXPECT_EQ(column(w.list(), "cphm"), QStringList{QStringLiteral("浙A12345")});

    // The fleet changes while the window is open; the next search already follows it and drops the
    // vehicle of 一车队.
    SessionFleet = QStringLiteral("二车队");
    w.box(1)->clear();
    click(&w, "BitBtn1");
    EXPECT_EQ(column(w.list(), "cphm"), QStringList{QStringLiteral("浙B67890")});

    // 修改 through the dialog: saved, closed, the list shows the change.
    w.list().first();
    // No close click here: saving an edit closes the dialog by itself, unlike saving a new entry.
    WhenModal<TFormxzeb>([](TFormxzeb* d) {
        EXPECT_EQ(d->text("dqrq"), QStringLiteral("2024-05-01"));
        d->setText("bzsm", QStringLiteral("已改"));
        d->saveButton()->click();
    });
    click(&w, "BitBtn3");
    EXPECT_EQ(Prompt::lastText(), QStringLiteral("修改成功！"));
    // The list was reloaded after the edit without another search, and still under the fleet
    // limit.
    EXPECT_EQ(column(w.list(), "bzsm"), QStringList{QStringLiteral("已改")});
    // Still two records: the edit added none, and the one outside the fleet scope was left in
    // place.
    EXPECT_EQ(rowCount("cl_ebb"), 2);
}

}  // namespace
