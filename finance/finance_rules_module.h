#pragma once
// What the finance rules hand the shell, without widgets (collected by app/subsystemrules.cpp,
// so that code without windows gets them too): its schemas, its document-number series.
void RegisterFinanceRules();
