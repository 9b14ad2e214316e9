#pragma once
#include <QDate>
#include <QDialog>

#include <functional>

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QPushButton;

// The date picker dialog "选择日期": a month calendar that opens on today's date, the
// selected year, month and day as labels, buttons for the year and month before and after,
// 确定 and 关闭. Enter or a double-click chooses 确定, Esc 关闭.
class TBrDateForm : public QDialog {
    Q_OBJECT
public:
    explicit TBrDateForm(QWidget* parent = nullptr);

    QDate SelectedDate() const;
    void setSelectedDate(const QDate& d);

    QCalendarWidget* Calendar;
    QLabel* nf;
    QLabel* yf;
    QLabel* rq;
    QPushButton* prioryear;
    QPushButton* nextyear;
    QPushButton* PrevMonthBtn;
    QPushButton* NextMonthBtn;
    QPushButton* OKBtn;
    QPushButton* cancelBtn;

    // Month arithmetic of the buttons: the day stays unless the target month is shorter,
    // then it becomes that month's last day.
    static QDate shiftMonths(const QDate& d, int months);
    static QDate shiftYears(const QDate& d, int years);

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void refreshLabels();
};

// Gives a date edit its ">>>" picker button: the button (created as a sibling of the edit,
// named `buttonName`, hidden) shows while the edit has the focus, hides when the focus goes
// elsewhere; clicking it opens TBrDateForm, and on 确定 the edit gets the date as yyyy-MM-dd
// and the focus moves to `next` (when given). Returns the button for the window's layout:
//
//   row->addWidget(Edit3); row->addWidget(AttachDatePicker(Edit3, "BitBtn6", Edit4));
QPushButton* AttachDatePicker(QLineEdit* edit, const QString& buttonName, QWidget* next = nullptr);
// The same with a button the window made itself.
void AttachDatePicker(QLineEdit* edit, QPushButton* button, QWidget* next = nullptr);

// Opens the picker (owned by `parent`) and returns the chosen date, or an invalid date
// after 关闭. Tests replace the dialog with SetDatePickerScript.
QDate PickDate(QWidget* parent);
// Test hook: while set, PickDate shows no dialog; it creates the dialog, hands it to
// `script` (which clicks its buttons) and takes its result.
void SetDatePickerScript(std::function<void(TBrDateForm&)> script);
