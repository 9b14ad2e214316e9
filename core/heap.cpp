#include "core/heap.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void KeepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    // The C library moves these bounds by itself as large blocks are freed, at most to 32 MB
    // for a block of its own (mapped apart from the heap, returned when freed) and twice that
    // for the free memory it keeps at the top of the heap. Until it gets there it keeps
    // little: the page model of a long report, freed at the top of the heap, went back to the
    // system and the next preview faulted it in again. The bounds start at that ceiling
    // instead: blocks below 32 MB come from the heap, and trimming its top keeps
    // kKeptFreeBytes of the freed memory there (address space reserved with the heap, not
    // memory, until used) and returns the rest.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, int(kKeptFreeBytes));
    mallopt(M_TOP_PAD, int(kKeptFreeBytes));
#endif
}

void GiveBackFreedMemory(std::size_t kept) {
#if defined(__GLIBC__)
    malloc_trim(kept);
#else
    (void)kept;
#endif
}
