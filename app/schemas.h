#pragma once
// Registers the schema of every subsystem with the migration runner (once, at start-up).
void RegisterAllSchemas();
