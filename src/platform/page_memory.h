#pragma once
#include <cstddef>

namespace platform {

// Zeroed, page-aligned memory of at least `bytes` taken from the system as a mapping of its own, so that
// FreePages gives it straight back instead of leaving it in the heap. Answers null when bytes is 0 or the
// system has none.
void* AllocatePages(size_t bytes);
// Takes back what AllocatePages answered for the same bytes; null is ignored.
void FreePages(void* pages, size_t bytes);

}  // namespace platform
