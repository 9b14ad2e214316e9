/*
 * Tests the vehicle and driver checks, the vehicle searches, and the windows that list, add and
 * edit vehicles and handle their pictures. The operator's scope is the global SessionFleet, which
 * tests switch before the search or window that should obey it. A modal window blocks its caller,
 * so the lambda that works it is handed to WhenModal or WhenDialog before the click or call that
 * opens it. File choices and answers are queued in Prompt in the same way, and its messages are
 * read afterwards. Outcomes are then checked in the window, in the tables, or in both.
 */
#include "core/pictures.h"
#include "core/ui/picturewidgets.h"
#include "core/ui/prompt.h"
#include "core/rights.h"
#include "core/session.h"
#include "masterdata/lookupdialogs.h"
#include "masterdata/mastertables.h"
#include "masterdata/picturewindows.h"
#include "masterdata/vehiclewindows.h"
#include "support/drive.h"
#include "support/modal.h"
#include "support/testenv.h"

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

namespace {

using namespace drive;
using Lookups::VehicleFilter;

// Has to equal the first fleet inserted by SetUp, since forms and queries compare fleets by name.
const QString kOne = QStringLiteral("一车队");

class VehiclesTest : public DbTest {
protected:
    // The base set-up comes first because the inserts need its database. SessionFleet is global
    // and changed by several tests, so each test starts again from the operator who manages all
    // fleets.
    void SetUp() override {
        DbTest::SetUp();
        SessionFleet = kAllFleets;
        exec("insert into cl_sscdb(sscd) values('一车队')");
        exec("insert into cl_sscdb(sscd) values('二车队')");
    }
    // Five vehicles over two fleets, three states and two ways of operating, so that each filter
    // splits them differently. 甘B1001 goes in before 甘B0301 on purpose: row order and plate order
    // differ, which lets a test tell a sorted list from an unsorted one.
    static void fixture() {
        exec("insert into cl_cldab(cphm,sscd,dqzt,yyfs,ykbh) values('甘A1001','一车队','可用','自营','Y1')");
        exec("insert into cl_cldab(cphm,sscd,dqzt,yyfs) values('甘A1002','二车队','可用','挂靠')");
        exec("insert into cl_cldab(cphm,sscd,dqzt,yyfs) values('甘A2001','一车队','维修','挂靠')");
        exec("insert into cl_cldab(cphm,sscd,dqzt,yyfs,ykbh) values('甘B1001','一车队','可用','挂靠','Y2')");
        exec("insert into cl_cldab(cphm,sscd,dqzt,yyfs) values('甘B0301','二车队','出车','自营')");
    }
    // Writes a small one-colour image into the test's home directory and returns its path. The
    // suffix of the name chooses the format, so front.jpg is written as JPG and b.bmp as BMP.
    QString jpegFile(const char* name, QColor colour = Qt::darkGreen) {
        QImage img(32, 24, QImage::Format_RGB32);
        img.fill(colour);
        const QString path = home() + QStringLiteral("/") + QString::fromLatin1(name);
        img.save(path, QFileInfo(path).suffix().toUpper().toLatin1().constData());
        return path;
    }
    static QByteArray read(const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // Fills the required fields of a vehicle form.
    static void fillRequired(MasterForm& f, const QString& plate) {
        // The plate is passed on as given, blanks included, so a caller can test trimming.
        // Optional fields are not touched and can be set before or after this call.
        f.setText("Cphm", plate);
        f.setText("Clpp", QStringLiteral("解放"));
        f.setText("Gmrq", QStringLiteral("2024-03-01"));
        f.setText("Dqzt", QStringLiteral("可用"));
        f.setText("yyfs", QStringLiteral("自营"));
        f.setText("Sscd", kOne);
    }
};

TEST_F(VehiclesTest, ListSearchCombinesPlateCardStateAndFleetWithinTheOperatorsScope) {
    fixture();
    // The last four texts go into the search boxes in the order plate, card, state, fleet. An
    // empty fleet box and 管理所有车队 both leave the fleet open. The expected plates are in the order
    // of insertion, so 甘B1001 stands before 甘B0301.
    const struct {
        const char* operatorFleet;
        const char* plate;
        const char* card;
        const char* state;
        const char* fleetBox;
        QStringList plates;
    } cases[] = {
        {"管理所有车队", "", "", "", "管理所有车队", {"甘A1001", "甘A1002", "甘A2001", "甘B1001", "甘B0301"}},
        {"管理所有车队", "甘A", "", "", "管理所有车队", {"甘A1001", "甘A1002", "甘A2001"}},
        {"管理所有车队", "A10", "", "", "", {}},                 // the plate from its start only
        {"管理所有车队", "", "Y1", "", "", {"甘A1001"}},
        {"管理所有车队", "", "Y", "", "", {}},                   // the card number exactly
        {"管理所有车队", "", "", "可用", "一车队", {"甘A1001", "甘B1001"}},
        {"管理所有车队", "甘", "", "", "二车队", {"甘A1002", "甘B0301"}},
        {"一车队", "", "", "", "二车队", {"甘A1001", "甘A2001", "甘B1001"}},   // the scope wins over the box
        {"一车队", "甘A", "", "维修", "", {"甘A2001"}},
    };
    for (const auto& c : cases) {
        // Set before the search is built, because the operator's fleet narrows the result on top
        // of the boxes.
        SessionFleet = QString::fromUtf8(c.operatorFleet);
        Query q;
        Master::BuildSearch(q, Tables::Vehicles().search,
                            {QString::fromUtf8(c.plate), QString::fromUtf8(c.card), QString::fromUtf8(c.state),
                             QString::fromUtf8(c.fleetBox)});
        q.open();
        EXPECT_EQ(column(q, "cphm"), c.plates) << c.operatorFleet << " " << c.plate << " " << c.card << " " << c.state
                                               << " " << c.fleetBox;
    }
}

TEST_F(VehiclesTest, LookupBaseQueriesOfferWhatEachCallerAsksFor) {
    fixture();
    // The four flags are availableOnly, fleetScope, affiliatedOnly and orderByPlate. Without
    // fleetScope an operator of 一车队 is offered the vehicles of both fleets; with the first three
    // set only 甘B1001 is left, being available, in the fleet and 挂靠. Only orderByPlate moves
    // 甘B0301 ahead of 甘B1001.
    const struct {
        const char* operatorFleet;
        VehicleFilter filter;
        QStringList plates;
    } cases[] = {
        {"一车队", {false, true, false, false}, {"甘A1001", "甘A2001", "甘B1001"}},
        {"一车队", {false, false, false, false}, {"甘A1001", "甘A1002", "甘A2001", "甘B1001", "甘B0301"}},
        {"一车队", {false, false, false, true}, {"甘A1001", "甘A1002", "甘A2001", "甘B0301", "甘B1001"}},
        {"一车队", {true, true, false, false}, {"甘A1001", "甘B1001"}},
        {"一车队", {true, false, false, false}, {"甘A1001", "甘A1002", "甘B1001"}},
        {"一车队", {true, true, true, false}, {"甘B1001"}},
        {"管理所有车队", {true, true, true, false}, {"甘A1002", "甘B1001"}},
        {"管理所有车队", {false, true, false, false}, {"甘A1001", "甘A1002", "甘A2001", "甘B1001", "甘B0301"}},
    };
    for (const auto& c : cases) {
        SessionFleet = QString::fromUtf8(c.operatorFleet);
        Query q;
        Lookups::LoadVehicles(q, c.filter);
        EXPECT_EQ(column(q, "cphm"), c.plates) << c.operatorFleet << c.filter.availableOnly << c.filter.fleetScope
                                               << c.filter.affiliatedOnly << c.filter.orderByPlate;
    }

    // Opened on the available vehicles, 查询 lists any state of the operator's fleet.
    SessionFleet = kOne;
    // The dialog opens with the two available vehicles of 一车队. Typing 20 then finds 甘A2001, which
    // is under repair and has 20 inside its plate: the search drops the state filter and, unlike
    // the list window, matches anywhere in the plate.
    WhenDialog([&](QDialog* d) {
        auto* grid = d->findChild<DataGrid*>("DBGrid1");
        EXPECT_EQ(grid->rowCount(), 2);
        type(d, "Edit1", QStringLiteral("20"));
        click(d, "spSkinButton1");
        EXPECT_EQ(grid->rowCount(), 1);
        click(d, "BitBtn1");
    });
    const auto picked = Lookups::PickVehicle({true, true, false, false}, nullptr);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->text("cphm"), QStringLiteral("甘A2001"));

