#pragma once
class QApplication;
// The program: settings, title, main window, data module, wait box, message loop, save.
int RunProgram(QApplication& app);
