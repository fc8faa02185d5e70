/*
 * Inflates entries, reads their names and finds them by path in the directory of a pack. FindEntry
 * splits a path and hands each component to LookUpChild, which uses a hash index when that covers
 * the records and otherwise scans with FindChild; both settle a match with ChildMatches.
 * BuildIndex fills the index through ChildHash, and look-ups query it through NameHash, so these
 * two must agree. Archive5 changes only the layout and reader name, while Archive6 overrides the
 * name and folder hooks to work on its name table and keeps the inherited path walk.
 */
#include "archive/archive_pack.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "platform/file.h"
#include "platform/text_encoding.h"

namespace {

// One inflate into exactly outSize bytes; a stream that ends early, runs on or is cut short fails.
const char* InflateDecoder(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize) {
    if (!in) return "???";
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return "???";
    zs.next_in = const_cast<Bytef*>(in);
    zs.avail_in = static_cast<uInt>(inSize);
    zs.next_out = out;
    zs.avail_out = static_cast<uInt>(outSize);
    // All input and the full output buffer are supplied at once, so one call normally reaches the
    // end. Z_OK with no room left means only that the buffer filled before the stream's end was
    // seen.
    int result = inflate(&zs, Z_NO_FLUSH);
    const char* error = nullptr;
    if (result == Z_OK && zs.avail_out == 0) {
        // Full: the stream must end here, not hold more bytes than the directory says.
        uint8_t probe = 0;
        // One spare byte lets inflate read on to the end marker. If the byte gets filled, the
        // stream held more than outSize bytes, even when it ends in this same call.
        zs.next_out = &probe;
        zs.avail_out = 1;
        result = inflate(&zs, Z_NO_FLUSH);
        if (zs.avail_out == 0) error = "size mismatch";
    }
    if (error) {
    } else if (result == Z_STREAM_END) {
        // Catches a stream that ends properly but leaves part of the buffer unwritten.
        if (zs.total_out != outSize) error = "size mismatch";
    } else if (result == Z_OK || result == Z_BUF_ERROR) {
        error = "truncated stream";
    } else {
        error = zs.msg ? zs.msg : "???";
    }
    inflateEnd(&zs);
    return error;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

Archive::EntryDecoder Archive3::Decoder() const { return InflateDecoder; }

std::string Archive3::EntryName(const ArchiveDirEntry& record) const {
    size_t width = Layout().nameWidth;
    std::string name(reinterpret_cast<const char*>(record.name), width);
    // Clears the mark in the copy only: a stored first byte of 0xC1 reads as 0x41, 'A'.
    if (IsFolderRecord(record)) name[0] = static_cast<char>(name[0] & ~kFolderBit45);
    size_t end = name.find_last_not_of(' ');
    name.resize(end == std::string::npos ? 0 : end + 1);
    return name;
}

const PackLayout& Archive4::Layout() const { return *LayoutOfKind(4); }

bool Archive4::IsFolderRecord(const ArchiveDirEntry& record) const { return (record.name[0] & kFolderBit45) != 0; }

void Archive4::CheckDirectory(uint64_t fileSize) {
    // Record 0 is the root whatever its mark says; the walk uses its child range.
    if (!directory_.empty()) MarkRootFolder(directory_[0]);
    // The root is marked before this call, so the inherited check already sees record 0 as a
    // folder.
    Archive3::CheckDirectory(fileSize);
}

int32_t Archive4::FindChild(const ArchiveDirEntry* records, int32_t count, uint32_t first, uint32_t n,
                            std::string_view name, bool folder) const {
    // Summed in 64 bits because 32 would wrap: first 0xFFFFFFFF with n 2 would become 1 and pass
    // as a small range.
    if (static_cast<uint64_t>(first) + n > static_cast<uint64_t>(count)) return -1;
    for (uint32_t i = first; i < first + n; ++i)
        if (ChildMatches(records[i], name, folder)) return static_cast<int32_t>(i);
    return -1;
}

// For "data\img\a.bmp" the separators are at 4 and 8: "data" is sought among the root's children,
// "img" among those of "data", and "a.bmp" as a file in "img". A path that names a folder
// therefore answers -1. A leading or doubled separator yields an empty component, which is looked
// up like any other and not skipped.
int32_t Archive4::FindEntry(const ArchiveDirEntry* records, int32_t count, const char* name) {
    if (!records || !name || count <= 0) return -1;
    std::string_view path(name);
    if (path.size() >= 2 && path[1] == ':' && !platform::IsLeadByte(static_cast<unsigned char>(path[0])))
        path.remove_prefix(2);
    // Separators are found character by character: a trail byte 0x5C is not one.
    std::vector<size_t> separators;
    for (size_t i = 0; i < path.size(); ++i) {
        if (platform::IsLeadByte(static_cast<unsigned char>(path[i]))) {
            ++i;
        } else if (IsSeparator(path[i])) {
            separators.push_back(i);
        }
    }
    // The closing separator counts towards the folder part, so 254 bytes of folders plus the
    // separator still pass the limit below.
    size_t folderEnd = separators.empty() ? 0 : separators.back() + 1;
    if (folderEnd > kMaxPathPart || path.size() - folderEnd > kMaxPathPart) return -1;
    uint32_t first = records[0].firstSector;
    uint32_t n = records[0].unpackedSize;
    size_t start = 0;
    for (size_t separator : separators) {
        std::string_view component = path.substr(start, separator - start);
        start = separator + 1;
        if (component.size() > MaxComponent()) return -1;
        int32_t folder = LookUpChild(records, count, first, n, component, true);
        if (folder < 0) return -1;
        // A folder record's fields give the child range that the next component is searched in.
        first = records[folder].firstSector;
        n = records[folder].unpackedSize;
    }
    return LookUpChild(records, count, first, n, path.substr(folderEnd), false);
}

bool Archive4::ChildMatches(const ArchiveDirEntry& record, std::string_view name, bool folder) const {
    // A file never stands for a folder, nor a folder for a file.
    return IsFolderRecord(record) == folder &&
           NameFieldMatches(record.name, PaddedName(name, Layout().nameWidth), folder);
}

// Must hash the same bytes that NameHash builds from a matching query, or the index would miss an
// entry that the scan finds. Hence the folder mark is cleared, in a copy, and only the layout's
// name width is hashed.
bool Archive4::ChildHash(const ArchiveDirEntry& record, bool folder, uint64_t seed, uint64_t* hash) const {
    uint8_t field[ArchiveDirEntry::kNameField];
    std::memcpy(field, record.name, sizeof field);
    if (folder) field[0] &= static_cast<uint8_t>(~kFolderBit45);
    *hash = HashFoldedName({reinterpret_cast<const char*>(field), Layout().nameWidth}, seed);
    return true;
}

// PaddedName cuts and pads the query just as it does for ChildMatches, so hash and comparison see
// the same name.
uint64_t Archive4::NameHash(std::string_view name, uint64_t seed) const {
    const PaddedName query(name, Layout().nameWidth);
    return HashFoldedName({reinterpret_cast<const char*>(query.bytes), query.width}, seed);
}

void Archive4::BuildIndex() {
    index_.Clear();
    // Stays false through the early returns below, so that an index left unfilled is not taken as
    // complete.
    indexed_ = false;
    if (directory_.empty()) return;
    const auto count = static_cast<uint64_t>(directory_.size());
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    for (const ArchiveDirEntry& record : directory_)
        if (&record == &directory_[0] || IsFolderRecord(record))
            ranges.emplace_back(record.firstSector, record.unpackedSize);
    // Sorting brings equal ranges together, which std::unique needs. Folders that share one range
    // would otherwise have its children inserted repeatedly.
    std::sort(ranges.begin(), ranges.end());
    ranges.erase(std::unique(ranges.begin(), ranges.end()), ranges.end());
    // A range FindChild refuses finds nothing through the index either.
    std::erase_if(ranges, [&](auto range) { return range.first + uint64_t{range.second} > count; });
    uint64_t entries = 0;
    for (auto range : ranges) entries += range.second;
    // Folders of a damaged pack may claim the same children many times over: then look-ups scan.
    if (entries > 4 * count + 64) return;
    index_.Reset(static_cast<size_t>(entries));
    for (auto [first, n] : ranges) {
        for (uint32_t i = first; i < first + n; ++i) {
            const bool folder = IsFolderRecord(directory_[i]);
            uint64_t hash = 0;
            // The seed takes the range and the kind, and LookUpChild must pass the same three
            // values to find the record again.
            if (ChildHash(directory_[i], folder, ChildSeed(first, n, folder), &hash))
                index_.Insert(hash, static_cast<int32_t>(i));
        }
    }
    indexed_ = true;
}

int32_t Archive4::LookUpChild(const ArchiveDirEntry* records, int32_t count, uint32_t first, uint32_t n,
                              std::string_view name, bool folder) const {
    if (!Indexed(records, count)) return FindChild(records, count, first, n, name, folder);
    if (static_cast<uint64_t>(first) + n > static_cast<uint64_t>(count)) return -1;
    // A hash hit is only a candidate, since different names can collide; the range and the name
    // itself are checked before an index is accepted.
    return index_.Find(NameHash(name, ChildSeed(first, n, folder)), [&](int32_t i) {
        return static_cast<uint32_t>(i) >= first && static_cast<uint32_t>(i) - first < n &&
               ChildMatches(records[i], name, folder);
    });
}

const PackLayout& Archive5::Layout() const { return *LayoutOfKind(5); }

const PackLayout& Archive6::Layout() const { return *LayoutOfKind(6); }

void Archive6::Close() {
    Archive4::Close();
    nameTable_.clear();
    // clear() alone keeps the capacity; this asks for the memory to be given back.
    nameTable_.shrink_to_fit();
}

void Archive6::ReadExtra(uint64_t fileSize, uint32_t extraSize, size_t at) {
    // Checked before the resize, so a damaged size cannot demand more memory than the file has
    // bytes. The caller must pass an at no greater than fileSize, or the unsigned difference
    // wraps.
    if (fileSize - at < extraSize) RaiseBroken();
    nameTable_.resize(extraSize);
    if (file_->ReadAt(at, nameTable_.data(), extraSize) != extraSize) RaiseBroken();
    if (flags_ & kFlagScrambled) ScrambleNameTable(nameTable_.data(), nameTable_.size());
}

void Archive6::CheckDirectory(uint64_t fileSize) {
    // Relies on ReadExtra having filled nameTable_, because NameOf searches it.
    for (const ArchiveDirEntry& record : directory_)
        if (!NameOf(record)) RaiseBroken();
    Archive4::CheckDirectory(fileSize);
}

bool Archive6::IsFolderRecord(const ArchiveDirEntry& record) const { return (record.nameField & kFolderBit6) != 0; }

const char* Archive6::NameOf(const ArchiveDirEntry& record) const {
    // Drops the folder mark: a field of 0x80000010 gives offset 16.
    size_t offset = record.nameField & ~kFolderBit6;
    // Null for an offset past the table or a name without its NUL (a broken pack, or a record from elsewhere).
    if (offset >= nameTable_.size() || !std::memchr(nameTable_.data() + offset, 0, nameTable_.size() - offset))
        return nullptr;
    // Points into nameTable_, so it holds only until Close or ReadExtra changes the table.
    return reinterpret_cast<const char*>(nameTable_.data() + offset);
}

std::string Archive6::EntryName(const ArchiveDirEntry& record) const {
    const char* name = NameOf(record);
    return name ? name : "";
}

bool Archive6::ChildMatches(const ArchiveDirEntry& record, std::string_view name, bool folder) const {
    const char* stored = IsFolderRecord(record) == folder ? NameOf(record) : nullptr;
    return stored && platform::EqualsNoCase(stored, name);
}

// The folder argument goes unused, as the mark sits in the name field word and not among the
// name's bytes.
bool Archive6::ChildHash(const ArchiveDirEntry& record, bool, uint64_t seed, uint64_t* hash) const {
    const char* stored = NameOf(record);
    if (!stored) return false;
    *hash = HashFoldedName(stored, seed);
    return true;
}

uint64_t Archive6::NameHash(std::string_view name, uint64_t seed) const { return HashFoldedName(name, seed); }
