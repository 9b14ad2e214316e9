#include "core/ui/listwindows.h"
#include "core/ui/keyboard.h"

#include "core/database.h"
#include "core/ui/datepicker.h"
#include "core/ui/flowlayout.h"
#include "core/ui/export.h"
#include "core/formats.h"
#include "core/ui/guard.h"
#include "core/helpers.h"
#include "core/ui/menurights.h"
#include "core/numbering.h"
#include "core/pinyin.h"
#include "core/ui/prompt.h"
#include "core/rights.h"
#include "core/session.h"
#include "core/textlimits.h"
#include "core/ui/widgetkit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

// ================================================================ list window

namespace {

struct DefaultButton {
    ListWindowSpec::Button id;
    const char* name;
    const char* caption;
};

const DefaultButton kButtons[] = {{ListWindowSpec::Search, "bSearch", "查询"},
                                  {ListWindowSpec::Add, "bAdd", nullptr},
                                  {ListWindowSpec::Edit, "bEdit", "修改"},
                                  {ListWindowSpec::Delete, "bDelete", nullptr},
                                  {ListWindowSpec::Export, "bExport", "导出Excel"},
                                  {ListWindowSpec::Close, "bClose", nullptr}};

// Shows a button once its box takes the focus.
class FocusShows : public QObject {
public:
    FocusShows(QObject* parent, QWidget* button) : QObject(parent), m_button(button) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusIn) m_button->show();
        return false;
    }

private:
    QWidget* m_button;
};

std::function<QStringList(Tables::FleetSource)>& fleetChoices() {
    static std::function<QStringList(Tables::FleetSource)> choices = [](Tables::FleetSource) {
        return QStringList{kAllFleets};
    };
    return choices;
}

// The field a pick of the kind fills (its name, plate or number).
QString nameField(Lookups::Kind kind) {
    const auto& f = Lookups::provider().nameField;
    return f ? f(kind) : QString();
}

}  // namespace

void SetFleetChoices(std::function<QStringList(Tables::FleetSource)> choices) { fleetChoices() = std::move(choices); }

