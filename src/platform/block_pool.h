#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

// Fixed-size block allocator: chunks of blocks on an intrusive free list, the heap for what it cannot
// serve, and a shrink back to one chunk whenever its last live block returns.
class BlockPool {
public:
    // Every block starts with this header; the payload follows it.
    struct BlockHeader {
        BlockHeader* next;
        uint32_t inUse;
    };
    static constexpr size_t kHeaderSize = 16;
    static constexpr uint32_t kHeapBlock = 2;  // inUse of a block that Alloc took from the heap
    static_assert(sizeof(BlockHeader) <= kHeaderSize);

    BlockPool(size_t payloadSize, uint32_t blocksPerChunk);
    ~BlockPool();
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    void Reset(size_t payloadSize, uint32_t blocksPerChunk);
    // A block of the pool, or null when size is larger than the payload or no chunk can be had.
    void* TryAlloc(size_t size);
    // A block of the pool, or else a heap block. Never null unless the heap fails.
    void* Alloc(size_t size);
    // Takes back a block from Alloc in constant time (by the block's header); a heap block goes back to
    // the heap, a pool block freed twice is ignored.
    void Free(void* pointer);
    bool Owns(const void* pointer);
    // Bytes include the headers; each output is written only when given.
    void GetUsage(size_t* used, size_t* freeBytes, size_t* total, size_t* chunks) const;

    size_t Payload() const { return payload_; }
    uint32_t BlocksPerChunk() const { return blocksPerChunk_; }
    uint32_t Live() const { return live_; }

private:
    size_t BlockStride() const { return payload_ + kHeaderSize; }
    size_t ChunkBytes() const { return BlockStride() * blocksPerChunk_; }
    uint8_t* NewChunk();
    // The chunk's blocks become the ones not yet handed out.
    void StartFresh(uint8_t* chunk);
    void FreeChunks();
    bool OwnsLocked(const void* pointer) const;

    std::vector<uint8_t*> chunks_;
    BlockHeader* freeList_ = nullptr;  // blocks given back, the last first
    uint8_t* fresh_ = nullptr;         // the newest chunk's blocks never handed out: [fresh_, freshEnd_)
    uint8_t* freshEnd_ = nullptr;
    size_t payload_ = 0;
    uint32_t blocksPerChunk_ = 0;
    uint32_t live_ = 0;
    mutable std::mutex lock_;
};

// Payload sizes of the four global pools: the size of the record each one holds (asserted beside the
// records: ScriptToken, ScriptArgument and ScriptNode in script/script_node.h, ScriptVariable in
// script/script_variables.h; a game node is a ScriptNode with no fields of its own).
inline constexpr size_t kTokenBlockSize = 48;
inline constexpr size_t kArgumentBlockSize = 24;
inline constexpr size_t kVariableBlockSize = 24;
inline constexpr size_t kGuiNodeBlockSize = 64;
inline constexpr uint32_t kPoolBlocksPerChunk = 4096;

// Constructed before every other static object and destroyed after them.
extern BlockPool TokenPool;
extern BlockPool ArgumentPool;
extern BlockPool VariablePool;
extern BlockPool GuiNodePool;
