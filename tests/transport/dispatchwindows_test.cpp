// The vehicle status board driven as a clerk would: dispatch a vehicle from it, see it go
// out, refuse leave for it, register its return, see it available again; the dialogs'
// fields and computations.
#include "core/ui/childwindows.h"
#include "core/formats.h"
#include "core/ui/prompt.h"
#include "core/rights.h"
#include "core/session.h"
#include "core/ui/slidein.h"
#include "masterdata/lookupdialogs.h"
#include "support/drive.h"
#include "support/fixtures.h"
#include "support/modal.h"
#include "support/testenv.h"
#include "transport/dispatchwindows.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTimeEdit>

using namespace drive;

namespace {

class BoardTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        AddVehicle("甘A001", "一车队");
        AddVehicle("甘A 002", "一车队");
        Query().sql("update cl_cldab set dqzt='可用', clpp='东风'").exec();
        Query().sql("update cl_cldab set sclcr=800, sclc=950 where cphm='甘A001'").exec();
        SessionUserCode = "op1";
        SessionFleet = kAllFleets;
    }
    void TearDown() override {
        SlideIn::closeAll();
        DbTest::TearDown();
    }
    // The caption and state picture of every thumbnail.
    static QStringList thumbnails(TFormftgl& board) {
        QStringList out;
        for (int i = 0; i < board.ImageEnMView1->count(); ++i) {
            const QListWidgetItem* item = board.ImageEnMView1->item(i);
            out << item->text() + "|" + Board::PictureFile(
                                            Query()
                                                .sql("select dqzt from cl_cldab where cphm= :c")
                                                .bind("c", item->data(Qt::UserRole))
                                                .open()
                                                .str("dqzt"));
        }
        return out;
    }
    static void trigger(TFormftgl& board, const char* entry) {
        auto* a = board.pop1->findChild<QAction*>(QString::fromLatin1(entry));
        ASSERT_TRUE(a) << entry;
        a->trigger();
    }
};

