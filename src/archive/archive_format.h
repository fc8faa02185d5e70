#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The byte layout of the data packs, shared by the readers and the pack writer.

inline constexpr uint32_t kSectorSize = 2048;
// Entry data must start in the first 2 GiB: positions are signed 32-bit.
inline constexpr uint32_t kSectorLimit = 1u << 20;
inline constexpr uint8_t kFlagScrambled = 0x01;
inline constexpr uint32_t kFolderBit6 = 0x80000000u;  // kind 6 name field: folder mark
inline constexpr uint8_t kFolderBit45 = 0x80;         // kinds 4 and 5: first name byte's folder mark
// Deflate cannot expand data by more than this factor; a larger claim marks a broken directory.
inline constexpr uint64_t kMaxInflateRatio = 1032;
// Folder components of kind 6 longer than this are never found.
inline constexpr size_t kMaxComponent6 = 31;
// Folder part and entry name of a lookup path each hold at most this many bytes.
inline constexpr size_t kMaxPathPart = 255;

// Kind byte -> header size, record size and name field width (0 for kind 6).
struct PackLayout {
    uint8_t kind;
    size_t headerSize;
    size_t recordSize;
    size_t nameWidth;
};
// Answers null for a kind other than 3 to 6.
const PackLayout* LayoutOfKind(int kind);

// One directory record, decoded into host form. Kinds 3 to 5 keep the name field as stored (padded with
// spaces); kind 6 keeps its name field word. A folder's first sector is its first child's index and its
// unpacked size its child count.
struct ArchiveDirEntry {
    static constexpr size_t kNameField = 20;
    uint8_t name[kNameField] = {};
    uint32_t nameField = 0;
    uint32_t firstSector = 0;
    uint32_t storedSize = 0;
    uint32_t unpackedSize = 0;
};

// Record bytes <-> host record (recordSize bytes of the layout; unscrambled).
ArchiveDirEntry DecodeRecord(const PackLayout& layout, const uint8_t* bytes);
void EncodeRecord(const PackLayout& layout, const ArchiveDirEntry& record, uint8_t* bytes);

// XORs the records (count x recordSize bytes) with the layout's mask; applying it twice restores them.
void ScrambleRecords(const PackLayout& layout, uint8_t* bytes, size_t size);
void ScrambleNameTable(uint8_t* bytes, size_t size);

// A lookup name for the fixed name fields of kinds 3 to 5: upper-cased and padded with spaces to the
// field's width; only the first width bytes of a longer query take part.
struct PaddedName {
    PaddedName(std::string_view query, size_t width);
    uint8_t bytes[ArchiveDirEntry::kNameField];
    size_t width;
};
// Compares without regard to ASCII case, byte by byte (trail bytes of double-byte characters fold too).
bool NameFieldMatches(const uint8_t* field, const PaddedName& query, bool clearFolderBit);

inline uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t ReadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline void WriteLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void WriteLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
