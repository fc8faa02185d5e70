/*
 * Checks that AllocatePages gives writable, zeroed, page-aligned memory for sizes around a page
 * boundary and null for sizes it cannot serve, and that FreePages accepts null.
 */
#include "platform/page_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "platform/file.h"

namespace {

TEST(PageMemory, AnswersZeroedPageAlignedMemoryOrNull) {
    for (size_t bytes : {size_t{1}, platform::PageSize(), platform::PageSize() + 1, size_t{3} << 20}) {
        auto* pages = static_cast<uint8_t*>(platform::AllocatePages(bytes));
        ASSERT_NE(pages, nullptr) << bytes;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pages) % platform::PageSize(), 0u);
        EXPECT_EQ(std::count(pages, pages + bytes, 0), static_cast<ptrdiff_t>(bytes));
        std::fill(pages, pages + bytes, uint8_t{0x5A});
        platform::FreePages(pages, bytes);
    }
    EXPECT_EQ(platform::AllocatePages(0), nullptr);
    // Rounding this size up to whole pages would wrap around to a small number.
    EXPECT_EQ(platform::AllocatePages(SIZE_MAX), nullptr);
    EXPECT_EQ(platform::AllocatePages(SIZE_MAX / 2), nullptr);  // more than the address space
    platform::FreePages(nullptr, 4096);
}

}  // namespace
