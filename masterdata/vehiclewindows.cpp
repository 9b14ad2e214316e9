/*
 * Manages the vehicle file: a searchable list, forms to add and edit a vehicle with its pictures,
 * and a dialog that asks for an advanced search. The list opens the forms and reads its rows again
 * after a save, while the advanced search refills the same list query from the chosen condition.
 * Both forms share a base that embeds the picture section and trims the plate before the texts are
 * collected, since pictures are stored under the plate. A new vehicle's picture is written from
 * the collected texts, whereas the edit form has a button that stores one at once.
 */
#include "masterdata/vehiclewindows.h"

#include "core/appconnections.h"
#include "core/db/database.h"
#include "core/ui/guard.h"
#include "core/ui/picturewidgets.h"
#include "core/ui/prompt.h"
#include "core/rights.h"
#include "core/session.h"
#include "core/ui/widgetkit.h"
#include "masterdata/archiverules.h"
#include "masterdata/picturewindows.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Used both for the list's state filter and for the state box of a new vehicle, so a change here
// reaches both.
QStringList states() {
    return {QStringLiteral("可用"), QStringLiteral("出车"), QStringLiteral("维修"), QStringLiteral("其它")};
}

// The column and label may hold Chinese and are read as UTF-8; the widget name is plain ASCII.
FieldSpec number(const char* column, const char* label, const char* name) {
    FieldSpec f = Field(QString::fromUtf8(column), QString::fromUtf8(label), QString::fromLatin1(name));
    f.numeric = true;
    return f;
}

// Describes the fields of both forms. The widget numbers skip Edit17 because the picture section
// uses that name for its picture name box, and Edit23 for its path.
FormSpec vehicleForm(bool edit) {
    FormSpec s;
    s.caption = edit ? QStringLiteral("修改车辆") : QStringLiteral("新增车辆信息");
    FieldSpec plate = Field(QStringLiteral("Cphm"), QStringLiteral("车牌号码"), QStringLiteral("Edit1"));
    // The plate is locked on an edit. The edit form also uses it as the key under which pictures
    // are stored and listed, so it has to keep matching the stored rows.
    plate.readOnly = edit;
    FieldSpec bought = Field(QStringLiteral("Gmrq"), QStringLiteral("购入日期"), QStringLiteral("Edit14"), FieldSpec::Date);
    // Names the driver box, the field that follows the date in the list below.
    bought.pickNext = QStringLiteral("Edit15");
    s.fields = {plate,
                Field(QStringLiteral("Clpp"), QStringLiteral("车辆品牌"), QStringLiteral("Edit2"), FieldSpec::CodeName),
                Field(QStringLiteral("Clxh"), QStringLiteral("车辆型号"), QStringLiteral("Edit3"), FieldSpec::CodeName),
                Field(QStringLiteral("Cllx"), QStringLiteral("车辆类型"), QStringLiteral("Edit4"), FieldSpec::CodeName),
                Field(QStringLiteral("Clys"), QStringLiteral("车辆颜色"), QStringLiteral("Edit5"), FieldSpec::CodeName),
                number("Zzd", "载重吨", "Edit6"),
                number("Zws", "座位数", "Edit7"),
                number("Clyh", "车辆油耗", "Edit8"),
                number("Cslc", "初始里程", "Edit9"),
                Field(QStringLiteral("Fdjh"), QStringLiteral("发动机号"), QStringLiteral("Edit10")),
                Field(QStringLiteral("Cjh"), QStringLiteral("车架号"), QStringLiteral("Edit11")),
                Field(QStringLiteral("Gysmc"), QStringLiteral("供应商"), QStringLiteral("Edit12"), FieldSpec::PartnerUnit),
                number("Gmjg", "购入价格", "Edit13"),
                bought,
                Field(QStringLiteral("Jsyxm"), QStringLiteral("驾驶员"), QStringLiteral("Edit15"), FieldSpec::Driver),
                Field(QStringLiteral("Ssbm"), QStringLiteral("所属部门"), QStringLiteral("Edit16"), FieldSpec::Department),
                ComboField(QStringLiteral("Dqzt"), QStringLiteral("当前状态"), QStringLiteral("ComboBox1"),
                           edit ? QStringList() : states()),
                Field(QStringLiteral("Sscz"), QStringLiteral("所属车主"), QStringLiteral("Edit18")),
                Field(QStringLiteral("Czsjhm"), QStringLiteral("车主手机"), QStringLiteral("Edit19")),
                Field(QStringLiteral("sfzh"), QStringLiteral("身份证号"), QStringLiteral("Edit20")),
                ComboField(QStringLiteral("Sscd"), QStringLiteral("所属车队"), QStringLiteral("ComboBox2"), {}),
                Field(QStringLiteral("Ykbh"), edit ? QStringLiteral("油车编号") : QStringLiteral("油/气卡编号"),
                      QStringLiteral("Edit21"), FieldSpec::FuelCard),
                Field(QStringLiteral("Bz"), QStringLiteral("备注"), QStringLiteral("Edit22")),
                ComboField(QStringLiteral("yyfs"), QStringLiteral("运营方式"), QStringLiteral("ComboBox3"),
                           {QStringLiteral("自营"), QStringLiteral("挂靠")}),
                HiddenFlag()};
    const Tables::TableDef t = Tables::Vehicles();
    s.record = edit ? t.edit : t.add;
    s.isEdit = edit;
    s.nameField = QStringLiteral("Edit1");
    s.columnsPerRow = 3;
    if (!edit) {
        // Covers Edit1 to Edit16. The chain then goes on by name, because ComboBox1 stands where
        // Edit17 would be and ComboBox2 comes before Edit21.
        for (int i = 1; i <= 16; ++i) s.enterChain << QStringLiteral("Edit%1").arg(i);
        s.enterChain << QStringLiteral("ComboBox1") << QStringLiteral("Edit18") << QStringLiteral("Edit19")
                     << QStringLiteral("ComboBox2") << QStringLiteral("Edit21") << QStringLiteral("Edit22");
    }
    return s;
}