    // Search first: none says so, one is taken at once, several open the dialog.
    Lookups::PickedRow row;
    // 0302 differs from the stored 甘B0301 in its last digit and matches nothing. 2001 matches one
    // plate, whose row is filled in without a dialog. 100 matches several, so a dialog opens, and
    // BitBtn2 leaves it without a choice.
    EXPECT_EQ(Lookups::SearchFirstVehicle(QStringLiteral("0302"), nullptr, &row), Lookups::Found::None);
    EXPECT_EQ(Prompt::lastText(), QStringLiteral("没有查询到车辆信息，请重输入车牌号！"));
    EXPECT_EQ(Lookups::SearchFirstVehicle(QStringLiteral("2001"), nullptr, &row), Lookups::Found::One);
    EXPECT_EQ(row.text("sscd"), kOne);
    WhenDialog([&](QDialog* d) { click(d, "BitBtn2"); });
    EXPECT_EQ(Lookups::SearchFirstVehicle(QStringLiteral("100"), nullptr, &row), Lookups::Found::Cancelled);
}

TEST_F(VehiclesTest, FormChecksRunInTheirOrder) {
    // Each step fills one more field; the message is the first check that still fails.
    struct Step {
        const char* column;
        const char* value;
        const char* message;   // "" once every check passes
    };
    // The order of the steps shows the order of the checks. In the new vehicle form 2024-02-30
    // first passes as not empty, and the empty state is reported; once 可用 is filled in, the same
    // date fails on its format. 2024-02-29 is accepted because 2024 is a leap year, while
    // 2015-02-29 is refused. The edit forms have their own order: for a vehicle the fleet is asked
    // for last.
    const struct {
        const char* form;
        Master::RecordSpec record;
        QList<Step> steps;
    } forms[] = {
        {"new vehicle",
         Tables::Vehicles().add,
         {{"Cphm", "", "所属车队不能为空！"},
          {"Sscd", "管理所有车队", "所属车队不能为“管理所有车队”！"},
          {"Sscd", "一车队", "车牌号码不能为空！"},
          {"Cphm", "甘A1", "车牌品牌不能为空！"},
          {"Clpp", "解放", "购入日期不能为空！"},
          {"Gmrq", "2024-02-30", "当前状态不能为空！"},
          {"Dqzt", "可用", "购入日期格式不对！"},
          {"Gmrq", "2024-02-29", "运营方式不能为空！"},
          {"yyfs", "自营", ""},
          {"Zzd", "10吨", "载重吨格式不对！"},
          {"Zzd", "10", ""},
          {"Gmjg", "abc", "购入价格格式不对！"}}},
        {"edit vehicle",
         Tables::Vehicles().edit,
         {{"Cphm", "", "车牌号码不能为空！"},
          {"Cphm", "甘A1", "车牌品牌不能为空！"},
          {"Clpp", "解放", "运营方式不能为空！"},
          {"yyfs", "挂靠", "购入日期不能为空！"},
          {"Gmrq", "2024-1-1x", "当前状态不能为空！"},
          {"Dqzt", "维修", "购入日期格式不对！"},
          {"Gmrq", "2024-1-1", "所属车队不能为空！"},
          {"Sscd", "管理所有车队", "所属车队不能为“管理所有车队”！"},
          {"Sscd", "一车队", ""},
          {"Cslc", "-", "初始里程格式不对！"}}},
        {"new driver",
         Tables::Drivers().add,
         {{"Ygxm", "", "所属车队不能为空！"},
          {"sscd", "管理所有车队", "所属车队不能为“管理所有车队”！"},
          {"sscd", "一车队", "驾驶员姓名不能为空！"},
          {"Ygxm", "张三", "所属部门不能为空！"},
          {"Bmmc", "运输部", "驾驶员号码不能为空！"},
          {"Jsyzh", "620101", "领证日期不能为空！"},
          {"Fzrq", "2010-5-5x", "年审到期不能为空！"},
          {"Nsdq", "明年", "驾龄不能为空！"},
          {"Jl", "x", "有效期限不能为空！"},
          {"Yxqx", "6", "入职日期不能为空！"},
          {"Rzrq", "2015-02-29", "入职日期格式不对！"},
          {"Rzrq", "2015-03-01", "领证日期格式不对！"},
          {"Fzrq", "2010-05-05", "年审到期格式不对！"},
          {"Nsdq", "2025-05-05", "驾龄格式不对！"},
          {"Jl", "8", ""}}},
        {"edit driver",
         Tables::Drivers().edit,
         {{"Ygxm", "", "所属车队不能为空！"},
          {"sscd", "一车队", "驾驶员姓名不能为空！"},
          {"Ygxm", "张三", "所属部门不能为空！"},
          {"Bmmc", "运输部", "驾驶员号码不能为空！"},
          {"Jsyzh", "620101", "领证日期不能为空！"},
          {"Fzrq", "2010-05-05", "年审到期不能为空！"},
          {"Nsdq", "2025-05-05", "入职日期不能为空！"},   // years and experience may stay empty
          {"Rzrq", "2015-03-01", ""},
          {"Yxqx", "六", "有效期限格式不对！"}}},
    };
    for (const auto& f : forms) {
        // Starts empty for each form and is kept through its steps. A column not yet inserted
        // counts as empty: the first step of the new vehicle form sets only the plate, yet the
        // missing fleet is reported.
        Master::Texts t;
        for (const Step& s : f.steps) {
            // Replaces an earlier value of the same column, which is how a step corrects what the
            // one before got wrong.
            t.insert(QString::fromLatin1(s.column), QString::fromUtf8(s.value));
            const auto r = Master::RunChecks(f.record.checks, t);
            // No result means that every check passed; it is turned into an empty text to compare
            // with the "" of the step.
            EXPECT_EQ(r ? r->message : QString(), QString::fromUtf8(s.message)) << f.form << " after " << s.column << "="
                                                                                 << s.value;
        }
    }
}

TEST_F(VehiclesTest, NewVehicleIsSavedWithItsPictureTrimmedAndTheFormStaysOpen) {
    fixture();
    TFormcldacx list;
    list.show();
    EXPECT_EQ(list.countText(), QStringLiteral("5"));
    // Set by the lambda and afterwards compared with null only, as proof that the window did open.
    // The pointer must not be used after the modal call, when the window may be gone.
    TFormxzcl* form = nullptr;
    WhenModal<TFormxzcl>([&](TFormxzcl* f) {
        form = f;
        fillRequired(*f, QStringLiteral(" 甘C5005 "));
        f->setText("Cslc", QStringLiteral("12000"));
        f->setText("Zzd", QString());
        const QString jpeg = jpegFile("front.jpg");
        // Queued before the click, because the pick button asks for the file at once.
        Prompt::setNextFile(jpeg);
        click(f, "Edit23_pick");
        type(f, "Edit17", QStringLiteral(" 正面 "));
        click(f, "BitBtn1");
        // A successful save of a new vehicle shows no message, so any text here is a refusal.
        EXPECT_TRUE(Prompt::texts().isEmpty()) << Prompt::lastText().toStdString();
        // The window stays for the next vehicle, emptied.
        EXPECT_TRUE(f->text("Cphm").isEmpty());
        EXPECT_TRUE(f->findChild<QLineEdit*>("Edit23")->text().isEmpty());
        EXPECT_TRUE(f->text("Sscd").isEmpty());

        // The same plate again is refused; what was typed stays.
        fillRequired(*f, QStringLiteral("甘C5005"));
        // The plate was typed with blanks the first time and without them now. It is still a
        // duplicate, so the blanks were removed before the first save.
        click(f, "BitBtn1");
        EXPECT_EQ(Prompt::lastText(), QStringLiteral("存在相同的车牌号码不能保存！"));
        EXPECT_EQ(f->text("Clpp"), QStringLiteral("解放"));
        // Saving leaves the window open, so it has to be closed here for the click on bAdd to
        // return.
        click(f, "BitBtn2");
    });
    click(&list, "bAdd");
    ASSERT_TRUE(form);
    Query q;
    q.sql("select * from cl_cldab where cphm='甘C5005'").open();
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q.num("cslc"), 12000);
    EXPECT_EQ(q.num("sclc"), 12000);   // a new vehicle starts its last-fill odometer there
    // The empty load field is stored as 0.
    EXPECT_EQ(q.num("zzd"), 0);
    EXPECT_EQ(q.str("sfty"), QStringLiteral("否"));
    EXPECT_EQ(q.date("gmrq"), QDate(2024, 3, 1));
    Query p;
    // The braces name the picture table, its key column, the column with the picture bytes and the
    // column with the picture's name.
    Pictures::List(p, {"cl_cltpb", "cphm", "cltp", "tpmc"}, QStringLiteral("甘C5005"));
    ASSERT_EQ(p.rowCount(), 1);
    EXPECT_EQ(p.str("tpmc"), QStringLiteral("正面"));
    // A JPEG file is stored byte for byte, not encoded again.
    EXPECT_EQ(p.value("cltp").toByteArray(), read(home() + "/front.jpg"));
    // The list lists the vehicles again with the new one current.
    EXPECT_EQ(list.list().rowCount(), 6);
    EXPECT_EQ(list.list().str("cphm"), QStringLiteral("甘C5005"));
}

