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

// Hands the freed memory inside the heap back to the system, keeping `kept` bytes at its top
// for the next list or report. Run when an action of the user has ended (keeping
// kKeptFreeBytes) and when a window has closed (keeping none): without it the memory a long
// list or run freed stays with the program (the heap keeps it where it was freed, between
// blocks still in use, and the threads that read and write keep their own), and a session
// that repeats such actions only grows.
void GiveBackFreedMemory(std::size_t kept);