TEST_F(BoardTest, DispatchAndReturnFromTheBoard) {
    TFormftgl board;
    board.show();
    EXPECT_EQ(thumbnails(board), QStringList({"甘A001 东风|backpic/可用.bmp", "甘A 002 东风|backpic/可用.bmp"}));
    // Offered: transport, leave, dispatch and return; repair, fuel and fees stay hidden.
    QStringList shown;
    for (QAction* a : board.pop1->actions())
        if (a->isVisible()) shown << a->text();
    EXPECT_EQ(shown, QStringList({"车辆运输管理", "病事假记录", "出车登记", "回车登记"}));

    trigger(board, "N1");   // nothing chosen: nothing opens
    EXPECT_TRUE(Prompt::texts().isEmpty());

    ASSERT_TRUE(board.choose("甘A001"));
    ASSERT_EQ(SlideIn::openWindows().size(), 1);
    EXPECT_EQ(SlideIn::openWindows().first()->title(), "车辆状态：可用");

    QString plate, odometer;
    WhenModal<TFormccdj>([&](TFormccdj* d) {
        plate = d->text("cphm");
        type(d, "Edit7", "王五");
        type(d, "Edit9", "送货");
        d->setText("Cclc", "");
        QFocusEvent leave(QEvent::FocusOut);   // leaving the plate proposes the last return's odometer
        QApplication::sendEvent(d->field("cphm"), &leave);
        odometer = d->text("Cclc");
        Prompt::setNextAnswer(false);   // no sheet
        click(d, "spSkinButton2");
        EXPECT_EQ(d->text("cphm"), "");   // ready for the next dispatch, which needs a plate
        click(d, "spSkinButton1");
    });
    trigger(board, "N1");
    EXPECT_EQ(plate, "甘A001");
    EXPECT_EQ(odometer, "800");
    EXPECT_EQ(Prompt::lastText(), "出车登记保存成功，您是否要打印出车单据？");
    EXPECT_EQ(thumbnails(board), QStringList({"甘A001 东风|backpic/出车.bmp", "甘A 002 东风|backpic/可用.bmp"}));
    EXPECT_EQ(board.selectedPlate(), "甘A001");   // still chosen after the reload

    trigger(board, "N1");
    EXPECT_EQ(Prompt::lastText(), "此车目前状态,不能出车！");
    trigger(board, "N11");
    EXPECT_EQ(Prompt::lastText(), "目前此车状态不能进行病事假登记！");

    QString distance, allowance, daysBefore, daysAfter;
    WhenModal<TFormhcdj>([&](TFormhcdj* d) {
        // It opens on the return date, the first field that takes typing (the plate is the trip's).
        EXPECT_EQ(d->focusWidget(), d->field("Hcsj"));
        // The days out follow the return date as well as its time.
        daysBefore = d->text("Ccts");
        d->setText("Hcsj", Fmt::date(QDate::currentDate().addDays(2)));
        daysAfter = d->text("Ccts");
        d->setText("Hcsj", Fmt::date(QDate::currentDate()));
        EXPECT_EQ(d->text("Hclc"), "800");
        EXPECT_EQ(d->text("Bcxc"), "");
        type(d, "Edit3", "1050");
        type(d, "Edit7", "0.5");
        distance = d->text("Bcxc");
        allowance = d->text("Glbt");
        type(d, "Edit6", "2000");
        click(d, "spSkinButton1");
    });
    trigger(board, "N2");
    EXPECT_EQ(distance, "250");
    EXPECT_EQ(allowance, "125");
    EXPECT_NEAR(daysAfter.toDouble(), daysBefore.toDouble() + 2, 1e-9) << daysBefore.toStdString();
    EXPECT_EQ(Prompt::lastText(), "保存成功！");
    EXPECT_EQ(thumbnails(board), QStringList({"甘A001 东风|backpic/可用.bmp", "甘A 002 东风|backpic/可用.bmp"}));
    Query q;
    q.sql("select fylb, srbz, je from cl_xhmxb order by fylb").open();
    EXPECT_EQ(column(q, "fylb"), QStringList({"公里补贴", "运费收入"}));
    EXPECT_EQ(Query().sql("select Ccts from cl_ccdjb").open().isNull("Ccts"), false);

    trigger(board, "N2");
    EXPECT_EQ(Prompt::lastText(), "此车目前状态,不能回车,请您确认此车状态！");
}

TEST_F(BoardTest, ReturnBelowTheDispatchOdometerIsRefused) {
    // Dispatched at 10000; a return odometer of 13 would be a trip of -9987.
    Dispatch::Saved saved;
    ASSERT_FALSE(Dispatch::Save({{"cphm", "甘A001"}, {"Ycbm", "运输部"}, {"Ccsj", "2024-05-06"}, {"yclx", "职员"},
                                 {"Ycrxm", "张三"}, {"Jsrxm", "王五"}, {"Cclc", "10000"}, {"wldw", "兰州钢厂"}},
                                {QTime(8, 0), QTime(18, 0)}, &saved));
    const struct {
        const char* odometer;
        const char* distance;   // typed over the computed one; null: left as computed
        const char* rate;
        const char* message;
    } cases[] = {
        {"13", nullptr, "0.5", "回车里程不能小于出车里程！"},
        {"13", nullptr, "", "回车里程不能小于出车里程！"},
        {"13", "5", "0.5", "回车里程不能小于出车里程！"},   // a plausible distance does not make it a trip
        {"9999.5", "1", "", "回车里程不能小于出车里程！"},
        {"0", nullptr, "", "本次行程不能为负数！"},          // no odometer known: the distance decides
        {"10250", nullptr, "-0.5", "公里补贴不能为负数！"},   // a distance, but a rate typed with a minus
    };
    for (const auto& c : cases) {
        TFormhcdj d;
        d.start(*Dispatch::TripToReturn("甘A001"));
        d.show();
        type(&d, "Edit3", c.odometer);
        if (c.distance) type(&d, "Edit4", c.distance);
        type(&d, "Edit7", c.rate);
        type(&d, "Edit6", "2000");
        d.field("Hcbz")->setFocus();
        click(&d, "spSkinButton1");
        EXPECT_EQ(Prompt::lastText(), c.message) << c.odometer;
        EXPECT_EQ(d.focusWidget(), d.field("Hclc")) << c.odometer;
        EXPECT_TRUE(d.isVisible());
    }
    // Nothing of the return was written.
    EXPECT_EQ(rowCount("cl_xhmxb"), 0);
    EXPECT_TRUE(Query().sql("select Bcxc from cl_ccdjb").open().isNull("Bcxc"));
    EXPECT_EQ(Query().sql("select dqzt from cl_cldab where cphm='甘A001'").open().str("dqzt"), "出车");
    EXPECT_EQ(Query().sql("select sclcr from cl_cldab where cphm='甘A001'").open().num("sclcr"), 800);

    // 0 still says the odometer is not known: the return is kept with the distance typed,
    // and the vehicle keeps its odometer.
    TFormhcdj d;
    d.start(*Dispatch::TripToReturn("甘A001"));
    d.show();
    type(&d, "Edit3", "0");
    type(&d, "Edit4", "120");
    click(&d, "spSkinButton1");
    EXPECT_EQ(Prompt::lastText(), "保存成功！");
    EXPECT_EQ(Query().sql("select Bcxc from cl_ccdjb").open().num("Bcxc"), 120);
    EXPECT_EQ(Query().sql("select sclcr from cl_cldab where cphm='甘A001'").open().num("sclcr"), 800);
}

