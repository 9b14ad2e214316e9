/*
 * Follows a driver record and what hangs on it: the licence due row in cl_jzdqb and the pictures
 * in cl_jsytpb. The main test takes one driver through add, edit and delete in a single chain, so
 * its later steps depend on the rows the earlier ones left. The others cover a refused edit, the
 * Esc key after a picture save, the reminder slide-in behind dialogs, the ticked-driver picker and
 * the list search. SessionFleet is shared state that narrows what an operator sees, so tests set
 * it before they build or run a query.
 */
#include "app/reminders.h"
#include "core/formats.h"
#include "core/pictures.h"
#include "core/ui/picturewidgets.h"
#include "core/ui/prompt.h"
#include "core/ui/slidein.h"
#include "core/rights.h"
#include "core/session.h"
#include "masterdata/archiverules.h"
#include "masterdata/driverwindows.h"
#include "masterdata/lookupdialogs.h"
#include "masterdata/mastertables.h"
#include "masterdata/picturewindows.h"
#include "support/drive.h"
#include "support/modal.h"
#include "support/testenv.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QFile>

namespace {

using namespace drive;

class DriversTest : public DbTest {
protected:
    // Starts each test as an operator of all fleets, with 一车队 available as a fleet. The base
    // set-up goes first, before exec touches the database.
    void SetUp() override {
        DbTest::SetUp();
        SessionFleet = kAllFleets;
        exec("insert into cl_sscdb(sscd) values('一车队')");
    }
    // Used both to write the files that get picked and to compute the bytes expected back from the
    // table, so a stored picture can be compared byte for byte.
    QByteArray jpeg(QColor colour) {
        QImage img(16, 16, QImage::Format_RGB32);
        img.fill(colour);
        return Pictures::EncodeJpeg(img);
    }
    // Writes the picture under home() and returns its full path. The QFile closes when it leaves
    // scope, so the content is on disk before a caller hands the path on.
    QString jpegFile(const char* name, QColor colour) {
        const QString path = home() + "/" + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(jpeg(colour));
        return path;
    }
    // Enters a complete driver, addressing the inputs by column name. Name, licence number and due
    // date vary; the rest is fixed. Pyzjh is left out, because the form derives it when the name
    // field is left.
    static void fill(MasterForm& f, const QString& name, const QString& licence, const QString& due) {
        f.setText("Ygxm", name);
        f.setText("Bmmc", QStringLiteral("运输部"));
        f.setText("Jsyzh", licence);
        f.setText("Fzrq", QStringLiteral("2010-05-05"));
        f.setText("Nsdq", due);
        f.setText("Jl", QStringLiteral("8"));
        f.setText("Yxqx", QStringLiteral("6"));
        f.setText("Rzrq", QStringLiteral("2015-03-01"));
        f.setText("Sjhm", QStringLiteral("13900000001"));
        f.setText("sscd", QStringLiteral("一车队"));
    }
    struct Due {
        int rows;
        QString number;
        QDate date;
        QString handled;
        QString name;
    };
    // Reads the due table without a filter, so the result describes one driver's row only while
    // the table holds a single one. The row count comes along for that reason and is checked with
    // the other values.
    static Due due() {
        Query q;
        q.sql("select * from cl_jzdqb").open();
        return {q.rowCount(), q.str("Jsybh"), q.date("Nsrq"), q.str("Sfcl"), q.str("Jsyxm")};
    }
};

TEST_F(DriversTest, TheLicenceDueRowFollowsTheDriverThroughAddEditAndDelete) {
    // Five days ahead lies inside the seven-day reminder window counted further down.
    const QDate soon = QDate::currentDate().addDays(5);
    TFormjsycx list;
    list.show();
    WhenModal<TFormxzjsy>([&](TFormxzjsy* f) {
        // The blanks around 620101 are deliberate: the list and the due row must both show the
        // number without them, and the second add must still collide with it.
        fill(*f, QStringLiteral("张三"), QStringLiteral(" 620101 "), Fmt::date(soon));
        QTest::keyClick(f->findChild<QLineEdit*>("Edit1"), Qt::Key_Tab);   // leaving the name fills the code
        // The file has to be queued first, as the pick button asks for it during the click.
        Prompt::setNextFile(jpegFile("card.jpg", Qt::red));
        click(f, "Edit25_pick");
        click(f, "BitBtn1");
        EXPECT_TRUE(Prompt::texts().isEmpty()) << Prompt::lastText().toStdString();
        // A successful save empties the form but leaves it open, so the next driver is entered in
        // the same dialog.
        EXPECT_TRUE(f->text("Ygxm").isEmpty());
        EXPECT_EQ(f->text("sscd"), QStringLiteral("一车队"));   // the fleet stays for the next driver
        // The same licence number again is refused.
        fill(*f, QStringLiteral("李四"), QStringLiteral("620101"), Fmt::date(soon));
        click(f, "BitBtn1");
        EXPECT_EQ(Prompt::lastText(), QStringLiteral("存在相同的驾驶员号码，不能保存！"));
        click(f, "BitBtn2");
    });
    click(&list, "bAdd");
    EXPECT_EQ(column(list.list(), "jsyzh"), QStringList{"620101"});
    Due d = due();
    EXPECT_EQ(d.rows, 1);
    EXPECT_EQ(d.number, QStringLiteral("620101"));
    EXPECT_EQ(d.date, soon);
    EXPECT_EQ(d.handled, QStringLiteral("否"));
    Query q;
    q.sql("select * from cl_jzdqb").open();
    // The Tab on the name field produced this: 张三 gives zs, which then went into the due row as
    // well.
    EXPECT_EQ(q.str("Pyzjh"), QStringLiteral("zs"));
    EXPECT_EQ(q.date("cxNsrq"), soon);
    EXPECT_EQ(q.str("sscd"), QStringLiteral("一车队"));
    EXPECT_EQ(q.str("Sjhm"), QStringLiteral("13900000001"));
    EXPECT_EQ(rowCount("cl_jsytpb"), 1);
    // Among the reminders at once, under his fleet.
    SessionFleet = QStringLiteral("一车队");
    EXPECT_EQ(CountUnhandledDue(DueKind::Licence, QDate::currentDate().addDays(7)), 1);
    SessionFleet = kAllFleets;

    // Handled, then edited without a new date: it stays handled.
    exec("update cl_jzdqb set Sfcl='是'");
    // Opens the edit dialog on the first driver, applies the change and saves. Every use also
    // checks that his picture is shown, so the picture must have followed him through the edits
    // before. Capturing by reference is fine, as onEdit returns after the dialog has closed and
    // change is still alive then.
    auto edit = [&](const std::function<void(TFormjsyxg*)>& change) {
        list.list().first();
        WhenModal<TFormjsyxg>([&](TFormjsyxg* f) {
            EXPECT_TRUE(f->pictures()->box()->hasPicture());
            change(f);
            click(f, "BitBtn1");
        });
        list.onEdit();
    };
    // The name changes and the due date does not, so the due row takes the new name and keeps 是.
    edit([](TFormjsyxg* f) { f->setText("Ygxm", QStringLiteral("张三丰")); });
    d = due();
    EXPECT_EQ(d.handled, QStringLiteral("是"));
    EXPECT_EQ(d.name, QStringLiteral("张三丰"));
    // A new date is a new obligation; a new number takes the due row and the pictures along.
    const QDate later = soon.addYears(1);
    edit([&](TFormjsyxg* f) {
        f->setText("Nsdq", Fmt::date(later));
        f->setText("Jsyzh", QStringLiteral("620202"));
    });
    EXPECT_EQ(Prompt::lastText(), QStringLiteral("修改成功！"));
    d = due();
    // Still one row: the change from 620101 to 620202 rewrites the due row instead of adding a
    // second, and the later date sets 是 back to 否.
    EXPECT_EQ(d.rows, 1);
    EXPECT_EQ(d.number, QStringLiteral("620202"));
    EXPECT_EQ(d.date, later);
    EXPECT_EQ(d.handled, QStringLiteral("否"));
    Query p;
    Pictures::List(p, Archive::DriverPictures(), QStringLiteral("620202"));
    EXPECT_EQ(p.rowCount(), 1);

    // A picture chosen in the edit replaces his pictures.
    Pictures::Append(Archive::DriverPictures(), QStringLiteral("620202"), QStringLiteral("另一张"), jpeg(Qt::blue));
    // The driver has two pictures at this point, the red one and the blue one just appended.
    // Choosing a green file must leave the green one alone.
    edit([&](TFormjsyxg* f) {
        Prompt::setNextFile(jpegFile("new.jpg", Qt::green));
        click(f, "Edit25_pick");
    });
    Pictures::List(p, Archive::DriverPictures(), QStringLiteral("620202"));
    EXPECT_EQ(p.rowCount(), 1);
    EXPECT_EQ(p.value("jsytp").toByteArray(), jpeg(Qt::green));

    // Delete takes the driver, his due row and his pictures.
    Prompt::setNextAnswer(true);
    click(&list, "bDelete");
    // The question carries the name from the edit, so the list was refreshed after it.
    EXPECT_EQ(Prompt::shown().last().text, QStringLiteral("您确定要删除张三丰记录吗？"));
    EXPECT_EQ(rowCount("cl_jsyb"), 0);
    EXPECT_EQ(rowCount("cl_jzdqb"), 0);
    EXPECT_EQ(rowCount("cl_jsytpb"), 0);
}

TEST_F(DriversTest, EscAfterAPictureSaveClosesWithoutAsking) {
    // One pass stores a picture and the other gives a path without a file. Both must leave nothing
    // unsaved behind, and the final count of one row shows that the second pass stored nothing.
    for (const bool withFile : {true, false}) {
        TFormjsytp d(QStringLiteral("620202"), QStringLiteral("张三"), nullptr);
        d.show();
        QApplication::setActiveWindow(&d);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        // Key events mark a QLineEdit as modified, while setText clears that mark. Typing
        // therefore puts the dialog in the state where Esc could ask about unsaved input.
        QTest::keyClicks(d.findChild<QLineEdit*>("Edit2"), QStringLiteral("licence"));
        if (withFile) {
            Prompt::setNextFile(jpegFile("licence.jpg", Qt::red));
            click(&d, "BitBtn1");
        } else {   // a path that names no file: nothing is stored, the fields are emptied
            QTest::keyClicks(d.findChild<QLineEdit*>("Edit1"), home() + "/none.jpg");
        }
        click(&d, "BitBtn2");
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible()) << withFile;
        EXPECT_FALSE(Prompt::texts().contains(QStringLiteral("输入的内容还没有保存，确定要放弃吗？"))) << withFile;
    }
    EXPECT_EQ(rowCount("cl_jsytpb"), 1);
}

