#pragma once

// Registers what the rules of the shell and of every subsystem hand the shared code,
// without widgets: the schema modules in their places, the document-number series and the
// due tables. Once, at start-up, before any connection is opened (RegisterSubsystems calls
// it; tools and benchmarks without windows call it alone).
void RegisterSubsystemRules();
