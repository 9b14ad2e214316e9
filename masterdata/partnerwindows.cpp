/*
 * Lists, adds and edits business partners, and maintains the partner types those records choose
 * from. The list window opens the forms and reads its rows again through the callback each form
 * runs after a save. Both forms are built from one field description that differs by an edit flag.
 * Cells typed straight into the grid take another path: they are merged over the stored row and
 * checked by the edit form's rules before they are written. The type dialog keeps its own query,
 * and the new-partner form refills its type box once that dialog has closed.
 */
#include "masterdata/partnerwindows.h"

#include "core/ui/datagrid.h"
#include "core/ui/guard.h"
#include "core/ui/prompt.h"
#include "core/textlimits.h"
#include "core/ui/widgetkit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The third argument of each field is its widget name, and nameField, codeField and enterChain
// refer to fields by that name, so a renamed widget must be changed there too.
FormSpec unitForm(bool edit) {
    FormSpec s;
    s.caption = edit ? QStringLiteral("往来单位修改") : QStringLiteral("新增往来单位");
    s.fields = {Field(QStringLiteral("Gsmc"), QStringLiteral("单位名称"), QStringLiteral("Edit1")),
                Field(QStringLiteral("Pyzjh"), QStringLiteral("助记符"), QStringLiteral("Edit2")),
                ComboField(QStringLiteral("Dwlx"), QStringLiteral("类型"), QStringLiteral("ComboBox1"),
                           Tables::FixedUnitTypes()),
                Field(QStringLiteral("Dwdz"), QStringLiteral("地址"), QStringLiteral("Edit3")),
                Field(QStringLiteral("Yzbm"), QStringLiteral("邮政号"), QStringLiteral("Edit4")),
                Field(QStringLiteral("Tell"), QStringLiteral("电话"), QStringLiteral("Edit5")),
                Field(QStringLiteral("Czhm"), QStringLiteral("传真"), QStringLiteral("Edit6")),
                Field(QStringLiteral("Lxr"), QStringLiteral("联系人"), QStringLiteral("Edit7")),
                Field(QStringLiteral("Gszh"), QStringLiteral("帐号"), QStringLiteral("Edit8")),
                Field(QStringLiteral("Gskhh"), QStringLiteral("开户行"), QStringLiteral("Edit9")),
                Field(QStringLiteral("Gswz"), QStringLiteral("网站"), QStringLiteral("Edit10")),
                Field(QStringLiteral("Email"), QStringLiteral("邮箱"), QStringLiteral("Edit11")),
                Field(QStringLiteral("Bz"), QStringLiteral("备注"), QStringLiteral("Edit12")),
                HiddenFlag()};
    const Tables::TableDef t = Tables::PartnerUnits();
    s.record = edit ? t.edit : t.add;
    s.isEdit = edit;
    s.nameField = QStringLiteral("Edit1");
    // Only a new unit gets a codeField, so correcting the name of a stored unit does not rewrite
    // its quick code.
    if (!edit) {
        s.codeField = QStringLiteral("Edit2");
        s.enterChain = {QStringLiteral("Edit1"), QStringLiteral("Edit2"), QStringLiteral("ComboBox1")};
        // Adds Edit3 up to Edit12, the boxes that follow the type in the field list. A further box
        // at the end needs a higher bound here.
        for (int i = 3; i <= 12; ++i) s.enterChain << QStringLiteral("Edit%1").arg(i);
    }
    return s;
}

}  // namespace

TFormwlcx::TFormwlcx(QWidget* parent)
    : MasterListWindow(
          [] {
              ListWindowSpec s;
              s.caption = QStringLiteral("往来单位信息查询");
              s.table = Tables::PartnerUnits();
              s.boxes = {{QStringLiteral("输入助记\n符或姓名查询"), QStringLiteral("Edit1")},
                         {QStringLiteral("输入电话或手\n手机号码查询"), QStringLiteral("Edit2")}};
              s.columns = Columns({{"Pyzjh", "拼音助记符"}, {"Gsmc", "单位名称"}, {"Dwlx", "类型"}, {"Yzbm", "邮编"},
                                   {"Tell", "电话"}, {"Czhm", "传真号码"}, {"Lxr", "联系人"}, {"Gszh", "公司帐号"},
                                   {"Gskhh", "开户行"}, {"Gswz", "公司网址"}, {"Email", "邮箱"}, {"Dwdz", "地址"},
                                   {"Bz", "备注"}});
              s.wheelMovesRow = true;
              return s;
          }(),
          parent) {
    setObjectName(QStringLiteral("TFormwlcx"));
    // Set in the body because grid() belongs to the base, which is complete by now. The returned
    // bool tells the grid whether the row was stored.
    grid()->setRowWriter([this](int row, const QHash<QString, QString>& changed) { return writeCells(row, changed); });
}

