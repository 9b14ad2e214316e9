/*
 * Plays the clerk in the fuel windows: finds widgets by object name, types and clicks, then
 * compares the texts shown with the rows written to the database. A modal dialog holds up the call
 * that opens it, so its steps are handed to WhenModal first and run while that call waits. Answers
 * and file names for prompts are queued in Prompt in the same way, before the click that asks for
 * them. Amounts are followed through the card balance, the fuel record and the ledger row, which
 * have to move together.
 */
#include "core/biff2writer.h"
#include "core/formats.h"
#include "core/ui/prompt.h"
#include "core/query.h"
#include "core/rights.h"
#include "core/session.h"
#include "running/fuelentry.h"
#include "running/fuelwindows.h"
#include "support/drive.h"
#include "support/keys.h"
#include "support/modal.h"
#include "support/painted.h"
#include "support/fuelfixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>

using drive::click;
using drive::exec;
using drive::rowCount;

namespace {

// An ASSERT inside these helpers ends the helper and not the test that called it, so a missing
// widget is reported by name while the steps after it still run.
class FuelWindowsTest : public FuelDbTest {
protected:
    static void choose(QWidget* w, const char* name, const QString& text) {
        auto* c = w->findChild<QComboBox*>(QString::fromLatin1(name));
        ASSERT_TRUE(c) << name;
        // On a combo box that is not editable, setCurrentText selects the entry with exactly this
        // text and changes nothing when there is none, so a misspelt choice shows up only in later
        // checks.
        c->setCurrentText(text);
    }
    // Sends the focus-out event straight to the field. The focus itself does not move, so what a
    // window does on leaving a field can be tested without an active window. sendEvent returns
    // after delivery, which is why the event may live on the stack.
    static void leave(QWidget* w, const char* name) {
        auto* e = w->findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_TRUE(e) << name;
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(e, &out);
    }
};

}  // namespace

// Two fills are saved in one opening of the dialog, first by card and then in cash. The database
// is read after the dialog has closed, so the checks below see both.
TEST_F(FuelWindowsTest, EntryFromAVehicleSavesACardFillAndStaysReadyForTheNext) {
    // Kept outside the callback because it is needed twice: for the comparison with the second
    // number, and for the stored row once the dialog is gone.
    QString firstNumber;
    WhenModal<TFormxzjyjl>([&](TFormxzjyjl* d) {
        EXPECT_EQ(d->text("cphm"), QStringLiteral("浙A1"));
        EXPECT_EQ(d->text("sclc"), QStringLiteral("12000"));   // the vehicle's last odometer
        EXPECT_EQ(d->text("jydrq"), Fmt::date(QDate::currentDate()));
        EXPECT_EQ(d->text("fkfs"), QString());
        firstNumber = d->text("djh");
        EXPECT_TRUE(firstNumber.startsWith("JY"));

        choose(d, "ComboBox1", "油卡");
        drive::type(d, "Edit2", "K1");
        // Leaving the card field is what looks the card up and fills in its name and balance.
        leave(d, "Edit2");
        EXPECT_EQ(d->text("yqzmc"), QStringLiteral("中石化"));
        EXPECT_EQ(d->text("jyqkye"), QStringLiteral("1000"));
        drive::type(d, "Edit7", "7.35");
        drive::type(d, "Edit8", "500");
        leave(d, "Edit8");
        // 500 / 7.35 = 68.027, shown with two decimals as 68.03.
        EXPECT_EQ(d->text("jyl"), QStringLiteral("68.03"));
        // Passing through the litres must not recompute the amount: 68.03 × 7.35 would make 500.02
        // out of the 500 typed.
        leave(d, "Edit9");
        EXPECT_EQ(d->text("je"), QStringLiteral("500"));
        click(d, "BitBtn1");
        EXPECT_TRUE(Prompt::texts().isEmpty()) << Prompt::lastText().toStdString();
        // Ready for the next fill of the same vehicle, with a new number.
        EXPECT_EQ(d->text("cphm"), QStringLiteral("浙A1"));
        // The plate stays but amount, card and odometer are emptied, so that the next fill cannot
        // take over figures of the last one.
        EXPECT_EQ(d->text("je"), QString());
        EXPECT_EQ(d->text("ykbh"), QString());
        EXPECT_EQ(d->text("sclc"), QString());
        EXPECT_NE(d->text("djh"), firstNumber);

        // Cash: the card field is emptied and closed.
        choose(d, "ComboBox1", "油卡");
        // A card is entered first so that the change to cash has something to empty.
        drive::type(d, "Edit2", "K1");
        choose(d, "ComboBox1", "现金");
        EXPECT_EQ(d->text("ykbh"), QString());
        EXPECT_FALSE(d->field("ykbh")->isEnabled());
        drive::type(d, "Edit8", "100");
        click(d, "BitBtn3");   // 计算加油量 without a price: litres 0
        EXPECT_EQ(d->text("jyl"), QStringLiteral("0"));
        click(d, "BitBtn1");
        click(d, "BitBtn2");
    });
    // The return value is the number of fills saved while the dialog was open, here the card fill
    // and the cash fill.
    EXPECT_EQ(OpenFuelEntry(nullptr, QStringLiteral("浙A1")), 2);

    Query q;
    q.sql("select * from cl_jyjlb order by iid").open();
    ASSERT_EQ(q.rowCount(), 2);
    EXPECT_EQ(q.str("djh"), firstNumber);
    EXPECT_EQ(q.num("sclc"), 12000);
    EXPECT_EQ(q.num("bclc"), 0);
    // Balance before and after the fill are stored with the record: 1000, less the 500 paid,
    // leaves 500.
    EXPECT_EQ(q.num("jyqkye"), 1000);
    EXPECT_EQ(q.num("jyhkye"), 500);
    EXPECT_EQ(q.str("sscd"), QStringLiteral("一车队"));
    q.next();
    EXPECT_EQ(q.str("fkfs"), QStringLiteral("现金"));
    EXPECT_EQ(q.num("jyl"), 0);
    // With no price typed the record is stored with dj 1 while the litres stay 0.
    EXPECT_EQ(q.num("dj"), 1);
    // The card paid 500 of its 1000; the 100 in cash did not touch it.
    EXPECT_EQ(balance("K1"), 500);
    // Both ways of paying reach the ledger: 500 + 100.
    EXPECT_EQ(value("select sum(je) as v from cl_xhmxb where fylb='加油费'"), 600);
    EXPECT_EQ(value("select sclc as v from cl_cldab where cphm='浙A1'"), 12000);   // no reading given
    // Saving also moves the current fleet to that of the vehicle.
    EXPECT_EQ(CurrentFleet, QStringLiteral("一车队"));
}

