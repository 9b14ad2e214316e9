// The fee, violation, inspection, insurance and accident windows driven by their controls.
#include "core/formats.h"
#include "core/ui/picturewidgets.h"
#include "core/ui/prompt.h"
#include "core/rights.h"
#include "core/session.h"
#include "records/accidents.h"
#include "masterdata/picturewindows.h"
#include "records/accidentwindows.h"
#include "records/recordwindows.h"
#include "recordsfixture.h"
#include "support/drive.h"
#include "support/keys.h"
#include "support/listforms.h"
#include "support/fixtures.h"
#include "support/testenv.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

using namespace drive;

namespace {

// Drives the record windows and their dialogs as a clerk would, then compares what they show with
// the rows left in the database. A test opens a list window or a dialog, sets fields by column
// name, saves, and reads the result back through the window's list or a fresh query from rows().
// An add dialog stays open after a save and is emptied for the next record, so one dialog can
// serve several saves. Prompts share state: an answer or a file must be queued before the action
// that asks for it, and lastText() tells only of the latest message.
Query rows(const char* sql) {
    Query q;
    q.sql(QString::fromUtf8(sql)).open();
    return q;
}

class RecordWindowsTest : public TwoFleetsTest {
protected:
    // The base goes first, since it prepares the database, the two vehicles and the operator; the
    // modify right is then added on top of that session.
    void SetUp() override {
        TwoFleetsTest::SetUp();
        SessionModifyRight = "有";
    }
    // Leaves djh alone, so the number proposed by the dialog survives. The plate is always 甘A001,
    // and the payment date is a month's end on purpose, because the due dates checked later are
    // counted from it.
    static void fillFee(MasterForm& f, const QString& mode, const QString& period) {
        f.setText("Cphm", "甘A001");
        f.setText("Fymc", "养路费");
        f.setText("Jfrq", "2024-03-31");
        f.setText("Jfje", "1200");
        f.setText("Jffs", mode);
        f.setText("Zqsl", period);
        f.setText("Jsr", "张三");
    }
};

TEST_F(RecordWindowsTest, FeeDialogsWriteTheFeeItsLedgerRowAndTheDueRowOfTheMode) {
    TFormgfglcx w;
    w.show();
    EXPECT_EQ(w.box(1)->text(), "");   // the date window is not shown in the boxes
    auto add = addDialog(w);
    const QString number = add->text("djh");
    EXPECT_TRUE(number.startsWith("GF"));
    auto* period = add->findChild<QLineEdit*>("Edit7");
    EXPECT_TRUE(period->isReadOnly());   // no mode yet

    // The mode is checked first; a fractional period is refused before anything is written.
    EXPECT_FALSE(add->save());
    EXPECT_EQ(Prompt::lastText(), "交费方式不能为空！");
    fillFee(*add, Records::kPeriodic, "1.5");
    EXPECT_FALSE(period->isReadOnly());
    EXPECT_FALSE(add->save());
    EXPECT_EQ(Prompt::lastText(), "周期(月)必须是0到1200之间的整数！");
    fillFee(*add, Records::kPeriodic, "12");
    // Has to follow fillFee, which writes a good amount of 1200 over whatever stands in the field.
    add->setText("Jfje", "1.2.3");
    EXPECT_FALSE(add->save());
    // Counts cannot be negative, so a sum of 0 proves each of the three tables empty after the
    // refused saves.
    EXPECT_EQ(rowCount("cl_gfglb") + rowCount("cl_xhmxb") + rowCount("cl_gfdqb"), 0);

    // Only the amount is put right. The other fields and the proposed number are still those of
    // the refused attempts, and the ledger row below must carry that first number.
    add->setText("Jfje", "1200");
    ASSERT_TRUE(add->save());
    EXPECT_EQ(w.countText(), "1");
    EXPECT_EQ(add->text("Cphm"), "");
    EXPECT_EQ(add->text("Jffs"), "");
    EXPECT_NE(add->text("djh"), number);
    Query ledger = rows("select * from cl_xhmxb");
    EXPECT_EQ(ledger.str("djh"), number);
    EXPECT_EQ(ledger.str("Fylb"), "规费费用");
    EXPECT_EQ(ledger.str("sscd"), "一车队");
    Query due = rows("select * from cl_gfdqb");
    // A period of 12 counted as 30 days each is 360 days: 2024-03-31 plus 360 gives 2025-03-26,
    // not 2025-03-31 as twelve calendar months would.
    EXPECT_EQ(due.date("Xcjfrq"), QDate(2025, 3, 26));   // 360 days after a month's end
    EXPECT_EQ(due.date("cxXcjfrq"), QDate(2025, 3, 26));
    // The due row names the session's operator, not the 张三 typed into the dialog as Jsr.
    EXPECT_EQ(due.str("Jsr"), "op1");
    add.reset();

    // Edits: once-paid drops the due row, periodic again brings it back unhandled.
    struct Step {
        // The order of the two steps matters: the first must leave no due row, so that the second
        // has to create one instead of changing the old one.
        const char* mode;
        const char* period;
        int dueRows;
    };
    for (const Step& s : {Step{"一次付", "0", 0}, Step{"周期付", "1", 1}}) {
        // Marks the existing due row as handled before the first edit. In the second pass there is
        // no row left to mark, so the 否 found after the loop belongs to a new row.
        Query().sql("update cl_gfdqb set Sfcl='是'").exec();
        w.list().first();
        auto edit = editDialog(w);
        // In the second pass this compares against the mode saved by the first, so the dialog must
        // follow the list's current row, not the values the fee was added with.
        EXPECT_EQ(edit->text("Jffs"), w.list().str("Jffs"));
        edit->setText("Jffs", s.mode);
        edit->setText("Zqsl", s.period);
        ASSERT_TRUE(edit->save()) << s.mode;
        EXPECT_EQ(Prompt::lastText(), "修改成功！");
        EXPECT_EQ(rowCount("cl_gfdqb"), s.dueRows) << s.mode;
    }
    due = rows("select * from cl_gfdqb");
    EXPECT_EQ(due.str("Sfcl"), "否");
    // The payment date was not edited, so one period of 30 days runs from 2024-03-31 to
    // 2024-04-30.
    EXPECT_EQ(due.date("Xcjfrq"), QDate(2024, 4, 30));
    EXPECT_EQ(rows("select * from cl_gfglb").str("Jffs"), "周期付");

    // 删除 takes the fee with its ledger and due rows.
    Prompt::setNextAnswer(true);
    click(&w, "bDelete");
    EXPECT_EQ(Prompt::lastText(), "您确定要删除甘A001记录吗？");
    EXPECT_EQ(rowCount("cl_gfglb") + rowCount("cl_xhmxb") + rowCount("cl_gfdqb"), 0);
    EXPECT_EQ(w.countText(), "0");
}

TEST_F(RecordWindowsTest, FeeDialogForAVehicleStartsWithItsPlateOnce) {
    bool saved = false;
    // AddFeeForVehicle blocks in a modal dialog, so the work on it is queued beforehand and runs
    // inside the dialog's own event loop. The captured locals outlive it because the call returns
    // only after the dialog closes.
    QTimer::singleShot(0, [&] {
        auto* f = qobject_cast<TFormxzgf*>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->text("Cphm"), "甘B002");
        EXPECT_TRUE(f->text("djh").startsWith("GF"));
        fillFee(*f, Records::kOnce, "");
        // fillFee has just replaced the preset plate with 甘A001; this puts the vehicle under test
        // back.
        f->setText("Cphm", "甘B002");
        saved = f->save();
        EXPECT_EQ(f->text("Cphm"), "");   // the next fee starts empty
        // The save leaves the dialog open, so it must be closed here or the blocked call would not
        // return.
        f->reject();
    });
    int reloads = 0;
    AddFeeForVehicle("甘B002", nullptr, [&] { ++reloads; });
    EXPECT_TRUE(saved);
    // One save followed by a cancel gives exactly one reload.
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(rows("select * from cl_gfglb").str("Cphm"), "甘B002");
    // The period was left empty, which a once-paid fee accepts and stores as 0.
    EXPECT_EQ(rows("select * from cl_gfglb").num("Zqsl"), 0);
    EXPECT_EQ(rowCount("cl_gfdqb"), 0);
}

