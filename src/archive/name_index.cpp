/*
 * Keeps names in a linear-probing table: Reset sizes it, Insert fills it, and look-ups must hash a
 * name with the same seed that its insertion used.
 */
#include "archive/name_index.h"

#include "platform/text_encoding.h"

void NameIndex::Reset(size_t entries) {
    // A power of two lets mask_ stand in for a modulo, and the spare half guarantees an empty slot
    // that ends a probe: 20 entries give 64 slots.
    size_t size = 16;
    while (size < 2 * entries) size *= 2;
    slots_.assign(size, Slot{});
    mask_ = size - 1;
}

void NameIndex::Clear() {
    slots_.clear();
    slots_.shrink_to_fit();
    mask_ = 0;
}

// Reset must have run with a count that covers the inserts, since the probe stops only at an empty
// slot.
void NameIndex::Insert(uint64_t hash, int32_t index) {
    size_t at = hash & mask_;
    while (slots_[at].index >= 0) at = (at + 1) & mask_;
    slots_[at] = Slot{hash, index};
}

uint64_t HashFoldedName(std::string_view bytes, uint64_t seed) {
    uint64_t h = seed ^ 0xcbf29ce484222325ull;
    for (char c : bytes) {
        h ^= static_cast<uint8_t>(platform::AsciiUpper(c));
        h *= 0x100000001b3ull;
    }
    // Spread the low bits, which pick the slot.
    h ^= h >> 29;
    h *= 0xbf58476d1ce4e5b9ull;
    return h ^ (h >> 32);
}

uint64_t ChildSeed(uint32_t first, uint32_t n, bool folder) {
    return (uint64_t{first} << 33) ^ (uint64_t{n} << 1) ^ (folder ? 1 : 0);
}
