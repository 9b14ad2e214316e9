#pragma once
class QApplication;
// Applies the built-in style sheet (a compressed resource of the program).
void ApplyAppStyle(QApplication& app);
// Registers the compressed resources of the core library (needed once per program).
void InitCoreResources();