TEST_F(RecordWindowsTest, ListsKeepTheirOwnFirstLoadAndReloads) {
    const QDate today = QDate::currentDate();
    int n = 0;
    // Table and column names cannot be bound, so they are put into the SQL text, while the values
    // are bound. The shared counter gives each row its own djh. All rows have the same plate, so
    // only date and fleet tell them apart.
    auto insert = [&n](const char* table, const char* dateColumn, const QDate& d, const char* fleet) {
        Query()
            .sql(QStringLiteral("insert into %1(Cphm, %2, sscd, djh) values('甘A001', :d, :f, :n)")
                     .arg(QString::fromLatin1(table), QString::fromLatin1(dateColumn)))
            .bind("d", QDateTime(d, QTime(0, 0)))
            .bind("f", QString::fromUtf8(fleet))
            .bind("n", QString::number(++n))
            .exec();
    };
    // Violations: every row at first although both boxes show today.
    insert("cl_wzjlb", "Wzrq", today.addDays(-500), "一车队");
    insert("cl_wzjlb", "Wzrq", today, "二车队");
    {
        TFormwzjlcx w;
        w.show();
        EXPECT_EQ(w.box(1)->text(), Fmt::date(today));
        EXPECT_EQ(w.box(2)->text(), Fmt::date(today));
        EXPECT_EQ(w.countText(), "2");
        click(&w, "bSearch");
        // The search applies the dates in the boxes, today to today, which drops the row from 500
        // days ago.
        EXPECT_EQ(w.countText(), "1");
    }
    // Insurance: the add dialog reloads 360 days, the edit dialog 390; an operator of one
    // fleet sees only his fleet whatever the box says.
    insert("cl_bxjlb", "Tbrq", today.addDays(-10), "一车队");
    insert("cl_bxjlb", "Tbrq", today.addDays(-375), "一车队");
    insert("cl_bxjlb", "Tbrq", today.addDays(-5), "二车队");
    SessionFleet = "一车队";
    TFormbxcx w;
    w.show();
    EXPECT_FALSE(w.combo(3)->isEnabled());
    // Of the three policies, the one from 375 days ago is outside the 360 days and the one from 5
    // days ago belongs to the other fleet, which leaves the one from 10 days ago.
    EXPECT_EQ(w.countText(), "1");
    w.reloadTable();
    EXPECT_EQ(w.countText(), "1");
    w.reloadTable(true);
    // 375 days lies within 390, so the older policy of the same fleet joins; the other fleet's row
    // stays out.
    EXPECT_EQ(w.countText(), "2");
}

