#pragma once
#include <QString>

class MasterListWindow;
class QGroupBox;
class QPushButton;

// Group boxes of a list window whose layout draws its filters or its detail grid framed.

// Puts everything above the list's grid (the search boxes and the buttons) into a group box
// captioned `caption` (empty: a frame without a caption).
QGroupBox* GroupFilters(MasterListWindow* window, const QString& caption);
// Puts the list's detail grid into a group box captioned `caption`; further widgets of that
// group (buttons under the grid) go into its layout.
QGroupBox* GroupDetail(MasterListWindow* window, const QString& caption);
// Moves a button of the list's button row to the end of that row.
void MoveButtonToEnd(QPushButton* button);
