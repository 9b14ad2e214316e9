#include "core/ui/widgetkit.h"

#include "core/db/database.h"
#include "core/ui/guard.h"
#include "core/helpers.h"
#include "core/ui/prompt.h"
#include "core/textlimits.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QHelpEvent>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QToolTip>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>

#include <algorithm>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTimeEdit>

QPushButton* NamedButton(QWidget* parent, const QString& name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

QLineEdit* NamedEdit(QWidget* parent, const QString& name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    ShowTextFromStart(e);
    return e;
}

void FitFieldWidth(QLineEdit* edit, int characters) {
    characters = std::min(characters, kWholeValueCharacters);
    if (characters <= 0) return;
    const QFontMetrics fm = edit->fontMetrics();
    // The frame and margins of the field: its size hint is 17 x-widths of text inside them.
    const int frame = edit->sizeHint().width() - fm.horizontalAdvance(QLatin1Char('x')) * 17;
    const int wanted = fm.horizontalAdvance(QString(characters, QLatin1Char('0'))) + frame + 2;
    if (edit->minimumWidth() < wanted) edit->setMinimumWidth(wanted);
}

namespace {

// Puts the cursor of its field home after a text the program put there. A typed change
// announces itself (textEdited) right after textChanged, so the move waits for the event
// loop and is dropped when the change was typed.
class FromStart : public QObject {
public:
    explicit FromStart(QLineEdit* edit) : QObject(edit) {
        setObjectName(QStringLiteral("showsFromStart"));
        connect(edit, &QLineEdit::textChanged, this, [this, edit] {
            if (m_pending) return;
            m_pending = true;
            QMetaObject::invokeMethod(
                this,
                [this, edit] {
                    if (m_pending && !edit->hasFocus()) edit->setCursorPosition(0);
                    m_pending = false;
                },
                Qt::QueuedConnection);
        });
        connect(edit, &QLineEdit::textEdited, this, [this] { m_pending = false; });
    }

private:
    bool m_pending = false;
};

}  // namespace

void ShowTextFromStart(QLineEdit* edit) {
    if (!edit->findChild<FromStart*>(QStringLiteral("showsFromStart"), Qt::FindDirectChildrenOnly)) new FromStart(edit);
}

QTimeEdit* NamedTimeEdit(QWidget* parent, const QString& name) {
    auto* t = new QTimeEdit(parent);
    t->setObjectName(name);
    t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return t;
}

void SetUpPickerButton(QPushButton* button) {
    button->setAutoDefault(false);
    button->setDefault(false);
    QSizePolicy sp(QSizePolicy::Fixed, QSizePolicy::Fixed);
    sp.setRetainSizeWhenHidden(true);
    button->setSizePolicy(sp);
}

CountBar MakeCountBar(QWidget* parent, const QString& caption, const QString& barName, const QString& countName) {
    auto* bar = new QStatusBar(parent);
    bar->setObjectName(barName);
    bar->setSizeGripEnabled(false);
    bar->addWidget(new QLabel(caption, bar));
    auto* count = new QLabel(bar);
    count->setObjectName(countName);
    bar->addWidget(count, 1);
    return {bar, count};
}

namespace {

// Drops typed printable characters that `allowed` refuses, saying `refusal` when given.
// Navigation and editing keys carry no text (or a control character) and pass.
class TypedKeyFilter : public QObject {
public:
    TypedKeyFilter(QObject* parent, bool (*allowed)(QChar), QString refusal, bool beep = false)
        : QObject(parent), m_allowed(allowed), m_refusal(std::move(refusal)), m_beep(beep) {}

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (ev->type() == QEvent::KeyPress) {
            const QString t = static_cast<QKeyEvent*>(ev)->text();
            if (t.size() == 1 && t[0].isPrint() && !m_allowed(t[0])) {
                if (!m_refusal.isEmpty()) Prompt::info(m_refusal);
                if (m_beep) QApplication::beep();
                return true;
            }
        }
        return QObject::eventFilter(obj, ev);
    }

private:
    bool (*m_allowed)(QChar);
    QString m_refusal;
    bool m_beep;
};

bool numericKey(QChar c) {
    FilterNumericKey(c);
    return !c.isNull();
}

bool digitKey(QChar c) { return c >= u'0' && c <= u'9'; }

bool letterOrDigitKey(QChar c) { return digitKey(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

}  // namespace

void InstallNumericFilter(QLineEdit* edit) { edit->installEventFilter(new TypedKeyFilter(edit, numericKey, {})); }

void InstallDigitsFilter(QLineEdit* edit, const QString& refusal) {
    edit->installEventFilter(new TypedKeyFilter(edit, digitKey, refusal));
}

void InstallLettersDigitsFilter(QLineEdit* edit) {
    edit->installEventFilter(new TypedKeyFilter(edit, letterOrDigitKey, {}, true));
}

void LimitToColumn(QLineEdit* edit, const QString& table, const QString& column, const QString& connection) {
    const int limit = Database::textLength(connection, table, column);
    if (limit > 0) {
        edit->setMaxLength(limit);
        FitFieldWidth(edit, limit);
    }
    ShowTextFromStart(edit);
}

namespace {

// Runs a lookup list's fill again when its widget is used, until the fill succeeds. A click
// lands on the text of an editable combo and on the viewport of a list, so those are watched
// as well.
class RefillOnUse : public QObject {
public:
    RefillOnUse(QWidget* widget, std::function<void()> fill) : QObject(widget), m_fill(std::move(fill)) {
        m_watched << widget;
        if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->lineEdit())
            m_watched << combo->lineEdit();
        if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) m_watched << area->viewport();
        for (QObject* w : std::as_const(m_watched)) w->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
            break;
        default:
            return QObject::eventFilter(watched, e);
        }
        if (m_running) return false;
        m_running = true;
        const bool filled = Guarded(m_fill);
        m_running = false;
        if (filled) {
            for (QObject* w : std::as_const(m_watched))
                if (w) w->removeEventFilter(this);
            deleteLater();
        }
        // A click that found the list still unreadable opens nothing.
        return !filled && e->type() == QEvent::MouseButtonPress;
    }

private:
    std::function<void()> m_fill;
    QList<QPointer<QObject>> m_watched;
    bool m_running = false;
};

}  // namespace

