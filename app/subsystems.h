#pragma once

// Registers what the subsystems give the shared code: what their rules hand over
// (RegisterSubsystemRules: schemas, number series, due tables and reminder rows), the
// shell's menus with every subsystem's menu items, openers and open hooks, the
// start-of-session work of the login, the add forms of the lookups and the status board's
// actions. Called once at start-up, before the main window is built and before any
// connection is opened.
void RegisterSubsystems();