MasterListWindow::MasterListWindow(const ListWindowSpec& desc, QWidget* parent) : QWidget(parent), m_spec(desc) {
    setWindowTitle(desc.caption);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* outer = new QVBoxLayout(this);
    // The search boxes and the buttons wrap onto further lines when the window is narrow.
    auto* top = new FlowLayout;
    buildBoxes(top);
    if (!desc.note.isEmpty() && !desc.buttonsOnOwnRow) {
        auto* note = new QLabel(desc.note, this);
        note->setStyleSheet(desc.noteStyle);
        top->addWidget(note);
    }
    FlowLayout* buttons = top;
    if (desc.buttonsOnOwnRow) {
        outer->addLayout(top);
        buttons = new FlowLayout;
    }
    m_buttonRow = buttons;
    QList<DefaultButton> ordered;
    for (int id : desc.buttonOrder)
        for (const DefaultButton& b : kButtons)
            if (b.id == id) ordered << b;
    for (const DefaultButton& b : kButtons)
        if (!desc.buttonOrder.contains(b.id)) ordered << b;
    for (const DefaultButton& b : ordered) {
        if (!(desc.buttons & b.id)) continue;
        QString name = QString::fromLatin1(b.name);
        QString caption = b.caption                             ? QString::fromUtf8(b.caption)
                          : b.id == ListWindowSpec::Add    ? desc.addCaption
                          : b.id == ListWindowSpec::Delete ? desc.deleteCaption
                                                           : desc.closeCaption;
        for (const ButtonSpec& named : desc.buttonNames) {
            if (named.id != b.id) continue;
            if (!named.objectName.isEmpty()) name = named.objectName;
            if (!named.caption.isEmpty()) caption = named.caption;
        }
        m_buttons.insert(b.id, NamedButton(this, name, caption));
        buttons->addWidget(m_buttons.value(b.id));
    }
    if (!desc.note.isEmpty() && desc.buttonsOnOwnRow) {
        auto* note = new QLabel(desc.note, this);
        note->setStyleSheet(desc.noteStyle);
        buttons->addWidget(note);
    }
    outer->addLayout(buttons);

    m_grid = new DataGrid(this, QStringLiteral("DBGrid1"), desc.columns);
    m_grid->setQuery(&m_list);
    m_grid->setWheelMovesRow(desc.wheelMovesRow);
    outer->addWidget(m_grid, 1);
    if (desc.detail) {
        m_detailGrid = new DataGrid(this, desc.detail->objectName, desc.detail->columns);
        m_detailGrid->setQuery(&m_detail);
        outer->addWidget(m_detailGrid, 1);
        connect(m_grid, &DataGrid::currentRowChanged, this, [this] { Guarded([&] { loadDetail(); }); });
    }
    if (!desc.countLabel.isEmpty()) {
        const CountBar counted = MakeCountBar(this, desc.countLabel, desc.statusName, desc.countName);
        m_status = counted.bar;
        m_count = counted.count;
        if (!desc.sumField.isEmpty()) m_spec.totals.prepend({desc.sumLabel, desc.sumField, QStringLiteral("sb1_sum")});
        // The totals wrap as well, so a long bar never makes the window wider than the area.
        if (!m_spec.totals.isEmpty()) {
            auto* totals = new QWidget(m_status);
            auto* flow = new FlowLayout(totals);
            flow->setContentsMargins(0, 0, 0, 0);
            for (const TotalSpec& t : m_spec.totals) {
                auto* pair = new QHBoxLayout;
                pair->addWidget(new QLabel(t.label, totals));
                auto* sum = new QLabel(totals);
                sum->setObjectName(t.objectName);
                sum->setMinimumWidth(90);
                pair->addWidget(sum);
                flow->addLayout(pair);
                m_totals << sum;
            }
            m_status->addWidget(totals, 2);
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

    // A date window shown in the date boxes: from today - N days to today.
    if (desc.firstLoad == ListWindowSpec::FirstLoad::DateWindow && desc.windowDatesShown) {
        const QStringList texts = windowTexts();
        for (int i = 0; i < m_boxes.size(); ++i)
            if (desc.boxes.at(i).type == SearchBoxSpec::Date) SetWidgetText(m_boxes.at(i), texts.at(i));
    }
}

MasterListWindow::~MasterListWindow() = default;

QList<ButtonSpec> BitBtnNames(int buttons, int first, const QString& closeCaption) {
    QList<ButtonSpec> out;
    for (const DefaultButton& b : kButtons) {
        if (!(buttons & b.id)) continue;
        out.append({b.id, QStringLiteral("BitBtn") + QString::number(first++),
                    b.id == ListWindowSpec::Close ? closeCaption : QString()});
    }
    return out;
}

SearchBoxSpec DateBox(const QString& label, const QString& objectName, const QString& pickerName, int next) {
    SearchBoxSpec b{label, objectName, SearchBoxSpec::Date};
    b.pickerName = pickerName;
    b.pickNext = next;
    return b;
}

void MasterListWindow::buildBoxes(FlowLayout* flow) {
    for (const SearchBoxSpec& b : m_spec.boxes) {
        QWidget* w = nullptr;
        if (b.type == SearchBoxSpec::Edit || b.type == SearchBoxSpec::Date) {
            QLineEdit* edit = NamedEdit(this, b.objectName);
            edit->setMaximumWidth(b.width > 0 ? b.width : 160);
            w = edit;
        } else if (b.type == SearchBoxSpec::Radio) {
            w = new QWidget(this);
            w->setObjectName(b.objectName);
            auto* radios = new QHBoxLayout(w);
            radios->setContentsMargins(0, 0, 0, 0);
            for (int i = 0; i < b.items.size(); ++i) {
                auto* r = new QRadioButton(b.items.at(i), w);
                r->setObjectName(b.radioNames.value(i));
                r->setChecked(i == 0);
                radios->addWidget(r);
            }
        } else {
            auto* combo = new QComboBox(this);
            combo->setObjectName(b.objectName);
            combo->setMaxVisibleItems(25);
            combo->setMinimumWidth(b.width > 0 ? b.width : 120);
            if (b.type == SearchBoxSpec::Combo) {
                combo->setEditable(b.editable);
                combo->addItems(b.items);
                combo->setCurrentIndex(-1);
            } else if (b.type == SearchBoxSpec::Choice) {
                combo->addItems(b.items);
            } else {
                FillFleetCombo(combo, [source = b.fleets] { return fleetChoices()(source); }, kAllFleets);
            }
            w = combo;
        }
        m_boxes << w;
    }
    for (int i = 0; i < m_spec.boxes.size(); ++i) {
        const SearchBoxSpec& b = m_spec.boxes.at(i);
        // A label, its box and its picker stay together on one line.
        auto* row = new QHBoxLayout;
        flow->addLayout(row);
        row->addWidget(new QLabel(b.label, this));
        row->addWidget(m_boxes.at(i));
        const QString pickerName = b.pickerName.isEmpty() ? b.objectName + QStringLiteral("_pick") : b.pickerName;
        if (b.type == SearchBoxSpec::Date)
            row->addWidget(AttachDatePicker(box(i), pickerName, m_boxes.value(b.pickNext)));
        if (b.type == SearchBoxSpec::Edit && b.pick) {
            QPushButton* picker = NamedButton(this, pickerName, QStringLiteral(">>>"));
            SetUpPickerButton(picker);
            picker->hide();
            QLineEdit* edit = box(i);
            // Shown once the box was entered; it stays.
            edit->installEventFilter(new FocusShows(edit, picker));
            connect(picker, &QPushButton::clicked, this, [this, edit, pick = b.pick] { Guarded([&] { pick(edit, this); }); });
            row->addWidget(picker);
        }
    }
}

QLineEdit* MasterListWindow::box(int i) const { return qobject_cast<QLineEdit*>(m_boxes.value(i)); }
QComboBox* MasterListWindow::combo(int i) const { return qobject_cast<QComboBox*>(m_boxes.value(i)); }

QPushButton* MasterListWindow::addButton(const QString& caption, const QString& objectName) {
    QPushButton* b = NamedButton(this, objectName, caption);
    m_buttonRow->addWidget(b);
    return b;
}

void MasterListWindow::embedAsPage(QWidget* owner) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (QPushButton* btn = m_buttons.value(ListWindowSpec::Close)) {
        disconnect(btn, &QPushButton::clicked, this, &QWidget::close);
        connect(btn, &QPushButton::clicked, owner, &QWidget::close);
    }
}

QStringList MasterListWindow::boxTexts() const {
    QStringList out;
    for (QWidget* w : m_boxes) {
        QString text = WidgetText(w);
        for (const QRadioButton* r : w->findChildren<QRadioButton*>())
            if (r->isChecked()) text = r->text();
        out << text;
    }
    return out;
}

QStringList MasterListWindow::windowTexts() const {
    QStringList texts = boxTexts();
    const QDate today = QDate::currentDate();
    int dates = 0;
    for (int i = 0; i < texts.size(); ++i) {
        if (m_spec.boxes.at(i).type != SearchBoxSpec::Date) continue;
        texts[i] = Fmt::date(dates++ == 0 ? today.addDays(-m_spec.windowDays) : today);
    }
    return texts;
}

void MasterListWindow::refresh() {
    m_grid->reload();
    const bool open = m_list.isOpen();
    // A list whose query the database failed is no empty result: it says so instead of 0.
    const bool failed = !open && m_loadFailed;
    if (m_count) m_count->setText(failed ? kQueryFailed : QString::number(open ? m_list.rowCount() : 0));
    for (int i = 0; i < m_totals.size(); ++i) {
        double sum = 0;
        const int col = open ? m_list.fieldIndex(m_spec.totals.at(i).field) : -1;
        if (col >= 0)
            for (int r = 0; r < m_list.rowCount(); ++r) sum += m_list.valueAt(r, col).toDouble();
        m_totals.at(i)->setText(failed ? QString() : Fmt::number(sum));
    }
    if (m_detailGrid) loadDetail();
}

void MasterListWindow::loadFailed() {
    m_list.close();
    try {
        throw;
    } catch (const DbError&) {
        m_loadFailed = true;
    } catch (...) {
        m_loadFailed = false;   // refused input: no query ran
    }
    refresh();
}

void MasterListWindow::loadDetail() {
    if (!m_list.isOpen() || m_list.isEmpty() || m_list.eof()) {
        m_detail.close();
    } else {
        try {
            m_spec.detail->load(m_detail, m_list);
        } catch (...) {
            m_detail.close();
            m_detailGrid->reload();
            throw;
        }
    }
    m_detailGrid->reload();
}

QString MasterListWindow::countText() const { return m_count ? m_count->text() : QString(); }
QString MasterListWindow::totalText(int i) const { return i < m_totals.size() ? m_totals.at(i)->text() : QString(); }

void MasterListWindow::openSearch(const QStringList& texts) {
    if (m_spec.search) {
        m_spec.search(m_list, texts);
        return;
    }
    Master::BuildSearch(m_list, m_spec.table.search, texts);
    m_list.open();
}

void MasterListWindow::loadAll() {
    const Tables::TableDef& t = m_spec.table;
    m_loadFailed = false;
    try {
        if (m_spec.listing) {
            m_spec.listing(m_list);
            refresh();
            return;
        }
        switch (m_spec.firstLoad) {
        case ListWindowSpec::FirstLoad::Table:
            if (!t.reload.isEmpty()) {
                Master::BuildSearch(m_list, t.reload, {});
                m_list.open();
            } else if (!t.load.isEmpty()) {
                m_list.sql(t.load);
                m_list.open();
            } else {
                openSearch(boxTexts());
            }
            break;
        case ListWindowSpec::FirstLoad::DateWindow:
            openSearch(windowTexts());
            break;
        case ListWindowSpec::FirstLoad::OwnQuery:
            openSearch(boxTexts());
            break;
        }
    } catch (...) {
        loadFailed();
        throw;
    }
    refresh();
}

void MasterListWindow::runSearch() {
    try {
        openSearch(boxTexts());
        m_loadFailed = false;
    } catch (...) {
        if (m_spec.keepListOnError) throw;
        loadFailed();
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

void MasterListWindow::reloadTable(bool edit) {
    const Master::SearchSpec& reload =
        edit && !m_spec.table.editReload.isEmpty() ? m_spec.table.editReload : m_spec.table.reload;
    if (reload.isEmpty()) {
        loadAll();
        return;
    }
    m_loadFailed = false;
    try {
        Master::BuildSearch(m_list, reload, {});
        m_list.open();
    } catch (...) {
        loadFailed();
        throw;
    }
    refresh();
}

void MasterListWindow::reloadAfterSave(bool edit) {
    if (m_spec.afterSave == ListWindowSpec::AfterSave::Search) {
        runSearch();
        refresh();
    } else if (m_spec.afterSave == ListWindowSpec::AfterSave::Reopen) {
        reopenList();
    } else if (edit && m_spec.table.reload.isEmpty()) {
        reopenList();
    } else {
        reloadTable(edit);
    }
}

void MasterListWindow::onSearch() {
    runSearch();
    if (!afterSearch()) {
        m_grid->reload();
        return;
    }
    refresh();
}

QDialog* MasterListWindow::createAddForm() {
    if (!m_spec.addForm) return nullptr;
    MasterForm* f = m_spec.addForm(this);
    f->setAfterSave([this] { reloadAfterSave(false); });
    return f;
}

QDialog* MasterListWindow::createEditForm() {
    if (!m_spec.editForm) return nullptr;
    MasterForm* f = m_spec.editForm(this);
    f->fill(m_list);
    f->setAfterSave([this] { reloadAfterSave(true); });
    return f;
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
    switch (m_spec.afterEdit) {
    case ListWindowSpec::AfterEdit::Search:
        runSearch();
        return;
    case ListWindowSpec::AfterEdit::ReloadThenLocate:
        reloadTable(true);
        break;
    case ListWindowSpec::AfterEdit::Locate:
        break;
    }
    if (m_list.isOpen() && m_list.locateId(SelectedRecordId)) m_grid->showQueryRow();
}

void MasterListWindow::onDelete() {
    if (m_spec.enforceModifyRight && !CheckModifyRight()) return;
    if (!m_list.isOpen() || m_list.isEmpty() || m_list.eof()) return;
    if (deleteCurrent()) refresh();
}

QString MasterListWindow::deleteQuestion() const {
    switch (m_spec.deleteAsk) {
    case ListWindowSpec::DeleteAsk::Name: return Master::DeleteQuestion(m_list.str(m_spec.table.nameColumn));
    case ListWindowSpec::DeleteAsk::Plate: return Master::DeleteQuestion(m_list.str(QStringLiteral("cphm")));
    case ListWindowSpec::DeleteAsk::Plain: break;
    }
    return m_spec.deleteText;
}

bool MasterListWindow::deleteCurrent() {
    if (!Prompt::ask(deleteQuestion())) return false;
    if (m_spec.deleteOrder.isEmpty()) {
        Master::DeleteRow(m_spec.table.table, m_list.integer(QStringLiteral("iid")));
    } else {
        Master::RunDeleteOrder(m_spec.deleteOrder, m_list);
    }
    m_list.reopen();
    return true;
}

void MasterListWindow::onExport() {
    if (!m_list.isOpen() || m_list.isEmpty()) return;
    if (m_spec.exportXlsx) {
        ExportGridToExcelOle(m_grid);
    } else {
        ExportGridToXls(m_grid);
    }
}

void MasterListWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (m_loaded) return;
    m_loaded = true;
    if (m_spec.reconnectOnShow && !Database::isOpen(kMainDb)) EnsureServerConnection();
    Guarded([&] { loadAll(); });
}

void MasterListWindow::closeEvent(QCloseEvent* e) {
    m_list.close();
    m_detail.close();
    QWidget::closeEvent(e);
}

// ================================================================ record form

QString WidgetText(const QWidget* w) {
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
    if (auto* b = qobject_cast<const QCheckBox*>(w)) return b->isChecked() ? QStringLiteral("是") : QStringLiteral("否");
    if (auto* m = qobject_cast<const QPlainTextEdit*>(w)) return m->toPlainText();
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
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
        m->setPlainText(text);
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
    // Tab from the field reaches its picker (shown while the field has the focus).
    QWidget::setTabOrder(edit, button);
    new PickerWatch(edit, button);
}

MasterForm::MasterForm(const FormSpec& desc, QWidget* parent) : QDialog(parent), m_spec(desc) {
    // Messages name a field as its label does.
    for (Master::Column& c : m_spec.record.columns)
        for (const FieldSpec& f : desc.fields)
            if (c.label.isEmpty() && f.column.compare(c.name, Qt::CaseInsensitive) == 0) c.label = f.label.trimmed();
    setWindowTitle(desc.caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // A numbered kind keeps its number in the hidden field edjh.
    if (m_spec.record.numbered) {
        bool has = false;
        for (const FieldSpec& f : m_spec.fields) has = has || f.column.compare(QStringLiteral("djh"), Qt::CaseInsensitive) == 0;
        if (!has) m_spec.fields << NumberNoField();
    }
    auto* outer = new QVBoxLayout(this);
    m_outer = outer;
    m_fieldsPanel = new QWidget(this);
    auto* grid = new QGridLayout(m_fieldsPanel);
    grid->setContentsMargins(0, 0, 0, 0);
    int slot = 0;
    for (const FieldSpec& f : m_spec.fields) {
        QWidget* w = nullptr;
        switch (f.type) {
        case FieldSpec::Edit: {
            auto* e = new QLineEdit(this);
            if (f.maxLength > 0) {
                e->setMaxLength(f.maxLength);
                FitFieldWidth(e, f.maxLength);
            } else if (m_spec.record.numbered && f.column.compare(QStringLiteral("djh"), Qt::CaseInsensitive) == 0) {
                // The document number, whatever the form's own column is called.
                const DocSeries& series = docSeries(*m_spec.record.numbered);
                LimitToColumn(e, QString::fromLatin1(series.table), QString::fromLatin1(series.column));
            } else {
                LimitToColumn(e, desc.record.table, f.column);
            }
            ShowTextFromStart(e);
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
        case FieldSpec::Memo: {
            auto* m = new QPlainTextEdit(this);
            m->setReadOnly(f.readOnly);
            m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            w = m;
            break;
        }
        }
        w->setObjectName(f.objectName);
        m_fields.insert(f.column.toLower(), w);
        if (f.hidden) {
            w->hide();
            continue;
        }
        // A text box takes a whole row.
        if (f.type == FieldSpec::Memo && slot % desc.columnsPerRow != 0) slot += desc.columnsPerRow - slot % desc.columnsPerRow;
        const int row = slot / desc.columnsPerRow;
        const int col = (slot % desc.columnsPerRow) * 3;
        slot += f.type == FieldSpec::Memo ? desc.columnsPerRow : 1;
        if (f.type != FieldSpec::Check)
            grid->addWidget(new QLabel(f.label, this), row, col, f.type == FieldSpec::Memo ? Qt::AlignTop : Qt::Alignment());
        if (f.type == FieldSpec::Memo) {
            grid->addWidget(w, row, col + 1, 1, desc.columnsPerRow * 3 - 1);
            continue;
        }
        grid->addWidget(w, row, col + 1);
        auto* extra = new QHBoxLayout;
        grid->addLayout(extra, row, col + 2);
        if (f.pick != FieldSpec::NoPick) {
            auto* b = NamedButton(this, f.pickerName.isEmpty() ? f.objectName + QStringLiteral("_pick") : f.pickerName,
                                  QStringLiteral(">>>"));
            if (f.pickerShown) {
                SetUpPickerButton(b);
            } else {
                AttachPickerButton(w, b);
            }
            extra->addWidget(b);
            m_pickButtons.insert(f.column.toLower(), b);
            connect(b, &QPushButton::clicked, this, [this, f, b] {
                Guarded([&] { onPick(f); });
                if (f.pick == FieldSpec::Date && !f.pickerShown) b->hide();
            });
        }
        if (!f.hint.isEmpty()) extra->addWidget(new QLabel(f.hint, this));
    }
    outer->addWidget(m_fieldsPanel);
    auto* buttons = new QHBoxLayout;
    m_buttonRow = buttons;
    buttons->addStretch();
    m_save = NamedButton(this, QStringLiteral("BitBtn1"), desc.saveCaption);
    m_close = NamedButton(this, QStringLiteral("BitBtn2"), desc.closeCaption);
    buttons->addWidget(m_save);
    buttons->addWidget(m_close);
    outer->addLayout(buttons);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    for (const QString& name : desc.enterChain)
        if (!name.isEmpty())
            if (QWidget* w = findChild<QWidget*>(name)) w->installEventFilter(this);
    if (!desc.nameField.isEmpty() && !desc.codeField.isEmpty())
        if (QWidget* w = findChild<QWidget*>(desc.nameField)) w->installEventFilter(this);
}

QPushButton* MasterForm::addButton(const QString& caption, const QString& objectName) {
    QPushButton* b = NamedButton(this, objectName, caption);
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

void MasterForm::preset(const QString& column, const QString& text) {
    m_presets.insert(column.toLower(), text);
    setText(column, text);
}

void MasterForm::clearFields() {
    for (const FieldSpec& f : m_spec.fields) {
        if (m_presets.contains(f.column.toLower())) continue;
        QWidget* w = field(f.column);
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->clear();
        if (auto* m = qobject_cast<QPlainTextEdit*>(w)) m->clear();
        if (auto* c = qobject_cast<QComboBox*>(w); c && m_spec.clearCombos) {
            c->setCurrentIndex(-1);
            if (c->isEditable()) c->setEditText(QString());
        }
        if (auto* b = qobject_cast<QCheckBox*>(w)) b->setChecked(false);
    }
}

void MasterForm::startNew() {
    m_iid = 0;
    ForgetTyping(this);
    clearFields();
    for (auto i = m_presets.constBegin(); i != m_presets.constEnd(); ++i) setText(i.key(), i.value());
    for (const QString& c : m_spec.todayColumns) setText(c, Fmt::date(QDate::currentDate()));
    if (m_spec.record.numbered && !m_presets.contains(QStringLiteral("djh")))
        setText(QStringLiteral("djh"), NextDocumentNo(*m_spec.record.numbered));
}

Master::Texts MasterForm::collect() const {
    Master::Texts t;
    for (const FieldSpec& f : m_spec.fields) t.insert(f.column, text(f.column));
    return t;
}

void MasterForm::refuse(const Master::Refusal& r) {
    if (!r.message.isEmpty()) Prompt::warning(r.message);   // none: the operator answered already
    if (!r.column.isEmpty())
        if (QWidget* w = field(r.column)) w->setFocus();
}

void MasterForm::writeWith(const Master::Texts&, qint64) {}

std::optional<Master::Refusal> MasterForm::writeRecord(const Master::Texts& t, qint64* iid) {
    Transaction tx;
    const auto refusal = editing() ? Master::UpdateRecord(m_spec.record, t, m_iid)
                                   : Master::InsertRecord(m_spec.record, t, iid);
    if (refusal) return refusal;
    writeWith(t, *iid);
    tx.commit();
    return std::nullopt;
}

bool MasterForm::save() {
    bool written = false;
    Guarded([&] {
        const Master::Texts t = collect();
        qint64 iid = m_iid;
        if (const auto refusal = writeRecord(t, &iid)) {
            refuse(*refusal);
            return;
        }
        written = true;
        if (m_afterSave) m_afterSave();
        afterWrite();
    });
    return written;
}

void MasterForm::afterWrite() {
    if (editing()) {
        if (!m_spec.editMessage.isEmpty()) Prompt::info(m_spec.editMessage);
        accept();
        return;
    }
    m_presets.remove(QStringLiteral("djh"));   // a number handed over is used once
    startNew();
    focusFirst();
    if (!m_spec.addMessage.isEmpty()) Prompt::info(m_spec.addMessage);
}

void MasterForm::focusFirst() {
    const QString named = m_spec.firstField.isEmpty() ? m_spec.nameField : m_spec.firstField;
    if (!named.isEmpty()) {
        if (QWidget* w = findChild<QWidget*>(named)) w->setFocus();
        return;
    }
    // No field named: the first field that takes typing.
    for (const FieldSpec& f : m_spec.fields) {
        QWidget* w = findChild<QWidget*>(f.objectName);
        if (!w || f.hidden || w->isHidden() || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus) continue;
        if (auto* e = qobject_cast<QLineEdit*>(w); e && e->isReadOnly()) continue;
        w->setFocus();
        return;
    }
}

void MasterForm::pick(const QString& column) {
    for (const FieldSpec& f : m_spec.fields)
        if (f.column.compare(column, Qt::CaseInsensitive) == 0 && f.pick != FieldSpec::NoPick) onPick(f);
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
        switch (f.pick) {
        case FieldSpec::Department: kind = Lookups::Kind::Department; break;
        case FieldSpec::Employee: kind = Lookups::Kind::Employee; break;
        case FieldSpec::PartnerUnit: kind = Lookups::Kind::PartnerUnit; break;
        case FieldSpec::Driver: kind = Lookups::Kind::Driver; break;
        case FieldSpec::FuelCard: kind = Lookups::Kind::FuelCard; break;
        case FieldSpec::Lookup: kind = f.lookup; break;
        default: break;
        }
        const QString take = f.pick == FieldSpec::Lookup ? f.take : nameField(kind);
        if (f.pick == FieldSpec::Custom) {
            picked = f.pickWith && f.pickWith(*this);
            if ((picked || f.pickNextAlways) && !f.pickNext.isEmpty())
                if (QWidget* next = findChild<QWidget*>(f.pickNext)) next->setFocus();
            return;
        }
        std::optional<Lookups::PickedRow> row;
        if (f.lookupLoad) {
            Query q;
            f.lookupLoad(q);
            if (Lookups::Show(kind, q, this)) row = Lookups::PickedRow(q);
        } else {
            row = Lookups::Pick(kind, this);
        }
        if (row) {
            if (!take.isEmpty()) SetWidgetText(target, row->text(take));
            for (const auto& c : f.copies) setText(c.second, row->text(c.first));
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
            // A field's step is its first place in the chain; an empty name ends a chain (Enter
            // stays in the field) and starts the next.
            const int i = o->objectName().isEmpty() ? -1 : int(m_spec.enterChain.indexOf(o->objectName()));
            if (i >= 0) {
                if (i + 1 < m_spec.enterChain.size() && !m_spec.enterChain.at(i + 1).isEmpty()) {
                    if (QWidget* next = findChild<QWidget*>(m_spec.enterChain.at(i + 1))) next->setFocus();
                } else if (i + 1 == m_spec.enterChain.size() && m_spec.enterLastSaves) {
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
    if (editing() || !m_spec.clearOnShow) {
        // A form filled by its opener opens on its first field that takes typing, unless the
        // opener put the focus somewhere already.
        auto* at = qobject_cast<QLineEdit*>(focusWidget());
        if (!focusWidget() || (at && at->isReadOnly())) focusFirst();
        return;
    }
    Guarded([&] { startNew(); });
    focusFirst();
}

void ScopeFleetCombo(QComboBox* box, const QStringList& fleets, const QString& shown) {
    box->clear();
    box->addItems(fleets);
    box->setMaxVisibleItems(25);
    const bool scoped = SessionFleet != kAllFleets;
    if (scoped && !box->isEditable() && box->findText(SessionFleet) < 0) box->addItem(SessionFleet);
    box->setCurrentIndex(-1);
    SetWidgetText(box, scoped ? SessionFleet : shown);
    box->setEnabled(!scoped);
}

void FillFleetCombo(QComboBox* box, const std::function<QStringList()>& fleets, const QString& shown) {
    if (!FillOnUse(box, [box, fleets, shown] { ScopeFleetCombo(box, fleets(), shown); }))
        ScopeFleetCombo(box, {}, shown);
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

FieldSpec NumberField(const QString& column, const QString& label, const QString& objectName) {
    FieldSpec f = Field(column, label, objectName);
    f.numeric = true;
    return f;
}

FieldSpec DateField(const QString& column, const QString& label, const QString& objectName, const QString& pickerName,
                    const QString& next) {
    FieldSpec f = Field(column, label, objectName, FieldSpec::Date);
    f.pickerName = pickerName;
    f.pickNext = next;
    return f;
}

FieldSpec LookupField(const QString& column, const QString& label, const QString& objectName, Lookups::Kind kind,
                      const QString& take, std::function<void(Query&)> load) {
    FieldSpec f = Field(column, label, objectName, FieldSpec::Lookup);
    f.lookup = kind;
    f.take = take;
    f.lookupLoad = std::move(load);
    return f;
}

FieldSpec VehicleField(const QString& column, const QString& label, const QString& objectName,
                       Lookups::VehicleChoice which) {
    return LookupField(column, label, objectName, Lookups::Kind::Vehicle, nameField(Lookups::Kind::Vehicle),
                       [which](Query& q) {
                           if (Lookups::provider().loadVehicles) Lookups::provider().loadVehicles(q, which);
                       });
}

FieldSpec MemoField(const QString& column, const QString& label, const QString& objectName) {
    FieldSpec f = Field(column, label, objectName);
    f.type = FieldSpec::Memo;
    return f;
}

FieldSpec NumberNoField() {
    FieldSpec f = Field(QStringLiteral("djh"), QStringLiteral("单据号"), QStringLiteral("edjh"));
    f.hidden = true;
    f.readOnly = true;
    return f;
}

QList<GridColumn> Columns(std::initializer_list<std::pair<const char*, const char*>> list, int width) {
    QList<GridColumn> out;
    for (const auto& [f, t] : list) out << GridColumn{QString::fromUtf8(f), QString::fromUtf8(t), width, 0};
    return out;
}
