#include "masterdata/masterwindows.h"

#include "core/database.h"
#include "core/datepicker.h"
#include "core/export.h"
#include "core/formats.h"
#include "core/guard.h"
#include "core/helpers.h"
#include "core/pinyin.h"
#include "core/prompt.h"
#include "core/rights.h"
#include "core/session.h"
#include "core/textlimits.h"
#include "core/widgetkit.h"
#include "masterdata/lookupdialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

// ================================================================ list window

MasterListWindow::MasterListWindow(const ListWindowSpec& desc, QWidget* parent) : QWidget(parent), m_spec(desc) {
    setWindowTitle(desc.caption);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_top = top;
    for (const SearchBoxSpec& b : desc.boxes) {
        QWidget* w = nullptr;
        if (b.type == SearchBoxSpec::Combo) {
            auto* c = new QComboBox(this);
            c->setEditable(b.editable);
            c->addItems(b.items);
            c->setCurrentIndex(-1);
            c->setMaxVisibleItems(25);
            c->setMinimumWidth(120);
            w = c;
        } else {
            auto* e = new QLineEdit(this);
            e->setMaximumWidth(160);
            w = e;
        }
        w->setObjectName(b.objectName);
        m_boxes << w;
    }
    for (int i = 0; i < desc.boxes.size(); ++i) {
        const SearchBoxSpec& b = desc.boxes.at(i);
        top->addWidget(new QLabel(b.label, this));
        top->addWidget(m_boxes.at(i));
        if (b.type == SearchBoxSpec::Date)
            top->addWidget(AttachDatePicker(box(i), b.pickerName, m_boxes.value(b.pickNext)));
    }
    if (!desc.note.isEmpty()) top->addWidget(new QLabel(desc.note, this));
    struct B {
        ListWindowSpec::Button id;
        const char* name;
        QString caption;
    };
    const B all[] = {{ListWindowSpec::Search, "bSearch", QStringLiteral("查询")},
                     {ListWindowSpec::Add, "bAdd", desc.addCaption},
                     {ListWindowSpec::Edit, "bEdit", QStringLiteral("修改")},
                     {ListWindowSpec::Delete, "bDelete", desc.deleteCaption},
                     {ListWindowSpec::Export, "bExport", QStringLiteral("导出Excel")},
                     {ListWindowSpec::Close, "bClose", desc.closeCaption}};
    for (const B& b : all) {
        if (!(desc.buttons & b.id)) continue;
        auto* btn = new QPushButton(b.caption, this);
        btn->setObjectName(QString::fromLatin1(b.name));
        btn->setAutoDefault(false);
        top->addWidget(btn);
        m_buttons.insert(b.id, btn);
    }
    top->addStretch();
    outer->addLayout(top);

    m_grid = new DataGrid(this, QStringLiteral("DBGrid1"), desc.columns);
    m_grid->setQuery(&m_list);
    m_grid->setWheelMovesRow(desc.wheelMovesRow);
    outer->addWidget(m_grid, 1);
    if (!desc.countLabel.isEmpty()) {
        const CountBar counted = MakeCountBar(this, desc.countLabel, QStringLiteral("sb1"), QStringLiteral("sb1_count"));
        m_status = counted.bar;
        m_count = counted.count;
        if (!desc.sumField.isEmpty()) {
            m_status->addWidget(new QLabel(desc.sumLabel, m_status));
            m_sum = new QLabel(m_status);
            m_sum->setObjectName(QStringLiteral("sb1_sum"));
            m_status->addWidget(m_sum, 1);
        }
        outer->addWidget(m_status);
    }

    auto on = [this](ListWindowSpec::Button b, void (MasterListWindow::*f)()) {
        if (QPushButton* btn = m_buttons.value(b))
            connect(btn, &QPushButton::clicked, this, [this, f] { Guarded([&] { (this->*f)(); }); });
    };
    on(ListWindowSpec::Search, &MasterListWindow::onSearch);
    on(ListWindowSpec::Add, &MasterListWindow::onAdd);
    on(ListWindowSpec::Edit, &MasterListWindow::onEdit);
    on(ListWindowSpec::Delete, &MasterListWindow::onDelete);
    on(ListWindowSpec::Export, &MasterListWindow::onExport);
    if (QPushButton* btn = m_buttons.value(ListWindowSpec::Close)) connect(btn, &QPushButton::clicked, this, &QWidget::close);
    if (desc.storeClickedId)
        connect(m_grid, &DataGrid::rowClicked, this, [](qint64 iid) { SelectedRecordId = iid; });
    if (desc.doubleClickEdits)
        connect(m_grid, &DataGrid::doubleClicked, this, [this] { Guarded([&] { onEdit(); }); });
}

