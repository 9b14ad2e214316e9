#pragma once
class QApplication;
class QIcon;
// The program's icon, carried by every window (drawn, no picture file needed).
QIcon ProgramIcon();
// Applies the built-in style sheet (a compressed resource of the program) and the icon.
void ApplyAppStyle(QApplication& app);
// Registers the compressed resources of the core library (needed once per program).
void InitCoreResources();

class QCoreApplication;
// Loads Qt's own Chinese texts (file dialogs, the edit boxes' context menu) from the Qt
// translations of the system; false when they are not installed.
bool LoadQtChineseTranslation(QCoreApplication& app);
