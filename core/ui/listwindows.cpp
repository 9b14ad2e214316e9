// The list and query windows of the kit (MasterListWindow): their search boxes, buttons,
// grid, detail, totals and the opening of their add and edit dialogs; the fleet boxes and
// the grid column shorthand. The dialogs themselves: core/ui/recordform.cpp.
#include "core/ui/listwindows.h"
#include "core/ui/keyboard.h"

#include "core/appconnections.h"
#include "core/db/database.h"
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

namespace {

// A button's default object name and caption; a null caption means that the window's spec supplies
// it.
struct DefaultButton {
    ListWindowSpec::Button id;
    const char* name;
    const char* caption;
};

// The order of these rows is the default order of the buttons and also the order in which
// BitBtnNames numbers them.
const DefaultButton kButtons[] = {{ListWindowSpec::Search, "bSearch", "查询"},
                                  {ListWindowSpec::Add, "bAdd", nullptr},
                                  {ListWindowSpec::Edit, "bEdit", "修改"},
                                  {ListWindowSpec::Delete, "bDelete", nullptr},
                                  {ListWindowSpec::Export, "bExport", "导出Excel"},
                                  {ListWindowSpec::Close, "bClose", nullptr}};

// Shows a button once its box takes the focus.
class FocusShows : public QObject {
public:
    // The caller installs the filter on the search box and makes the box its parent, so both go
    // together.
    FocusShows(QObject* parent, QWidget* button) : QObject(parent), m_button(button) {}

protected:
    // Returning false lets the box handle the focus as usual. Nothing here hides the button again.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusIn) m_button->show();
        return false;
    }

private:
    QWidget* m_button;
};

// Until SetFleetChoices supplies a source, the list holds just kAllFleets. The reference returned
// is what lets SetFleetChoices replace it.
std::function<QStringList(Tables::FleetSource)>& fleetChoices() {
    static std::function<QStringList(Tables::FleetSource)> choices = [](Tables::FleetSource) {
        return QStringList{kAllFleets};
    };
    return choices;
}

}  // namespace

// Applies to all windows: a fleet box looks the function up when it is filled, not when it is
// built.
void SetFleetChoices(std::function<QStringList(Tables::FleetSource)> choices) { fleetChoices() = std::move(choices); }

