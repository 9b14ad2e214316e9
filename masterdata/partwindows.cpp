/*
 * Lists the parts catalogue and provides the forms that add and edit a part. Both forms come from
 * one field description switched by an edit flag, and both add the current user's code to the
 * texts they collect. The list window creates the forms and gives each a callback, so that a save
 * brings the list up to date.
 */
#include "masterdata/partwindows.h"

#include "core/session.h"

namespace {

FormSpec partForm(bool edit) {
    FormSpec s;
    s.caption = edit ? QStringLiteral("修改配件") : QStringLiteral("新增配件信息");
    FieldSpec code = Field(QStringLiteral("pjbm"), QStringLiteral("配件编码"), QStringLiteral("Edit1"));
    // The code can be typed only for a new part; on an edit it is shown but locked.
    code.readOnly = edit;
    FieldSpec price = Field(QStringLiteral("Dj"), QStringLiteral("价格"), QStringLiteral("Edit6"));
    price.numeric = true;
    s.fields = {code,
                Field(QStringLiteral("Pjmc"), QStringLiteral("配件名称"), QStringLiteral("Edit2")),
                Field(QStringLiteral("Pyzjh"), QStringLiteral("助记符"), QStringLiteral("Edit3")),
                Field(QStringLiteral("Xhgg"), QStringLiteral("型号规格"), QStringLiteral("Edit4")),
                Field(QStringLiteral("Jldw"), QStringLiteral("计量单位"), QStringLiteral("Edit5"), FieldSpec::CodeName),
                price,
                Field(QStringLiteral("bz"), QStringLiteral("备注"), QStringLiteral("Edit7")),
                HiddenFlag(QStringLiteral("sfty"))};
    const Tables::TableDef t = Tables::Parts();
    s.record = edit ? t.edit : t.add;
    s.isEdit = edit;
    s.nameField = QStringLiteral("Edit2");
    s.firstField = QStringLiteral("Edit1");
    // Leaving the name fills the quick code in both forms; an empty name leaves it.
    s.codeField = QStringLiteral("Edit3");
    s.emptyNameClearsCode = false;
    s.columnsPerRow = 1;
    // On an edit Enter runs only from the price (Edit6) to the remark (Edit7). For a new part it
    // runs from Edit1 to Edit7 without a gap.
    if (edit) {
        s.enterChain = {QStringLiteral("Edit6"), QStringLiteral("Edit7")};
    } else {
        s.enterChain = {QStringLiteral("Edit1"), QStringLiteral("Edit2"), QStringLiteral("Edit3"), QStringLiteral("Edit4"),
                        QStringLiteral("Edit5"), QStringLiteral("Edit6"), QStringLiteral("Edit7")};
    }
    return s;
}

}  // namespace

TFormpjcx::TFormpjcx(QWidget* parent)
    : MasterListWindow(
          [] {
              ListWindowSpec s;
              s.caption = QStringLiteral("配件信息查询");
              s.table = Tables::Parts();
              s.boxes = {{QStringLiteral("输入助记\n符或配件名称"), QStringLiteral("Edit1")},
                         {QStringLiteral("输入配件编码"), QStringLiteral("Edit2")}};
              s.columns = Columns({{"pjbm", "配件编码"}, {"Pyzjh", "拼音助记符"}, {"Pjmc", "配件名称"},
                                   {"Xhgg", "型号规格"}, {"Jldw", "单位"}, {"Dj", "单价"}});
              s.wheelMovesRow = true;
              s.buttonOrder = {ListWindowSpec::Search, ListWindowSpec::Close, ListWindowSpec::Add,
                               ListWindowSpec::Delete, ListWindowSpec::Edit, ListWindowSpec::Export};
              return s;
          }(),
          parent) {
    setObjectName(QStringLiteral("TFormpjcx"));
}

QDialog* TFormpjcx::createAddForm() {
    auto* f = new TFormxzpj(this);
    f->setAfterSave([this] { loadAll(); });
    return f;
}

QDialog* TFormpjcx::createEditForm() {
    auto* f = new TFormxgpj(this);
    // Filled here from the list's query, before the callback can reopen that query.
    f->fill(m_list);
    f->setAfterSave([this] { reopenList(); });
    return f;
}

TFormxzpj::TFormxzpj(QWidget* parent) : MasterForm(partForm(false), parent) { setObjectName(QStringLiteral("TFormxzpj")); }

// No field of the form holds czy, so it is added to the texts here. The session's user code is
// read at each collect, so the record gets the user of that moment and not the one who was there
// when the form opened.
Master::Texts TFormxzpj::collect() const {
    Master::Texts t = MasterForm::collect();
    t.insert(QStringLiteral("czy"), SessionUserCode);
    return t;
}

TFormxgpj::TFormxgpj(QWidget* parent) : MasterForm(partForm(true), parent) { setObjectName(QStringLiteral("TFormxgpj")); }

// An edit hands over the code of the user making it, under the same key as a new part. A change to
// how czy is supplied belongs in both methods.
Master::Texts TFormxgpj::collect() const {
    Master::Texts t = MasterForm::collect();
    t.insert(QStringLiteral("czy"), SessionUserCode);
    return t;
}