// Finds the fleet box by its column name, so it depends on the Sscd entry in vehicleForm. The cast
// gives null if that field is not a combo box.
QComboBox* fleetBox(const MasterForm* f) { return qobject_cast<QComboBox*>(f->field(QStringLiteral("Sscd"))); }

}  // namespace

// ---------------------------------------------------------------- list

TFormcldacx::TFormcldacx(QWidget* parent)
    : MasterListWindow(
          [] {
              ListWindowSpec s;
              s.caption = QStringLiteral("车辆档案信息管理");
              s.table = Tables::Vehicles();
              SearchBoxSpec state{QStringLiteral("状态"), QStringLiteral("ComboBox1"), SearchBoxSpec::Combo, states()};
              // The state can only be picked from the list, not typed.
              state.editable = false;
              s.boxes = {{QStringLiteral("输入车牌号码"), QStringLiteral("Edit1")},
                         {QStringLiteral("输入油卡编号"), QStringLiteral("Edit2")},
                         state,
                         {QStringLiteral("所属车队"), QStringLiteral("ComboBox2"), SearchBoxSpec::Combo}};
              // Delete is absent both here and from the order below, so the two lists have to be
              // changed together.
              s.buttons = ListWindowSpec::Search | ListWindowSpec::Add | ListWindowSpec::Edit | ListWindowSpec::Export |
                          ListWindowSpec::Close;
              s.buttonOrder = {ListWindowSpec::Search, ListWindowSpec::Close, ListWindowSpec::Add, ListWindowSpec::Edit,
                               ListWindowSpec::Export};
              s.columns = Columns({{"Cphm", "车牌号码"}, {"Clpp", "车辆品牌"}, {"Clxh", "车辆型号"}, {"Clys", "车辆颜色"},
                                   {"Cllx", "车辆类型"}, {"Zzd", "载重(吨)"}, {"Zws", "座位数"}, {"Clyh", "车辆油/气耗"},
                                   {"Cslc", "车辆里程"}, {"Fdjh", "发动机号"}, {"Cjh", "车架号"}, {"Gysmc", "供应商名称"},
                                   {"Gmjg", "购买价格"}, {"Gmrq", "购买日期"}, {"Jsyxm", "驾驶员"}, {"Ssbm", "所属部门"},
                                   {"Dqzt", "当前状态"}, {"Sscz", "所属车主"}, {"Czsjhm", "车主手机号码"},
                                   {"sfzh", "身份证号"}, {"Sscd", "所属车队"}, {"Ykbh", "油/气卡编号"}, {"Bz", "备注"},
                                   {"Sfty", "是否停用"}, {"yyfs", "运营方式"}});
              s.wheelMovesRow = true;
              s.doubleClickEdits = true;
              // Replaces the plain listing with the vehicle one.
              s.listing = Tables::ListVehicles;
              return s;
          }(),
          parent) {
    setObjectName(QStringLiteral("TFormcldacx"));
    connect(addButton(QStringLiteral("高级查询"), QStringLiteral("BitBtn6")), &QPushButton::clicked, this,
            [this] { Guarded([&] { onAdvanced(); }); });
    connect(addButton(QStringLiteral("图片信息管理"), QStringLiteral("BitBtn7")), &QPushButton::clicked, this,
            [this] { Guarded([&] { onPictures(); }); });
}

