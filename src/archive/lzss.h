#pragma once
#include <cstddef>
#include <cstdint>

// Decodes an LZSS stream (4096-byte ring, 12-bit positions, 3 to 18-byte copies, flag bytes least
// significant bit first) into destination, writing at most capacity bytes. A truncated stream simply
// stops. Answers the bytes written.
size_t LzssDecode(uint8_t* destination, size_t capacity, const uint8_t* source, size_t sourceCount);
