#pragma once
// What the cost lines hand the shell, without widgets (collected by app/subsystemrules.cpp):
// the schema of the cost-line tables and their document-number series.
void RegisterCostsRules();
