#pragma once
#include "core/db/database.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTableView;
class QTimeEdit;
class QWidget;

// Small builders for the controls every window makes: each carries its control name as
// its object name, so tests and the rights code find it.

// A button that Enter in an edit does not press (the windows run their own Enter chains).
QPushButton* NamedButton(QWidget* parent, const QString& name, const QString& caption);
QLineEdit* NamedEdit(QWidget* parent, const QString& name);
// A time picker showing hours, minutes and seconds (HH:mm:ss).
QTimeEdit* NamedTimeEdit(QWidget* parent, const QString& name);

// A ">>>" picker button beside a field: never a dialog's default button (Enter in the field
// does not press it), as wide as its caption needs, and keeping its room while hidden so
// that the form does not move when it appears.
void SetUpPickerButton(QPushButton* button);

// The status bar of a list window: a caption such as "记录数：" and the count beside it.
struct CountBar {
    QStatusBar* bar;
    QLabel* count;
};
CountBar MakeCountBar(QWidget* parent, const QString& caption, const QString& barName, const QString& countName);

// Installs FilterNumericKey on a line edit (typed characters only; paste is untouched).
void InstallNumericFilter(QLineEdit* edit);
// Lets only digits be typed; any other typed character is dropped, with `refusal` shown
// when it is not empty.
void InstallDigitsFilter(QLineEdit* edit, const QString& refusal = {});
// Lets only the letters A-Z and a-z and the digits be typed; any other typed character is
// dropped with a beep.
void InstallLettersDigitsFilter(QLineEdit* edit);

// Gives a line edit the length of its column (no limit when the column declares none), and
// the width to show a value of that length whole (FitFieldWidth), and shows a text put into it
// from its start (ShowTextFromStart).
void LimitToColumn(QLineEdit* edit, const QString& table, const QString& column, const QString& connection = kMainDb);

// A field shows this many characters of its column whole (document numbers, ID numbers,
// plates, dates with their time, amounts); a longer column (names, addresses, remarks) gets
// the same room and shows its text from the start.
constexpr int kWholeValueCharacters = 24;
// Makes a line edit at least wide enough for `characters` digits (at most
// kWholeValueCharacters), never narrower than it was.
void FitFieldWidth(QLineEdit* edit, int characters);
// A text put into the field by the program (not typed) is shown from its first character,
// so a long name or number shows its beginning rather than its end.
void ShowTextFromStart(QLineEdit* edit);

// For every window at once (installed on the application): a read-only or disabled field, a
// combo or a grid cell that cuts its value shows the whole value as its tooltip, and a
// drop-down list opens as wide as its longest item (WidenDropDown).
void InstallWholeValues();
// Makes the drop-down list of `box` as wide as its longest item (bounded by the screen's room).
void WidenDropDown(QComboBox* box);
// A plain table's columns as wide as their title and longest value, up to `widest` pixels
// (a longer value shows whole as the cell's tooltip).
void FitColumnsToValues(QTableView* view, int widest = 480);

// Fills a lookup list (say the choices of a combo, read from the database) by running
// `fill` as a handler. When that fails, the widget fills itself again at its next use (a
// click or a key on it) until a fill succeeds. Returns whether the first did.
bool FillOnUse(QWidget* widget, const std::function<void()>& fill);
// FillOnUse for the choices of a combo read by `read`: they replace the box's items, and the
// box shows what it showed before (a typed text, a chosen item, or nothing).
bool FillChoicesOnUse(QComboBox* box, const std::function<QStringList()>& read);

// The descendant of `o` of type T named `name` (a control the kit made by its control
// name), null when there is none.
template <class T>
T* NamedChild(QObject* o, const char* name) {
    return o->findChild<T*>(QString::fromLatin1(name));
}
