/*
 * Unpacks LZSS data, where each flag bit chooses between a literal byte and a copy out of a ring
 * holding the latest output.
 */
#include "archive/lzss.h"

#include <cstring>

namespace {

constexpr size_t kRingSize = 4096;
constexpr size_t kRingStart = 4078;

}  // namespace

size_t LzssDecode(uint8_t* destination, size_t capacity, const uint8_t* source, size_t sourceCount) {
    // A ring of its own per call, all zero: no decode sees what an earlier one left behind.
    uint8_t ring[kRingSize];
    std::memset(ring, 0, sizeof ring);
    size_t r = kRingStart;
    size_t in = 0;
    size_t out = 0;
    unsigned flags = 0;
    while (out < capacity) {
        flags >>= 1;
        // The 0xFF00 set with each flag byte counts its bits: after eight shifts bit 8 is clear
        // and the next byte is loaded.
        if ((flags & 0x100) == 0) {
            if (in >= sourceCount) break;
            flags = source[in++] | 0xFF00u;
        }
        if (flags & 1) {
            if (in >= sourceCount) break;
            uint8_t c = source[in++];
            destination[out++] = c;
            ring[r] = c;
            r = (r + 1) % kRingSize;
            continue;
        }
        if (sourceCount - in < 2) break;
        unsigned i = source[in];
        unsigned j = source[in + 1];
        in += 2;
        // Bytes 0x12 0x34 give position 0x312 and count 7.
        size_t position = i | ((j & 0xF0u) << 4);
        size_t count = (j & 0x0Fu) + 3;
        for (size_t k = 0; k < count && out < capacity; ++k) {
            // Copied singly because a run may read bytes it has just written: position r - 1
            // repeats the last byte.
            uint8_t c = ring[(position + k) % kRingSize];
            destination[out++] = c;
            ring[r] = c;
            r = (r + 1) % kRingSize;
        }
    }
    return out;
}
