/*
 * Runs the driver list and the add and edit forms, including the page for a driver's picture. The
 * list window creates a form; for an edit, load() fills it from the current row and remembers the
 * licence number that row had. On saving, collect() trims the licence number, and writeWith()
 * passes the texts, the remembered number and a chosen picture to Archive::WriteDriverWith, which
 * keeps pictures and due row in step with the driver. The list is then refreshed through the
 * callback set at creation. Deleting goes through Archive for the same reason.
 */
#include "masterdata/driverwindows.h"

#include "core/ui/guard.h"
#include "core/ui/picturewidgets.h"
#include "core/ui/prompt.h"
#include "core/rights.h"
#include "core/session.h"
#include "masterdata/archiverules.h"
#include "masterdata/picturewindows.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

// `next` is the object name of the box to go to after a date is picked; an empty name means no
// move. Labels are read as UTF-8 because they are Chinese, while column and box names are plain
// ASCII.
FieldSpec dateField(const char* column, const char* label, const char* name, const char* next) {
    FieldSpec f = Field(QString::fromLatin1(column), QString::fromUtf8(label), QString::fromLatin1(name), FieldSpec::Date);
    f.pickNext = QString::fromLatin1(next);
    return f;
}

FieldSpec years(const char* column, const char* label, const char* name, const char* hint = "") {
    FieldSpec f = Field(QString::fromLatin1(column), QString::fromUtf8(label), QString::fromLatin1(name));
    f.numeric = true;
    f.hint = QString::fromUtf8(hint);
    return f;
}

// The licence number, the first of the licence fields under their heading.
FieldSpec licence(bool edit) {
    FieldSpec f = Field(QStringLiteral("Jsyzh"), edit ? QStringLiteral("驾驶证号码") : QStringLiteral("驾驶证证码"),
                        QStringLiteral("Edit18"));
    f.heading = QStringLiteral("驾驶员证件信息");
    return f;
}

FormSpec driverForm(bool edit) {
    FormSpec s;
    s.caption = edit ? QStringLiteral("修改驾驶员信息") : QStringLiteral("驾驶员信息管理");
    s.closeCaption = QStringLiteral("退出");
    // The edit form moves on after a date pick only from the insurance date.
    auto next = [edit](const char* n) { return edit ? "" : n; };
    // The birth date is a text column in Tables::Drivers and has no date check there, unlike the
    // other dates of the licence and the entry into service. An add offers a date pick, an edit
    // does not.
    FieldSpec birth = Field(QStringLiteral("Csrq"), QStringLiteral("出生日期"), QStringLiteral("Edit6"),
                            edit ? FieldSpec::NoPick : FieldSpec::Date);
    birth.pickNext = QStringLiteral("Edit7");
    // The box names do not follow the order on screen: Edit5 is the insurance date near the end,
    // and 性别 is ComboBox1. The fleet combo gets no choices here; the DriverForm constructor fills
    // it.
    s.fields = {Field(QStringLiteral("Ygxm"), QStringLiteral("驾驶员姓名"), QStringLiteral("Edit1")),
                Field(QStringLiteral("Pyzjh"), QStringLiteral("拼音助记符"), QStringLiteral("Edit2")),
                Field(QStringLiteral("Bmmc"), QStringLiteral("所属部门"), QStringLiteral("Edit3"), FieldSpec::Department),
                Field(QStringLiteral("zw"), QStringLiteral("职务"), QStringLiteral("Edit4"), FieldSpec::CodeName),
                ComboField(QStringLiteral("Xb"), QStringLiteral("性别"), QStringLiteral("ComboBox1"),
                           {QStringLiteral("男"), QStringLiteral("女")}),
                birth,
                Field(QStringLiteral("Mz"), QStringLiteral("民族"), QStringLiteral("Edit7"), FieldSpec::CodeName),
                Field(QStringLiteral("jg"), QStringLiteral("籍贯"), QStringLiteral("Edit8"), FieldSpec::CodeName),
                Field(QStringLiteral("Sfzh"), QStringLiteral("身份证号"), QStringLiteral("Edit9")),
                Field(QStringLiteral("Xl"), QStringLiteral("学历"), QStringLiteral("Edit10"), FieldSpec::CodeName),
                Field(QStringLiteral("Byxx"), QStringLiteral("院校"), QStringLiteral("Edit11")),
                Field(QStringLiteral("Tell"), edit ? QStringLiteral("联系电话") : QStringLiteral("家属电话"),
                      QStringLiteral("Edit12")),
                Field(QStringLiteral("Sjhm"), QStringLiteral("手机"), QStringLiteral("Edit13")),
                Field(QStringLiteral("Email"), QStringLiteral("邮箱"), QStringLiteral("Edit14")),
                dateField("Rzrq", "入职日期", "Edit15", next("Edit16")),
                Field(QStringLiteral("Addr"), QStringLiteral("住址"), QStringLiteral("Edit16")),
                Field(QStringLiteral("bz"), QStringLiteral("备注"), QStringLiteral("Edit17")),
                dateField("bxrq", "购买社会保险日期", "Edit5", "Edit18"),
                licence(edit),
                dateField("Fzrq", "领证日期", "Edit19", next("Edit20")),
                years("Yxqx", "有效期限", "Edit20", "年"),
                Field(QStringLiteral("Zjcx"), edit ? QStringLiteral("准驾车型") : QStringLiteral("准车车型"),
                      QStringLiteral("Edit21")),
                Field(QStringLiteral("Fzjg"), QStringLiteral("发证机关"), QStringLiteral("Edit22")),
                years("Jl", "驾龄", "Edit23"),
                dateField("Nsdq", "年审到期", "Edit24", ""),
                Field(QStringLiteral("cyzh"), QStringLiteral("从业资格证号"), QStringLiteral("Edit26")),
                ComboField(QStringLiteral("sscd"), QStringLiteral("所属车队"), QStringLiteral("ComboBox2"), {}),
                HiddenFlag()};
    const Tables::TableDef t = Tables::Drivers();
    s.record = edit ? t.edit : t.add;
    s.isEdit = edit;
    s.nameField = QStringLiteral("Edit1");
    s.clearCombos = false;   // sex and fleet keep their text for the next driver
    s.columnsPerRow = 3;
    // The Enter chain has 24 names: Edit1 to Edit4, ComboBox1, then Edit6 to Edit24. The insurance
    // date (Edit5), the 从业资格证号 (Edit26) and the fleet are therefore not part of it.
    if (!edit) {
        s.codeField = QStringLiteral("Edit2");
        // 驾驶员姓名 ... 年审到期: the edits in their numbers, 性别 in the fifth place.
        for (int i = 1; i <= 24; ++i) s.enterChain << (i == 5 ? QStringLiteral("ComboBox1") : QStringLiteral("Edit%1").arg(i));
    }
    return s;
}

