/*
 * Lets the user pick a date in a month-calendar dialog and writes it into a line edit.
 * AttachDatePicker connects an edit and its button: a click goes to PickDate, which runs a
 * TBrDateForm, or hands it to the script when one is set, and returns a valid date only if the
 * form was accepted. Inside the form the calendar holds the one selected date; buttons, shortcuts
 * and labels all work from it. PickerFocus shows and hides the button with the focus, and the
 * click handler switches it off through m_busy while the dialog is up.
 */
#include "core/ui/datepicker.h"
#include "core/ui/keyboard.h"

#include <algorithm>

#include "core/formats.h"
#include "core/ui/guard.h"
#include "core/ui/widgetkit.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QKeyEvent>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// While this is empty PickDate runs the dialog; a script once set serves every later call until
// another, or an empty one, replaces it.
std::function<void(TBrDateForm&)> g_script;

// The size is in pixels, not points, so it does not grow with the screen's font scaling. The
// families are tried in order, so a machine without SimSun falls back to a Noto font.
QFont songti(int px, bool bold) {
    QFont f(QStringLiteral("SimSun"));
    f.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("Noto Serif CJK SC"),
                   QStringLiteral("Noto Sans CJK SC")});
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}
}  // namespace

TBrDateForm::TBrDateForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("BrDateForm"));
    LetEscClose(this);
    KeepOwnEnter(this);
    setWindowTitle(QStringLiteral("选择日期"));
    setFont(songti(12, true));
    // Child widgets inherit the dialog's bold font, so the calendar and each label and button are
    // given the plain one explicitly.
    const QFont plain = songti(12, false);

    Calendar = new QCalendarWidget(this);
    Calendar->setObjectName(QStringLiteral("Calendar"));
    Calendar->setFont(plain);
    Calendar->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    // Comes after setLocale, because a change of locale puts the week's first day back to the
    // locale's own.
    Calendar->setFirstDayOfWeek(Qt::Sunday);
    Calendar->setGridVisible(true);
    Calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    Calendar->setNavigationBarVisible(false);
    Calendar->setSelectedDate(QDate::currentDate());

    auto label = [this, &plain](const QString& name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        l->setFont(plain);
        return l;
    };
    nf = label(QStringLiteral("nf"), {});
    yf = label(QStringLiteral("yf"), {});
    rq = label(QStringLiteral("rq"), {});
    auto* top = new QHBoxLayout;
    top->addWidget(nf);
    top->addWidget(label(QStringLiteral("Label1"), QStringLiteral("年")));
    top->addWidget(yf);
    top->addWidget(label(QStringLiteral("Label2"), QStringLiteral("月")));
    top->addWidget(rq);
    top->addWidget(label(QStringLiteral("Label3"), QStringLiteral("日")));
    top->addStretch();

    auto button = [this, &plain](const QString& name, const QString& text, bool flat) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setFont(plain);
        b->setFlat(flat);
        // Push buttons in a dialog are auto-default unless told otherwise, and a focused one would
        // then take over Enter from OKBtn.
        b->setAutoDefault(false);
        return b;
    };
    prioryear = button(QStringLiteral("prioryear"), QStringLiteral("上年&P"), true);
    nextyear = button(QStringLiteral("nextyear"), QStringLiteral("下年&N"), true);
    PrevMonthBtn = button(QStringLiteral("PrevMonthBtn"), QStringLiteral("上月&S"), true);
    NextMonthBtn = button(QStringLiteral("NextMonthBtn"), QStringLiteral("下月&X"), true);
    OKBtn = button(QStringLiteral("OKBtn"), QStringLiteral("确定&Y"), false);
    cancelBtn = button(QStringLiteral("cancelBtn"), QStringLiteral("关闭&C "), false);
    OKBtn->setDefault(true);

    auto* side = new QVBoxLayout;
    for (QPushButton* b : {prioryear, nextyear, PrevMonthBtn, NextMonthBtn}) side->addWidget(b);
    side->addStretch();
    side->addWidget(OKBtn);
    side->addWidget(cancelBtn);

    auto* grid = new QGridLayout(this);
    grid->addLayout(top, 0, 0);
    grid->addWidget(Calendar, 1, 0);
    grid->addLayout(side, 0, 1, 2, 1);

    // The four step buttons go through setSelectedDate, so the calendar page and the labels move
    // along with the date.
    connect(prioryear, &QPushButton::clicked, this, [this] { setSelectedDate(shiftYears(SelectedDate(), -1)); });
    connect(nextyear, &QPushButton::clicked, this, [this] { setSelectedDate(shiftYears(SelectedDate(), 1)); });
    connect(PrevMonthBtn, &QPushButton::clicked, this, [this] { setSelectedDate(shiftMonths(SelectedDate(), -1)); });
    connect(NextMonthBtn, &QPushButton::clicked, this, [this] { setSelectedDate(shiftMonths(SelectedDate(), 1)); });
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Enter on the calendar and a double-click on a day both come as activated.
    connect(Calendar, &QCalendarWidget::activated, this, [this] { OKBtn->click(); });
    connect(Calendar, &QCalendarWidget::selectionChanged, this, [this] { refreshLabels(); });
    // The letters of the buttons press them, with or without Alt.
    const std::pair<Qt::Key, QPushButton*> letters[] = {{Qt::Key_S, PrevMonthBtn}, {Qt::Key_X, NextMonthBtn},
                                                        {Qt::Key_P, prioryear},    {Qt::Key_N, nextyear},
                                                        {Qt::Key_Y, OKBtn},        {Qt::Key_C, cancelBtn}};
    for (const auto& [key, b] : letters) {
        // A key sequence without a modifier makes the bare letter work; Alt with the letter comes
        // from the & in the button's text.
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, b, &QPushButton::click);
    }
    // The calendar got its date before selectionChanged was connected, so the labels need this
    // first fill.
    refreshLabels();
}