// Litres computed from a typed amount and passed through leave the amount as typed; litres
// the clerk types rewrite it.
TEST_F(FuelWindowsTest, EntryRewritesTheAmountOnlyFromLitresTheClerkChanged) {
    // The litres are amount / price to two decimals: 940.98 / 7 = 134.43. In the other direction
    // 40.4 × 7.5 = 303, and 134.43 × 7 = 941.01 is shown as 941. The last row types the very
    // figure that already stands there, so comparing the text before and after would not tell
    // whether the clerk decided it.
    const struct {
        const char* price;
        const char* amount;
        const char* litres;      // computed on leaving 金额
        const char* typed;       // then typed into 加油量; null: passed through
        const char* amountAfter;
    } cases[] = {
        {"7", "940.98", "134.43", nullptr, "940.98"},
        {"7.5", "300", "40", nullptr, "300"},
        {"7.5", "300", "40", "40.4", "303"},
        {"7", "940.98", "134.43", "134.43", "941"},   // typed again: the clerk's litres decide
    };
    for (const auto& c : cases) {
        // A new dialog for each case, so that no edit made in one case counts in the next.
        TFormxzjyjl d;
        d.show();
        drive::type(&d, "Edit7", c.price);
        drive::type(&d, "Edit8", c.amount);
        leave(&d, "Edit8");
        EXPECT_EQ(d.text("jyl"), QString::fromLatin1(c.litres));
        auto* litres = d.findChild<QLineEdit*>("Edit9");
        if (c.typed) {
            // The selection makes the keys replace the computed figure. Real keystrokes are used
            // because QLineEdit reports them as edits by the user, which it does not do for
            // setText.
            litres->selectAll();
            QTest::keyClicks(litres, c.typed);
        }
        leave(&d, "Edit9");
        EXPECT_EQ(d.text("je"), QString::fromLatin1(c.amountAfter)) << c.amount << " " << (c.typed ? c.typed : "-");
        // The clerk's change counts once. A second leaving must neither compute again nor drift by
        // another rounding.
        leave(&d, "Edit9");   // left once more without a change
        EXPECT_EQ(d.text("je"), QString::fromLatin1(c.amountAfter));
    }
}