// Builds the widgets from top to bottom and connects them, but runs no query; the first load waits
// for showEvent. The spec is copied into m_spec, which later methods read.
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
    // Boxes and buttons share one flow unless the spec asks for a separate row. Either way each
    // flow is added to the outer layout once: the shared one below, after the buttons are in it.
    FlowLayout* buttons = top;
    if (desc.buttonsOnOwnRow) {
        outer->addLayout(top);
        buttons = new FlowLayout;
    }
    m_buttonRow = buttons;
    // Buttons named in buttonOrder come first, the others follow in table order: {Close, Search}
    // gives Close, Search, Add, Edit, Delete, Export. Which of them are really created is decided
    // afterwards by the `buttons` mask.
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
        // An override may give a name, a caption or both; an empty part keeps the default.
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
    // The grid reads m_list through this pointer, so opening or closing the query shows only after
    // the grid's reload.
    m_grid->setQuery(&m_list);
    m_read.addGrid(m_grid);
    m_grid->setWheelMovesRow(desc.wheelMovesRow);
    outer->addWidget(m_grid, 1);
    if (desc.detail) {
        m_detailGrid = new DataGrid(this, desc.detail->objectName, desc.detail->columns);
        m_detailGrid->setQuery(&m_detail);
        outer->addWidget(m_detailGrid, 1);
        // The detail follows the current row of the list. Guarded is needed because loadDetail
        // rethrows what its query throws.
        connect(m_grid, &DataGrid::currentRowChanged, this, [this] { Guarded([&] { loadDetail(); }); });
    }
    // The totals live inside the count bar, so without a countLabel neither is built.
    if (!desc.countLabel.isEmpty()) {
        const CountBar counted = MakeCountBar(this, desc.countLabel, desc.statusName, desc.countName);
        m_status = counted.bar;
        m_count = counted.count;
        m_read.setCount(m_count);
        // Hides the labels that exist so far; the totals are created below and stay visible.
        if (!desc.showCount)
            for (QLabel* l : m_status->findChildren<QLabel*>()) l->hide();
        // The single sum becomes total 0 in m_spec, ahead of the listed ones. Labels are
        // registered with m_read in this same order, and refresh pairs label i with totals.at(i).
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
                m_read.addTotal(sum);
            }
            m_status->addWidget(totals, 2);
        }
        outer->addWidget(m_status);
    }

    // Buttons the spec leaves out are not in m_buttons and are skipped. The slots throw on
    // failure, so each click runs under Guarded.
    auto on = [this](ListWindowSpec::Button b, void (MasterListWindow::*f)()) {
        if (QPushButton* btn = m_buttons.value(b))
            connect(btn, &QPushButton::clicked, this, [this, f] { Guarded([&] { (this->*f)(); }); });
    };
    on(ListWindowSpec::Search, &MasterListWindow::onSearch);
    on(ListWindowSpec::Add, &MasterListWindow::onAdd);
    on(ListWindowSpec::Edit, &MasterListWindow::onEdit);
    on(ListWindowSpec::Delete, &MasterListWindow::onDelete);
    on(ListWindowSpec::Export, &MasterListWindow::onExport);
    // Connected straight to QWidget::close, because embedAsPage takes off exactly this connection.
    if (QPushButton* btn = m_buttons.value(ListWindowSpec::Close)) connect(btn, &QPushButton::clicked, this, &QWidget::close);
    // The stored id is what afterEdit uses to find the row again after a reload.
    if (desc.storeClickedId)
        connect(m_grid, &DataGrid::rowClicked, this, [](qint64 iid) { SelectedRecordId = iid; });
    if (desc.doubleClickEdits)
        connect(m_grid, &DataGrid::doubleClicked, this, [this] { Guarded([&] { onEdit(); }); });

    // A date window shown in the date boxes: from today - N days to today.
    if (desc.firstLoad == ListWindowSpec::FirstLoad::DateWindow && desc.windowDatesShown) {
        // windowTexts answers for all boxes, but only the date boxes are written; the others keep
        // their state.
        const QStringList texts = windowTexts();
        for (int i = 0; i < m_boxes.size(); ++i)
            if (desc.boxes.at(i).type == SearchBoxSpec::Date) SetWidgetText(m_boxes.at(i), texts.at(i));
    }
}

MasterListWindow::~MasterListWindow() = default;

// Numbers the chosen buttons without gaps, in table order: Search, Edit and Close with first = 1
// become BitBtn1, BitBtn2 and BitBtn3. The empty captions leave the defaults in force.
QList<ButtonSpec> BitBtnNames(int buttons, int first, const QString& closeCaption) {
    QList<ButtonSpec> out;
    for (const DefaultButton& b : kButtons) {
        if (!(buttons & b.id)) continue;
        out.append({b.id, QStringLiteral("BitBtn") + QString::number(first++),
                    b.id == ListWindowSpec::Close ? closeCaption : QString()});
    }
    return out;
}

// `next` is the index, within the window's boxes, of the box handed to the date picker as its
// follower.
SearchBoxSpec DateBox(const QString& label, const QString& objectName, const QString& pickerName, int next) {
    SearchBoxSpec b{label, objectName, SearchBoxSpec::Date};
    b.pickerName = pickerName;
    b.pickNext = next;
    return b;
}