// Saves one row typed in the grid. The texts start as a copy of the listed row, so untouched
// columns go back with their old values, and the typed cells are laid over them. `written` turns
// true only after the update came back without a refusal, so each early exit reports false.
bool TFormwlcx::writeCells(int row, const QHash<QString, QString>& changed) {
    bool written = false;
    Guarded([&] {
        // The unit's row as listed, with the cells typed: saved with the edit form's checks,
        // and a name another unit has is refused as the new-unit form refuses it.
        Master::RecordSpec rules = Tables::PartnerUnits().edit;
        // `rules` is a local copy, so the flag set here affects grid edits and not the edit form.
        rules.checkDuplicateOnUpdate = true;
        const Query& q = m_list;
        Master::Texts texts;
        for (const Master::Column& c : rules.columns) {
            const int f = q.fieldIndex(c.name);
            // A column the list lacks, a row past the end and a database null all become an empty
            // text.
            const QVariant v = f >= 0 && row < q.rowCount() ? q.valueAt(row, f) : QVariant();
            texts.insert(c.name, v.isNull() ? QString() : v.toString());
        }
        // Names are compared without regard to case and the text is kept under the rule's
        // spelling, so a cell keyed "tell" replaces the entry "Tell". A cell that matches no
        // column is ignored.
        for (auto it = changed.constBegin(); it != changed.constEnd(); ++it)
            for (const Master::Column& c : rules.columns)
                if (c.name.compare(it.key(), Qt::CaseInsensitive) == 0) texts.insert(c.name, it.value());
        const int id = q.fieldIndex(QStringLiteral("iid"));
        // Without an id or a valid row there is no record to address. Leaving here also keeps the
        // blanks gathered above for a missing row from being saved.
        if (id < 0 || row >= q.rowCount()) return;
        if (const auto refusal = Master::UpdateRecord(rules, texts, q.valueAt(row, id).toLongLong())) {
            Prompt::warning(refusal->message);
            return;
        }
        written = true;
    });
    return written;
}

QDialog* TFormwlcx::createAddForm() {
    auto* f = new TFormxzwldw(this);
    f->setAfterSave([this] { loadAll(); });
    return f;
}

QDialog* TFormwlcx::createEditForm() {
    auto* f = new TFormxgwldw(this);
    // The form takes its values from the list's own query, so it must be filled before a save
    // makes the callback reopen that query.
    f->fill(m_list);
    f->setAfterSave([this] { reopenList(); });
    return f;
}

TFormxzwldw::TFormxzwldw(QWidget* parent) : MasterForm(unitForm(false), parent) {
    setObjectName(QStringLiteral("TFormxzwldw"));
    QPushButton* types = addButton(QStringLiteral("类型管理"), QStringLiteral("BitBtn3"));
    connect(types, &QPushButton::clicked, this, [this] { Guarded([&] { onTypeSettings(); }); });
}

void TFormxzwldw::onTypeSettings() {
    auto* d = new TFormwlgl(this);
    // Blocks until the settings are closed, so the refill below comes after any change made there.
    // The dialog is deleted by hand because, as a child of this form, it would otherwise stay
    // until the form itself goes.
    d->exec();
    delete d;
    // The types as the settings left them; when they cannot be read, the box reads them at
    // its next use.
    FillChoicesOnUse(qobject_cast<QComboBox*>(field(QStringLiteral("Dwlx"))), [] { return Tables::UnitTypeNames(); });
}

TFormxgwldw::TFormxgwldw(QWidget* parent) : MasterForm(unitForm(true), parent) {
    setObjectName(QStringLiteral("TFormxgwldw"));
}

TFormwlgl::TFormwlgl(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFormwlgl"));
    setWindowTitle(QStringLiteral("单位类型设置"));
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("往来单位类型"), this));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("Edit1"));
    LimitToColumn(m_edit, QStringLiteral("cl_wldwlxb"), QStringLiteral("wldwlx"));
    top->addWidget(m_edit);
    outer->addLayout(top);
    m_grid = new DataGrid(this, QStringLiteral("DBGrid1"), Columns({{"wldwlx", "单位类型"}}));
    m_grid->setQuery(&m_q);
    outer->addWidget(m_grid, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* save = new QPushButton(QStringLiteral("保存"), this);
    save->setObjectName(QStringLiteral("BitBtn1"));
    auto* del = new QPushButton(QStringLiteral("删除"), this);
    del->setObjectName(QStringLiteral("BitBtn2"));
    auto* back = new QPushButton(QStringLiteral("返回"), this);
    back->setObjectName(QStringLiteral("BitBtn3"));
    for (QPushButton* b : {save, del, back}) {
        // Push buttons in a QDialog are auto-default, so Enter in the type box would otherwise
        // press one of them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    outer->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, [this] { Guarded([&] { onSave(); }); });
    connect(del, &QPushButton::clicked, this, [this] { Guarded([&] { onDelete(); }); });
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because reload uses the grid, which must exist and be bound to m_q.
    Guarded([&] { reload(); });
}

// The query is opened first and the grid told afterwards, so that it shows the new rows.
void TFormwlgl::reload() {
    const Tables::TableDef types = Tables::UnitTypes();
    Tables::OpenWholeTable(m_q, types, types.load);
    m_grid->reload();
}

// A refused type stays in the box to be corrected. Only a stored one leads to a fresh list and an
// empty box.
void TFormwlgl::onSave() {
    if (const auto r = Master::InsertRecord(Tables::UnitTypes().add, {{QStringLiteral("wldwlx"), m_edit->text()}})) {
        Prompt::warning(r->message);
        return;
    }
    reload();
    m_edit->clear();
}

// Needs a current row: with a closed or empty query, or one past its end, it returns before asking
// anything. The row is addressed by its iid, not by the type's text.
void TFormwlgl::onDelete() {
    if (!m_q.isOpen() || m_q.isEmpty() || m_q.eof()) return;
    if (!Prompt::ask(QStringLiteral("您确定要删除此条记录吗？"))) return;
    Master::DeleteRow(QStringLiteral("cl_wldwlxb"), m_q.integer(QStringLiteral("iid")));
    reload();
}