TEST_F(RecordWindowsTest, InsuranceAddDialogEndsItsFirstEnterChainAtThePremium) {
    TFormxzbx f;
    f.show();
    // Enter moves the keyboard focus, which needs an active window.
    QApplication::setActiveWindow(&f);
    // 缴费金额 → 保费金额, where Enter stays; 经手人 → 到期日期 → 备注 is a chain of its own.
    const std::pair<const char*, const char*> steps[] = {
        {"Edit6", "Edit7"}, {"Edit7", "Edit7"}, {"Edit8", "Edit9"}, {"Edit9", "Edit10"}};
    for (const auto& [from, to] : steps) EXPECT_EQ(drive::enterFrom(&f, from), QString::fromLatin1(to)) << from;
    EXPECT_TRUE(Prompt::texts().isEmpty());
}

// After a save the add dialog starts the next policy empty, today's date in 投保日期, the
// premium kept, and says nothing.
TEST_F(RecordWindowsTest, InsuranceAddDialogStartsTheNextPolicyWithThePremiumKept) {
    TFormbxcx w;
    w.show();
    auto add = addDialog(w);
    // Tbrq is not in this list because it is checked apart: after the save it returns to today
    // instead of becoming empty.
    const QList<std::pair<const char*, const char*>> typed = {
        {"Cphm", "甘A001"}, {"Bsdh", "PDAA2024"}, {"Bszl", "交强险"}, {"Bsgsmc", "人保"}, {"Tbje", "950"},
        {"bxje", "900元"},  {"Jsr", "张三"},      {"Dqrq", "2025-05-01"}, {"bz", "续保"}};
    for (const auto& [column, text] : typed) add->setText(column, text);
    // Ten days back differs from today, so finding today's date afterwards proves a reset, and it
    // is recent enough for the list to show the policy.
    add->setText("Tbrq", Fmt::date(QDate::currentDate().addDays(-10)));
    // Drops earlier messages, so the check after the save sees only what the save itself said.
    Prompt::reset();
    ASSERT_TRUE(add->save());
    EXPECT_TRUE(Prompt::texts().isEmpty()) << Prompt::texts().join(u'\n').toStdString();
    for (const auto& [column, text] : typed)
        EXPECT_EQ(add->text(column), QString::fromLatin1(column) == "bxje" ? QString::fromUtf8(text) : QString()) << column;
    EXPECT_EQ(add->text("Tbrq"), Fmt::date(QDate::currentDate()));
    EXPECT_EQ(w.countText(), QStringLiteral("1"));
}