// Enter runs in a ring from ComboBox1 over Edit4 and Edit5 back to ComboBox1. Edit6 is therefore
// not reached by Enter from there, and the second part of the chain is tested from Edit6 on.
TEST_F(FuelWindowsTest, EntryEnterChainReturnsFromTheDateToThePaymentAndGoesOnFromTheGrade) {
    TFormxzjyjl d;
    d.show();
    // Focus moves take effect only in the active window, and the chain is read from where the
    // focus lands.
    QApplication::setActiveWindow(&d);
    const std::pair<const char*, const char*> steps[] = {
        {"Edit1", "Edit2"}, {"Edit2", "ComboBox1"}, {"ComboBox1", "Edit4"}, {"Edit4", "Edit5"},
        {"Edit5", "ComboBox1"}, {"Edit6", "Edit7"}, {"Edit9", "Edit14"}, {"Edit14", "Edit15"}};
    for (const auto& [from, to] : steps) EXPECT_EQ(drive::enterFrom(&d, from), QString::fromLatin1(to)) << from;
}

// A refused save has to leave everything alone: the typed fields, the record table, the ledger and
// the balance.
TEST_F(FuelWindowsTest, EntryRefusesAShortCardAndReadsTheOdometerOfATypedPlate) {
    WhenModal<TFormxzjyjl>([&](TFormxzjyjl* d) {
        EXPECT_EQ(d->text("cphm"), QString());
        drive::type(d, "Edit1", "浙B2");
        // For a typed plate the last odometer is read when the field is left, whereas a plate
        // handed to OpenFuelEntry has it from the start.
        leave(d, "Edit1");
        EXPECT_EQ(d->text("sclc"), QStringLiteral("800"));
        choose(d, "ComboBox1", "油卡");
        drive::type(d, "Edit2", "K1");
        // Half a yuan more than the 1000 on the card, so the refusal is tested close to its limit.
        drive::type(d, "Edit8", "1000.5");
        click(d, "BitBtn1");
        EXPECT_EQ(Prompt::lastText(), QStringLiteral("油卡余额不够本次付款，请先充值"));
        EXPECT_EQ(d->text("je"), QStringLiteral("1000.5"));   // the fields stay as typed
        click(d, "BitBtn2");
    });
    // Nothing was saved, so the count returned is 0.
    EXPECT_EQ(OpenFuelEntry(nullptr), 0);
    EXPECT_EQ(rowCount("cl_jyjlb"), 0);
    EXPECT_EQ(rowCount("cl_xhmxb"), 0);
    EXPECT_EQ(balance("K1"), 1000);
}

TEST_F(FuelWindowsTest, ListAddsFromItsDialogSumsAndDeletesWithTheCardCredited) {
    TFormjyjlcx list;
    list.show();
    EXPECT_EQ(list.countText(), QStringLiteral("0"));
    WhenModal<TFormxzjyjl>([&](TFormxzjyjl* d) {
        // Both vehicles pay with the same card without the dialog closing in between, so the
        // second fill works on the balance the first one left.
        for (const char* plate : {"浙A1", "浙B2"}) {
            drive::type(d, "Edit1", QString::fromUtf8(plate));
            choose(d, "ComboBox1", "油卡");
            drive::type(d, "Edit2", "K1");
            drive::type(d, "Edit7", "7.5");
            drive::type(d, "Edit8", "300");
            drive::type(d, "Edit9", "40");
            click(d, "BitBtn1");
        }
        click(d, "BitBtn2");
    });
    click(&list, "BitBtn2");   // 新增
    EXPECT_EQ(list.countText(), QStringLiteral("2"));
    // 40 + 40 litres and 300 + 300 in money; the card goes from 1000 to 400.
    EXPECT_EQ(list.totalText(0), QStringLiteral("80"));
    EXPECT_EQ(list.totalText(1), QStringLiteral("600"));
    EXPECT_EQ(balance("K1"), 400);

    // The beginning of a plate is enough for the query.
    drive::type(&list, "Edit1", "浙B");
    click(&list, "BitBtn1");   // 查询
    EXPECT_EQ(list.countText(), QStringLiteral("1"));

    // The answer has to be queued before the click, because the question is asked and answered
    // within it.
    Prompt::setNextAnswer(true);
    click(&list, "BitBtn4");   // 删除
    EXPECT_EQ(Prompt::lastText(), QStringLiteral("您确定要删除浙B2记录吗？"));
    EXPECT_EQ(list.countText(), QStringLiteral("0"));
    // The 300 of the deleted fill go back to the card, 400 + 300, and its ledger row goes too,
    // leaving the one of the other vehicle.
    EXPECT_EQ(balance("K1"), 700);
    EXPECT_EQ(rowCount("cl_xhmxb"), 1);

    // Emptying the filter brings the remaining record back, so that the refusal below concerns a
    // list with a record in it.
    drive::type(&list, "Edit1", "");
    click(&list, "BitBtn1");
    SessionModifyRight = QStringLiteral("无");
    click(&list, "BitBtn4");
    EXPECT_EQ(Prompt::lastText(), QStringLiteral("您没有此权限！"));
    EXPECT_EQ(rowCount("cl_jyjlb"), 1);

    // The hidden 修改: the amount follows the litres while typing, and the card follows the record.
    SessionModifyRight = QStringLiteral("有");
    WhenModal<TFormxgjyjl>([&](TFormxgjyjl* d) {
        EXPECT_EQ(d->text("je"), QStringLiteral("300"));
        // In this dialog the litres are in Edit8; in the entry dialog they are in Edit9.
        auto* litres = d->findChild<QLineEdit*>("Edit8");
        litres->selectAll();
        QTest::keyClicks(litres, "50");
        // 50 × 7.5 = 375, without the field having been left.
        EXPECT_EQ(d->text("je"), QStringLiteral("375"));
        click(d, "BitBtn1");
        EXPECT_EQ(Prompt::lastText(), QStringLiteral("修改成功！"));
    });
    list.onEdit();
    EXPECT_EQ(list.totalText(1), QStringLiteral("375"));
    // The card pays the difference: 700 less the 75 by which the amount rose from 300 to 375.
    EXPECT_EQ(balance("K1"), 625);
}

