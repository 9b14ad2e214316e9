#include "core/ui/keyboard.h"

#include "core/db/database.h"
#include "core/db/writekept.h"
#include "core/ui/prompt.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

namespace {

const char* const kTyped = "jyclTyped";
const char* const kEscCloses = "jyclEscCloses";
const char* const kOwnEnter = "jyclOwnEnter";
const char* const kProposal = "jyclProposal";

bool isEnter(const QKeyEvent* k) {
    return (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !(k->modifiers() & ~Qt::KeypadModifier);
}

bool isEditable(QObject* o) {
    if (auto* e = qobject_cast<QLineEdit*>(o)) return !e->isReadOnly() && e->isEnabled();
    if (auto* t = qobject_cast<QTextEdit*>(o)) return !t->isReadOnly();
    if (auto* t = qobject_cast<QPlainTextEdit*>(o)) return !t->isReadOnly();
    if (auto* s = qobject_cast<QAbstractSpinBox*>(o)) return !s->isReadOnly();
    if (auto* v = qobject_cast<QAbstractItemView*>(o)) return v->editTriggers() != QAbstractItemView::NoEditTriggers;
    if (auto* c = qobject_cast<QComboBox*>(o)) return c->isEditable();
    return false;
}

// The program's own entry dialog a widget sits in. Qt's stock dialogs (message boxes, file,
// print and progress dialogs) and the pickers that say so keep their own Esc.
QDialog* entryDialog(QObject* o) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w) return nullptr;
    auto* d = qobject_cast<QDialog*>(w->window());
    if (!d || d->property(kEscCloses).toBool()) return nullptr;
    for (const char* stock : {"QMessageBox", "QFileDialog", "QInputDialog", "QProgressDialog", "QAbstractPrintDialog",
                              "QPrintPreviewDialog", "QPageSetupDialog", "QColorDialog", "QFontDialog", "QErrorMessage"})
        if (d->inherits(stock)) return nullptr;
    return d;
}

bool isSeededZero(const QLineEdit* e) { return !e->isReadOnly() && e->text() == QStringLiteral("0"); }

// A proposal still stands while the text is the program's: setText clears the modified
// flag, the clerk's typing sets it.
bool holdsProposal(const QLineEdit* e) {
    return e->property(kProposal).toBool() && !e->isReadOnly() && !e->text().isEmpty() && !e->isModified();
}

bool selectsOnFocus(const QLineEdit* e) { return isSeededZero(e) || holdsProposal(e); }

class KeyboardConventions : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override {
        switch (ev->type()) {
        case QEvent::KeyPress: return keyPress(obj, static_cast<QKeyEvent*>(ev));
        case QEvent::FocusIn: return focusIn(obj, static_cast<QFocusEvent*>(ev));
        case QEvent::MouseButtonRelease: mouseRelease(obj); break;
        default: break;
        }
        return false;
    }

