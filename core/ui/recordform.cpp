// The add and edit dialog of the kit (MasterForm): its fields built from a FormSpec, their
// pickers, the Enter chain, the save of the record and the field shorthand (Field,
// DateField, ...). The list windows that open it: core/ui/listwindows.cpp.
#include "core/ui/recordform.h"
#include "core/ui/keyboard.h"

#include "core/db/database.h"
#include "core/ui/datepicker.h"
#include "core/ui/flowlayout.h"
#include "core/ui/export.h"
#include "core/formats.h"
#include "core/ui/guard.h"
#include "core/ui/guardedsave.h"
#include "core/savemarks.h"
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
#include <QHash>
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

// The field a pick of the kind fills (its name, plate or number).
QString nameField(Lookups::Kind kind) {
    // A provider without this function gives an empty name, and onPick then leaves the picked
    // field's own text alone.
    const auto& f = Lookups::provider().nameField;
    return f ? f(kind) : QString();
}

}  // namespace

// Tries the widget types in turn. Any other widget, and null, gives an empty string, because
// qobject_cast of null is null. The "是" or "否" of a check box is the form SetWidgetText reads
// back.
QString WidgetText(const QWidget* w) {
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
    if (auto* b = qobject_cast<const QCheckBox*>(w)) return b->isChecked() ? QStringLiteral("是") : QStringLiteral("否");
    if (auto* m = qobject_cast<const QPlainTextEdit*>(w)) return m->toPlainText();
    return {};
}

// The counterpart of WidgetText. A null or unsupported widget is left alone, so callers may pass
// the result of field() without testing it.
void SetWidgetText(QWidget* w, const QString& text) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(text);
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (c->isEditable()) {
            c->setEditText(text);
        } else {
            // findText returns -1 for a text that is not in the list, so an unknown value shows as
            // no choice instead of leaving the previous one standing.
            c->setCurrentIndex(c->findText(text));
        }
    } else if (auto* b = qobject_cast<QCheckBox*>(w)) {
        // Just the exact text "是" ticks the box; an empty text, like "否", unticks it.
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
    // The button is the parent, so the watch is deleted with the button and its filters go with
    // it.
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
        // The watch only observes. Returning false lets the event go on to the widget and to its
        // other filters, such as MasterForm's, which needs the same FocusOut to fill the quick
        // code.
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
    // No pointer is kept here because the button owns the watch.
    new PickerWatch(edit, button);
}