QDate TBrDateForm::SelectedDate() const { return Calendar->selectedDate(); }

// An invalid date leaves the selection as it is. The labels are refreshed here as well because
// selecting the date already selected emits no selectionChanged.
void TBrDateForm::setSelectedDate(const QDate& d) {
    if (!d.isValid()) return;
    Calendar->setSelectedDate(d);
    Calendar->setCurrentPage(d.year(), d.month());
    refreshLabels();
}

// Stepping there and back need not return to the same day: 2026-01-31 plus one month is
// 2026-02-28, and minus one month from there is 2026-01-28.
QDate TBrDateForm::shiftMonths(const QDate& d, int months) { return d.addMonths(months); }
// Only 29 February can change its day here: 2024-02-29 plus one year is 2025-02-28.
QDate TBrDateForm::shiftYears(const QDate& d, int years) { return d.addYears(years); }

void TBrDateForm::refreshLabels() {
    const QDate d = SelectedDate();
    nf->setText(QString::number(d.year()));
    yf->setText(QString::number(d.month()));
    rq->setText(QString::number(d.day()));
}

void TBrDateForm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Enter on the calendar or on 确定 chooses 确定; elsewhere it only moves there.
        QWidget* f = focusWidget();
        if (!f || f == OKBtn || f == Calendar || Calendar->isAncestorOf(f)) OKBtn->click();
        else OKBtn->setFocus();
        // Returning here keeps Enter from QDialog, which would click the default button at once.
        // From a step button it thus takes two presses: the first moves to OKBtn, the second
        // accepts.
        return;
    }
    QDialog::keyPressEvent(e);
}

void TBrDateForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    refreshLabels();
    // With the focus on the calendar, arrow keys and Enter work as soon as the dialog shows.
    Calendar->setFocus();
}

void SetDatePickerScript(std::function<void(TBrDateForm&)> script) { g_script = std::move(script); }

QDate PickDate(QWidget* parent) {
    TBrDateForm form(parent);
    int result;
    if (g_script) {
        // The script runs without exec(), so the result is what its clicks on the buttons set; if
        // it clicks neither 确定 nor 关闭, the result stays Rejected and the date returned is invalid.
        g_script(form);
        result = form.result();
    } else {
        result = form.exec();
    }
    return result == QDialog::Accepted ? form.SelectedDate() : QDate();
}

namespace {

// Shows the button while the edit (or the button itself) has the focus.
class PickerFocus : public QObject {
public:
    // Owned by the button, so the filter lasts exactly as long as the button it shows and hides.
    PickerFocus(QLineEdit* edit, QPushButton* button) : QObject(button), m_edit(edit), m_button(button) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn && watched == m_edit && !m_busy) {
            m_button->setVisible(true);
        } else if (event->type() == QEvent::FocusOut && !m_busy) {
            // Qt has already recorded the new focus widget when it sends FocusOut, so a move
            // between edit and button keeps the button visible.
            QWidget* now = QApplication::focusWidget();
            if (now != m_button && now != m_edit) m_button->setVisible(false);
        }
        // The events are only watched; edit and button still handle them.
        return false;
    }
    // Set while the click handler runs, so that focus changes caused by the dialog do not show or
    // hide the button.
    bool m_busy = false;

private:
    QPointer<QWidget> m_edit;   // compared only: the edit may be half destroyed when its focus goes
    QPushButton* m_button;
};

}  // namespace

void AttachDatePicker(QLineEdit* edit, QPushButton* button, QWidget* next) {
    // A squeezed row never cuts a date down to its last digits.
    edit->setMinimumWidth(
        std::max(edit->minimumWidth(), edit->fontMetrics().horizontalAdvance(QStringLiteral("2026-12-31")) + 16));
    MarkProposalField(edit);   // a date proposed (today, a month back) is typed over whole
    SetUpPickerButton(button);
    button->setVisible(false);
    // The button must be able to take the focus, by Tab or click; the filter keeps it visible only
    // while it or the edit has it.
    button->setFocusPolicy(Qt::StrongFocus);
    // Tab from the field reaches its picker (shown while the field has the focus).
    QWidget::setTabOrder(edit, button);
    auto* focus = new PickerFocus(edit, button);
    edit->installEventFilter(focus);
    button->installEventFilter(focus);
    // The next field may be destroyed before a click comes; the pointer is then null and the focus
    // step is skipped.
    QPointer<QWidget> nextField(next);
    QObject::connect(button, &QPushButton::clicked, button, [edit, button, focus, nextField] {
        focus->m_busy = true;
        Guarded([&] {
            const QDate d = PickDate(edit->window());
            // After 关闭 the date is invalid, and the edit keeps its text.
            if (d.isValid()) {
                edit->setText(Fmt::date(d));
                if (nextField) nextField->setFocus();
            }
        });
        // The focus leaves the button before it hides (back to the edit after 关闭).
        if (button->hasFocus()) edit->setFocus();
        // Hidden while m_busy is still set; the filter reacts again only from the next focus
        // change on.
        button->setVisible(false);
        focus->m_busy = false;
    });
}

QPushButton* AttachDatePicker(QLineEdit* edit, const QString& buttonName, QWidget* next) {
    auto* button = new QPushButton(QStringLiteral(">>>"), edit->parentWidget());
    button->setObjectName(buttonName);
    AttachDatePicker(edit, button, next);
    return button;
}
