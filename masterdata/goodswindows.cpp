/*
 * Two separate windows for goods. The goods types dialog is built by hand around one query that
 * its grid displays: saving, deleting and 所有记录 each end by refilling the unit choices and
 * reloading the grid. The products window uses the common list and form classes through specs, and
 * its two forms add a quick code made from the name when they collect their texts.
 */
#include "masterdata/goodswindows.h"

#include "core/ui/datagrid.h"
#include "core/ui/guard.h"
#include "core/ui/listgroups.h"
#include "core/pinyin.h"
#include "core/ui/prompt.h"
#include "core/textlimits.h"
#include "core/ui/widgetkit.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// ---------------------------------------------------------------- goods types

TFormhwmcgl::TFormhwmcgl(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFormhwmcgl"));
    setWindowTitle(QStringLiteral("货物类型管理"));
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("货物类型添加"), this);
    auto* row = new QHBoxLayout(group);
    row->addWidget(new QLabel(QStringLiteral("货物类型"), group));
    m_name = new QLineEdit(group);
    m_name->setObjectName(QStringLiteral("Edit1"));
    row->addWidget(m_name);
    row->addWidget(new QLabel(QStringLiteral("单位"), group));
    m_unit = new QComboBox(group);
    m_unit->setObjectName(QStringLiteral("ComboBox1"));
    m_unit->setEditable(true);
    // An editable combo box completes typed text by default, which could turn a new unit into a
    // known one that begins the same way.
    m_unit->setCompleter(nullptr);
    m_unit->setMaxVisibleItems(20);
    LimitToColumn(m_name, QStringLiteral("y_hwmcb"), QStringLiteral("hwmc"));
    LimitToColumn(m_unit->lineEdit(), QStringLiteral("y_hwmcb"), QStringLiteral("dw"));
    row->addWidget(m_unit);
    row->addWidget(new QLabel(QStringLiteral("(可以直接输入)"), group));
    struct B {
        const char* name;
        QString caption;
        void (TFormhwmcgl::*f)();
    };
    // Each entry ties a widget name and caption to the method its button runs, so a further action
    // needs only a new entry here.
    const B buttons[] = {{"BitBtn1", QStringLiteral("保存"), &TFormhwmcgl::onSave},
                         {"BitBtn2", QStringLiteral("删除"), &TFormhwmcgl::onDelete},
                         {"BitBtn3", QStringLiteral("所有记录"), &TFormhwmcgl::onAll}};
    for (const B& b : buttons) {
        auto* btn = new QPushButton(b.caption, group);
        btn->setObjectName(QString::fromLatin1(b.name));
        // Without this, Enter in one of the boxes could press a button, since push buttons in a
        // QDialog are auto-default.
        btn->setAutoDefault(false);
        row->addWidget(btn);
        // The method pointer is copied into the lambda because `b` refers to a local array that is
        // gone when a click arrives. The guard wraps all three actions in one place.
        connect(btn, &QPushButton::clicked, this, [this, f = b.f] { Guarded([&] { (this->*f)(); }); });
    }
    auto* back = new QPushButton(QStringLiteral("返回"), group);
    back->setObjectName(QStringLiteral("BitBtn4"));
    back->setAutoDefault(false);
    row->addWidget(back);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    outer->addWidget(group);
    m_grid = new DataGrid(this, QStringLiteral("dbgrid3"), Columns({{"hwmc", "货物类型"}, {"dw", "单位"}}));
    // The grid works on this window's own query through a pointer, so a new load of m_q has to be
    // followed by a reload of the grid, as reload() does.
    m_grid->setQuery(&m_q);
    outer->addWidget(m_grid, 1);
    resize(640, 420);
}

void TFormhwmcgl::fillUnits() {
    // Clearing the box would lose what the user has typed, so the text is kept aside and put back.
    // The index is set to -1 first because filling an empty combo box selects its first item; the
    // text must be restored after that, as resetting the index empties the edit line.
    const QString typed = m_unit->currentText();
    m_unit->clear();
    m_unit->addItems(Tables::GoodsTypeUnits());
    m_unit->setCurrentIndex(-1);
    m_unit->setEditText(typed);
}

// The text in the name box goes into the query, so what that box holds at the moment of the call
// matters.
void TFormhwmcgl::reload() {
    Tables::LoadGoodsTypes(m_q, m_name->text());
    m_grid->reload();
}

void TFormhwmcgl::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    m_name->clear();
    m_unit->setEditText(QString());
    // Qt calls this directly and not through a button's lambda, so the database work needs a guard
    // of its own. The boxes are cleared beforehand, so the first load runs with an empty name.
    Guarded([&] {
        fillUnits();
        reload();
    });
}

void TFormhwmcgl::onSave() {
    if (const auto r = Tables::SaveGoodsType(m_name->text(), m_unit->currentText())) {
        // Both boxes keep their text after a refusal, so it can be corrected and saved again.
        Prompt::warning(r->message);
        return;
    }
    // Cleared before reload(), which would otherwise pass the name just saved to the query.
    m_name->clear();
    m_unit->setEditText(QString());
    fillUnits();
    reload();
}