// Two specs are in play: m_spec is the form's own copy, which gains column labels and perhaps the
// number field, while desc stays as it was handed in. Widgets are built from m_spec.fields, and
// the methods that run later read m_spec too.
MasterForm::MasterForm(const FormSpec& desc, QWidget* parent) : QDialog(parent), m_spec(desc) {
    // Messages name a field as its label does.
    for (Master::Column& c : m_spec.record.columns)
        for (const FieldSpec& f : desc.fields)
            if (c.label.isEmpty() && f.column.compare(c.name, Qt::CaseInsensitive) == 0) c.label = f.label.trimmed();
    setWindowTitle(desc.caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // A numbered kind keeps its number in the hidden field edjh.
    if (m_spec.record.numbered) {
        // A spec that already declares djh keeps its own field, visible or not. A second one would
        // take over the same key in m_fields.
        bool has = false;
        for (const FieldSpec& f : m_spec.fields) has = has || f.column.compare(QStringLiteral("djh"), Qt::CaseInsensitive) == 0;
        if (!has) m_spec.fields << NumberNoField();
    }
    auto* outer = new QVBoxLayout(this);
    m_outer = outer;
    m_fieldsPanel = new QWidget(this);
    auto* grid = new QGridLayout(m_fieldsPanel);
    grid->setContentsMargins(0, 0, 0, 0);
    // Counts places from left to right, columnsPerRow to a row. Each place covers three grid
    // columns: label, widget, and extras (picker button and hint). With two per row, slot 3 is row
    // 1 and starts at grid column 3.
    int slot = 0;
    for (const FieldSpec& f : m_spec.fields) {
        QWidget* w = nullptr;
        switch (f.type) {
        case FieldSpec::Edit: {
            auto* e = new QLineEdit(this);
            // A length given in the spec goes first; the limit by table and column is used only
            // without one.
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
            if (f.proposed || f.pick == FieldSpec::Date || desc.todayColumns.contains(f.column, Qt::CaseInsensitive))
                MarkProposalField(e);
            e->setReadOnly(f.readOnly);
            w = e;
            break;
        }
        case FieldSpec::Combo: {
            auto* c = new QComboBox(this);
            c->setEditable(f.comboEditable);
            // Only an editable combo box has a line edit. A fixed list takes no typing and so
            // needs no limit.
            if (c->lineEdit()) LimitToColumn(c->lineEdit(), desc.record.table, f.column);
            c->addItems(f.items);
            // Adding items to an empty combo box selects the first of them. Resetting the index
            // keeps that item from being saved without anyone having chosen it.
            c->setCurrentIndex(-1);
            c->setMaxVisibleItems(20);
            w = c;
            break;
        }
        case FieldSpec::Check: {
            // The box carries its own caption, which is why no separate label is added for this
            // type further down.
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
        // The key is lower case, so field(), text() and setText() find a column however the caller
        // spells it.
        m_fields.insert(f.column.toLower(), w);
        // A hidden field takes no place in the grid but is still registered, so it is filled,
        // cleared and collected like the others. The explicit hide keeps it from appearing when
        // the dialog is shown.
        if (f.hidden) {
            w->hide();
            continue;
        }
        // A text box and a heading take a whole row.
        if ((f.type == FieldSpec::Memo || !f.heading.isEmpty()) && slot % desc.columnsPerRow != 0)
            slot += desc.columnsPerRow - slot % desc.columnsPerRow;
        // With two places per row and slot at 3, the step above moves slot to 4, the heading fills
        // row 2, and the field itself starts at slot 6, which is row 3.
        if (!f.heading.isEmpty()) {
            auto* heading = new QLabel(f.heading, this);
            QFont bold = heading->font();
            bold.setBold(true);
            heading->setFont(bold);
            grid->addWidget(heading, slot / desc.columnsPerRow, 0, 1, desc.columnsPerRow * 3);
            slot += desc.columnsPerRow;
        }
        const int row = slot / desc.columnsPerRow;
        const int col = (slot % desc.columnsPerRow) * 3;
        // A text box uses up its whole row: placed at slot 4 of a two-place form, it sends the
        // next field to slot 6.
        slot += f.type == FieldSpec::Memo ? desc.columnsPerRow : 1;
        if (f.type != FieldSpec::Check)
            grid->addWidget(new QLabel(f.label, this), row, col, f.type == FieldSpec::Memo ? Qt::AlignTop : Qt::Alignment());
        if (f.type == FieldSpec::Memo) {
            // Spans everything right of the label, five grid columns in a two-place form, so there
            // is no extras cell left and the loop moves on.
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
            // The lambda holds its own copy of the field spec, since a click comes long after the
            // loop's reference has gone.
            connect(b, &QPushButton::clicked, this, [this, f, b] {
                Guarded([&] { onPick(f); });
                // A date button that shows only with the focus is put away after its pick; it
                // comes back when the field next gets the focus.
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

    // The names are looked up now, so only widgets that exist at the end of this constructor get
    // the filter. A widget added later can still be a target of Enter, because eventFilter looks
    // up the next name when the key is pressed.
    for (const QString& name : desc.enterChain)
        if (!name.isEmpty())
            if (QWidget* w = findChild<QWidget*>(name)) w->installEventFilter(this);
    // The name field may be in the Enter chain as well. Qt keeps one entry for a filter installed
    // twice on an object, so each event is still handled once.
    if (!desc.nameField.isEmpty() && !desc.codeField.isEmpty())
        if (QWidget* w = findChild<QWidget*>(desc.nameField)) w->installEventFilter(this);
}

QPushButton* MasterForm::addButton(const QString& caption, const QString& objectName, QPushButton* before) {
    QPushButton* b = NamedButton(this, objectName, caption);
    // A `before` that is null or not directly in this row gives -1, and the button goes to the
    // end.
    const int at = before ? m_buttonRow->indexOf(before) : -1;
    if (at >= 0)
        m_buttonRow->insertWidget(at, b);
    else
        m_buttonRow->addWidget(b);
    return b;
}

// The button row is the last item of the outer layout, so a section goes just above it and below
// earlier sections. With fields and buttons only, the count is 2 and the section gets index 1; the
// next one gets index 2.
void MasterForm::addSection(QWidget* section) { m_outer->insertWidget(m_outer->count() - 1, section); }

// The first call moves the fields panel into a new tab widget; later calls only add their page,
// and their fieldsTitle is not used. Fields stay reachable after the move, because m_fields holds
// pointers and findChild searches nested children.
void MasterForm::addPage(const QString& fieldsTitle, const QString& title, QWidget* page) {
    if (!m_pages) {
        m_pages = new QTabWidget(this);
        m_pages->setObjectName(QStringLiteral("PageControl1"));
        m_outer->removeWidget(m_fieldsPanel);
        m_fieldsPanel->layout()->setContentsMargins(9, 9, 9, 9);
        m_pages->addTab(m_fieldsPanel, fieldsTitle);
        // Index 0 puts the tabs where the panel was, above any sections added before.
        m_outer->insertWidget(0, m_pages);
    }
    m_pages->addTab(page, title);
}

// Null for a column that has no field on the form; text() and setText() absorb that case.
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
        // A field whose column the row does not carry keeps what it has.
        if (row.fieldIndex(f.column) < 0) continue;
        const QVariant v = row.value(f.column);
        setText(f.column, Fmt::cell(v));
    }
    // Taking a non-zero iid makes editing() true: the next save updates that row, and showEvent no
    // longer clears the form.
    if (row.fieldIndex(QStringLiteral("iid")) >= 0) m_iid = row.integer(QStringLiteral("iid"));
}

void MasterForm::preset(const QString& column, const QString& text) {
    // Remembering the value is what makes it last. clearFields skips the columns listed here and
    // startNew writes them again, whereas a plain setText before the show of an add form is wiped
    // when clearOnShow is set.
    m_presets.insert(column.toLower(), text);
    MarkProposalField(qobject_cast<QLineEdit*>(field(column)));
    setText(column, text);
}

void MasterForm::clearFields() {
    for (const FieldSpec& f : m_spec.fields) {
        if (m_presets.contains(f.column.toLower())) continue;
        QWidget* w = field(f.column);
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->clear();
        if (auto* m = qobject_cast<QPlainTextEdit*>(w)) m->clear();
        // With clearCombos off, combo boxes carry their choice over to the next record.
        if (auto* c = qobject_cast<QComboBox*>(w); c && m_spec.clearCombos) {
            c->setCurrentIndex(-1);
            // An editable combo box can hold typed text that matches no item, so the text is
            // emptied as well as the index.
            if (c->isEditable()) c->setEditText(QString());
        }
        if (auto* b = qobject_cast<QCheckBox*>(w)) b->setChecked(false);
    }
}

// The order matters: the iid goes first so that the form no longer counts as filled from a row,
// then fields are cleared, presets written, today's dates set, and the number fetched last. A
// column that is both preset and in todayColumns therefore ends with today's date.
void MasterForm::startNew() {
    m_iid = 0;
    ForgetTyping(this);
    clearFields();
    for (auto i = m_presets.constBegin(); i != m_presets.constEnd(); ++i) setText(i.key(), i.value());
    for (const QString& c : m_spec.todayColumns) setText(c, Fmt::date(QDate::currentDate()));
    if (m_spec.record.numbered && !m_presets.contains(QStringLiteral("djh")))
        setText(QStringLiteral("djh"), NextDocumentNo(*m_spec.record.numbered));
}

// The keys are the column names as the spec spells them, not lower-cased. Hidden fields are
// included, which is how the number in edjh reaches the save.
Master::Texts MasterForm::collect() const {
    Master::Texts t;
    for (const FieldSpec& f : m_spec.fields) t.insert(f.column, text(f.column));
    return t;
}

void MasterForm::refuse(const Master::Refusal& r) {
    if (!r.message.isEmpty()) Prompt::warning(r.message);   // none: the operator answered already
    // A column without a field on the form leaves the focus where it is.
    if (!r.column.isEmpty())
        if (QWidget* w = field(r.column)) w->setFocus();
}

void MasterForm::writeWith(const Master::Texts&, qint64) {}

// A refusal returns before the commit, so only a complete write, writeWith's rows included, is
// committed. For an edit *iid already holds the row's id from the caller; for an insert
// InsertRecord receives the pointer, so writeWith is handed the row's id in both cases.
std::optional<Master::Refusal> MasterForm::writeRecord(const Master::Texts& t, qint64* iid) {
    Transaction tx;
    const auto refusal = editing() ? Master::UpdateRecord(m_spec.record, t, m_iid)
                                   : Master::InsertRecord(m_spec.record, t, iid);
    if (refusal) return refusal;
    writeWith(t, *iid);
    tx.commit();
    return std::nullopt;
}

// Gathers the texts, runs writeRecord and then the follow-up steps. Both kinds of refusal, one
// returned by writeRecord and one made from an InputError, end in refuse() with the form still
// open and its input intact.
bool MasterForm::save() {
    bool written = false;
    // The number the clerk sees (a hidden one names nothing to him).
    const QWidget* numberField = m_spec.record.numbered && !editing() ? field(QStringLiteral("djh")) : nullptr;
    // isHidden is true for a field hidden on purpose but not for one on a tab page that is merely
    // behind another, so a number on a back page still counts as shown. The text is read before
    // the save because startNew replaces it.
    const QString shown = numberField && !numberField->isHidden() ? text(QStringLiteral("djh")) : QString();
    m_numberNote.clear();
    GuardedSave(
        [&] {
            const Master::Texts t = collect();
            // A local copy: an insert does not change m_iid, so an add form remains an add form
            // and afterWrite goes on to the next record instead of closing.
            qint64 iid = m_iid;
            // The result is dropped on purpose: a number left by an earlier save must not be taken
            // for this one's when the note is made below.
            TakeLastSavedDocumentNo();
            std::optional<Master::Refusal> refusal;
            try {
                // A number out of range or a text too long, found wherever the save checks
                // it, names the field by its caption and puts the focus there.
                QHash<QString, QString> captions;
                for (const FieldSpec& f : m_spec.fields) captions.insert(f.column, f.label.trimmed());
                const FieldCaptions inHand(captions);
                refusal = writeRecord(t, &iid);
            } catch (const InputError& e) {
                // An error about a column this form does not show has no field to point at, so it
                // goes on to GuardedSave instead of becoming a refusal.
                if (e.column.isEmpty() || !field(e.column)) throw;
                refusal = Master::Refusal{e.message, e.column};
            }
            if (refusal) {
                refuse(*refusal);
                return;
            }
            // Set as soon as the record is stored and before the callbacks, so the result speaks
            // of the write and not of the steps after it.
            written = true;
            // Made before afterWrite, whose message takes the note through savedMessage().
            m_numberNote = NumberChangedNote(shown, TakeLastSavedDocumentNo());
            if (m_afterSave) m_afterSave();
            afterWrite();
        },
        [&] {
            // The opener still has to reload, but `written` stays false, as this attempt stored
            // nothing itself.
            if (m_afterSave) m_afterSave();
            afterAlreadySaved();
        });
    return written;
}

QString MasterForm::savedMessage(const QString& text) const { return text + m_numberNote; }

// Leaner than afterWrite: nothing from keptForNext is carried over and no message is shown here.
void MasterForm::afterAlreadySaved() {
    m_presets.remove(QStringLiteral("djh"));
    startNew();
    focusFirst();
}

void MasterForm::afterWrite() {
    if (editing()) {
        if (!m_spec.editMessage.isEmpty()) Prompt::info(m_spec.editMessage);
        accept();
        return;
    }
    m_presets.remove(QStringLiteral("djh"));   // a number handed over is used once
    QHash<QString, QString> kept;
    // The texts are read before startNew clears them and written back after it, so a kept column
    // wins over a preset or today's date in the same column.
    for (const QString& c : m_spec.keptForNext) kept.insert(c, text(c));
    startNew();
    for (auto i = kept.constBegin(); i != kept.constEnd(); ++i) setText(i.key(), i.value());
    focusFirst();
    // The message comes last, when the next record is already set up behind it.
    if (!m_spec.addMessage.isEmpty()) Prompt::info(savedMessage(m_spec.addMessage));
}

// A named field is final: if no widget has that name, the focus stays where it is and the search
// below is not tried.
void MasterForm::focusFirst() {
    const QString named = m_spec.firstField.isEmpty() ? m_spec.nameField : m_spec.firstField;
    if (!named.isEmpty()) {
        if (QWidget* w = findChild<QWidget*>(named)) w->setFocus();
        return;
    }
    // No field named: the first field that takes typing.
    for (const FieldSpec& f : m_spec.fields) {
        QWidget* w = findChild<QWidget*>(f.objectName);
        // Tests isHidden rather than visibility, because a field can count as not visible merely
        // while its window or page is not on screen.
        if (!w || f.hidden || w->isHidden() || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus) continue;
        if (auto* e = qobject_cast<QLineEdit*>(w); e && e->isReadOnly()) continue;
        w->setFocus();
        return;
    }
}

// Calls onPick directly, without the Guarded wrapper of the button's click, so an exception from
// the picker reaches the caller. A column without a picker does nothing.
void MasterForm::pick(const QString& column) {
    for (const FieldSpec& f : m_spec.fields)
        if (f.column.compare(column, Qt::CaseInsensitive) == 0 && f.pick != FieldSpec::NoPick) onPick(f);
}

// Runs one of three pickers: the date dialog, the field's own pickWith, or a lookup dialog. In
// each case the focus moves to pickNext after a pick, or regardless of one when pickNextAlways is
// set.
void MasterForm::onPick(const FieldSpec& f) {
    QWidget* target = field(f.column);
    bool picked = false;
    if (f.pick == FieldSpec::Date) {
        const QDate d = PickDate(this);
        // Without a valid date the field keeps its text.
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
        // A Lookup field names the column it takes; the fixed kinds take the name field the
        // provider gives for them.
        const QString take = f.pick == FieldSpec::Lookup ? f.take : nameField(kind);
        if (f.pick == FieldSpec::Custom) {
            // A Custom field without a pickWith counts as nothing picked. The function fills the
            // form itself, so this branch handles the focus and leaves before the lookup code.
            picked = f.pickWith && f.pickWith(*this);
            if ((picked || f.pickNextAlways) && !f.pickNext.isEmpty())
                if (QWidget* next = findChild<QWidget*>(f.pickNext)) next->setFocus();
            return;
        }
        std::optional<Lookups::PickedRow> row;
        // A loader supplies its own statement for the dialog; without one, Pick lists by kind
        // alone. If nothing is chosen, row stays empty and the form is unchanged.
        if (f.lookupLoad) {
            Query q;
            f.lookupLoad(q);
            if (Lookups::Show(kind, q, this)) row = Lookups::PickedRow(q);
        } else {
            row = Lookups::Pick(kind, this);
        }
        if (row) {
            // An empty `take` leaves the field itself alone, while the copies below are still
            // made.
            if (!take.isEmpty()) SetWidgetText(target, row->text(take));
            for (const auto& c : f.copies) setText(c.second, row->text(c.first));
            picked = true;
        }
    }
    if ((picked || f.pickNextAlways) && !f.pickNext.isEmpty())
        if (QWidget* next = findChild<QWidget*>(f.pickNext)) next->setFocus();
}

// Serves the Enter chain and the quick code. For the chain A, B, "", C, D, Enter in A goes to B,
// in B it stays, in C it goes to D, and in D it saves if enterLastSaves is set.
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
                // The key is used up even when the focus does not move. Passed on, it could reach
                // QDialog, which answers Enter by pressing the default button.
                return true;
            }
        }
    } else if (e->type() == QEvent::FocusOut && o->objectName() == m_spec.nameField && !m_spec.codeField.isEmpty()) {
        const QString name = WidgetText(static_cast<QWidget*>(o));
        QWidget* code = findChild<QWidget*>(m_spec.codeField);
        // Each time a filled name is left, the code is worked out anew and replaces what the code
        // field held. An empty name clears it only with emptyNameClearsCode.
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
        // Called on the dialog, focusWidget() gives the child that holds or will receive its
        // focus, so a field chosen by the opener is respected. A read-only line edit does not
        // count as chosen.
        if (!focusWidget() || (at && at->isReadOnly())) focusFirst();
        return;
    }
    Guarded([&] { startNew(); });
    focusFirst();
}

// The base of the other shorthands: a plain text field, with everything not passed left at the
// defaults of FieldSpec.
FieldSpec Field(const QString& column, const QString& label, const QString& objectName, FieldSpec::Pick pick) {
    FieldSpec f;
    f.column = column;
    f.label = label;
    f.objectName = objectName;
    f.pick = pick;
    return f;
}

// The box stays editable, as comboEditable is true by default; a window that wants a fixed list
// has to switch it off on the result.
FieldSpec ComboField(const QString& column, const QString& label, const QString& objectName, const QStringList& items) {
    FieldSpec f = Field(column, label, objectName);
    f.type = FieldSpec::Combo;
    f.items = items;
    return f;
}

// Hidden but still part of the record: clearFields unticks it, so a new record is collected with
// "否" unless something ticks it.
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

// An empty `load` makes onPick use the standard listing of the kind.
FieldSpec LookupField(const QString& column, const QString& label, const QString& objectName, Lookups::Kind kind,
                      const QString& take, std::function<void(Query&)> load) {
    FieldSpec f = Field(column, label, objectName, FieldSpec::Lookup);
    f.lookup = kind;
    f.take = take;
    f.lookupLoad = std::move(load);
    return f;
}

// The column to take is asked of the provider when the spec is built, so the provider has to be
// set up by then. The loader asks again at each pick and holds `which` by value, since it runs
// long after this call.
FieldSpec VehicleField(const QString& column, const QString& label, const QString& objectName,
                       Lookups::VehicleChoice which) {
    return LookupField(column, label, objectName, Lookups::Kind::Vehicle, nameField(Lookups::Kind::Vehicle),
                       [which](Query& q) {
                           if (Lookups::provider().loadVehicles) Lookups::provider().loadVehicles(q, which);
                       });
}

// The form gives it a whole row, and sets no length limit on it.
FieldSpec MemoField(const QString& column, const QString& label, const QString& objectName) {
    FieldSpec f = Field(column, label, objectName);
    f.type = FieldSpec::Memo;
    return f;
}

// Read-only stops typing, not the program: startNew still writes the next number into it by
// setText, and collect hands it to the save.
FieldSpec NumberNoField() {
    FieldSpec f = Field(QStringLiteral("djh"), QStringLiteral("单据号"), QStringLiteral("edjh"));
    f.hidden = true;
    f.readOnly = true;
    return f;
}