MasterListWindow::~MasterListWindow() = default;

QLineEdit* MasterListWindow::box(int i) const { return qobject_cast<QLineEdit*>(m_boxes.value(i)); }
QComboBox* MasterListWindow::combo(int i) const { return qobject_cast<QComboBox*>(m_boxes.value(i)); }

QStringList MasterListWindow::boxTexts() const {
    QStringList out;
    for (QWidget* w : m_boxes) out << WidgetText(w);
    return out;
}

QPushButton* MasterListWindow::addButton(const QString& caption, const QString& objectName) {
    QPushButton* b = NamedButton(this, objectName, caption);
    m_top->insertWidget(m_top->count() - 1, b);   // before the stretch
    return b;
}

void MasterListWindow::refresh() {
    m_grid->reload();
    const bool open = m_list.isOpen();
    if (m_count) m_count->setText(QString::number(open ? m_list.rowCount() : 0));
    if (m_sum) {
        double sum = 0;
        if (open && m_list.fieldIndex(m_spec.sumField) >= 0)
            for (int r = 0; r < m_list.rowCount(); ++r)
                sum += m_list.valueAt(r, m_list.fieldIndex(m_spec.sumField)).toDouble();
        m_sum->setText(Fmt::number(sum));
    }
}

QString MasterListWindow::countText() const { return m_count ? m_count->text() : QString(); }
QString MasterListWindow::sumText() const { return m_sum ? m_sum->text() : QString(); }

void MasterListWindow::loadAll() {
    try {
        if (m_spec.listing) {
            m_spec.listing(m_list);
        } else {
            if (m_spec.table.load.isEmpty()) {
                Master::BuildSearch(m_list, m_spec.table.search, boxTexts());
            } else {
                m_list.sql(m_spec.table.load);
            }
            m_list.open();
        }
    } catch (...) {
        refresh();
        throw;
    }
    refresh();
}

void MasterListWindow::runSearch() {
    Master::BuildSearch(m_list, m_spec.table.search, boxTexts());
    try {
        m_list.open();
    } catch (...) {
        refresh();
        throw;
    }
}

void MasterListWindow::loadAllAtLast() {
    loadAll();
    m_list.setRow(m_list.rowCount() - 1);
    m_grid->showQueryRow();
}

void MasterListWindow::reopenList() {
    if (m_list.text().isEmpty()) {
        loadAll();
        return;
    }
    m_list.reopen();
    refresh();
}

void MasterListWindow::onSearch() {
    runSearch();
    if (!afterSearch()) {
        m_grid->reload();
        return;
    }
    refresh();
}

void MasterListWindow::onAdd() {
    QDialog* form = createAddForm();
    if (!form) return;
    form->exec();
    delete form;
    refresh();
}

void MasterListWindow::onEdit() {
    if (m_spec.enforceModifyRight && !CheckModifyRight()) return;
    if (!m_list.isOpen() || m_list.isEmpty() || m_list.eof()) return;
    QDialog* form = createEditForm();
    if (!form) return;
    form->exec();
    delete form;
    afterEdit();
    refresh();
}

void MasterListWindow::afterEdit() {
    if (m_list.isOpen() && m_list.locateId(SelectedRecordId)) m_grid->showQueryRow();
}

void MasterListWindow::onDelete() {
    if (m_spec.enforceModifyRight && !CheckModifyRight()) return;
    if (!m_list.isOpen() || m_list.isEmpty() || m_list.eof()) return;
    if (deleteCurrent()) refresh();
}

bool MasterListWindow::deleteCurrent() {
    const QString name = m_list.str(m_spec.table.nameColumn);
    if (!Prompt::ask(Master::DeleteQuestion(name))) return false;
    Master::DeleteRow(m_spec.table.table, m_list.integer(QStringLiteral("iid")));
    m_list.reopen();
    return true;
}

void MasterListWindow::onExport() {
    if (!m_list.isOpen() || m_list.isEmpty()) return;
    ExportGridToXls(m_grid);
}

void MasterListWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (m_loaded) return;
    m_loaded = true;
    // A list fills the frame: its sub-window is maximised, without title-bar buttons.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        QTimer::singleShot(0, sub, [sub] { sub->showMaximized(); });
    }
    Guarded([&] { loadAll(); });
}

void MasterListWindow::closeEvent(QCloseEvent* e) {
    m_list.close();
    QWidget::closeEvent(e);
}

// ================================================================ record form

QString WidgetText(const QWidget* w) {
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
    if (auto* b = qobject_cast<const QCheckBox*>(w)) return b->isChecked() ? QStringLiteral("是") : QStringLiteral("否");
    return {};
}

void SetWidgetText(QWidget* w, const QString& text) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(text);
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (c->isEditable()) {
            c->setEditText(text);
        } else {
            c->setCurrentIndex(c->findText(text));
        }
    } else if (auto* b = qobject_cast<QCheckBox*>(w)) {
        b->setChecked(text == QStringLiteral("是"));
    }
}

namespace {

// Hides a picker button when the focus leaves its field for anything but the button, and
// when the button loses the focus.
class PickerWatch : public QObject {
public:
    PickerWatch(QWidget* edit, QPushButton* button) : QObject(button), m_edit(edit), m_button(button) {
        edit->installEventFilter(this);
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::FocusIn && o == m_edit) {
            m_button->show();
        } else if (e->type() == QEvent::FocusOut) {
            if (o == m_edit) {
                // The focus moves after this event: look once it has landed.
                QTimer::singleShot(0, m_button, [b = m_button] {
                    if (QApplication::focusWidget() != b) b->hide();
                });
            } else if (o == m_button) {
                m_button->hide();
            }
        }
        return false;
    }

private:
    QPointer<QWidget> m_edit;
    QPushButton* m_button;
};

}  // namespace

void AttachPickerButton(QWidget* edit, QPushButton* button) {
    SetUpPickerButton(button);
    button->hide();
    new PickerWatch(edit, button);
}