bool FillOnUse(QWidget* widget, const std::function<void()>& fill) {
    if (Guarded(fill)) return true;
    new RefillOnUse(widget, fill);
    return false;
}

bool FillChoicesOnUse(QComboBox* box, const std::function<QStringList()>& read) {
    return FillOnUse(box, [box, read] {
        const QStringList choices = read();
        const QString shown = box->currentText();
        box->clear();
        box->addItems(choices);
        box->setCurrentIndex(-1);
        box->setCurrentText(shown);
    });
}

namespace {

// Room a line edit gives its text: its width less its frame and margins.
int textRoom(const QLineEdit* e) {
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
    const QMargins m = e->textMargins();
    return r.width() - m.left() - m.right() - 4;
}

// The whole of a value that its control cuts, for the control's tooltip; empty when it fits.
QString cutValue(QObject* obj, const QPoint& at) {
    if (auto* e = qobject_cast<QLineEdit*>(obj)) {
        if ((!e->isReadOnly() && e->isEnabled()) || e->echoMode() != QLineEdit::Normal) return {};
        return e->fontMetrics().horizontalAdvance(e->text()) > textRoom(e) ? e->text() : QString();
    }
    if (auto* c = qobject_cast<QComboBox*>(obj)) {
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = c->isEditable();
        const QRect r = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
        return c->fontMetrics().horizontalAdvance(c->currentText()) > r.width() - 4 ? c->currentText() : QString();
    }
    auto* viewport = qobject_cast<QWidget*>(obj);
    auto* view = viewport ? qobject_cast<QAbstractItemView*>(viewport->parentWidget()) : nullptr;
    if (!view || view->viewport() != viewport) return {};
    const QModelIndex i = view->indexAt(at);
    if (!i.isValid() || i.data(Qt::ToolTipRole).isValid()) return {};
    const QString text = i.data(Qt::DisplayRole).toString();
    return view->fontMetrics().horizontalAdvance(text) > view->visualRect(i).width() - 8 ? text : QString();
}

// Shows a long value whole where its control cannot grow: a read-only or disabled field, a
// combo or a grid cell that cuts its text shows the text as its tooltip; a drop-down list opens
// as wide as its longest item.
class WholeValues : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (ev->type() == QEvent::ToolTip) {
            const auto* help = static_cast<QHelpEvent*>(ev);
            auto* w = qobject_cast<QWidget*>(obj);
            if (!w || !w->toolTip().isEmpty()) return false;
            const QString whole = cutValue(obj, help->pos());
            if (whole.isEmpty()) return false;
            QToolTip::showText(help->globalPos(), whole, w);
            return true;
        }
        if (ev->type() == QEvent::MouseButtonPress || ev->type() == QEvent::KeyPress) {
            auto* c = qobject_cast<QComboBox*>(obj);
            if (!c) {
                auto* e = qobject_cast<QLineEdit*>(obj);
                c = e ? qobject_cast<QComboBox*>(e->parentWidget()) : nullptr;
            }
            if (c) WidenDropDown(c);
        }
        return false;
    }
};

}  // namespace

void WidenDropDown(QComboBox* box) {
    QAbstractItemView* view = box->view();
    if (!view || box->count() == 0) return;
    const int frame = 2 * view->frameWidth() + view->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 16;
    view->setMinimumWidth(std::min(view->sizeHintForColumn(0) + frame, 900));
}

void InstallWholeValues() {
    static WholeValues* installed = nullptr;
    if (installed || !qApp) return;
    installed = new WholeValues(qApp);
    qApp->installEventFilter(installed);
}

void FitColumnsToValues(QTableView* view, int widest) {
    view->resizeColumnsToContents();
    for (int c = 0; c < view->model()->columnCount(); ++c)
        if (view->columnWidth(c) > widest) view->setColumnWidth(c, widest);
}