TEST_F(DriversTest, AReminderSlideInNeverCoversTheDialogs) {
    SlideIn* reminder = SlideIn::show(QStringLiteral("挂靠到期数据提醒"), QStringLiteral("有挂靠到期数据1条\r\n\r\n"));
    ASSERT_TRUE(reminder->isVisible());
    TFormjsycx list;
    list.show();
    // Both flags start as true, so a handler that does not run fails the checks instead of passing
    // them.
    bool coveredByAdd = true, coveredByPictures = true;
    WhenModal<TFormxzjsy>([&](TFormxzjsy* f) {
        // Visibility is read inside the handler, the one moment when the dialog is open; after the
        // click the reminder is back.
        coveredByAdd = reminder->isVisible();
        click(f, "BitBtn2");
    });
    click(&list, "bAdd");
    // Lets the event loop run briefly, so the slide-in can return after the dialog has closed.
    QTest::qWait(10);
    EXPECT_FALSE(coveredByAdd);
    EXPECT_TRUE(reminder->isVisible());   // back once the dialog is gone

    exec("insert into cl_jsyb(ygxm, jsyzh, sscd) values('张三', '620101', '一车队')");
    // The picture dialog belongs to a driver, so the list has to load the new row before
    // onPictures is called.
    list.runSearch();
    WhenModal<TFormjsytp>([&](TFormjsytp* d) {
        coveredByPictures = reminder->isVisible();
        click(d, "BitBtn6");
    });
    list.onPictures();
    QTest::qWait(10);
    EXPECT_FALSE(coveredByPictures);
    // It stays until the clerk clicks it.
    ASSERT_TRUE(reminder->isVisible());
    QTest::mouseClick(reminder, Qt::LeftButton);
    EXPECT_TRUE(SlideIn::openWindows().isEmpty());
}