TEST_F(RecordWindowsTest, InspectionNumbersAreProposedAndNeverTwice) {
    TFormnjcx w;
    w.show();
    auto add = addDialog(w);
    const QString serial = add->text("Njh");
    EXPECT_TRUE(serial.startsWith("NJ"));
    EXPECT_TRUE(add->text("djh").startsWith("N2"));
    EXPECT_EQ(add->text("Njrq"), Fmt::date(QDate::currentDate()));
    add->setText("Cphm", "甘A001");
    add->setText("Dqrq", Fmt::date(QDate::currentDate().addYears(1)));
    ASSERT_TRUE(add->save());
    EXPECT_NE(add->text("Njh"), serial);   // the next one is proposed
    // Njh is not typed again: the second inspection is saved under the number proposed after the
    // first.
    add->setText("Cphm", "甘B002");
    add->setText("Dqrq", "2030-01-01");
    ASSERT_TRUE(add->save());
    EXPECT_EQ(w.countText(), "2");
    EXPECT_EQ(rowCount("cl_njdqb"), 2);

    // The edit dialog refuses the number of the other inspection too.
    w.list().setRow(w.list().rowCount() - 1);
    auto edit = editDialog(w);
    // serial belongs to the first inspection, so the row being edited must be the second; on the
    // first it would be the record's own number and no duplicate.
    edit->setText("Njh", serial);
    EXPECT_FALSE(edit->save());
    EXPECT_EQ(Prompt::lastText(), "存在年检号相同记录，不能保存！");
    EXPECT_EQ(rows("select count(*) as expr1000 from cl_yjjlb where Njh<>''").integer("expr1000"), 2);
}

