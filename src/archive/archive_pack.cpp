#include "archive/archive_pack.h"

#include <zlib.h>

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
    int result = inflate(&zs, Z_NO_FLUSH);
    const char* error = nullptr;
    if (result == Z_OK && zs.avail_out == 0) {
        // Full: the stream must end here, not hold more bytes than the directory says.
        uint8_t probe = 0;
        zs.next_out = &probe;
        zs.avail_out = 1;
        result = inflate(&zs, Z_NO_FLUSH);
        if (zs.avail_out == 0) error = "size mismatch";
    }
    if (error) {
    } else if (result == Z_STREAM_END) {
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
    Archive3::CheckDirectory(fileSize);
}

int32_t Archive4::FindChild(const ArchiveDirEntry* records, int32_t count, uint32_t first, uint32_t n,
                            std::string_view name, bool folder) const {
    if (static_cast<uint64_t>(first) + n > static_cast<uint64_t>(count)) return -1;
    PaddedName query(name, Layout().nameWidth);
    for (uint32_t i = first; i < first + n; ++i) {
        // A file never stands for a folder, nor a folder for a file.
        if (IsFolderRecord(records[i]) != folder) continue;
        if (NameFieldMatches(records[i].name, query, folder)) return static_cast<int32_t>(i);
    }
    return -1;
}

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
    size_t folderEnd = separators.empty() ? 0 : separators.back() + 1;
    if (folderEnd > kMaxPathPart || path.size() - folderEnd > kMaxPathPart) return -1;
    uint32_t first = records[0].firstSector;
    uint32_t n = records[0].unpackedSize;
    size_t start = 0;
    for (size_t separator : separators) {
        std::string_view component = path.substr(start, separator - start);
        start = separator + 1;
        if (component.size() > MaxComponent()) return -1;
        int32_t folder = FindFolder(records, count, first, n, component);
        if (folder < 0) return -1;
        first = records[folder].firstSector;
        n = records[folder].unpackedSize;
    }
    return FindFile(records, count, first, n, path.substr(folderEnd));
}

const PackLayout& Archive5::Layout() const { return *LayoutOfKind(5); }

const PackLayout& Archive6::Layout() const { return *LayoutOfKind(6); }

void Archive6::Close() {
    Archive4::Close();
    nameTable_.clear();
    nameTable_.shrink_to_fit();
}

void Archive6::ReadExtra(uint64_t fileSize, uint32_t extraSize, size_t at) {
    if (fileSize - at < extraSize) RaiseBroken();
    nameTable_.resize(extraSize);
    if (file_->ReadAt(at, nameTable_.data(), extraSize) != extraSize) RaiseBroken();
    if (flags_ & kFlagScrambled) ScrambleNameTable(nameTable_.data(), nameTable_.size());
}

void Archive6::CheckDirectory(uint64_t fileSize) {
    for (const ArchiveDirEntry& record : directory_)
        if (!NameOf(record)) RaiseBroken();
    Archive4::CheckDirectory(fileSize);
}

bool Archive6::IsFolderRecord(const ArchiveDirEntry& record) const { return (record.nameField & kFolderBit6) != 0; }

const char* Archive6::NameOf(const ArchiveDirEntry& record) const {
    size_t offset = record.nameField & ~kFolderBit6;
    // Null for an offset past the table or a name without its NUL (a broken pack, or a record from elsewhere).
    if (offset >= nameTable_.size() || !std::memchr(nameTable_.data() + offset, 0, nameTable_.size() - offset))
        return nullptr;
    return reinterpret_cast<const char*>(nameTable_.data() + offset);
}

std::string Archive6::EntryName(const ArchiveDirEntry& record) const {
    const char* name = NameOf(record);
    return name ? name : "";
}

int32_t Archive6::FindChild(const ArchiveDirEntry* records, int32_t count, uint32_t first, uint32_t n,
                            std::string_view name, bool folder) const {
    if (static_cast<uint64_t>(first) + n > static_cast<uint64_t>(count)) return -1;
    for (uint32_t i = first; i < first + n; ++i) {
        if (IsFolderRecord(records[i]) != folder) continue;
        const char* stored = NameOf(records[i]);
        if (stored && platform::EqualsNoCase(stored, name)) return static_cast<int32_t>(i);
    }
    return -1;
}