TEST_F(DriversTest, AFailedEditChangesNeitherTheDriverNorHisDueRow) {
    // Two drivers, 甲 with number 1 and 乙 with number 2. Only 甲 gets a due row, already handled and
    // dated 2030.
    exec("insert into cl_jsyb(Ygxm,Bmmc,Jsyzh,Fzrq,Nsdq,Rzrq,sscd) values('甲','运输部','1','2010-01-01 00:00:00',"
         "'2030-01-01 00:00:00','2015-01-01 00:00:00','一车队')");
    exec("insert into cl_jsyb(Ygxm,Bmmc,Jsyzh,Fzrq,Nsdq,Rzrq,sscd) values('乙','运输部','2','2010-01-01 00:00:00',"
         "'2030-01-01 00:00:00','2015-01-01 00:00:00','一车队')");
    exec("insert into cl_jzdqb(Jsybh,Jsyxm,Nsrq,cxNsrq,Sfcl,sscd) values('1','甲','2030-01-01 00:00:00',"
         "'2030-01-01 00:00:00','是','一车队')");
    TFormjsycx list;
    list.show();
    WhenModal<TFormjsyxg>([&](TFormjsyxg* f) {
        // The date alone would be a valid change. Paired with a taken number it must be dropped
        // too: a due row written before the number check would show 2031 and 否 below.
        f->setText("Nsdq", QStringLiteral("2031-01-01"));
        f->setText("Jsyzh", QStringLiteral("2"));   // another driver's number
        click(f, "BitBtn1");
        EXPECT_EQ(Prompt::lastText(), QStringLiteral("存在相同的驾驶员号码，不能保存！"));
        // The refusal leaves the dialog open with the input intact, so it has to be closed by
        // BitBtn2.
        EXPECT_EQ(f->text("Jsyzh"), QStringLiteral("2"));
        click(f, "BitBtn2");
    });
    list.onEdit();
    const Due d = due();
    EXPECT_EQ(d.number, QStringLiteral("1"));
    EXPECT_EQ(d.date, QDate(2030, 1, 1));
    EXPECT_EQ(d.handled, QStringLiteral("是"));
}

