/*
 * Hands out small blocks of a fixed payload size from large chunks and takes them back for reuse.
 * An allocation takes a freed block first, then the next untouched one of the newest chunk, then a
 * new chunk; Alloc turns to the heap when none of these serves. A header before each payload
 * carries the mark by which Free tells heap blocks from pool blocks.
 */
#include "platform/block_pool.h"

#include <cstdlib>
#include <new>

// The early priority constructs the pools before globals of ordinary priority, whose constructors
// may then allocate from them.
BlockPool TokenPool __attribute__((init_priority(101))){kTokenBlockSize, kPoolBlocksPerChunk};
BlockPool ArgumentPool __attribute__((init_priority(101))){kArgumentBlockSize, kPoolBlocksPerChunk};
BlockPool VariablePool __attribute__((init_priority(101))){kVariableBlockSize, kPoolBlocksPerChunk};
BlockPool GuiNodePool __attribute__((init_priority(101))){kGuiNodeBlockSize, kPoolBlocksPerChunk};

BlockPool::BlockPool(size_t payloadSize, uint32_t blocksPerChunk) { Reset(payloadSize, blocksPerChunk); }

BlockPool::~BlockPool() { FreeChunks(); }

// Frees every chunk, so pool blocks handed out earlier become invalid. If the first chunk cannot
// be had, the pool starts empty and TryAlloc tries again.
void BlockPool::Reset(size_t payloadSize, uint32_t blocksPerChunk) {
    std::lock_guard<std::mutex> guard(lock_);
    FreeChunks();
    blocksPerChunk_ = blocksPerChunk;
    // Rounds up to a multiple of 8, so 20 becomes 24.
    payload_ = (payloadSize + 7) & ~static_cast<size_t>(7);
    live_ = 0;
    chunks_.reserve(8);
    if (uint8_t* chunk = NewChunk()) {
        chunks_.push_back(chunk);
        StartFresh(chunk);
    }
}

void BlockPool::StartFresh(uint8_t* chunk) {
    fresh_ = chunk;
    freshEnd_ = chunk + ChunkBytes();
}

// Its blocks are handed out in address order from fresh_, so no page of it is touched before its use.
uint8_t* BlockPool::NewChunk() {
    // With 0 blocks a chunk the pool never holds memory, and every Alloc goes to the heap.
    if (blocksPerChunk_ == 0) return nullptr;
    return static_cast<uint8_t*>(std::malloc(ChunkBytes()));
}

void BlockPool::FreeChunks() {
    for (uint8_t* chunk : chunks_) std::free(chunk);
    chunks_.clear();
    freeList_ = nullptr;
    fresh_ = freshEnd_ = nullptr;
}

void* BlockPool::TryAlloc(size_t size) {
    if (size > payload_) return nullptr;
    std::lock_guard<std::mutex> guard(lock_);
    // Two null pointers also compare equal here, so a pool without chunks takes this path.
    if (!freeList_ && fresh_ == freshEnd_) {
        uint8_t* chunk = NewChunk();
        if (!chunk) return nullptr;
        chunks_.push_back(chunk);
        StartFresh(chunk);
    }
    BlockHeader* block = freeList_;
    if (block) {
        freeList_ = block->next;
    } else {
        block = reinterpret_cast<BlockHeader*>(fresh_);
        fresh_ += BlockStride();
    }
    block->next = nullptr;
    block->inUse = 1;
    ++live_;
    return reinterpret_cast<uint8_t*>(block) + kHeaderSize;
}

// Serves sizes above the payload and failed chunks too. It does not return null: when the heap
// fails as well, operator new throws.
void* BlockPool::Alloc(size_t size) {
    if (void* block = TryAlloc(size)) return block;
    // A heap block carries a header too, so that Free knows it by its mark without a search.
    auto* block = static_cast<BlockHeader*>(::operator new(kHeaderSize + size));
    block->next = nullptr;
    block->inUse = kHeapBlock;
    return reinterpret_cast<uint8_t*>(block) + kHeaderSize;
}

// The caller must hold lock_. Heap blocks from Alloc lie in no chunk and answer false.
bool BlockPool::OwnsLocked(const void* pointer) const {
    auto* p = static_cast<const uint8_t*>(pointer);
    for (uint8_t* chunk : chunks_)
        if (p >= chunk && p < chunk + ChunkBytes()) return true;
    return false;
}

bool BlockPool::Owns(const void* pointer) {
    std::lock_guard<std::mutex> guard(lock_);
    return OwnsLocked(pointer);
}

void BlockPool::Free(void* pointer) {
    if (!pointer) return;
    auto* block = reinterpret_cast<BlockHeader*>(static_cast<uint8_t*>(pointer) - kHeaderSize);
    if (block->inUse == kHeapBlock) {
        ::operator delete(block);
        return;
    }
    std::lock_guard<std::mutex> guard(lock_);
    auto at = reinterpret_cast<uintptr_t>(block);
    bool neverHandedOut = at >= reinterpret_cast<uintptr_t>(fresh_) && at < reinterpret_cast<uintptr_t>(freshEnd_);
    // A mark of 0 means the block is already free; linking it again would put it in the list
    // twice.
    if (neverHandedOut || !(block->inUse & 1)) return;
    block->next = freeList_;
    block->inUse = 0;
    freeList_ = block;
    if (live_ > 0) --live_;
    // Once nothing is live, all chunks but the first go back to the system. The free list may link
    // into them, so it is dropped and the first chunk is handed out from its start again.
    if (live_ == 0 && chunks_.size() >= 2) {
        for (size_t i = 1; i < chunks_.size(); ++i) std::free(chunks_[i]);
        chunks_.resize(1);
        freeList_ = nullptr;
        StartFresh(chunks_[0]);
    }
}

void BlockPool::GetUsage(size_t* used, size_t* freeBytes, size_t* total, size_t* chunks) const {
    size_t freeCount = 0;
    for (BlockHeader* b = freeList_; b; b = b->next) ++freeCount;
    // Blocks not yet handed out are in no list, so they are counted from the space left. Sizes are
    // in whole strides, headers included, not in the bytes asked for.
    freeCount += static_cast<size_t>(freshEnd_ - fresh_) / BlockStride();
    size_t f = freeCount * BlockStride();
    size_t t = ChunkBytes() * chunks_.size();
    if (freeBytes) *freeBytes = f;
    if (chunks) *chunks = chunks_.size();
    if (total) *total = t;
    if (used) *used = t - f;
}
