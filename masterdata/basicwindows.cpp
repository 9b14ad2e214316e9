/*
 * Sets up the list windows for code names, departments and fleets, and the forms that add or edit
 * their rows. Each window and form is mostly a specification handed to its base class, with
 * columns and checks taken from the matching Tables definition. A list window creates a form on
 * request and gives it a callback, which refreshes the list after a save. Only departments can be
 * edited, and deleting a fleet has rules of its own.
 */
#include "masterdata/basicwindows.h"

#include "core/ui/prompt.h"
#include "core/rights.h"

#include <QLabel>

namespace {

// nameField, codeField and enterChain refer to boxes by object name, the third argument of Field,
// so renaming a box means changing it in all of these places.
FormSpec codeNameForm() {
    FormSpec s;
    s.caption = QStringLiteral("新增编码");
    s.fields = {Field(QStringLiteral("bmmc"), QStringLiteral("编码名称"), QStringLiteral("Edit1")),
                Field(QStringLiteral("pyzjh"), QStringLiteral("拼音助记符"), QStringLiteral("Edit2"))};
    s.record = Tables::CodeNames().add;
    s.nameField = QStringLiteral("Edit1");
    s.codeField = QStringLiteral("Edit2");
    s.enterChain = {QStringLiteral("Edit1"), QStringLiteral("Edit2")};
    s.enterLastSaves = true;
    s.clearOnShow = false;
    s.columnsPerRow = 1;
    return s;
}

// One builder serves both department forms, so the fields stay the same; `edit` selects the
// caption, the record definition and the keyboard behaviour.
FormSpec departmentForm(bool edit) {
    FormSpec s;
    s.caption = edit ? QStringLiteral("修改部门信息") : QStringLiteral("新增部门信息");
    s.fields = {Field(QStringLiteral("bmmc"), QStringLiteral("部门名称"), QStringLiteral("Edit1")),
                Field(QStringLiteral("pyzjh"), QStringLiteral("拼音助记符"), QStringLiteral("Edit2")),
                Field(QStringLiteral("fzr"), QStringLiteral("负责人"), QStringLiteral("Edit3")),
                Field(QStringLiteral("tell"), QStringLiteral("部门电话"), QStringLiteral("Edit4")),
                Field(QStringLiteral("bz"), QStringLiteral("备注"), QStringLiteral("Edit5"))};
    const Tables::TableDef t = Tables::Departments();
    s.record = edit ? t.edit : t.add;
    s.isEdit = edit;
    s.nameField = QStringLiteral("Edit1");
    s.columnsPerRow = 1;
    // Only an add links a mnemonic box and an Enter chain; an edit keeps the specification's
    // defaults for both.
    if (!edit) {
        s.codeField = QStringLiteral("Edit2");
        s.enterChain = {QStringLiteral("Edit1"), QStringLiteral("Edit2"), QStringLiteral("Edit3"),
                        QStringLiteral("Edit4"), QStringLiteral("Edit5")};
        s.enterLastSaves = true;
    }
    return s;
}

FormSpec fleetForm() {
    FormSpec s;
    s.caption = QStringLiteral("新增所属车队");
    // Built on its own because the length limit of 50 has to be set before the field is copied
    // into the list.
    FieldSpec f = Field(QStringLiteral("sscd"), QStringLiteral("所属车队"), QStringLiteral("Edit1"));
    f.maxLength = 50;
    s.fields = {f};
    s.record = Tables::Fleets().add;
    s.nameField = QStringLiteral("Edit1");
    s.clearOnShow = false;
    s.columnsPerRow = 1;
    return s;
}

}  // namespace

// ---------------------------------------------------------------- code names

TFormbmmc::TFormbmmc(QWidget* parent)
    : MasterListWindow(
          [] {
              // The base class needs the finished specification before this object's own members
              // exist, so a lambda called in the initializer list builds it. It captures nothing
              // and must not depend on the window.
              ListWindowSpec s;
              s.caption = QStringLiteral("编码名称信息");
              s.table = Tables::CodeNames();
              s.boxes = {{QStringLiteral("输入助记符查询"), QStringLiteral("Edit1")},
                         {QStringLiteral("输入名称查询"), QStringLiteral("Edit2")}};
              s.columns = Columns({{"pyzjh", "拼音助记符"}, {"bmmc", "编码名称"}});
              // Edit is left out, in line with this class providing no createEditForm.
              s.buttons = ListWindowSpec::Search | ListWindowSpec::Add | ListWindowSpec::Delete |
                          ListWindowSpec::Export | ListWindowSpec::Close;
              s.storeClickedId = false;
              return s;
          }(),
          parent) {
    setObjectName(QStringLiteral("TFormbmmc"));
}

