#include "platform/page_memory.h"

#include <sys/mman.h>

#include <cstdint>

#include "platform/file.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace platform {
namespace {

size_t MappedBytes(size_t bytes) { return (bytes + PageSize() - 1) / PageSize() * PageSize(); }

}  // namespace

void* AllocatePages(size_t bytes) {
    if (bytes == 0 || bytes > SIZE_MAX - PageSize()) return nullptr;
    void* pages = mmap(nullptr, MappedBytes(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) return nullptr;
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer sees mappings as all readable: mark the rounding past `bytes` as it marks heap ends.
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(pages) + bytes, MappedBytes(bytes) - bytes);
#endif
    return pages;
}

void FreePages(void* pages, size_t bytes) {
    if (!pages) return;
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(pages, MappedBytes(bytes));
#endif
    munmap(pages, MappedBytes(bytes));
}

}  // namespace platform