// Finds the combo by its column name; the result is null if that field is not a combo box.
QComboBox* fleetBox(const MasterForm* f) { return qobject_cast<QComboBox*>(f->field(QStringLiteral("sscd"))); }

}  // namespace

// ---------------------------------------------------------------- list

TFormjsycx::TFormjsycx(QWidget* parent)
    : MasterListWindow(
          [] {
              ListWindowSpec s;
              s.caption = QStringLiteral("驾驶员信息管理");
              s.table = Tables::Drivers();
              // The position of a box here is its number in the search pieces of Tables::Drivers:
              // 0 for mnemonic or name, 1 for the phone numbers, 2 for the fleet. showEvent also
              // reaches the fleet box as combo(2), so reordering means changing all three places.
              s.boxes = {{QStringLiteral("输入助记\n符或姓名查询"), QStringLiteral("Edit1")},
                         {QStringLiteral("输入电话或手\n手机号码查询"), QStringLiteral("Edit2")},
                         {QStringLiteral("    所属车队"), QStringLiteral("ComboBox1"), SearchBoxSpec::Combo}};
              s.columns = Columns({{"Pyzjh", "拼音助记符"}, {"Ygxm", "员工姓名"}, {"Bmmc", "部门名称"}, {"zw", "职务"},
                                   {"Xb", "性别"}, {"Csrq", "出生日期"}, {"Mz", "民族"}, {"jg", "籍贯"},
                                   {"Sfzh", "身份证号"}, {"Xl", "学历"}, {"Byxx", "毕业院校"}, {"Tell", "家属电话"},
                                   {"Sjhm", "手机号码"}, {"Email", "邮箱"}, {"Addr", "地址"}, {"Rzrq", "入职日期"},
                                   {"Sfty", "是否停用"}, {"jsyzh", "驾驶证号"}, {"Fzrq", "发证日期"},
                                   {"Yxqx", "有效期限"}, {"Zjcx", "准驾车型"}, {"Fzjg", "发证机关"}, {"Jl", "驾龄"},
                                   {"Nsdq", "年审到期"}, {"bz", "备注"}, {"bxrq", "社会保险日期"},
                                   {"cyzh", "从业资格证号"}, {"sscd", "所属车队"}});
              // Lists the drivers through the function that adds the fleet scope.
              s.listing = Tables::ListDrivers;
              s.buttonOrder = {ListWindowSpec::Search, ListWindowSpec::Close, ListWindowSpec::Add,
                               ListWindowSpec::Delete, ListWindowSpec::Edit, ListWindowSpec::Export};
              return s;
          }(),
          parent) {
    setObjectName(QStringLiteral("TFormjsycx"));
    connect(addButton(QStringLiteral("图片信息管理"), QStringLiteral("BitBtn7")), &QPushButton::clicked, this,
            [this] { Guarded([&] { onPictures(); }); });
}