void TFormhwmcgl::onDelete() {
    // Without a current row there is no iid to delete, so nothing is asked either.
    if (!m_q.isOpen() || m_q.isEmpty() || m_q.eof()) return;
    if (!Prompt::ask(QStringLiteral("您确定要删除你选择的这条记录吗？"))) return;
    Master::DeleteRow(QStringLiteral("y_hwmcb"), m_q.integer(QStringLiteral("iid")));
    fillUnits();
    reload();
}

void TFormhwmcgl::onAll() {
    fillUnits();
    reload();
}

// ---------------------------------------------------------------- products

namespace {

// The forms share their columns but not all widget names: name and unit are Edit2 and Edit3 when
// adding, Edit4 and Edit5 when editing, and Edit6 is the same in both.
FormSpec productForm(bool edit) {
    FormSpec s;
    s.caption = edit ? QStringLiteral("修改货品") : QStringLiteral("新增货品");
    s.fields = {Field(QStringLiteral("spmc"), QStringLiteral("货品名称"), edit ? QStringLiteral("Edit4") : QStringLiteral("Edit2")),
                Field(QStringLiteral("dw"), QStringLiteral("单位"), edit ? QStringLiteral("Edit5") : QStringLiteral("Edit3")),
                Field(QStringLiteral("xhgg"), QStringLiteral("规格型号"), QStringLiteral("Edit6"))};
    const Tables::TableDef t = Tables::Products();
    s.record = edit ? t.edit : t.add;
    s.isEdit = edit;
    // Taken from the first field, so it follows the differing names, Edit2 or Edit4. The product
    // name must therefore stay first in the list.
    s.nameField = s.fields.first().objectName;
    // The edit form is filled before it is shown, and clearing it on show would wipe the loaded
    // row.
    s.clearOnShow = !edit;
    s.columnsPerRow = 1;
    if (edit) {
        s.saveCaption = QStringLiteral("确定");
        s.closeCaption = QStringLiteral("取消");
    }
    return s;
}

}  // namespace

TFormspxxcx::TFormspxxcx(QWidget* parent)
    : MasterListWindow(
          [] {
              ListWindowSpec s;
              s.caption = QStringLiteral("货品信息管理");
              s.table = Tables::Products();
              s.boxes = {{QStringLiteral("货物名称或规格"), QStringLiteral("Edit1")}};
              s.buttonOrder = {ListWindowSpec::Search, ListWindowSpec::Close, ListWindowSpec::Export,
                               ListWindowSpec::Add, ListWindowSpec::Edit, ListWindowSpec::Delete};
              s.note = QStringLiteral("提示：请先点击“新增”按钮");
              s.columns = Columns({{"spmc", "货物名称"}, {"xhgg", "规格型号"}, {"dw", "单位"}, {"pyzjh", "拼音助记符"}});
              s.closeCaption = QStringLiteral("返回");
              s.countLabel = QStringLiteral("总记录数：");
              s.wheelMovesRow = true;
              return s;
          }(),
          parent) {
    setObjectName(QStringLiteral("TFormspxxcx"));
    GroupFilters(this, QStringLiteral("查询条件"));
}

QDialog* TFormspxxcx::createAddForm() {
    auto* f = new Tformxzspxx(this);
    f->setAfterSave([this] { reopenList(); });
    return f;
}

QDialog* TFormspxxcx::createEditForm() {
    auto* f = new TFormxgspxx(this);
    f->fill(m_list);
    f->setAfterSave([this] { reopenList(); });
    return f;
}

bool TFormspxxcx::deleteCurrent() {
    if (!Prompt::ask(QStringLiteral("您确定要删除选择的这条记录吗,如果删除则库存记录也会删除？"))) return false;
    Master::DeleteRow(QStringLiteral("x_hwmcb"), m_list.integer(QStringLiteral("iid")));
    runSearch();
    return true;
}

Tformxzspxx::Tformxzspxx(QWidget* parent) : MasterForm(productForm(false), parent) {
    setObjectName(QStringLiteral("Tformxzspxx"));
    QPushButton* refill = addButton(QStringLiteral("重填"), QStringLiteral("BitBtn3"));
    // Gives the user the same clearing that follows a successful save, without saving.
    connect(refill, &QPushButton::clicked, this, [this] { clearFields(); });
}

Master::Texts Tformxzspxx::collect() const {
    Master::Texts t = MasterForm::collect();
    // The form has no box for the quick code, so it is worked out from the name at each save and
    // added to the texts.
    t.insert(QStringLiteral("pyzjh"), PinyinInitials(text(QStringLiteral("spmc"))));
    return t;
}

void Tformxzspxx::refuse(const Master::Refusal& r) {
    Prompt::warning(r.message);
    // A duplicate is recognised by comparing the message with the record's own text, so the two
    // must stay identical. After a duplicate the form starts afresh; other refusals leave the
    // typed values for correction.
    if (r.message == m_spec.record.duplicateMessage) clearFields();
}

void Tformxzspxx::afterWrite() {
    Prompt::info(QStringLiteral("数据保存成功！"));
    // Empties the form after the message, ready for the next product.
    clearFields();
}

TFormxgspxx::TFormxgspxx(QWidget* parent) : MasterForm(productForm(true), parent) {
    setObjectName(QStringLiteral("TFormxgspxx"));
}

Master::Texts TFormxgspxx::collect() const {
    // The quick code follows the name.
    Master::Texts t = MasterForm::collect();
    t.insert(QStringLiteral("pyzjh"), PinyinInitials(text(QStringLiteral("spmc"))));
    return t;
}