// Two passes: first all boxes are created, then they are laid out with their pickers, because a
// date picker may refer to a box further on. m_boxes keeps the order of m_spec.boxes, and both are
// read by the same index elsewhere.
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
                // The first radio button starts checked, so boxTexts has a choice to report from
                // the start.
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
                // A Combo starts with nothing chosen, whereas a Choice below keeps the first item
                // that addItems selects.
                combo->setCurrentIndex(-1);
            } else if (b.type == SearchBoxSpec::Choice) {
                combo->addItems(b.items);
            } else {
                // What is left is a fleet box. The lambda asks fleetChoices() when it runs, so a
                // source set after this window was built is still used.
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
        // Without a name of its own, the picker is called after its box with "_pick" appended.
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

// Null when the index is out of range or the box is of another kind, such as a radio group.
QLineEdit* MasterListWindow::box(int i) const { return qobject_cast<QLineEdit*>(m_boxes.value(i)); }
QComboBox* MasterListWindow::combo(int i) const { return qobject_cast<QComboBox*>(m_boxes.value(i)); }

// With the row A, B, C and `before` = B, both B and C are taken out at index 1, then the new
// button, B and C are added again. If `before` is null or not in this row, the button goes to the
// end.
QPushButton* MasterListWindow::addButton(const QString& caption, const QString& objectName, QPushButton* before) {
    QPushButton* b = NamedButton(this, objectName, caption);
    // The flow only appends: what stands from `before` on is taken out and put back after b.
    const int at = before ? m_buttonRow->indexOf(before) : -1;
    QList<QLayoutItem*> after;
    while (at >= 0 && m_buttonRow->count() > at) after << m_buttonRow->takeAt(at);
    m_buttonRow->addWidget(b);
    for (QLayoutItem* item : after) m_buttonRow->addItem(item);
    return b;
}

// For a window that serves as a page of another: its Close button closes the owner, and closing
// the page no longer deletes it.
void MasterListWindow::embedAsPage(QWidget* owner) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (QPushButton* btn = m_buttons.value(ListWindowSpec::Close)) {
        disconnect(btn, &QPushButton::clicked, this, &QWidget::close);
        connect(btn, &QPushButton::clicked, owner, &QWidget::close);
    }
}

// One text for each box, in the order of the spec, as the searches expect. A radio group answers
// with the caption of its checked button.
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

// The texts of the boxes with the dates replaced: the first date box gets today less windowDays,
// later ones get today. With 7 days on the 10th that is the 3rd and the 10th.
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

// Shows what m_list holds now, in grid, count, totals and detail; it does not run the list's query
// again. A closed list counts as 0 rows.
void MasterListWindow::refresh() {
    m_grid->reload();
    const bool open = m_list.isOpen();
    // A list whose query the database failed is no empty result: it says so instead of 0.
    if (!open && m_loadFailed) {
        m_read.showFailed();
    } else {
        m_read.showCount(open ? m_list.rowCount() : 0);
        for (int i = 0; i < m_read.totalCount(); ++i) {
            double sum = 0;
            // A total whose field is not in the query shows 0.
            const int col = open ? m_list.fieldIndex(m_spec.totals.at(i).field) : -1;
            if (col >= 0)
                for (int r = 0; r < m_list.rowCount(); ++r) sum += m_list.valueAt(r, col).toDouble();
            m_read.showTotal(i, sum);
        }
    }
    if (m_detailGrid) loadDetail();
}

// Call this only from within a catch block: the bare throw raises the current exception again to
// learn its type, and with none active the program would terminate. The exception ends here, so
// callers rethrow it themselves after the list has been emptied.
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

// For work that must succeed before a listing is opened. A database error empties the list and
// marks it failed; other exceptions pass through and leave the list as it was.
void MasterListWindow::workBeforeListing(const std::function<void()>& work) {
    try {
        work();
    } catch (const DbError&) {
        loadFailed();
        throw;
    }
}