TEST_F(DriversTest, TickedDriversGiveTheirNamesInTheListsOrder) {
    // No name gives an empty text and one name stands bare. From two names on, each is followed by
    // a bar, the last one included.
    const struct {
        QStringList names;
        const char* text;
    } cases[] = {{{}, ""}, {{"张三"}, "张三"}, {{"张三", "李四"}, "张三|李四|"}, {{"a", "b", "c"}, "a|b|c|"}};
    for (const auto& c : cases) EXPECT_EQ(Lookups::DriverNamesText(c.names), QString::fromUtf8(c.text));

    exec("insert into cl_jsyb(pyzjh,ygxm,jsyzh) values('ww','王五','3')");
    exec("insert into cl_jsyb(pyzjh,ygxm,jsyzh) values('zs','张三','1')");
    exec("insert into cl_jsyb(pyzjh,ygxm,jsyzh) values('ls','李四','2')");
    // The list is by name; ticks given last-to-first still come out in the list's order.
    WhenDialog([&](QDialog* d) {
        EXPECT_EQ(d->objectName(), QStringLiteral("TFormdcjsyxx"));
        auto* grid = d->findChild<DataGrid*>("DBGridEh1");
        ASSERT_TRUE(grid);
        // The place of a Chinese name depends on how the database sorts, so the rows are looked up
        // by name, not by a fixed index.
        const QStringList shown = column(*grid->query(), "ygxm");
        grid->setChecked(shown.indexOf(QStringLiteral("王五")), true);
        grid->setChecked(shown.indexOf(QStringLiteral("李四")), true);
        click(d, "BitBtn1");
    });
    // Builds the expected text from the database's own order by name, skipping 张三, who was not
    // ticked. The check thus holds whichever of the other two sorts first.
    const QString byName = [] {
        Query q;
        q.sql("select ygxm from cl_jsyb order by ygxm").open();
        QStringList picked;
        for (q.first(); !q.eof(); q.next())
            if (q.str("ygxm") != QStringLiteral("张三")) picked << q.str("ygxm");
        return Lookups::DriverNamesText(picked);
    }();
    // The fallback "none" keeps a cancelled pick apart from a pick that gives an empty text.
    EXPECT_EQ(Lookups::PickDriverNames(nullptr).value_or("none"), byName);

    // 查询 loses the ticks; 选择 without a tick gives an empty text; 返回 gives nothing.
    WhenDialog([&](QDialog* d) {
        auto* grid = d->findChild<DataGrid*>("DBGridEh1");
        grid->setChecked(0, true);
        type(d, "Edit1", QStringLiteral("z"));
        click(d, "spSkinButton1");
        // Of ww, zs and ls just zs starts with z. The tick set on row 0 is gone, even if that same
        // driver is the one found.
        EXPECT_EQ(grid->rowCount(), 1);
        EXPECT_TRUE(grid->checkedRows().isEmpty());
        click(d, "BitBtn1");
    });
    EXPECT_EQ(Lookups::PickDriverNames(nullptr).value_or("none"), QString());
    WhenDialog([&](QDialog* d) { click(d, "BitBtn2"); });
    EXPECT_FALSE(Lookups::PickDriverNames(nullptr).has_value());
    // Nothing of a pick is written to the driver table.
    EXPECT_EQ(Query().sql("select * from cl_jsyb").open().fieldIndex("sfxz"), -1);
}

