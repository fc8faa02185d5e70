/*
 * Checks what a block pool hands out, takes back and reports. The tests compare pointers, usage
 * figures and the live count, since a block put on the free list twice would show up as one
 * address given out twice. Byte counts include the header, so a block takes its payload plus
 * kHeader.
 */
#include "platform/block_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr size_t kHeader = BlockPool::kHeaderSize;

TEST(BlockPool, FreshPoolUsage) {
    BlockPool pool(24, 4096);
    // Starting used at 1 lets the expected 0 prove that the call wrote it.
    size_t used = 1, freeBytes = 0, total = 0, chunks = 0;
    pool.GetUsage(&used, &freeBytes, &total, &chunks);
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(freeBytes, 4096u * (24 + kHeader));
    EXPECT_EQ(total, 4096u * (24 + kHeader));
    EXPECT_EQ(chunks, 1u);
    pool.GetUsage(nullptr, nullptr, nullptr, nullptr);  // every output is optional
}

TEST(BlockPool, PayloadRoundsUpToEightBytes) {
    // Sizes go up to the next multiple of 8: 10 becomes 16 and 17 becomes 24.
    const std::pair<size_t, size_t> cases[] = {{1, 8}, {8, 8}, {10, 16}, {12, 16}, {16, 16}, {17, 24}};
    for (auto [asked, payload] : cases) {
        BlockPool pool(asked, 4);
        EXPECT_EQ(pool.Payload(), payload) << asked;
    }
}

TEST(BlockPool, BlocksComeOutInAddressOrderThenLastInFirstOut) {
    BlockPool pool(16, 8);
    auto* a = static_cast<uint8_t*>(pool.Alloc(16));
    auto* b = static_cast<uint8_t*>(pool.Alloc(16));
    EXPECT_EQ(b - a, static_cast<ptrdiff_t>(16 + kHeader));
    pool.Free(a);
    // The block just freed comes back ahead of the ones never used.
    EXPECT_EQ(pool.Alloc(16), a);
    EXPECT_EQ(pool.Live(), 2u);
}

TEST(BlockPool, TheBlockAfterAFullChunkComesFromASecondChunkAndAllReturnsShrink) {
    BlockPool pool(24, 4096);
    std::vector<void*> blocks;
    // One request more than the 4096 blocks of a chunk, so blocks[4096] is the first from the
    // second chunk.
    for (int i = 0; i < 4097; ++i) blocks.push_back(pool.Alloc(24));
    size_t chunks = 0;
    pool.GetUsage(nullptr, nullptr, nullptr, &chunks);
    EXPECT_EQ(chunks, 2u);
    EXPECT_TRUE(pool.Owns(blocks[4096]));
    void* first = blocks[0];
    for (void* p : blocks) pool.Free(p);
    size_t used = 1;
    pool.GetUsage(&used, nullptr, nullptr, &chunks);
    EXPECT_EQ(chunks, 1u);
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(pool.Alloc(24), first);  // handed out from its first block again
}

TEST(BlockPool, OversizeRequestGoesToTheHeapAndBack) {
    // The payload is 12 rounded up to 16, so 17 is the smallest request that does not fit.
    BlockPool pool(12, 16);
    void* p = pool.Alloc(17);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(pool.Owns(p));
    EXPECT_EQ(pool.TryAlloc(17), nullptr);
    EXPECT_EQ(pool.Live(), 0u);
    pool.Free(p);  // returns it to the heap; the sanitizers check the pairing
    EXPECT_EQ(pool.Live(), 0u);
}

TEST(BlockPool, DoubleFreeIsIgnored) {
    BlockPool pool(32, 8);
    void* a = pool.Alloc(32);
    void* b = pool.Alloc(32);
    pool.Free(a);
    pool.Free(a);
    EXPECT_EQ(pool.Live(), 1u);
    size_t used = 0;
    pool.GetUsage(&used, nullptr, nullptr, nullptr);
    // Only b is still counted; the second Free took nothing off.
    EXPECT_EQ(used, 32u + kHeader);
    EXPECT_EQ(pool.Alloc(32), a);
    EXPECT_NE(pool.Alloc(32), a);  // a is on the free list once, not twice
    pool.Free(b);
    pool.Free(nullptr);
}

// A pointer to a block not yet handed out is no block of the caller's: taking it back would put a
// block on the free list twice.
TEST(BlockPool, ABlockNotYetHandedOutIsNotTakenBack) {
    BlockPool pool(32, 8);
    auto* a = static_cast<uint8_t*>(pool.Alloc(32));
    // The second block follows a directly, because a fresh chunk is handed out in address order.
    uint8_t* next = a + 32 + kHeader;
    pool.Free(next);
    EXPECT_EQ(pool.Live(), 1u);
    size_t freeBytes = 0;
    pool.GetUsage(nullptr, &freeBytes, nullptr, nullptr);
    EXPECT_EQ(freeBytes, 7u * (32 + kHeader));
    EXPECT_EQ(pool.Alloc(32), next);
    EXPECT_NE(pool.Alloc(32), next);
}

TEST(BlockPool, ResetStartsOver) {
    BlockPool pool(8, 2);
    // Five blocks at two a chunk need three chunks, which Reset must give up although no block was
    // freed.
    for (int i = 0; i < 5; ++i) pool.Alloc(8);
    pool.Reset(16, 4);
    size_t used = 1, total = 0, chunks = 0;
    pool.GetUsage(&used, nullptr, &total, &chunks);
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(chunks, 1u);
    EXPECT_EQ(total, 4u * (16 + kHeader));
    EXPECT_EQ(pool.Live(), 0u);
}

TEST(BlockPool, GlobalPoolsStartEmpty) {
    // Holds only while nothing else in the same process has blocks out of these pools.
    for (BlockPool* pool : {&TokenPool, &ArgumentPool, &VariablePool, &GuiNodePool}) {
        size_t used = 1, chunks = 0;
        pool->GetUsage(&used, nullptr, nullptr, &chunks);
        EXPECT_EQ(used, 0u);
        EXPECT_EQ(chunks, 1u);
        EXPECT_EQ(pool->BlocksPerChunk(), 4096u);
    }
}

}  // namespace