TEST_F(VehiclesTest, AVehicleWhosePictureCannotBeStoredIsNotSavedEither) {
    TFormxzcl f;
    f.show();
    fillRequired(f, QStringLiteral("甘C6006"));
    // A file with an .emf name and 64 filler bytes stands for a picture that cannot be stored.
    // Vehicle and picture are saved together or not at all, so the refusal must leave cl_cldab
    // empty and the form as it was typed.
    QFile emf(home() + "/plan.emf");
    emf.open(QIODevice::WriteOnly);
    emf.write(QByteArray(64, '\1'));
    emf.close();
    type(&f, "Edit23", emf.fileName());   // typed, not chosen: read at the save
    click(&f, "BitBtn1");
    EXPECT_TRUE(Prompt::lastText().contains(QStringLiteral("EMF/WMF")));
    EXPECT_EQ(rowCount("cl_cldab"), 0);
    EXPECT_EQ(f.text("Cphm"), QStringLiteral("甘C6006"));
    // A path that names no file stores the vehicle without a picture, silently.
    type(&f, "Edit23", home() + "/none.jpg");
    // Forgets the EMF/WMF message, so that the check below sees only what the second save says.
    Prompt::reset();
    // The fields are not filled in again: this save relies on the refused one having kept them.
    click(&f, "BitBtn1");
    EXPECT_TRUE(Prompt::texts().isEmpty());
    EXPECT_EQ(rowCount("cl_cldab"), 1);
    EXPECT_EQ(rowCount("cl_cltpb"), 0);
}