MasterForm::MasterForm(const FormSpec& desc, QWidget* parent) : QDialog(parent), m_spec(desc) {
    // Messages name a field as its label does.
    for (Master::Column& c : m_spec.record.columns)
        for (const FieldSpec& f : desc.fields)
            if (c.label.isEmpty() && f.column.compare(c.name, Qt::CaseInsensitive) == 0) c.label = f.label;
    setWindowTitle(desc.caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* outer = new QVBoxLayout(this);
    m_outer = outer;
    m_fieldsPanel = new QWidget(this);
    auto* grid = new QGridLayout(m_fieldsPanel);
    grid->setContentsMargins(0, 0, 0, 0);
    int slot = 0;
    QList<QCheckBox*> hiddenChecks;
    for (const FieldSpec& f : desc.fields) {
        QWidget* w = nullptr;
        switch (f.type) {
        case FieldSpec::Edit: {
            auto* e = new QLineEdit(this);
            if (f.maxLength > 0) e->setMaxLength(f.maxLength);
            else LimitToColumn(e, desc.record.table, f.column);
            if (f.numeric) InstallNumericFilter(e);
            e->setReadOnly(f.readOnly);
            w = e;
            break;
        }
        case FieldSpec::Combo: {
            auto* c = new QComboBox(this);
            c->setEditable(f.comboEditable);
            if (c->lineEdit()) LimitToColumn(c->lineEdit(), desc.record.table, f.column);
            c->addItems(f.items);
            c->setCurrentIndex(-1);
            c->setMaxVisibleItems(20);
            w = c;
            break;
        }
        case FieldSpec::Check: {
            auto* b = new QCheckBox(f.label, this);
            w = b;
            break;
        }
        }
        w->setObjectName(f.objectName);
        m_fields.insert(f.column.toLower(), w);
        if (f.hidden) {
            w->hide();
            continue;
        }
        const int row = slot / desc.columnsPerRow;
        const int col = (slot % desc.columnsPerRow) * 3;
        ++slot;
        if (f.type != FieldSpec::Check) grid->addWidget(new QLabel(f.label, this), row, col);
        grid->addWidget(w, row, col + 1);
        auto* extra = new QHBoxLayout;
        grid->addLayout(extra, row, col + 2);
        if (f.pick != FieldSpec::NoPick) {
            auto* b = new QPushButton(QStringLiteral(">>>"), this);
            b->setObjectName(f.objectName + QStringLiteral("_pick"));
            AttachPickerButton(w, b);
            extra->addWidget(b);
            m_pickButtons.insert(f.column.toLower(), b);
            connect(b, &QPushButton::clicked, this, [this, f, b] {
                Guarded([&] { onPick(f); });
                if (f.pick == FieldSpec::Date) b->hide();
            });
        }
        if (!f.hint.isEmpty()) extra->addWidget(new QLabel(f.hint, this));
    }
    outer->addWidget(m_fieldsPanel);
    auto* buttons = new QHBoxLayout;
    m_buttonRow = buttons;
    buttons->addStretch();
    m_save = new QPushButton(desc.saveCaption, this);
    m_save->setObjectName(QStringLiteral("BitBtn1"));
    m_close = new QPushButton(desc.closeCaption, this);
    m_close->setObjectName(QStringLiteral("BitBtn2"));
    for (QPushButton* b : {m_save, m_close}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    outer->addLayout(buttons);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    for (const QString& name : desc.enterChain)
        if (QWidget* w = findChild<QWidget*>(name)) w->installEventFilter(this);
    if (!desc.nameField.isEmpty() && !desc.codeField.isEmpty())
        if (QWidget* w = findChild<QWidget*>(desc.nameField)) w->installEventFilter(this);
}

QPushButton* MasterForm::addButton(const QString& caption, const QString& objectName) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(objectName);
    b->setAutoDefault(false);
    m_buttonRow->addWidget(b);
    return b;
}

void MasterForm::addSection(QWidget* section) { m_outer->insertWidget(m_outer->count() - 1, section); }

void MasterForm::addPage(const QString& fieldsTitle, const QString& title, QWidget* page) {
    if (!m_pages) {
        m_pages = new QTabWidget(this);
        m_pages->setObjectName(QStringLiteral("PageControl1"));
        m_outer->removeWidget(m_fieldsPanel);
        m_fieldsPanel->layout()->setContentsMargins(9, 9, 9, 9);
        m_pages->addTab(m_fieldsPanel, fieldsTitle);
        m_outer->insertWidget(0, m_pages);
    }
    m_pages->addTab(page, title);
}

QWidget* MasterForm::field(const QString& column) const { return m_fields.value(column.toLower()); }

QString MasterForm::text(const QString& column) const {
    QWidget* w = field(column);
    return w ? WidgetText(w) : QString();
}

void MasterForm::setText(const QString& column, const QString& text) {
    if (QWidget* w = field(column)) SetWidgetText(w, text);
}

void MasterForm::fill(const Query& row) {
    for (const FieldSpec& f : m_spec.fields) {
        if (row.fieldIndex(f.column) < 0) continue;
        const QVariant v = row.value(f.column);
        setText(f.column, Fmt::cell(v));
    }
    if (row.fieldIndex(QStringLiteral("iid")) >= 0) m_iid = row.integer(QStringLiteral("iid"));
}

void MasterForm::clearFields() {
    for (const FieldSpec& f : m_spec.fields) {
        QWidget* w = field(f.column);
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->clear();
        if (auto* c = qobject_cast<QComboBox*>(w); c && m_spec.clearCombos) {
            c->setCurrentIndex(-1);
            if (c->isEditable()) c->setEditText(QString());
        }
        if (auto* b = qobject_cast<QCheckBox*>(w)) b->setChecked(false);
    }
}

Master::Texts MasterForm::collect() const {
    Master::Texts t;
    for (const FieldSpec& f : m_spec.fields) t.insert(f.column, text(f.column));
    return t;
}

void MasterForm::refuse(const Master::Refusal& r) {
    Prompt::warning(r.message);
    if (!r.column.isEmpty())
        if (QWidget* w = field(r.column)) w->setFocus();
}

void MasterForm::writeWith(const Master::Texts&, qint64) {}

bool MasterForm::save() {
    bool written = false;
    Guarded([&] {
        const Master::Texts t = collect();
        Transaction tx;
        qint64 iid = m_iid;
        const auto refusal = m_spec.isEdit ? Master::UpdateRecord(m_spec.record, t, m_iid)
                                           : Master::InsertRecord(m_spec.record, t, &iid);
        if (refusal) {
            refuse(*refusal);
            return;
        }
        writeWith(t, iid);
        tx.commit();
        written = true;
        if (m_afterSave) m_afterSave();
        afterWrite();
    });
    return written;
}

void MasterForm::afterWrite() {
    if (m_spec.isEdit) {
        Prompt::info(QStringLiteral("修改成功！"));
        accept();
        return;
    }
    clearFields();
    focusFirst();
}

void MasterForm::focusFirst() {
    if (QWidget* w = findChild<QWidget*>(m_spec.firstField.isEmpty() ? m_spec.nameField : m_spec.firstField))
        w->setFocus();
}

void MasterForm::onPick(const FieldSpec& f) {
    QWidget* target = field(f.column);
    bool picked = false;
    if (f.pick == FieldSpec::Date) {
        const QDate d = PickDate(this);
        if (d.isValid()) {
            SetWidgetText(target, Fmt::date(d));
            picked = true;
        }
    } else {
        Lookups::Kind kind = Lookups::Kind::CodeName;
        QString take = QStringLiteral("bmmc");
        switch (f.pick) {
        case FieldSpec::Department: kind = Lookups::Kind::Department; break;
        case FieldSpec::Employee: kind = Lookups::Kind::Employee; take = QStringLiteral("ygxm"); break;
        case FieldSpec::PartnerUnit: kind = Lookups::Kind::PartnerUnit; take = QStringLiteral("gsmc"); break;
        case FieldSpec::Driver: kind = Lookups::Kind::Driver; take = QStringLiteral("ygxm"); break;
        case FieldSpec::FuelCard: kind = Lookups::Kind::FuelCard; take = QStringLiteral("ykbh"); break;
        default: break;
        }
        if (const auto row = Lookups::Pick(kind, this)) {
            SetWidgetText(target, row->text(take));
            picked = true;
        }
    }
    if ((picked || f.pickNextAlways) && !f.pickNext.isEmpty())
        if (QWidget* next = findChild<QWidget*>(f.pickNext)) next->setFocus();
}

bool MasterForm::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            const int i = m_spec.enterChain.indexOf(o->objectName());
            if (i >= 0) {
                if (i + 1 < m_spec.enterChain.size()) {
                    if (QWidget* next = findChild<QWidget*>(m_spec.enterChain.at(i + 1))) next->setFocus();
                } else if (m_spec.enterLastSaves) {
                    save();
                }
                return true;
            }
        }
    } else if (e->type() == QEvent::FocusOut && o->objectName() == m_spec.nameField && !m_spec.codeField.isEmpty()) {
        const QString name = WidgetText(static_cast<QWidget*>(o));
        QWidget* code = findChild<QWidget*>(m_spec.codeField);
        if (code && (!name.isEmpty() || m_spec.emptyNameClearsCode))
            SetWidgetText(code, name.isEmpty() ? QString() : PinyinInitials(name));
    }
    return QDialog::eventFilter(o, e);
}

void MasterForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (m_spec.isEdit || !m_spec.clearOnShow) return;
    clearFields();
    focusFirst();
}

void ScopeFleetCombo(QComboBox* box, const QStringList& fleets, const QString& shown) {
    box->clear();
    box->addItems(fleets);
    box->setMaxVisibleItems(25);
    const bool scoped = SessionFleet != kAllFleets;
    box->setCurrentIndex(-1);
    SetWidgetText(box, scoped ? SessionFleet : shown);
    box->setEnabled(!scoped);
}

FieldSpec Field(const QString& column, const QString& label, const QString& objectName, FieldSpec::Pick pick) {
    FieldSpec f;
    f.column = column;
    f.label = label;
    f.objectName = objectName;
    f.pick = pick;
    return f;
}

FieldSpec ComboField(const QString& column, const QString& label, const QString& objectName, const QStringList& items) {
    FieldSpec f = Field(column, label, objectName);
    f.type = FieldSpec::Combo;
    f.items = items;
    return f;
}

FieldSpec HiddenFlag(const QString& column, const QString& objectName) {
    FieldSpec f = Field(column, QStringLiteral("是否停用"), objectName);
    f.type = FieldSpec::Check;
    f.hidden = true;
    return f;
}

QList<GridColumn> Columns(std::initializer_list<std::pair<const char*, const char*>> list) {
    QList<GridColumn> out;
    for (const auto& [f, t] : list) out << GridColumn{QString::fromUtf8(f), QString::fromUtf8(t), 100, 0};
    return out;
}