// Needs a window with a detail. Without a current row the detail is closed and shown empty.
void MasterListWindow::loadDetail() {
    if (!m_list.isOpen() || m_list.isEmpty() || m_list.eof()) {
        m_detail.close();
    } else {
        try {
            m_spec.detail->load(m_detail, m_list);
        } catch (...) {
            // Closed and redrawn before rethrowing, so the rows of the previously current record
            // do not stay under the new one.
            m_detail.close();
            m_detailGrid->reload();
            throw;
        }
    }
    m_detailGrid->reload();
}

QString MasterListWindow::countText() const { return m_count ? m_count->text() : QString(); }
QString MasterListWindow::totalText(int i) const { return m_read.totalText(i); }

// A search function of the spec replaces the built query altogether and has to open m_list itself.
// Neither path refreshes the window.
void MasterListWindow::openSearch(const QStringList& texts) {
    if (m_spec.search) {
        m_spec.search(m_list, texts);
        return;
    }
    Master::BuildSearch(m_list, m_spec.table.search, texts);
    m_list.open();
}

// The spec's own listing takes precedence over firstLoad. On failure the list is emptied and the
// exception goes on to the caller.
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
            // The table's reload is preferred to its load; with neither, the search runs with the
            // boxes as they stand.
            if (!t.reload.isEmpty()) {
                Tables::OpenWholeTable(m_list, t, t.reload);
            } else if (!t.load.isEmpty()) {
                Tables::OpenWholeTable(m_list, t, t.load);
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

// Runs the query only; callers refresh. A database error always empties the list, refused input
// does so unless keepListOnError is set. In that case m_loadFailed also stays as it was, because
// it is cleared only after success.
void MasterListWindow::runSearch() {
    try {
        openSearch(boxTexts());
        m_loadFailed = false;
    } catch (const DbError&) {
        loadFailed();
        throw;
    } catch (...) {
        if (m_spec.keepListOnError) throw;
        loadFailed();
        throw;
    }
}

void MasterListWindow::loadAllAtLast() {
    loadAll();
    // Rows count from 0: with 5 rows the last is row 4. The grid is then moved to the query's row.
    m_list.setRow(m_list.rowCount() - 1);
    m_grid->showQueryRow();
}

void MasterListWindow::reopenList() {
    // No query text means that nothing has been listed yet, so there is nothing to reopen.
    if (m_list.text().isEmpty()) {
        loadAll();
        return;
    }
    m_loadFailed = false;
    try {
        m_list.reopen();
    } catch (...) {
        loadFailed();
        throw;
    }
    refresh();
}

// After an edit, editReload is used if there is one, otherwise the common reload. If the chosen
// one is empty, the window loads as it did at first.
void MasterListWindow::reloadTable(bool edit) {
    const Master::SearchSpec& reload =
        edit && !m_spec.table.editReload.isEmpty() ? m_spec.table.editReload : m_spec.table.reload;
    if (reload.isEmpty()) {
        loadAll();
        return;
    }
    m_loadFailed = false;
    try {
        Tables::OpenWholeTable(m_list, m_spec.table, reload);
    } catch (...) {
        loadFailed();
        throw;
    }
    refresh();
}

// The forms call this through setAfterSave. The spec's Search and Reopen come first; otherwise an
// edit of a table without a reload query reopens the current list, and the rest reloads the table.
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
    // When afterSearch returns false only the grid is redrawn; count, totals and detail are left
    // alone.
    if (!afterSearch()) {
        m_grid->reload();
        return;
    }
    refresh();
}

// Returns null when the spec has no add form. The caller runs the dialog and deletes it.
QDialog* MasterListWindow::createAddForm() {
    if (!m_spec.addForm) return nullptr;
    MasterForm* f = m_spec.addForm(this);
    f->setAfterSave([this] { reloadAfterSave(false); });
    return f;
}