TEST_F(VehiclesTest, AnOperatorOfOneFleetCannotChooseAnother) {
    SessionFleet = kOne;
    TFormxzcl f;
    f.show();
    // For an operator of one fleet the box is preset and locked. After a save the other fields are
    // emptied but the fleet has to come back, whereas for the operator of all fleets it is emptied
    // too.
    auto* fleet = f.findChild<QComboBox*>("ComboBox2");
    EXPECT_FALSE(fleet->isEnabled());
    EXPECT_EQ(fleet->currentText(), kOne);
    fillRequired(f, QStringLiteral("甘C7007"));
    click(&f, "BitBtn1");
    EXPECT_EQ(fleet->currentText(), kOne);   // shown again for the next vehicle
    Query q;
    q.sql("select sscd from cl_cldab").open();
    EXPECT_EQ(q.str("sscd"), kOne);

    TFormcldacx list;
    list.show();
    // Box 3 is the fleet, the last of the four search boxes counted from 0.
    EXPECT_FALSE(list.combo(3)->isEnabled());
    EXPECT_EQ(list.combo(3)->currentText(), kOne);
}

TEST_F(VehiclesTest, EditKeepsThePlateAndTheLastFillOdometerAndAddsPictures) {
    // Initial and last-fill odometer differ from the start, 1000 and 5400, so that the check after
    // the edit can tell whether the second was overwritten.
    exec("insert into cl_cldab(cphm,clpp,gmrq,dqzt,yyfs,sscd,cslc,sclc) "
         "values('甘A1001','解放','2020-01-01 00:00:00','可用','自营','一车队',1000,5400)");
    exec("insert into cl_jyjlb(cphm,bclc,sclc,djh) values('甘A1001',5400,5000,'JY1')");
    // The bytes are kept so the edit window can be checked to show this very picture when it
    // opens.
    const QByteArray first = Pictures::JpegFromFile(jpegFile("a.jpg", Qt::red), nullptr);
    Pictures::Append({"cl_cltpb", "cphm", "cltp", "tpmc"}, QStringLiteral("甘A1001"), QStringLiteral("左侧"), first);
    TFormcldacx list;
    list.show();
    WhenModal<TFormxgcl>([&](TFormxgcl* f) {
        EXPECT_TRUE(f->findChild<QLineEdit*>("Edit1")->isReadOnly());
        EXPECT_EQ(f->findChild<QLineEdit*>("Edit17")->text(), QStringLiteral("左侧"));
        EXPECT_EQ(f->pictures()->box()->bytes(), first);
        f->setText("Cslc", QStringLiteral("1500"));
        f->setText("Dqzt", QStringLiteral("维修"));

        // 保存图片 adds a second picture at once.
        type(f, "Edit17", QString());
        // The name is checked before the file: with both missing the name is reported, and with a
        // name filled in the file is.
        click(f, "BitBtn3");
        EXPECT_EQ(Prompt::lastText(), QStringLiteral("图片名称不能为空！"));
        type(f, "Edit17", QStringLiteral("右侧"));
        click(f, "BitBtn3");
        EXPECT_EQ(Prompt::lastText(), QStringLiteral("请先选择图片位置！"));
        // A bitmap this time, to show that other formats are converted: the stored bytes must
        // begin with ffd8ff, the start of a JPEG.
        Prompt::setNextFile(jpegFile("b.bmp", Qt::blue));
        click(f, "Edit23_pick");
        click(f, "BitBtn3");
        EXPECT_EQ(Prompt::lastText(), QStringLiteral("车辆图片保存成功！"));
        // Saves the vehicle's own fields and ends the window. The second picture was already
        // stored by BitBtn3 and does not depend on this.
        click(f, "BitBtn1");
    });
    // Opens the edit window for the list's current row, here the only vehicle. The call returns
    // once the lambda has finished with the window.
    list.onEdit();
    EXPECT_EQ(Prompt::lastText(), QStringLiteral("修改成功！"));
    Query q;
    q.sql("select * from cl_cldab").open();
    EXPECT_EQ(q.num("cslc"), 1500);
    EXPECT_EQ(q.num("sclc"), 5400);   // the fuel records' odometer is not reset by an edit
    EXPECT_EQ(q.str("dqzt"), QStringLiteral("维修"));
    // The list has to show the new state without a new search by the operator.
    EXPECT_EQ(list.list().str("dqzt"), QStringLiteral("维修"));
    Query p;
    Pictures::List(p, {"cl_cltpb", "cphm", "cltp", "tpmc"}, QStringLiteral("甘A1001"));
    EXPECT_EQ(column(p, "tpmc"), (QStringList{"左侧", "右侧"}));
    // Rows count from 0, so this is 右侧, the picture added in the window.
    p.setRow(1);
    EXPECT_TRUE(p.value("cltp").toByteArray().startsWith(QByteArray::fromHex("ffd8ff")));
}