// Fills the fleet box once, before the base class handles the show. The flag is set ahead of the
// fill, so another show event does not repeat the query even if the first fill did not finish.
void TFormjsycx::showEvent(QShowEvent* e) {
    if (!m_loaded && !m_fleetsAsked) {
        m_fleetsAsked = true;
        FillFleetCombo(combo(2), [] { return Tables::FleetNames(); }, QString());
    }
    MasterListWindow::showEvent(e);
}

QDialog* TFormjsycx::createAddForm() {
    auto* f = new TFormxzjsy(this);
    f->setAfterSave([this] { loadAllAtLast(); });
    return f;
}

// load() rather than fill() alone, because the save needs the licence number the row had before
// the edit.
QDialog* TFormjsycx::createEditForm() {
    auto* f = new TFormjsyxg(this);
    f->load(m_list);
    f->setAfterSave([this] { reopenList(); });
    return f;
}

// Goes through Archive::DeleteDriver so that the pictures and the due row go with the driver. The
// iid decides which row is deleted; the name only words the question. A declined question returns
// false and changes nothing.
bool TFormjsycx::deleteCurrent() {
    if (!Prompt::ask(Master::DeleteQuestion(m_list.str(QStringLiteral("ygxm"))))) return false;
    Archive::DeleteDriver(m_list.integer(QStringLiteral("iid")));
    m_list.reopen();
    return true;
}

// Does nothing without a current driver: list not open, empty, or past its last row. The licence
// number is the key under which the pictures are kept.
void TFormjsycx::onPictures() {
    if (!m_list.isOpen() || m_list.isEmpty() || m_list.eof()) return;
    TFormjsytp d(m_list.str(QStringLiteral("jsyzh")), m_list.str(QStringLiteral("ygxm")), this);
    d.exec();
}

// ---------------------------------------------------------------- forms

DriverForm::DriverForm(bool edit, QWidget* parent) : MasterForm(driverForm(edit), parent) {
    // The picture section becomes a second page beside the basic fields. Its 删除 button clears the
    // chooser; database rows are written only through writeWith during a save.
    PictureSection::Fields p;
    p.pathLabel = QStringLiteral("选择图片");
    p.pathName = QStringLiteral("Edit25");
    p.stretch = false;
    m_pictures = new PictureSection(p, this);
    connect(m_pictures->addButton(QStringLiteral("删除"), QStringLiteral("BitBtn3")), &QPushButton::clicked, this,
            [this] { m_pictures->chooser()->clear(); });
    addPage(QStringLiteral("驾驶员基本信息"), QStringLiteral("驾驶员图片信息"), m_pictures);
    FillFleetCombo(fleetBox(this), [] { return Tables::FleetNames(); }, QString());
}

// Writes the trimmed text back into the box before the base class reads the fields, so the row and
// the texts given to writeWith hold the same number: " 1234 " is saved as "1234" everywhere. Jsyzh
// must remain a line edit for this to work.
Master::Texts DriverForm::collect() const {
    // The licence number links pictures and due row: kept without surrounding blanks.
    auto* licence = qobject_cast<QLineEdit*>(field(QStringLiteral("Jsyzh")));
    licence->setText(licence->text().trimmed());
    return MasterForm::collect();
}

// Clears the picture along with the fields, or the previous driver's picture could be saved for
// the next one, and returns to the first page. m_pages is tested because the page widget may not
// exist.
void DriverForm::clearFields() {
    MasterForm::clearFields();
    m_pictures->clear();
    if (m_pages) m_pages->setCurrentIndex(0);
}

// m_loadedLicence is empty in an add, which is how WriteDriverWith tells a new driver from an
// edit. If a row loaded with A1 is saved as B2, it receives B2 in the texts and A1 as the old
// number, and moves pictures and due row from A1 to B2. Without a chosen picture the optional is
// empty.
void DriverForm::writeWith(const Master::Texts& texts, qint64) {
    Archive::WriteDriverWith(texts, m_loadedLicence, m_pictures->chooser()->bytesToStore());
}

TFormxzjsy::TFormxzjsy(QWidget* parent) : DriverForm(false, parent) { setObjectName(QStringLiteral("TFormxzjsy")); }

TFormjsyxg::TFormjsyxg(QWidget* parent) : DriverForm(true, parent) { setObjectName(QStringLiteral("TFormjsyxg")); }

// Must run before the form is saved: without the remembered number the edit would be treated as a
// new driver. The number is kept exactly as stored, untrimmed, because pictures and due row are
// found by it.
void TFormjsyxg::load(const Query& row) {
    fill(row);
    ScopeFleetCombo(fleetBox(this), Tables::FleetNames(), row.str(QStringLiteral("sscd")));
    m_loadedLicence = row.str(QStringLiteral("jsyzh"));
    Query q;
    Pictures::List(q, Archive::DriverPictures(), m_loadedLicence);
    // Shows the first picture listed, if there is one. It goes to the display box, while a save
    // takes its bytes from the chooser.
    if (!q.isEmpty()) m_pictures->box()->setBytes(q.value(QStringLiteral("jsytp")).toByteArray());
}