// Prepares the first load. The connection and the fleet choices come before the base's handler, so
// that both are in place when the base takes over. Once m_loaded is set, later shows go straight
// to the base.
void TFormcldacx::showEvent(QShowEvent* e) {
    if (!m_loaded) {
        if (!Database::isOpen(kMainDb)) EnsureServerConnection();
        // Index 3 is the fleet box, counting from zero: plate 0, fuel card 1, state 2, fleet 3. A
        // search box inserted before it shifts this number.
        if (!m_fleetsAsked) FillFleetCombo(combo(3), [] { return Tables::VehicleFleetNames(); }, kAllFleets);
        // Keeps the fleets from being asked for again if the window is shown once more before
        // m_loaded is set.
        m_fleetsAsked = true;
    }
    MasterListWindow::showEvent(e);
}

QDialog* TFormcldacx::createAddForm() {
    auto* f = new TFormxzcl(this);
    f->setAfterSave([this] { loadAllAtLast(); });
    return f;
}

QDialog* TFormcldacx::createEditForm() {
    auto* f = new TFormxgcl(this);
    // Uses load and not the plain fill, because the fleet choices and the first picture have to be
    // brought in with the row.
    f->load(m_list);
    f->setAfterSave([this] { reopenList(); });
    return f;
}

// Cancelling leaves the list as it was. The search works directly on m_list, and the window is
// refreshed only when it returns true.
void TFormcldacx::onAdvanced() {
    TFormzhcxtj d(this);
    if (d.exec() != QDialog::Accepted) return;
    if (Tables::AdvancedVehicleSearch(m_list, d.condition(), d.content())) refresh();
}

void TFormcldacx::onPictures() {
    // The dialog needs a plate, so without a current row the button does nothing.
    if (!m_list.isOpen() || m_list.isEmpty() || m_list.eof()) return;
    TFormqttp d(m_list.str(QStringLiteral("cphm")), this);
    d.exec();
}

// ---------------------------------------------------------------- forms

VehicleForm::VehicleForm(bool edit, QWidget* parent) : MasterForm(vehicleForm(edit), parent) {
    PictureSection::Fields p;
    p.title = QStringLiteral("车辆图片信息");
    p.pathLabel = QStringLiteral("图片位置");
    p.pathName = QStringLiteral("Edit23");
    p.nameLabel = QStringLiteral("图片名称");
    p.nameName = QStringLiteral("Edit17");
    // On the edit form the picker button shows only while the path has the focus; on the
    // new-vehicle form it is there all the time.
    p.pickerOnFocus = edit;
    m_pictures = new PictureSection(p, this);
    addSection(m_pictures);
    // Comes after the base has built the fields, since fleetBox looks the combo up among them.
    FillFleetCombo(fleetBox(this), [] { return Tables::FleetNames(); }, QString());
}

// Although const, this changes what the user sees, because the trimmed text is written back into
// the boxes. Both columns must be line edits, as the result of the cast is used directly.
Master::Texts VehicleForm::collect() const {
    // Plate and brand are kept without surrounding blanks, in their boxes too.
    for (const char* column : {"Cphm", "Clpp"}) {
        auto* e = qobject_cast<QLineEdit*>(field(QString::fromLatin1(column)));
        e->setText(e->text().trimmed());
    }
    // Called after the trimming so that it reads the cleaned boxes: a plate typed as " A123 " is
    // collected as "A123".
    Master::Texts t = MasterForm::collect();
    // The initial mileage is handed over a second time under sclc, so an entry of 1200 in Cslc
    // gives 1200 for both.
    t.insert(QStringLiteral("sclc"), text(QStringLiteral("Cslc")));   // only a new vehicle writes it
    return t;
}

// The fleet is set last because the base has just cleared the fields. A session tied to one fleet
// gets that fleet back for the next vehicle, while one covering all fleets starts with an empty
// box.
void VehicleForm::clearFields() {
    MasterForm::clearFields();
    m_pictures->clear();
    if (SessionFleet != kAllFleets) SetWidgetText(fleetBox(this), SessionFleet);
}

