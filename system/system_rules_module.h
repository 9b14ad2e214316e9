#pragma once
// What the system administration rules hand the shell, without widgets (collected by app/subsystemrules.cpp,
// so that code without windows gets them too): its schema.
void RegisterSystemRules();
