#pragma once

// Registers what the subsystems give the shared code: their schemas (RegisterAllSchemas),
// the start-of-session work of the login and the add forms of the lookups. Called once at
// start-up, before any connection is opened.
void RegisterSubsystems();
