#pragma once
#include <cstddef>

// How the program's heap gives freed memory back to the system. By default the C library
// hands a large freed block back at once, and the next long list or report faults the same
// memory in again page by page, which costs more than laying out the report itself. With
// this set, up to kKeptFreeBytes of freed memory stay with the program for the next one;
// what is freed beyond that still goes back. Call once at the start of main, before any
// thread starts.
void KeepFreedMemoryForReuse();

// The most freed memory the program keeps at the top of its heap.
inline constexpr std::size_t kKeptFreeBytes = std::size_t(64) << 20;