// The form is a child of this window, so the captured `this` stays valid for as long as the form
// can call back.
QDialog* TFormbmmc::createAddForm() {
    auto* f = new TFormxzbm(this);
    f->setAfterSave([this] { loadAll(); });
    return f;
}

// Returns true if the search found rows. Otherwise it tells the user, blanks the count and returns
// false; m_count is tested because a list window need not have a count label.
bool TFormbmmc::afterSearch() {
    if (!m_list.isEmpty()) return true;
    Prompt::info(QStringLiteral("没有您需要查询的记录！"));
    if (m_count) m_count->clear();
    return false;
}

TFormxzbm::TFormxzbm(QWidget* parent) : MasterForm(codeNameForm(), parent) { setObjectName(QStringLiteral("TFormxzbm")); }

// ---------------------------------------------------------------- departments

TFormgsbmcx::TFormgsbmcx(QWidget* parent)
    : MasterListWindow(
          [] {
              // No button set is given, so the specification's default applies; this class
              // supplies both an add and an edit form.
              ListWindowSpec s;
              s.caption = QStringLiteral("部门信息管理");
              s.table = Tables::Departments();
              s.boxes = {{QStringLiteral("输入助记符查询"), QStringLiteral("Edit1")},
                         {QStringLiteral("输入部门名称"), QStringLiteral("Edit2")}};
              s.columns = Columns({{"Pyzjh", "拼音助记符"}, {"Bmmc", "部门名称"}, {"Fzr", "负责人"}, {"Tell", "电话"},
                                   {"BZ", "备注"}});
              s.countLabel = QStringLiteral("总记录数：");
              return s;
          }(),
          parent) {
    setObjectName(QStringLiteral("TFormgsbmcx"));
}

QDialog* TFormgsbmcx::createAddForm() {
    auto* f = new TFormxzgsbm(this);
    f->setAfterSave([this] { loadAll(); });
    return f;
}

// Copies the current row of m_list into the form, so the list must stand on the row to be edited
// when this is called.
QDialog* TFormgsbmcx::createEditForm() {
    auto* f = new TFormxggsbm(this);
    f->fill(m_list);
    f->setAfterSave([this] { reopenList(); });
    return f;
}

TFormxzgsbm::TFormxzgsbm(QWidget* parent) : MasterForm(departmentForm(false), parent) {
    setObjectName(QStringLiteral("TFormxzgsbm"));
}

TFormxggsbm::TFormxggsbm(QWidget* parent) : MasterForm(departmentForm(true), parent) {
    setObjectName(QStringLiteral("TFormxggsbm"));
}

// ---------------------------------------------------------------- fleets

TFormsscdcx::TFormsscdcx(QWidget* parent)
    : MasterListWindow(
          [] {
              ListWindowSpec s;
              s.caption = QStringLiteral("所属车队信息管理");
              s.table = Tables::Fleets();
              s.columns = Columns({{"sscd", "所属车队"}});
              // The window has no search boxes, and accordingly no search button; the count label
              // is cleared too.
              s.buttons = ListWindowSpec::Add | ListWindowSpec::Delete | ListWindowSpec::Close;
              s.closeCaption = QStringLiteral("返回");
              s.countLabel.clear();
              s.storeClickedId = false;
              return s;
          }(),
          parent) {
    setObjectName(QStringLiteral("TFormsscdcx"));
}

QDialog* TFormsscdcx::createAddForm() {
    auto* f = new TFormxzsscd(this);
    f->setAfterSave([this] { loadAll(); });
    return f;
}

// Returns true only after a delete. The kAllFleets row is refused before the question is asked,
// because the fleet choices and checks rely on that name. The name is read first, since it serves
// the test, the question and DeleteFleet, and loadAll then replaces the rows.
bool TFormsscdcx::deleteCurrent() {
    const QString sscd = m_list.str(QStringLiteral("sscd"));
    if (sscd == kAllFleets) {
        Prompt::info(QStringLiteral("系统默认数值，不能删除！"));
        return false;
    }
    if (!Prompt::ask(Master::DeleteQuestion(sscd))) return false;
    Tables::DeleteFleet(m_list.integer(QStringLiteral("iid")), sscd);
    loadAll();
    return true;
}

TFormxzsscd::TFormxzsscd(QWidget* parent) : MasterForm(fleetForm(), parent) { setObjectName(QStringLiteral("TFormxzsscd")); }