// A JPEG file of a small picture.
QString writeJpeg(const QString& dir, const char* name, Qt::GlobalColor color) {
    QImage img(40, 30, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so it is filled before saving.
    img.fill(color);
    const QString path = dir + "/" + QString::fromLatin1(name);
    // EXPECT and not ASSERT, since a fatal assertion can only be used in a function returning
    // void.
    EXPECT_TRUE(img.save(path, "JPG"));
    return path;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A number no database keeps alike is refused naming the field as its caption does, with
// the focus in it, in the add and the edit dialog; nothing is written.
TEST_F(RecordWindowsTest, AccidentAmountOutOfRangeNamesTheFieldAndFocusesIt) {
    TFormsgcx w;
    w.show();
    auto add = addDialog(w);
    add->show();
    QApplication::setActiveWindow(add.get());
    add->setText("cphm", "甘A001");
    add->setText("jsrxm", "李四");
    // Eighteen digits, against the eleven allowed before the decimal point.
    add->setText("bxpje", "123456789012345678");
    // Focus starts on the save button, so finding it in the amount field afterwards shows that the
    // refusal moved it there.
    add->saveButton()->setFocus();
    EXPECT_FALSE(add->save());
    EXPECT_EQ(Prompt::lastText(), "保险赔金额必须在-99999999999.9999到99999999999.9999之间！");
    EXPECT_EQ(add->focusWidget(), add->field("bxpje"));
    EXPECT_EQ(rowCount("cl_sgb"), 0);
    add->setText("bxpje", "5000");
    ASSERT_TRUE(add->save());
    add.reset();

    auto edit = editDialog(w);
    edit->show();
    QApplication::setActiveWindow(edit.get());
    // The negative value tries the lower limit, as the add dialog tried the upper one.
    edit->setText("bxpje", "-123456789012345678");
    edit->saveButton()->setFocus();
    EXPECT_FALSE(edit->save());
    EXPECT_EQ(Prompt::lastText(), "保险赔金额必须在-99999999999.9999到99999999999.9999之间！");
    EXPECT_EQ(edit->focusWidget(), edit->field("bxpje"));
    EXPECT_EQ(rows("select bxpje from cl_sgb").num("bxpje"), 5000);
}

TEST_F(RecordWindowsTest, AccidentPhotoIsStoredAsChosenShownAgainAndRemovedOnRequest) {
    const QString red = writeJpeg(QDir::tempPath(), "jy_red.jpg", Qt::red);
    const QString blue = writeJpeg(QDir::tempPath(), "jy_blue.jpg", Qt::blue);
    TFormsgcx w;
    w.show();
    auto add = addDialog(w);
    auto* form = static_cast<AccidentForm*>(add.get());
    add->setText("cphm", "甘A001");
    add->setText("jsrxm", "李四");
    add->setText("bxpje", "0");
    Prompt::setNextFile(red);
    form->choosePhoto();
    ASSERT_TRUE(add->save());
    EXPECT_EQ(form->photo()->path()->text(), "");   // emptied for the next accident
    EXPECT_EQ(w.countText(), "1");
    const qint64 iid = w.list().integer("iid");
    // Comparing whole files byte for byte would expose a picture that was decoded and encoded
    // again on its way to the database.
    EXPECT_EQ(Records::AccidentPhotoBytes(iid), fileBytes(red));
    add.reset();

    // The edit shows the stored photo through dat/clsg.jpg; saving untouched keeps it.
    auto openEdit = [&] {
        // Showing the stored photo is a separate step after the dialog is built, so every edit
        // below goes through this helper.
        auto f = editDialog(w);
        static_cast<AccidentForm*>(f.get())->showStoredPhoto();
        return f;
    };
    {
        auto edit = openEdit();
        auto* f = static_cast<AccidentForm*>(edit.get());
        EXPECT_EQ(f->photo()->box()->bytes(), fileBytes(red));
        EXPECT_EQ(fileBytes(Records::AccidentPhotoFile()), fileBytes(red));
        ASSERT_TRUE(edit->save());
        EXPECT_EQ(Prompt::lastText(), "修成功成功！");   // the accident dialog's own words
        EXPECT_EQ(Records::AccidentPhotoBytes(iid), fileBytes(red));
    }
    {
        auto edit = openEdit();
        Prompt::setNextFile(blue);
        static_cast<AccidentForm*>(edit.get())->choosePhoto();
        ASSERT_TRUE(edit->save());
        EXPECT_EQ(Records::AccidentPhotoBytes(iid), fileBytes(blue));
    }
    {
        auto edit = openEdit();
        static_cast<AccidentForm*>(edit.get())->deletePhoto();
        ASSERT_TRUE(edit->save());
        // Removing the photo deletes its row instead of leaving one with empty content.
        EXPECT_EQ(rowCount("cl_sgzpb"), 0);
    }
    {
        // An accident without a photo opens with an empty box and saves without one.
        auto edit = openEdit();
        EXPECT_FALSE(static_cast<AccidentForm*>(edit.get())->photo()->box()->hasPicture());
        ASSERT_TRUE(edit->save());
        EXPECT_EQ(rowCount("cl_sgzpb"), 0);
    }
    // The photo was removed above, so one is stored again; otherwise the final delete could not
    // show that it takes the photo row along with the accident.
    Prompt::setNextFile(red);
    {
        auto edit = openEdit();
        static_cast<AccidentForm*>(edit.get())->choosePhoto();
        ASSERT_TRUE(edit->save());
    }
    Prompt::setNextAnswer(true);
    click(&w, "bDelete");
    EXPECT_EQ(rowCount("cl_sgb") + rowCount("cl_sgzpb"), 0);
}

}  // namespace
