#include "platform/block_pool.h"

#include <cstdlib>
#include <new>

BlockPool TokenPool __attribute__((init_priority(101))){kTokenBlockSize, kPoolBlocksPerChunk};
BlockPool ArgumentPool __attribute__((init_priority(101))){kArgumentBlockSize, kPoolBlocksPerChunk};
BlockPool VariablePool __attribute__((init_priority(101))){kVariableBlockSize, kPoolBlocksPerChunk};
BlockPool GuiNodePool __attribute__((init_priority(101))){kGuiNodeBlockSize, kPoolBlocksPerChunk};

BlockPool::BlockPool(size_t payloadSize, uint32_t blocksPerChunk) { Reset(payloadSize, blocksPerChunk); }

BlockPool::~BlockPool() { FreeChunks(); }

void BlockPool::Reset(size_t payloadSize, uint32_t blocksPerChunk) {
    std::lock_guard<std::mutex> guard(lock_);
    FreeChunks();
    blocksPerChunk_ = blocksPerChunk;
    payload_ = (payloadSize + 7) & ~static_cast<size_t>(7);
    live_ = 0;
    chunks_.reserve(8);
    if (uint8_t* chunk = NewChunk(blocksPerChunk_, nullptr)) {
        chunks_.push_back(chunk);
        freeList_ = BlockAt(chunk, 0);
    }
}

BlockPool::BlockHeader* BlockPool::BlockAt(uint8_t* chunk, size_t index) const {
    return reinterpret_cast<BlockHeader*>(chunk + index * BlockStride());
}

void BlockPool::LinkChunk(uint8_t* chunk) {
    for (uint32_t i = 0; i < blocksPerChunk_; ++i) {
        BlockHeader* block = BlockAt(chunk, i);
        block->next = i + 1 < blocksPerChunk_ ? BlockAt(chunk, i + 1) : nullptr;
        block->inUse = 0;
    }
}

uint8_t* BlockPool::NewChunk(uint32_t n, BlockHeader** last) {
    if (n == 0) return nullptr;
    auto* chunk = static_cast<uint8_t*>(std::malloc(BlockStride() * n));
    if (!chunk) return nullptr;
    LinkChunk(chunk);
    if (last) *last = BlockAt(chunk, n - 1);
    return chunk;
}

void BlockPool::FreeChunks() {
    for (uint8_t* chunk : chunks_) std::free(chunk);
    chunks_.clear();
    freeList_ = nullptr;
}

void* BlockPool::TryAlloc(size_t size) {
    if (size > payload_) return nullptr;
    std::lock_guard<std::mutex> guard(lock_);
    if (!freeList_) {
        uint8_t* chunk = NewChunk(blocksPerChunk_, nullptr);
        if (!chunk) return nullptr;
        chunks_.push_back(chunk);
        freeList_ = BlockAt(chunk, 0);
    }
    BlockHeader* block = freeList_;
    freeList_ = block->next;
    block->next = nullptr;
    block->inUse = 1;
    ++live_;
    return reinterpret_cast<uint8_t*>(block) + kHeaderSize;
}

void* BlockPool::Alloc(size_t size) {
    if (void* block = TryAlloc(size)) return block;
    // A heap block carries a header too, so that Free knows it by its mark without a search.
    auto* block = static_cast<BlockHeader*>(::operator new(kHeaderSize + size));
    block->next = nullptr;
    block->inUse = kHeapBlock;
    return reinterpret_cast<uint8_t*>(block) + kHeaderSize;
}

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
    if (!(block->inUse & 1)) return;
    block->next = freeList_;
    block->inUse = 0;
    freeList_ = block;
    if (live_ > 0) --live_;
    if (live_ == 0 && chunks_.size() >= 2) {
        for (size_t i = 1; i < chunks_.size(); ++i) std::free(chunks_[i]);
        chunks_.resize(1);
        LinkChunk(chunks_[0]);
        freeList_ = BlockAt(chunks_[0], 0);
    }
}

void BlockPool::GetUsage(size_t* used, size_t* freeBytes, size_t* total, size_t* chunks) const {
    size_t freeCount = 0;
    for (BlockHeader* b = freeList_; b; b = b->next) ++freeCount;
    size_t f = freeCount * BlockStride();
    size_t t = ChunkBytes() * chunks_.size();
    if (freeBytes) *freeBytes = f;
    if (chunks) *chunks = chunks_.size();
    if (total) *total = t;
    if (used) *used = t - f;
}
