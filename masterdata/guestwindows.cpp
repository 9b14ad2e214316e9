/*
 * Describes the guest screens as data and leaves their behaviour to the shared list window and
 * master form classes. One function builds the form description for both adding and editing, so
 * the two forms show the same fields and differ in caption, record definition and key handling.
 * The list window creates either form on request and hands it a callback that reopens the list
 * after a save.
 */
#include "masterdata/guestwindows.h"

namespace {

// Both modes share the field list; `edit` picks the caption and the record definition, and only
// the add form gets the quick-code field and the Enter chain.
FormSpec guestForm(bool edit) {
    FormSpec s;
    s.caption = edit ? QStringLiteral("修改贵宾信息") : QStringLiteral("新增贵宾");
    FieldSpec birth = Field(QStringLiteral("Csrq"), QStringLiteral("出生日期"), QStringLiteral("Edit5"), FieldSpec::Date);
    birth.pickNext = QStringLiteral("Edit6");
    FieldSpec entry = Field(QStringLiteral("rzrq"), QStringLiteral("入职日期"), QStringLiteral("Edit16"), FieldSpec::Date);
    entry.pickNext = QStringLiteral("Edit17");
    // The box numbers skip Edit4 because the gender field is ComboBox1. The names given here are
    // used again by pickNext, nameField, codeField and enterChain, so renaming a box means
    // changing those too.
    s.fields = {Field(QStringLiteral("Xm"), QStringLiteral("姓名"), QStringLiteral("Edit1")),
                Field(QStringLiteral("pyzjh"), QStringLiteral("拼音助记符"), QStringLiteral("Edit2")),
                Field(QStringLiteral("Zw"), QStringLiteral("职务"), QStringLiteral("Edit3"), FieldSpec::CodeName),
                ComboField(QStringLiteral("Xb"), QStringLiteral("性别"), QStringLiteral("ComboBox1"),
                           {QStringLiteral("男"), QStringLiteral("女")}),
                birth,
                Field(QStringLiteral("Mz"), QStringLiteral("民族"), QStringLiteral("Edit6"), FieldSpec::CodeName),
                Field(QStringLiteral("Jg"), QStringLiteral("籍贯"), QStringLiteral("Edit7"), FieldSpec::CodeName),
                Field(QStringLiteral("Sfzh"), QStringLiteral("身份证号"), QStringLiteral("Edit8")),
                Field(QStringLiteral("Xl"), QStringLiteral("学历"), QStringLiteral("Edit9"), FieldSpec::CodeName),
                Field(QStringLiteral("byxx"), QStringLiteral("院校"), QStringLiteral("Edit10")),
                Field(QStringLiteral("Tell"), QStringLiteral("联系电话"), QStringLiteral("Edit11")),
                Field(QStringLiteral("Sjhm"), QStringLiteral("手机"), QStringLiteral("Edit12")),
                Field(QStringLiteral("email"), QStringLiteral("邮箱"), QStringLiteral("Edit13")),
                Field(QStringLiteral("Addr"), QStringLiteral("家庭住址"), QStringLiteral("Edit14")),
                Field(QStringLiteral("yzbm"), QStringLiteral("邮编"), QStringLiteral("Edit15")),
                entry,
                Field(QStringLiteral("Bz"), QStringLiteral("备注"), QStringLiteral("Edit17")),
                HiddenFlag()};
    const Tables::TableDef t = Tables::Guests();
    s.record = edit ? t.edit : t.add;
    s.isEdit = edit;
    s.nameField = QStringLiteral("Edit1");
    if (!edit) {
        s.codeField = QStringLiteral("Edit2");
        s.enterChain = {QStringLiteral("Edit1"), QStringLiteral("Edit2"), QStringLiteral("Edit3"), QStringLiteral("ComboBox1")};
        // Adds Edit5 to Edit17, 13 names after the four above, which makes 17 stops; the last is
        // Edit17, the remarks box, and enterLastSaves applies there.
        for (int i = 5; i <= 17; ++i) s.enterChain << QStringLiteral("Edit%1").arg(i);
        s.enterLastSaves = true;
    }
    return s;
}

}  // namespace

// The lambda runs at once, since the base constructor needs the finished spec before this body
// starts.
TFormgbcx::TFormgbcx(QWidget* parent)
    : MasterListWindow(
          [] {
              ListWindowSpec s;
              s.caption = QStringLiteral("贵宾信息管理");
              s.table = Tables::Guests();
              s.boxes = {{QStringLiteral("输入助记\n符或姓名查询"), QStringLiteral("Edit1")},
                         {QStringLiteral("输入电话或手\n手机号码查询"), QStringLiteral("Edit2")}};
              s.columns = Columns({{"pyzjh", "拼音助记符"}, {"xm", "姓名"}, {"Zw", "职务"}, {"Xb", "性别"},
                                   {"Csrq", "出生日期"}, {"Mz", "民族"}, {"Jg", "籍贯"}, {"sfzh", "身份证号"},
                                   {"Xl", "学历"}, {"Tell", "电话"}, {"Sjhm", "手机号码"}, {"email", "邮箱"},
                                   {"Addr", "地址"}, {"rzrq", "入职日期"}, {"Bz", "备注"}, {"Sfty", "是否停用"}});
              s.closeCaption = QStringLiteral("返回");
              s.buttonOrder = {ListWindowSpec::Search, ListWindowSpec::Close, ListWindowSpec::Add,
                               ListWindowSpec::Delete, ListWindowSpec::Edit, ListWindowSpec::Export};
              return s;
          }(),
          parent) {
    setObjectName(QStringLiteral("TFormgbcx"));
}

QDialog* TFormgbcx::createAddForm() {
    auto* f = new TFormxzgb(this);
    // The list keeps its search; it shows the new guest when the guest matches it.
    f->setAfterSave([this] { reopenList(); });
    return f;
}

// Unlike the add form, this one is filled from the list's query before it is handed back.
QDialog* TFormgbcx::createEditForm() {
    auto* f = new TFormxggb(this);
    f->fill(m_list);
    f->setAfterSave([this] { reopenList(); });
    return f;
}

// setWindowFlags replaces the flags left by the base constructor, so the call has to stay in this
// body; the edit form keeps the base's flags.
TFormxzgb::TFormxzgb(QWidget* parent) : MasterForm(guestForm(false), parent) {
    setObjectName(QStringLiteral("TFormxzgb"));
    setWindowFlags(Qt::Dialog);
}

TFormxggb::TFormxggb(QWidget* parent) : MasterForm(guestForm(true), parent) { setObjectName(QStringLiteral("TFormxggb")); }
