/*
 * Builds the employee list and its add and edit dialogs almost wholly from data: each constructor
 * hands a filled spec to its base class and sets its own object name. One builder serves both
 * dialogs, so a field changed there changes in both. The list creates a dialog on request and
 * gives it a callback for after the save, and that callback brings the list up to date.
 */
#include "masterdata/employeewindows.h"

namespace {

// `edit` picks between two forms with the same fields. The add form gets the sex choices, date
// picking, the quick code box and the Enter chain; the edit form goes without them, apart from the
// picker of bxrq.
FormSpec employeeForm(bool edit) {
    FormSpec s;
    s.caption = edit ? QStringLiteral("修改员工信息") : QStringLiteral("新增员工");
    s.closeCaption = QStringLiteral("退出");
    // The edit form's box starts with no choices of its own; the add form offers the two fixed
    // ones.
    FieldSpec sex = ComboField(QStringLiteral("Xb"), QStringLiteral("性别"), QStringLiteral("ComboBox1"),
                               edit ? QStringList() : QStringList{QStringLiteral("男"), QStringLiteral("女")});
    // Governs Csrq and Rzrq only. bxrq names FieldSpec::Date itself and so keeps its picker in
    // both forms.
    const auto datePick = edit ? FieldSpec::NoPick : FieldSpec::Date;
    // The widget numbers do not follow the order of the fields: Edit17 stands between Edit14 and
    // Edit15. nameField, codeField and enterChain refer to these names, so a renamed widget must
    // be renamed there too.
    s.fields = {Field(QStringLiteral("Ygxm"), QStringLiteral("员工姓名"), QStringLiteral("Edit1")),
                Field(QStringLiteral("pyzjh"), QStringLiteral("拼音助记符"), QStringLiteral("Edit2")),
                Field(QStringLiteral("Bmmc"), QStringLiteral("所属部门"), QStringLiteral("Edit3"), FieldSpec::Department),
                Field(QStringLiteral("zw"), QStringLiteral("职务"), QStringLiteral("Edit4"), FieldSpec::CodeName),
                sex,
                Field(QStringLiteral("Csrq"), QStringLiteral("出生日期"), QStringLiteral("Edit6"), datePick),
                Field(QStringLiteral("Mz"), QStringLiteral("民族"), QStringLiteral("Edit7"), FieldSpec::CodeName),
                Field(QStringLiteral("jg"), QStringLiteral("籍贯"), QStringLiteral("Edit8"), FieldSpec::CodeName),
                Field(QStringLiteral("Sfzh"), QStringLiteral("身份证号"), QStringLiteral("Edit9")),
                Field(QStringLiteral("Xl"), QStringLiteral("学历"), QStringLiteral("Edit10"), FieldSpec::CodeName),
                Field(QStringLiteral("Byxx"), QStringLiteral("院校"), QStringLiteral("Edit11")),
                Field(QStringLiteral("Tell"), QStringLiteral("家属电话"), QStringLiteral("Edit12")),
                Field(QStringLiteral("Sjhm"), QStringLiteral("手机"), QStringLiteral("Edit13")),
                Field(QStringLiteral("Email"), QStringLiteral("邮箱"), QStringLiteral("Edit14")),
                Field(QStringLiteral("Rzrq"), QStringLiteral("入职日期"), QStringLiteral("Edit17"), datePick),
                Field(QStringLiteral("Addr"), QStringLiteral("住址"), QStringLiteral("Edit15")),
                Field(QStringLiteral("bz"), QStringLiteral("备注"), QStringLiteral("Edit16")),
                Field(QStringLiteral("bxrq"), QStringLiteral("购买社会保险日期"), QStringLiteral("Edit5"), FieldSpec::Date),
                HiddenFlag()};
    const Tables::TableDef t = Tables::Employees();
    s.record = edit ? t.edit : t.add;
    s.isEdit = edit;
    s.nameField = QStringLiteral("Edit1");
    s.clearCombos = false;   // the sex box keeps its choice for the next employee
    if (!edit) {
        s.codeField = QStringLiteral("Edit2");
        // Follows the order in which the fields are listed, not their numbers, so Enter goes from
        // Edit14 to Edit17 and then back to Edit15.
        s.enterChain = {QStringLiteral("Edit1"),  QStringLiteral("Edit2"),  QStringLiteral("Edit3"),
                        QStringLiteral("Edit4"),  QStringLiteral("ComboBox1"), QStringLiteral("Edit6"),
                        QStringLiteral("Edit7"),  QStringLiteral("Edit8"),  QStringLiteral("Edit9"),
                        QStringLiteral("Edit10"), QStringLiteral("Edit11"), QStringLiteral("Edit12"),
                        QStringLiteral("Edit13"), QStringLiteral("Edit14"), QStringLiteral("Edit17"),
                        QStringLiteral("Edit15"), QStringLiteral("Edit16")};
    }
    return s;
}

}  // namespace

// The base class takes its spec as a constructor argument, before this body runs, so a lambda
// called on the spot fills it.
TFormygcx::TFormygcx(QWidget* parent)
    : MasterListWindow(
          [] {
              ListWindowSpec s;
              s.caption = QStringLiteral("员工查询");
              s.table = Tables::Employees();
              s.boxes = {{QStringLiteral("输入助记\n符或姓名查询"), QStringLiteral("Edit1")},
                         {QStringLiteral("输入电话或手\n手机号码查询"), QStringLiteral("Edit2")}};
              s.columns = Columns({{"Pyzjh", "拼音助记符"}, {"Ygxm", "员工姓名"}, {"Bmmc", "部门名称"}, {"zw", "职务"},
                                   {"Xb", "性别"}, {"Csrq", "出生日期"}, {"Mz", "民族"}, {"jg", "籍贯"},
                                   {"Sfzh", "身份证号"}, {"Xl", "学历"}, {"Byxx", "毕业院校"}, {"Tell", "家属电话"},
                                   {"Sjhm", "手机号码"}, {"Email", "邮箱"}, {"Addr", "地址"}, {"Rzrq", "入职日期"},
                                   {"bxrq", "社会保险日期"}, {"bz", "备注"}, {"Sfty", "是否停用"}});
              return s;
          }(),
          parent) {
    setObjectName(QStringLiteral("TFormygcx"));
}

QDialog* TFormygcx::createAddForm() {
    auto* f = new TFormxzyg(this);
    // The dialog is a child of this window, so the captured `this` lives as long as the callback
    // can be needed. An add calls loadAll, while an edit calls reopenList.
    f->setAfterSave([this] { loadAll(); });
    return f;
}

QDialog* TFormygcx::createEditForm() {
    auto* f = new TFormxgyg(this);
    // Filled before it is returned, so the form holds the row on which m_list stands at this
    // moment.
    f->fill(m_list);
    f->setAfterSave([this] { reopenList(); });
    return f;
}

TFormxzyg::TFormxzyg(QWidget* parent) : MasterForm(employeeForm(false), parent) { setObjectName(QStringLiteral("TFormxzyg")); }

TFormxgyg::TFormxgyg(QWidget* parent) : MasterForm(employeeForm(true), parent) { setObjectName(QStringLiteral("TFormxgyg")); }