TEST_F(FuelWindowsTest, StatisticsWaitForTheQueryThenFollowTheClickedGroup) {
    // The rows go straight into the table, one by card and one in cash, so the windows can be
    // tested without the entry dialog.
    exec("insert into cl_jyjlb(Cphm,Jydrq,Fkfs,Ykbh,Je,Jyl,sscd) values('浙A1','2024-03-01 00:00:00','油卡','K1',300,40,'一车队')");
    exec("insert into cl_jyjlb(Cphm,Jydrq,Fkfs,Ykbh,Je,Jyl,sscd) values('浙B2','2024-03-02 00:00:00','现金','',450,60,'二车队')");
    TFormcljytj w;
    w.show();
    EXPECT_EQ(w.countText(), QStringLiteral("0"));   // nothing before 查询
    EXPECT_EQ(w.totalText(0), QString());           // nor totals: nothing was summed
    EXPECT_EQ(w.totalText(1), QString());
    EXPECT_EQ(w.box(Fuel::StatFromBox)->text(), Fmt::date(QDate::currentDate().addDays(-30)));
    // The proposed start, 30 days back, would leave out rows from 2024.
    w.box(Fuel::StatFromBox)->setText("2024-03-01");
    click(&w, "BitBtn1");
    EXPECT_EQ(w.countText(), QStringLiteral("2"));
    // 40 + 60 litres and 300 + 450 in money, one group for each vehicle.
    EXPECT_EQ(w.totalText(0), QStringLiteral("100"));
    EXPECT_EQ(w.totalText(1), QStringLiteral("750"));
    EXPECT_EQ(w.detail().rowCount(), 1);   // the first group's fills
    auto* view = w.grid()->findChild<QAbstractItemView*>();
    ASSERT_TRUE(view);
    // Making the second row current is enough to move the detail to that group; no mouse click is
    // involved.
    view->setCurrentIndex(view->model()->index(1, 0));
    EXPECT_EQ(w.detail().str("cphm"), QStringLiteral("浙B2"));

    TFormkjytj k;
    k.show();
    k.box(Fuel::StatFromBox)->setText("2024-03-01");
    click(&k, "BitBtn1");
    // Grouped by card, the cash fill has no place: one group with the 300 of K1.
    EXPECT_EQ(k.countText(), QStringLiteral("1"));
    EXPECT_EQ(k.totalText(1), QStringLiteral("300"));
}