TEST_F(DriversTest, ListSearchByNameTelephoneAndFleet) {
    exec("insert into cl_jsyb(pyzjh,ygxm,tell,sjhm,sscd) values('zs','张三','0931','139','一车队')");
    exec("insert into cl_jsyb(pyzjh,ygxm,tell,sjhm,sscd) values('zsf','张三丰','0571','1380931','二车队')");
    exec("insert into cl_jsyb(pyzjh,ygxm,tell,sjhm,sscd) values('ls','李四','','0931','二车队')");
    // The phone text 0931 finds 张三 by tell and 李四 by sjhm, but not 张三丰, whose 1380931 merely ends
    // in it. In the last case the operator belongs to 一车队, and that outweighs the 二车队 chosen in
    // the box, leaving 张三.
    const struct {
        const char* operatorFleet;
        const char* name;
        const char* phone;
        const char* fleetBox;
        QStringList names;
    } cases[] = {
        {"管理所有车队", "zs", "", "", {"张三", "张三丰"}},
        {"管理所有车队", "", "0931", "", {"张三", "李四"}},   // family phone or mobile, from the start
        {"管理所有车队", "张", "0931", "", {"张三"}},
        {"管理所有车队", "", "", "二车队", {"张三丰", "李四"}},
        {"管理所有车队", "", "", "管理所有车队", {"张三", "张三丰", "李四"}},
        {"一车队", "", "", "二车队", {"张三"}},
    };
    for (const auto& c : cases) {
        SessionFleet = QString::fromUtf8(c.operatorFleet);
        Query q;
        // The values stand in the order name, phone, fleet. An empty one adds no restriction, and
        // neither does 管理所有车队 in the fleet box.
        Master::BuildSearch(q, Tables::Drivers().search,
                            {QString::fromUtf8(c.name), QString::fromUtf8(c.phone), QString::fromUtf8(c.fleetBox)});
        q.open();
        EXPECT_EQ(column(q, "ygxm"), c.names) << c.operatorFleet << c.name << c.phone << c.fleetBox;
    }
    SessionFleet = QStringLiteral("一车队");
    TFormjsycx list;
    list.show();
    EXPECT_EQ(list.countText(), QStringLiteral("1"));
    // An operator bound to one fleet cannot choose another, so the fleet input, third of the
    // search values, is locked.
    EXPECT_FALSE(list.combo(2)->isEnabled());
}

}  // namespace