// A mistyped 初始里程 corrected before the first fill: the next fill counts its distance from
// the corrected figure. Once the vehicle has a fuel record its last fill decides.
TEST_F(VehiclesTest, CorrectedInitialOdometerCarriesIntoTheLastFillUntilAFuelRecord) {
    exec("insert into cl_cldab(cphm,clpp,gmrq,dqzt,yyfs,sscd,cslc,sclc) "
         "values('甘A1001','解放','2020-01-01 00:00:00','可用','自营','一车队',1000,1000)");
    exec("insert into cl_cldab(cphm,clpp,gmrq,dqzt,yyfs,sscd,cslc,sclc) "
         "values('甘A1002','解放','2020-01-01 00:00:00','可用','自营','一车队',1000,1000)");
    exec("insert into cl_jyjlb(cphm,bclc,sclc,djh) values('甘A1002',1000,0,'JY1')");
    // The cases build on each other. The first takes 甘A1001 from 1000 to 1500, and the second
    // starts from that 1500 and brings it to 0. 甘A1002 differs only in its fuel record, which
    // holds the last fill at 1000 when the initial odometer becomes 1500.
    const struct {
        const char* plate;
        const char* initial;
        double lastFill;
    } cases[] = {
        {"甘A1001", "1500", 1500},
        {"甘A1001", "", 0},        // emptied: the vehicle starts at 0 again
        {"甘A1002", "1500", 1000},   // a fuel record keeps its odometer
    };
    TFormcldacx list;
    list.show();
    for (const auto& c : cases) {
        // Makes the vehicle the current row, which is the one onEdit opens.
        ASSERT_TRUE(list.list().locate("cphm", QString::fromUtf8(c.plate)));
        WhenModal<TFormxgcl>([&](TFormxgcl* f) {
            f->setText("Cslc", QString::fromUtf8(c.initial));
            click(f, "BitBtn1");
        });
        list.onEdit();
        EXPECT_EQ(Prompt::lastText(), QStringLiteral("修改成功！"));
        EXPECT_EQ(Query().sql("select sclc from cl_cldab where cphm= :c").bind("c", QString::fromUtf8(c.plate)).open().num("sclc"),
                  c.lastFill)
            << c.plate << " " << c.initial;
    }
}