// The odometers, dates and figures the dialogs propose are typed over, whether the clerk
// clicks into them or comes by the keyboard.
TEST_F(BoardTest, ProposedFiguresAreTypedOverByClickAndKey) {
    const auto clickAndType = [](QWidget* form, const char* name, const QString& typed) {
        auto* e = form->findChild<QLineEdit*>(QString::fromLatin1(name));
        QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(e->width() - 4, e->height() / 2));
        QTest::keyClicks(e, typed);
        return e->text();
    };
    {
        TFormccdj d;
        d.preset("cphm", "甘A001");
        d.show();
        QApplication::setActiveWindow(&d);
        d.setText("Cclc", "1000");
        EXPECT_EQ(clickAndType(&d, "Edit10", "1000"), "1000");   // not 10001000
        EXPECT_EQ(clickAndType(&d, "Edit4", "2026-01-05"), "2026-01-05");
        // Empty, it takes the last fill's odometer as it gets the focus: typed over too.
        d.setText("Cclc", "");
        EXPECT_EQ(clickAndType(&d, "Edit10", "960"), "960");
        d.setText("Cclc", "");
        d.field("Ccyy")->setFocus();
        QTest::keyClick(d.field("Ccyy"), Qt::Key_Return);   // the Enter chain: 出车原因 → 出车里程
        ASSERT_EQ(d.focusWidget(), d.field("Cclc"));
        QTest::keyClicks(d.field("Cclc"), "970");
        EXPECT_EQ(d.text("Cclc"), "970");
    }
    ASSERT_FALSE(Dispatch::Save({{"cphm", "甘A001"}, {"Ccsj", "2024-05-06"}, {"Jsrxm", "王五"}, {"Cclc", "800"}},
                                {QTime(8, 0), QTime(18, 0)}));
    TFormhcdj d;
    d.start(*Dispatch::TripToReturn("甘A001"));
    d.show();
    QApplication::setActiveWindow(&d);
    EXPECT_EQ(clickAndType(&d, "Edit3", "1050"), "1050");
    EXPECT_EQ(d.text("Bcxc"), "250");
    EXPECT_EQ(clickAndType(&d, "Edit4", "240"), "240");
    EXPECT_EQ(clickAndType(&d, "Edit2", "2026-01-06"), "2026-01-06");
    // What the clerk typed stays his: a click puts the cursor, typing adds.
    EXPECT_EQ(clickAndType(&d, "Edit3", "5"), "10505");
}