// After an import the list runs its query again: the new rows with their count and sums.
TEST_F(FuelWindowsTest, AnImportShowsItsRowsWithTheirCountAndSumsInTheList) {
    const QString file = QDir(home()).filePath(QStringLiteral("statement.xls"));
    QStringList titles;
    for (int c = 0; c < 14; ++c) titles << QStringLiteral("列%1").arg(c + 1);
    // The import reads its columns by position. The cells not set here stay empty, and the row is
    // accepted all the same.
    QVector<QVariant> line(14);
    line[0] = QStringLiteral("T1");
    line[1] = QStringLiteral("K1");
    line[5] = 300;
    line[9] = Fmt::date(QDate::currentDate());
    line[13] = 40;
    ASSERT_TRUE(WriteXlsSheet(file, titles, {line}));

    TFormjyjlcx list;
    list.show();
    EXPECT_EQ(list.countText(), QStringLiteral("0"));
    WhenModal<TFormdrjyjl>([&](TFormdrjyjl* d) {
        // Takes the place of the file chooser and must be set before the button that asks for a
        // file.
        Prompt::setNextFile(file);
        click(d, "Button1");
    });
    list.onImport();
    // The title row counts neither as imported nor as skipped.
    EXPECT_EQ(Prompt::lastText(), QStringLiteral("导入成功\n共导入1条记录，跳过0行。"));
    EXPECT_EQ(list.countText(), QStringLiteral("1"));
    EXPECT_EQ(list.totalText(0), QStringLiteral("40"));
    EXPECT_EQ(list.totalText(1), QStringLiteral("300"));
}

// A long import shows how far it has come on one bar, from reading the file to the last line
// written, and the bar is empty again when it ends.
TEST_F(FuelWindowsTest, AnImportShowsItsProgressFromReadingToWriting) {
    const QString file = QDir(home()).filePath(QStringLiteral("statement.xls"));
    QStringList titles;
    for (int c = 0; c < 14; ++c) titles << QStringLiteral("列%1").arg(c + 1);
    QVector<QVector<QVariant>> lines;
    // Enough lines for the bar to be painted several times on the way; each has its own T number.
    for (int i = 0; i < 3000; ++i) {
        QVector<QVariant> line(14);
        line[0] = QStringLiteral("T%1").arg(i);
        line[1] = QStringLiteral("K1");
        line[5] = 1;
        line[9] = QStringLiteral("2024-03-01");
        lines << line;
    }
    ASSERT_TRUE(WriteXlsSheet(file, titles, lines));
    TFormdrjyjl d(nullptr, false);
    d.show();
    // A window that is not exposed gets no paint events, and the positions below are collected
    // from painting.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    auto* bar = d.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
    PaintedPositions painted(bar);
    Prompt::setNextFile(file);
    click(&d, "Button1");
    EXPECT_EQ(Prompt::lastText(), QStringLiteral("导入成功\n共导入3000条记录，跳过0行。"));
    // Checked first because first() on an empty list is not allowed.
    ASSERT_GE(painted.seen.size(), 4) << painted.seen.join(u' ').toStdString();
    EXPECT_EQ(painted.seen.first(), QStringLiteral("0/1000"));
    EXPECT_TRUE(painted.seen.contains(QStringLiteral("400/1000"))) << painted.seen.join(u' ').toStdString();   // read
    EXPECT_TRUE(painted.seen.contains(QStringLiteral("1000/1000"))) << painted.seen.join(u' ').toStdString();  // written
    // The last position is left out of the comparison, since the bar may by then have gone back to
    // 0. Up to there it must not run backwards, also not where reading ends at 400 and writing
    // begins.
    for (qsizetype i = 1; i + 1 < painted.seen.size(); ++i)
        EXPECT_GE(painted.seen[i].section(u'/', 0, 0).toInt(), painted.seen[i - 1].section(u'/', 0, 0).toInt())
            << painted.seen.join(u' ').toStdString();
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(FuelWindowsTest, TemplateLinksOpenTheTemplateFolderAndItsFiles) {
    TFormdyzl d;
    // Each label sends the same link text "#", so what is opened depends on the label and not on
    // the link.
    for (int i = 1; i <= 7; ++i) emit d.findChild<QLabel*>(QStringLiteral("Label%1").arg(i))->linkActivated("#");
    ASSERT_EQ(Prompt::openedPaths().size(), 7);
    EXPECT_TRUE(Prompt::openedPaths().first().endsWith(QStringLiteral("导入模板")));

    TFormdrjyjl import(nullptr, false);
    // The dialog has not been shown, so isVisible would be false for any button. isVisibleTo tells
    // whether this one would appear with the dialog.
    EXPECT_FALSE(import.findChild<QPushButton*>("Button2")->isVisibleTo(&import));
    emit import.findChild<QLabel*>("Label1")->linkActivated("#");
    EXPECT_TRUE(Prompt::openedPaths().last().endsWith(QStringLiteral("导入模板/加油记录模板.xls")));
    Prompt::setNextFile(QString());   // cancelled: nothing happens
    click(&import, "Button1");
    // The seven links above and the one template; the cancelled import opened nothing more.
    EXPECT_EQ(Prompt::openedPaths().size(), 8);
}