private:
    bool keyPress(QObject* obj, QKeyEvent* k) {
        if (isEnter(k)) {
            auto* b = qobject_cast<QAbstractButton*>(obj);
            if (b && (qobject_cast<QPushButton*>(b) || qobject_cast<QToolButton*>(b)) && b->isEnabled() && b->hasFocus() &&
                !b->window()->property(kOwnEnter).toBool()) {
                b->click();
                return true;
            }
            // A focus moved while this Enter is handled counts as moved by the keyboard.
            if (!m_enter) {
                m_enter = true;
                QTimer::singleShot(0, this, [this] { m_enter = false; });
            }
            return false;
        }
        if (skipsSeparator(obj, k)) return true;
        QDialog* dialog = entryDialog(obj);
        if (!dialog) return false;
        if (k->key() == Qt::Key_Escape && k->modifiers() == Qt::NoModifier) {
            // Only the Esc that reaches the dialog itself would close it: an open editor of a
            // grid or a drop-down takes its own Esc first.
            if (obj != dialog || !dialog->property(kTyped).toBool()) return false;
            if (Prompt::ask(QStringLiteral("输入的内容还没有保存，确定要放弃吗？"))) {
                dialog->setProperty(kTyped, false);
                return false;   // the dialog closes as Esc closes it
            }
            return true;
        }
        const bool changes = (!k->text().isEmpty() && k->text().at(0).isPrint()) || k->key() == Qt::Key_Backspace ||
                             k->key() == Qt::Key_Delete || k->matches(QKeySequence::Paste) ||
                             k->matches(QKeySequence::Cut);
        if (changes && isEditable(obj)) dialog->setProperty(kTyped, true);
        return false;
    }

    // A time box moves on to the next part by itself once a part is typed in full ("08"): the
    // separator typed next ("08:30") would skip a part, so a separator typed at the start of
    // a part is passed over.
    static bool skipsSeparator(QObject* obj, const QKeyEvent* k) {
        auto* t = qobject_cast<QDateTimeEdit*>(obj);
        if (!t || k->text().size() != 1 || k->text().at(0).isLetterOrNumber() || !k->text().at(0).isPrint()) return false;
        const QLineEdit* line = t->findChild<QLineEdit*>();
        if (!line) return false;
        const int at = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        return at == 0 || (at <= line->text().size() && !line->text().at(at - 1).isDigit());
    }

    bool focusIn(QObject* obj, QFocusEvent* f) {
        if (f->reason() == Qt::MouseFocusReason) {
            // The click's own press and release would drop a selection made now: select on
            // the release.
            // (A proposal field may get its proposal as it takes the focus: looked at then.)
            if (auto* e = qobject_cast<QLineEdit*>(obj); e && (selectsOnFocus(e) || e->property(kProposal).toBool()))
                m_clicked = e;
            else if (auto* t = qobject_cast<QDateTimeEdit*>(obj)) m_clicked = t;
            return false;
        }
        if (f->reason() != Qt::OtherFocusReason && f->reason() != Qt::ActiveWindowFocusReason) return false;
        auto* e = qobject_cast<QLineEdit*>(obj);
        if (!e && !qobject_cast<QAbstractSpinBox*>(obj)) return false;
        const bool byEnter = m_enter && f->reason() == Qt::OtherFocusReason;
        if (!byEnter && !(e && selectsOnFocus(e))) return false;
        // Delivered as a Tab focus, which selects the text.
        QFocusEvent asTab(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(obj, &asTab);
        return true;
    }

    void mouseRelease(QObject* obj) {
        if (!m_clicked || (obj != m_clicked.data() && obj->parent() != m_clicked.data())) return;
        QWidget* w = m_clicked;
        m_clicked = nullptr;
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            if (selectsOnFocus(e) && !e->hasSelectedText()) e->selectAll();
        } else if (auto* t = qobject_cast<QDateTimeEdit*>(w)) {
            if (t->currentSection() != QDateTimeEdit::NoSection) t->setSelectedSection(t->currentSection());
        }
    }

    bool m_enter = false;
    QPointer<QWidget> m_clicked;
};

}  // namespace

void InstallKeyboardConventions() {
    static KeyboardConventions* installed = nullptr;
    if (installed || !qApp) return;
    installed = new KeyboardConventions(qApp);
    qApp->installEventFilter(installed);
    // A save kept in the database is the input of the dialog it was made from: what was typed
    // there is no longer at risk (the fields may hold it still, or have been emptied for the
    // next record).
    Database::setWriteKeptHook([] {
        for (QWidget* w : {QApplication::activeModalWidget(), QApplication::activeWindow()})
            if (QDialog* d = entryDialog(w)) ForgetTyping(d);
    });
}

void MarkProposalField(QLineEdit* edit) {
    if (edit) edit->setProperty(kProposal, true);
}

void LetEscClose(QWidget* dialog) {
    if (dialog) dialog->setProperty(kEscCloses, true);
}

void KeepOwnEnter(QWidget* window) {
    if (window) window->setProperty(kOwnEnter, true);
}

void ForgetTyping(QWidget* dialog) {
    if (dialog) dialog->setProperty(kTyped, false);
}
