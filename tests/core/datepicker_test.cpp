/*
 * Drives the date picker through real clicks, keys and focus changes, first as a bare form and
 * then through the button that AttachDatePicker ties to a line edit. The form tests check the date
 * arithmetic, captions and keyboard. The attached tests register a callback with
 * SetDatePickerScript, which receives the form when the button opens it and presses one of its
 * buttons, so the result can be checked as soon as click() returns. That callback outlives the
 * statement that sets it, so both attached tests clear it after their last use.
 */
#include "core/ui/datepicker.h"
#include "core/ui/prompt.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

TEST(DatePicker, MonthAndYearButtons) {
    struct Case {
        QDate from;
        // A pointer to member lets the table name a button before any form exists; the loop
        // applies it to a fresh form for each case, so no date carries over.
        QPushButton* TBrDateForm::*button;
        QDate to;
    } cases[] = {
        {QDate(2024, 1, 31), &TBrDateForm::NextMonthBtn, QDate(2024, 2, 29)},   // leap year
        {QDate(2023, 1, 31), &TBrDateForm::NextMonthBtn, QDate(2023, 2, 28)},
        {QDate(2023, 3, 31), &TBrDateForm::PrevMonthBtn, QDate(2023, 2, 28)},
        {QDate(2023, 1, 15), &TBrDateForm::PrevMonthBtn, QDate(2022, 12, 15)},  // across the year end
        {QDate(2023, 12, 31), &TBrDateForm::NextMonthBtn, QDate(2024, 1, 31)},
        {QDate(2023, 5, 7), &TBrDateForm::prioryear, QDate(2022, 5, 7)},
        {QDate(2023, 5, 7), &TBrDateForm::nextyear, QDate(2024, 5, 7)},
        {QDate(2024, 2, 29), &TBrDateForm::nextyear, QDate(2025, 2, 28)},
    };
    for (const Case& c : cases) {
        TBrDateForm f;
        f.setSelectedDate(c.from);
        (f.*c.button)->click();
        // All cases share this line, so the start date is printed to tell which one failed.
        EXPECT_EQ(f.SelectedDate(), c.to) << c.from.toString(Qt::ISODate).toStdString();
        // The three fields hold plain numbers without leading zeros: 2024-02-29 reads "2024", "2"
        // and "29".
        EXPECT_EQ(f.nf->text(), QString::number(c.to.year()));
        EXPECT_EQ(f.yf->text(), QString::number(c.to.month()));
        EXPECT_EQ(f.rq->text(), QString::number(c.to.day()));
    }
}

TEST(DatePicker, CaptionsStartAndKeys) {
    TBrDateForm f;
    EXPECT_EQ(f.windowTitle(), "选择日期");
    EXPECT_EQ(f.SelectedDate(), QDate::currentDate());
    EXPECT_EQ(f.Calendar->firstDayOfWeek(), Qt::Sunday);
    EXPECT_EQ(f.prioryear->text(), "上年&P");
    EXPECT_EQ(f.nextyear->text(), "下年&N");
    EXPECT_EQ(f.PrevMonthBtn->text(), "上月&S");
    EXPECT_EQ(f.NextMonthBtn->text(), "下月&X");
    EXPECT_EQ(f.OKBtn->text(), "确定&Y");
    // The trailing space is part of the expected caption.
    EXPECT_EQ(f.cancelBtn->text(), "关闭&C ");
    EXPECT_TRUE(f.OKBtn->isDefault());
    EXPECT_FALSE(f.windowFlags() & Qt::WindowCloseButtonHint);

    // Enter on the calendar chooses 确定; Esc chooses 关闭.
    f.show();
    QTest::keyClick(f.Calendar, Qt::Key_Return);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    // A second form is needed because the first already holds Accepted as its result.
    TBrDateForm g;
    g.show();
    QTest::keyClick(&g, Qt::Key_Escape);
    EXPECT_EQ(g.result(), QDialog::Rejected);

    // The button letters: X next month, S month before, N next year; Enter outside the
    // calendar only moves to 确定.
    TBrDateForm h;
    h.show();
    // Focus and Alt shortcuts need an active window, so the keys below wait for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h));
    h.setSelectedDate(QDate(2023, 1, 31));
    QTest::keyClick(h.focusWidget(), Qt::Key_X);
    EXPECT_EQ(h.SelectedDate(), QDate(2023, 2, 28));
    // The day cut by a short month is not restored: 2023-01-31 became 02-28 with X, N gives
    // 2024-02-28 although that year has a 29th, and Alt+S then gives 2024-01-28.
    QTest::keyClick(h.focusWidget(), Qt::Key_N);
    QTest::keyClick(h.focusWidget(), Qt::Key_S, Qt::AltModifier);   // a mnemonic clicks after a short delay
    EXPECT_TRUE(QTest::qWaitFor([&] { return h.SelectedDate() == QDate(2024, 1, 28); }, 2000));
    h.prioryear->setFocus();
    QTest::keyClick(h.prioryear, Qt::Key_Return);
    EXPECT_TRUE(h.OKBtn->hasFocus());
    // A dialog's result stays 0 until it is accepted, so this shows that the first Enter confirmed
    // nothing.
    EXPECT_EQ(h.result(), 0);
    QTest::keyClick(h.OKBtn, Qt::Key_Return);
    EXPECT_EQ(h.result(), QDialog::Accepted);
}

