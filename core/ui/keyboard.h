#pragma once

class QLineEdit;
class QWidget;

// The program's keyboard conventions, for every window at once (installed on the application):
// - a field that Enter moves the focus into selects its text, as Tab does, so typing replaces it;
// - a number field holding only its seeded "0" selects it whenever it gets the focus;
// - a field the program fills with a proposal (MarkProposalField) selects its whole text
//   whenever it gets the focus, by a click as by a key, while it holds what the program put
//   there (not typed into since), so typing replaces the proposal instead of adding to it;
// - Enter on a focused push button presses it, as Space does;
// - Esc in an entry dialog where something has been typed asks before the typing is thrown
//   away (返回 is the way out); a dialog with nothing typed closes as before, and so does one
//   whose typing a save has kept in the database since (Database::setWriteKeptHook, core/writekept.h);
// - a click into a time box selects the part clicked (hours, minutes or seconds), so a time
//   typed in full ("08:00:00") lands.
void InstallKeyboardConventions();

// A field the program fills with a proposal: an odometer, a time, a preset amount or date
// (the date fields of the kit's forms and pickers are marked by the kit).
void MarkProposalField(QLineEdit* edit);

// A picker or search dialog: Esc closes it whatever was typed into its search box.
void LetEscClose(QWidget* dialog);
// A window whose Enter on a button does what its own keys say (the date picker's Enter only
// moves to 确定), not a press of the button.
void KeepOwnEnter(QWidget* window);
// The dialog holds nothing typed any more (its fields were emptied without a save, e.g. after a
// save that found nothing to store).
void ForgetTyping(QWidget* dialog);