QDialog* MasterListWindow::createEditForm() {
    if (!m_spec.editForm) return nullptr;
    MasterForm* f = m_spec.editForm(this);
    // Filled from the current row of m_list, so a row must be current when this is called.
    f->fill(m_list);
    f->setAfterSave([this] { reloadAfterSave(true); });
    return f;
}

void MasterListWindow::onAdd() {
    QDialog* form = createAddForm();
    if (!form) return;
    form->exec();
    delete form;
    // Done after a cancelled dialog as well.
    refresh();
}

// The right is checked before the row, so without it nothing further is looked at. afterEdit runs
// however the dialog was closed.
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

// Search lists anew and leaves the row where the query puts it. The other two go on to find the
// record by SelectedRecordId; if it is not in the list any more, the grid is not moved.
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
    // A declined question returns false and leaves the window untouched.
    if (deleteCurrent()) refresh();
}

// Name and Plate put a value of the current row into the question, so it has to be built before
// the row is deleted.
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
    // Without a delete order one row is removed by its iid; with one, RunDeleteOrder gets the list
    // and takes what it needs from it.
    if (m_spec.deleteOrder.isEmpty()) {
        Master::DeleteRow(m_spec.table.table, m_list.integer(QStringLiteral("iid")));
    } else {
        Master::RunDeleteOrder(m_spec.deleteOrder, m_list);
    }
    // Runs the query again so that the deleted row is gone before onDelete refreshes.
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

// A window gets show events again whenever it reappears, but loads only at the first. The flag is
// set before loading, so a failed load is not repeated at the next show.
void MasterListWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (m_loaded) return;
    m_loaded = true;
    // The connection has to be there before loadAll runs its query.
    if (m_spec.reconnectOnShow && !Database::isOpen(kMainDb)) EnsureServerConnection();
    Guarded([&] { loadAll(); });
}

// Both queries are closed at once, ahead of the window's deletion, which comes later or, after
// embedAsPage, does not follow from closing.
void MasterListWindow::closeEvent(QCloseEvent* e) {
    m_list.close();
    m_detail.close();
    QWidget::closeEvent(e);
}

// In a session limited to one fleet the box shows that fleet and is locked; otherwise it shows
// `shown` and can be changed.
void ScopeFleetCombo(QComboBox* box, const QStringList& fleets, const QString& shown) {
    box->clear();
    box->addItems(fleets);
    box->setMaxVisibleItems(25);
    const bool scoped = SessionFleet != kAllFleets;
    // A box that is not editable can show only what is in its list. With the session's fleet A and
    // the list B, C, A is added at the end so that it can be selected.
    if (scoped && !box->isEditable() && box->findText(SessionFleet) < 0) box->addItem(SessionFleet);
    // Clears the selection addItems made, so the first fleet does not stay chosen when the wanted
    // text is not in the list.
    box->setCurrentIndex(-1);
    SetWidgetText(box, scoped ? SessionFleet : shown);
    box->setEnabled(!scoped);
}

// The reading is left to FillOnUse, and the lambda holds copies because it may run after this call
// has returned. If FillOnUse returns false, the list is just `shown`, or empty when the session is
// limited, in which case ScopeFleetCombo adds the session's fleet.
void FillFleetCombo(QComboBox* box, const std::function<QStringList()>& fleets, const QString& shown) {
    // Unread, the box still shows (and queries with) the scope it would show: it is not left blank.
    if (!FillOnUse(box, [box, fleets, shown] { ScopeFleetCombo(box, fleets(), shown); }))
        ScopeFleetCombo(box, shown.isEmpty() || SessionFleet != kAllFleets ? QStringList() : QStringList{shown}, shown);
}

// Pairs of field and title, all given the same width; the literals are read as UTF-8.
QList<GridColumn> Columns(std::initializer_list<std::pair<const char*, const char*>> list, int width) {
    QList<GridColumn> out;
    for (const auto& [f, t] : list) out << GridColumn{QString::fromUtf8(f), QString::fromUtf8(t), width, 0};
    return out;
}
