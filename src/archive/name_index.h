#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// An open-addressing table of record indices under the hash of their names, made once when a pack
// opens. A look-up visits only the records whose hash is the name's and asks the caller which of them
// really match; same hashes lie in insertion order, so the first match is the one a scan finds first.
class NameIndex {
public:
    void Reset(size_t entries);
    void Clear();
    void Insert(uint64_t hash, int32_t index);
    template <typename Match>
    int32_t Find(uint64_t hash, Match&& match) const {
        if (slots_.empty()) return -1;
        for (size_t at = hash & mask_;; at = (at + 1) & mask_) {
            const Slot& slot = slots_[at];
            if (slot.index < 0) return -1;
            if (slot.hash == hash && match(slot.index)) return slot.index;
        }
    }

private:
    struct Slot {
        uint64_t hash = 0;
        int32_t index = -1;
    };
    std::vector<Slot> slots_;
    size_t mask_ = 0;
};

// The hash of the bytes with ASCII letters folded to upper case, under a seed that tells apart the
// folders (and files from folders) that a name is looked up in.
uint64_t HashFoldedName(std::string_view bytes, uint64_t seed);
uint64_t ChildSeed(uint32_t first, uint32_t n, bool folder);