TEST_F(VehiclesTest, AdvancedSearchTakesOneColumnByPrefixWithinTheFleet) {
    exec("insert into cl_cldab(cphm,sscd,clpp,jsyxm) values('甘A1','一车队','解放J6','张三')");
    exec("insert into cl_cldab(cphm,sscd,clpp,jsyxm) values('甘A2','二车队','解放J7','李四')");
    exec("insert into cl_cldab(cphm,sscd,clpp) values('甘A3','一车队','东风')");
    TFormcldacx list;
    list.show();
    // The order of the cases matters, as one list window serves them all. 甘A3 has no driver, so
    // the third case lists 甘A1 and 甘A2. The fourth and fifth search for 东风, which would give 甘A3,
    // and expect the third case's rows because an empty condition or a cancelled dialog leaves the
    // list alone.
    const struct {
        const char* operatorFleet;
        const char* condition;
        const char* content;
        bool accept;
        QStringList plates;
    } cases[] = {
        {"管理所有车队", "车辆品牌", "解放", true, {"甘A1", "甘A2"}},
        {"一车队", "车辆品牌", "解放", true, {"甘A1"}},
        {"管理所有车队", "驾驶员", "", true, {"甘A1", "甘A2"}},   // empty content: every non-null value
        {"管理所有车队", "", "东风", true, {"甘A1", "甘A2"}},      // the empty condition changes nothing
        {"管理所有车队", "车辆品牌", "东风", false, {"甘A1", "甘A2"}},
    };
    for (const auto& c : cases) {
        // The window was opened for all fleets and stays open, so the second case also shows that
        // the scope is read at each search, not once at opening.
        SessionFleet = QString::fromUtf8(c.operatorFleet);
        WhenModal<TFormzhcxtj>([&](TFormzhcxtj* d) {
            d->findChild<QComboBox*>("ComboBox1")->setCurrentText(QString::fromUtf8(c.condition));
            type(d, "Edit1", QString::fromUtf8(c.content));
            click(d, c.accept ? "BitBtn1" : "BitBtn2");
        });
        click(&list, "BitBtn6");
        EXPECT_EQ(column(list.list(), "cphm"), c.plates) << c.condition << c.content;
    }
}