TFormxzcl::TFormxzcl(QWidget* parent) : VehicleForm(false, parent) {
    setObjectName(QStringLiteral("TFormxzcl"));
    connect(m_pictures->addButton(QStringLiteral("删除图片"), QStringLiteral("BitBtn3")), &QPushButton::clicked, this,
            [this] { m_pictures->chooser()->clear(); });
}

// The picture is optional: without bytes nothing is appended and no message appears. The plate
// comes from the collected texts, so the picture is filed under the same trimmed plate as the
// record. Unlike the edit form's button, this accepts an empty picture name.
void TFormxzcl::writeWith(const Master::Texts& texts, qint64) {
    if (const auto bytes = m_pictures->chooser()->bytesToStore())
        Pictures::Append(Archive::VehiclePictures(), Master::TextOf(texts, QStringLiteral("Cphm")),
                         m_pictures->name()->text().trimmed(), *bytes);
}

TFormxgcl::TFormxgcl(QWidget* parent) : VehicleForm(true, parent) {
    setObjectName(QStringLiteral("TFormxgcl"));
    connect(m_pictures->addButton(QStringLiteral("保存图片"), QStringLiteral("BitBtn3")), &QPushButton::clicked, this,
            [this] { Guarded([&] { onSavePicture(); }); });
    connect(m_pictures->addButton(QStringLiteral("其它图片管理"), QStringLiteral("BitBtn4")), &QPushButton::clicked, this,
            [this] { Guarded([&] { onOtherPictures(); }); });
}

void TFormxgcl::load(const Query& row) {
    fill(row);
    // The row's own fleet is passed along with the full list of names, so the choices can take
    // account of the fleet the vehicle already has.
    ScopeFleetCombo(fleetBox(this), Tables::FleetNames(), row.str(QStringLiteral("sscd")));
    // Clearing first keeps the picture and name of an earlier vehicle from staying when this one
    // has none.
    m_pictures->clear();
    Query q;
    // The plate is trimmed because pictures are filed under the trimmed plate. Only one picture is
    // shown here; the rest are reached through onOtherPictures.
    Pictures::List(q, Archive::VehiclePictures(), row.str(QStringLiteral("cphm")).trimmed());
    if (!q.isEmpty()) {
        m_pictures->name()->setText(q.str(QStringLiteral("tpmc")));
        m_pictures->box()->setBytes(q.value(QStringLiteral("cltp")).toByteArray());
    }
}

// Stores the picture at once, apart from the form's own save, so closing the form afterwards does
// not take it back. The plate box is locked on this form, so the key is the plate that was loaded.
void TFormxgcl::onSavePicture() {
    StoreChosenPicture(Archive::VehiclePictures(), text(QStringLiteral("Cphm")), m_pictures->name()->text(),
                       *m_pictures->chooser(), QStringLiteral("车辆图片保存成功！"));
}

// The list dialog is modal and works on its own query. A picture added or deleted there does not
// change the one shown in this form.
void TFormxgcl::onOtherPictures() {
    TFormqttp d(text(QStringLiteral("Cphm")), this);
    d.exec();
}

// ---------------------------------------------------------------- advanced search

TFormzhcxtj::TFormzhcxtj(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFormzhcxtj"));
    setWindowTitle(QStringLiteral("高级查询条件"));
    // The title bar has no close button, so the dialog ends through its two buttons or the
    // keyboard.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("条件选择"), this), 0, 0);
    m_condition = new QComboBox(this);
    m_condition->setObjectName(QStringLiteral("ComboBox1"));
    m_condition->addItems(Tables::AdvancedVehicleConditions());
    m_condition->setMaxVisibleItems(20);
    // Adding items to an empty combo box selects the first one, so the selection is removed
    // afterwards. Until the user picks a condition, condition() returns an empty text.
    m_condition->setCurrentIndex(-1);
    grid->addWidget(m_condition, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("指定内容"), this), 1, 0);
    m_content = NamedEdit(this, QStringLiteral("Edit1"));
    grid->addWidget(m_content, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = NamedButton(this, QStringLiteral("BitBtn1"), QStringLiteral("确定"));
    auto* cancel = NamedButton(this, QStringLiteral("BitBtn2"), QStringLiteral("取消"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    // Accepts whatever is entered, even with no condition picked, so the caller has to pass on
    // both texts as they are.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Both texts are read from the widgets, so the caller must take them after exec and while the
// dialog still exists; onAdvanced does so by keeping the dialog as a local.
QString TFormzhcxtj::condition() const { return m_condition->currentText(); }
QString TFormzhcxtj::content() const { return m_content->text(); }