TEST_F(BoardTest, EntriesActOnTheStoredPlateAndFiltersReload) {
    TFormftgl board;
    board.show();
    ASSERT_TRUE(board.choose("甘A 002"));   // a plate with a blank
    QString preset;
    WhenModal<TFormccdj>([&](TFormccdj* d) {
        preset = d->text("cphm");
        click(d, "spSkinButton1");
    });
    trigger(board, "N1");
    EXPECT_EQ(preset, "甘A 002");

    // 分类查询 lists the plates that begin with the text and shows the chosen one again.
    board.Edit2->setText("甘A ");
    SlideIn::closeAll();
    click(&board, "spSkinButton1");
    EXPECT_EQ(thumbnails(board), QStringList({"甘A 002 东风|backpic/可用.bmp"}));
    EXPECT_EQ(board.selectedPlate(), "甘A 002");
    EXPECT_EQ(SlideIn::openWindows().size(), 1);
    board.cb1->setCurrentText("出车");
    click(&board, "spSkinButton3");
    EXPECT_EQ(board.ImageEnMView1->count(), 0);
    EXPECT_EQ(board.selectedPlate(), "");
}

TEST_F(BoardTest, EveryTileShowsItsWholePlate) {
    AddVehicle("冀A·D12345", "一车队");
    AddVehicle("冀A·D12345挂", "一车队");
    Query().sql("update cl_cldab set dqzt='可用', clpp='中国重汽豪沃T7H重型牵引车' where cphm like '冀%'").exec();
    TFormftgl board;
    board.resize(1066, 666);
    board.show();
    const QFontMetrics fm(board.ImageEnMView1->font());
    ASSERT_EQ(board.ImageEnMView1->count(), 4);
    for (int i = 0; i < board.ImageEnMView1->count(); ++i) {
        const QListWidgetItem* item = board.ImageEnMView1->item(i);
        const QString plate = item->data(Qt::UserRole).toString();
        // The tile holds the plate with room to spare; the caption is still plate and brand.
        EXPECT_GT(board.ImageEnMView1->visualItemRect(item).width(), fm.horizontalAdvance(plate) + 8) << plate.toStdString();
        EXPECT_TRUE(item->text().startsWith(plate + " ")) << plate.toStdString();
    }
}

TEST_F(BoardTest, ScopedOperatorSeesHisFleetOnly) {
    AddVehicle("陕B003", "二车队");
    SessionFleet = "二车队";
    TFormftgl board;
    board.show();
    EXPECT_FALSE(board.cb4->isEnabled());
    EXPECT_EQ(board.cb4->currentText(), "二车队");
    ASSERT_EQ(board.ImageEnMView1->count(), 1);
    EXPECT_EQ(board.ImageEnMView1->item(0)->data(Qt::UserRole).toString(), "陕B003");
}

TEST_F(BoardTest, ApplicationPickFillsTheDispatch) {
    Query().sql("insert into cl_ycsqb(sqdh,dqzt,sfgb,ycbm,ycrxm,ycsj,ycsy,scrs,todf) "
                "values('12','已审批','否','财务部','赵六','2024-05-06 07:30:00','开会','钱七','西安')")
        .exec();
    TFormccdj d;
    d.preset("cphm", "甘A001");
    d.show();
    EXPECT_EQ(d.text("Ccsj"), Fmt::date(QDate::currentDate()));
    WhenModal<LookupDialog>([](LookupDialog* p) { click(p, "BitBtn1"); });
    ASSERT_TRUE(d.pickApplication());
    EXPECT_EQ(d.text("sqdh"), "12");
    EXPECT_EQ(d.text("Ycbm"), "财务部");
    EXPECT_EQ(d.text("Ycrxm"), "赵六");
    EXPECT_EQ(d.text("Toaddr"), "西安");
    EXPECT_EQ(d.text("Ccsj"), "2024-05-06");
    EXPECT_EQ(d.dtp1->time(), QTime(7, 30));
    EXPECT_EQ(d.text("yclx"), "职员");

    d.setText("yclx", "");
    EXPECT_FALSE(d.pickUser());
    EXPECT_EQ(Prompt::lastText(), "用车人不能为空！");
}

}  // namespace
