#pragma once

// Gives each lookup whose 新增 adds a master record the add form of that record.
void RegisterLookupAddForms();

// Gives the window kit what it takes from the master data: the lookup dialogs with their
// listings (core/ui/lookups.h) and the fleets of a fleet box. (The fleet of a record's vehicle,
// core/recordrules.h, comes with the rules: RegisterMasterdataRules.)
void RegisterMasterdataKit();