TEST(DatePicker, CallerProtocol) {
    Prompt::setScripted(true);
    QWidget w;
    auto* row = new QHBoxLayout(&w);
    auto* date = new QLineEdit(&w);
    auto* other = new QLineEdit(&w);
    row->addWidget(date);
    // The caller places the returned button in its own layout; the last argument is the field that
    // takes the focus after 确定.
    QPushButton* button = AttachDatePicker(date, "BitBtn6", other);
    row->addWidget(button);
    row->addWidget(other);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_EQ(button->objectName(), "BitBtn6");
    EXPECT_EQ(button->text(), ">>>");
    other->setFocus();
    EXPECT_FALSE(button->isVisible());

    // Focus in shows the button; tabbing to another field hides it.
    date->setFocus();
    EXPECT_TRUE(button->isVisible());
    other->setFocus();
    EXPECT_FALSE(button->isVisible());

    // 关闭 keeps the text; the picker opens on today, not on the edit's date.
    date->setFocus();
    date->setText("2001-01-01");
    QDate shown;
    // The lambda writes to the local date by reference, so it must be replaced or cleared before
    // this test returns.
    SetDatePickerScript([&](TBrDateForm& f) {
        shown = f.SelectedDate();
        f.cancelBtn->click();
    });
    button->setFocus();   // focus moving to the button keeps it visible
    EXPECT_TRUE(button->isVisible());
    button->click();
    EXPECT_EQ(shown, QDate::currentDate());
    EXPECT_EQ(date->text(), "2001-01-01");
    EXPECT_FALSE(button->isVisible());
    EXPECT_TRUE(date->hasFocus());

    // 确定 writes yyyy-MM-dd and moves on to the next field.
    date->setFocus();
    SetDatePickerScript([](TBrDateForm& f) {
        f.setSelectedDate(QDate(2009, 3, 7));
        f.OKBtn->click();
    });
    button->click();
    SetDatePickerScript(nullptr);
    EXPECT_EQ(date->text(), "2009-03-07");
    EXPECT_TRUE(other->hasFocus());
    EXPECT_FALSE(button->isVisible());
}

TEST(DatePicker, EnterInADialogsDateFieldDoesNotOpenTheCalendar) {
    // The program's style sheet pads buttons: the caption must still fit.
    const QString keep = qApp->styleSheet();
    // The style sheet belongs to the whole application, so the previous one is put back at the end
    // for later tests.
    qApp->setStyleSheet(QStringLiteral("QPushButton { padding: 3px 12px; border: 1px solid #8fb0d8; }"));
    // The parent must be a QDialog: there a push button is auto-default, and Enter in a line edit
    // can click it, which a plain QWidget would not show.
    QDialog dlg;
    auto* row = new QHBoxLayout(&dlg);
    auto* date = new QLineEdit(&dlg);
    auto* other = new QLineEdit(&dlg);
    row->addWidget(date);
    QPushButton* button = AttachDatePicker(date, "BitBtn3", other);
    row->addWidget(button);
    row->addWidget(other);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    const int otherLeft = other->x();

    int opened = 0;
    SetDatePickerScript([&](TBrDateForm& f) {
        ++opened;
        // Closing a picker that does open lets the test go on and report it through the count.
        f.cancelBtn->click();
    });
    date->setFocus();
    ASSERT_TRUE(button->isVisible());
    // Return and the keypad's Enter are separate key codes in Qt, so both are tried.
    QTest::keyClick(date, Qt::Key_Return);
    QTest::keyClick(date, Qt::Key_Enter);
    SetDatePickerScript(nullptr);
    EXPECT_EQ(opened, 0);
    EXPECT_FALSE(button->isDefault());
    // Showing the button moves nothing, and its caption is not cut.
    EXPECT_EQ(other->x(), otherLeft);
    // The size hint includes the style's 12px padding and 1px border on both sides, 26px on top of
    // the caption's own width.
    EXPECT_GE(button->width(), button->sizeHint().width());
    qApp->setStyleSheet(keep);
}