TEST_F(VehiclesTest, PictureListAddsShowsDownloadsAndDeletesPictures) {
    const QString jpeg = jpegFile("a.jpg", Qt::red);
    TFormqttp d(QStringLiteral("甘A1001"), nullptr);
    d.show();
    click(&d, "BitBtn3");   // nothing to delete: nothing asked
    EXPECT_TRUE(Prompt::texts().isEmpty());
    // The same file twice under two names gives two rows.
    for (const char* name : {"一", "二"}) {
        // Queued again on each turn, because a save empties the path in Edit1 and the next picture
        // needs its file chosen anew.
        Prompt::setNextFile(jpeg);
        click(&d, "BitBtn1");
        type(&d, "Edit2", QString::fromUtf8(name));
        click(&d, "BitBtn2");
        EXPECT_EQ(Prompt::lastText(), QStringLiteral("图片保存成功！"));
        EXPECT_TRUE(d.findChild<QLineEdit*>("Edit1")->text().isEmpty());
    }
    // Only a name is given. Edit1 is empty after the last save, so the save is refused; no third
    // row appears, and the typed name is cleared as well.
    type(&d, "Edit2", QStringLiteral("三"));
    click(&d, "BitBtn2");
    EXPECT_EQ(Prompt::lastText(), QStringLiteral("请先选择图片位置！"));
    EXPECT_TRUE(d.findChild<QLineEdit*>("Edit2")->text().isEmpty());
    EXPECT_EQ(column(d.list(), "tpmc"), (QStringList{"一", "二"}));

    // 图片下载 writes the stored JPEG bytes of the picture shown.
    auto* grid = d.findChild<DataGrid*>("DBGrid1");
    // Moves the list to 二. The grid's signal is then sent by hand in place of the operator's
    // click, so that the dialog reacts to the new row.
    d.list().setRow(1);
    emit grid->rowClicked(0);
    // The .bmp name does not cause a conversion: the copy must equal the stored JPEG bytes.
    Prompt::setNextFile(home() + "/copy.bmp");
    click(&d, "BitBtn4");
    EXPECT_EQ(read(home() + "/copy.bmp"), read(jpeg));

    // 放大预览 starts at the vehicle's first picture, whichever row is current.
    WhenModal<TFormtpbj>([&](TFormtpbj* v) {
        Query first;
        Pictures::List(first, {"cl_cltpb", "cphm", "cltp", "tpmc"}, QStringLiteral("甘A1001"));
        EXPECT_EQ(v->shownBytes(), first.value("cltp").toByteArray());
        click(v, "BitBtn2");
        click(v, "BitBtn2");
        EXPECT_EQ(Prompt::lastText(), QStringLiteral("最后一张了"));
        click(v, "BitBtn3");
    });
    click(&d, "BitBtn5");
    EXPECT_TRUE(ViewVehiclePictures);

    // The question comes up during the click, so the yes has to be waiting. The delete takes the
    // current row, 二, and leaves 一, although both hold the same picture bytes.
    Prompt::setNextAnswer(true);
    click(&d, "BitBtn3");
    EXPECT_EQ(Prompt::shown().last().title, QStringLiteral("询问"));
    EXPECT_EQ(column(d.list(), "tpmc"), QStringList{"一"});
}

}  // namespace
