/*
 * Builds a data pack in memory from queued files and folders, then writes it out in one piece.
 * Build turns the queue into a tree of checked names, flattens the tree into directory records,
 * assigns sectors to the files, and only then emits header, directory, name table and contents.
 * Positions are fixed before the output exists, so both passes over the files must go in the same
 * order and pick the same data. Failures come back as false with a message.
 */
#include "pack_writer.h"

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "archive/archive_format.h"
#include "platform/files.h"
#include "platform/text_encoding.h"

namespace {

// bytes points at data owned by the PackWriter's items, so a tree is valid only while that list is
// unchanged; folders leave it null.
struct Node {
    std::string name;
    bool folder = false;
    const std::vector<uint8_t>* bytes = nullptr;
    std::vector<std::unique_ptr<Node>> children;
};

// Empty parts are kept so that CheckName can refuse them: "a//b" gives "a", "" and "b". Splitting
// byte by byte works in Shift-JIS because '/' (0x2F) lies below the trail bytes, which start at
// 0x40.
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : path) {
        if (c == '/') {
            parts.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    parts.push_back(current);
    return parts;
}

// Paths in messages are shown as UTF-8.
std::string Quoted(const std::string& path) { return std::string("'").append(platform::Cp932ToUtf8(path)).append("'"); }

// A Shift-JIS trail byte can equal the backslash code 0x5C, as in 0x95 0x5C, so the byte after a
// lead byte is skipped rather than tested.
bool HasBackslash(const std::string& name) {
    for (size_t i = 0; i < name.size(); ++i) {
        if (platform::IsLeadByte(static_cast<unsigned char>(name[i])))
            ++i;
        else if (name[i] == '\\')
            return true;
    }
    return false;
}

// Merges paths into one tree. Children keep the order in which they were added, and that becomes
// their order in the directory.
class TreeBuilder {
public:
    explicit TreeBuilder(const PackOptions& options) : options_(options) { root_.folder = true; }

    // Walks down from the root and creates the folders that are not there yet, so parents need not
    // be added first. Adding "a/b.txt" and then the folder "a" succeeds, because a folder may be
    // met again; a repeated file, or one name used for both a file and a folder, fails.
    bool Add(const std::string& path, bool folder, const std::vector<uint8_t>* bytes, std::string* error) {
        std::vector<std::string> parts = SplitPath(path);
        Node* at = &root_;
        for (size_t i = 0; i < parts.size(); ++i) {
            bool last = i + 1 == parts.size();
            bool isFolder = !last || folder;
            if (!CheckName(parts[i], isFolder, path, error)) return false;
            Node* child = Find(*at, parts[i]);
            if (child && (!isFolder || !child->folder)) {
                *error = Quoted(path) + " is in the pack twice (names compare without regard to case)";
                return false;
            }
            if (!child) {
                auto node = std::make_unique<Node>();
                node->name = parts[i];
                node->folder = isFolder;
                node->bytes = isFolder ? nullptr : bytes;
                child = node.get();
                at->children.push_back(std::move(node));
            }
            at = child;
        }
        // The two parts are limited separately: "voice/a/01.ogg" has a folder part of 8 bytes,
        // slashes included, and a last part of 6.
        size_t folderPart = path.size() - parts.back().size();
        if (folderPart > kMaxPathPart || parts.back().size() > kMaxPathPart) {
            *error = Quoted(path) + " is too long to be looked up";
            return false;
        }
        return true;
    }

    Node& Root() { return root_; }

private:
    static Node* Find(Node& folder, const std::string& name) {
        for (auto& child : folder.children)
            if (platform::EqualsNoCase(child->name, name)) return child.get();
        return nullptr;
    }

    bool CheckName(const std::string& name, bool folder, const std::string& path, std::string* error) const {
        auto fail = [&](const std::string& why) {
            *error = Quoted(path) + ": " + why;
            return false;
        };
        if (name.empty() || name == "." || name == "..") return fail("empty, '.' or '..' name");
        if (HasBackslash(name)) return fail("'\\' in a name");
        if (options_.kind == 3 && folder) return fail("kind 3 holds no folders");
        // Kind 6 returns here, before the rules below that come from storing a name in a padded
        // field of fixed width.
        if (options_.kind == 6) {
            if (folder && name.size() > kMaxComponent6) return fail("folder names of kind 6 hold at most 31 bytes");
            return true;
        }
        // The layout is not null: Build refuses an unknown kind before it creates the TreeBuilder.
        size_t width = LayoutOfKind(options_.kind)->nameWidth;
        if (name.size() > width)
            return fail("names of kind " + std::to_string(options_.kind) + " hold at most " + std::to_string(width) +
                        " bytes");
        // SetName pads the field with spaces, so a trailing space could not be told from padding.
        if (name.back() == ' ') return fail("a name ending in a space");
        // In these kinds SetName puts the folder mark into the first byte of the name, so a file's
        // name must leave it free. Kind 3 has no folders and needs no such rule.
        if (options_.kind != 3 && static_cast<unsigned char>(name[0]) >= 0x80)
            return fail("names of kinds 4 and 5 cannot begin with a byte of 128 or more");
        return true;
    }

    // Held by reference, so the options must outlive the builder.
    const PackOptions& options_;
    Node root_;
};

// One directory record per node, each folder's children consecutive (breadth first).
struct Layouted {
    const Node* node;
    ArchiveDirEntry record;
};

// compressBound gives the worst-case size, so the buffer has room for whatever compress2 produces.
// The call replaces size with the real length, and the second resize trims to it.
bool Deflate(const std::vector<uint8_t>& in, std::vector<uint8_t>* out) {
    uLongf size = compressBound(static_cast<uLong>(in.size()));
    out->resize(size);
    if (compress2(out->data(), &size, in.data(), static_cast<uLong>(in.size()), Z_BEST_COMPRESSION) != Z_OK)
        return false;
    out->resize(size);
    return true;
}

void SetName(const PackLayout& layout, const Node& node, ArchiveDirEntry& record, std::string& nameTable) {
    if (layout.nameWidth == 0) {
        // The offset is taken before the name is appended. The root's empty name gets 0 and adds
        // just its NUL, a following "bgm" gets 1, and the name after that 5. The folder bit shares
        // the field with the offset.
        record.nameField = static_cast<uint32_t>(nameTable.size()) | (node.folder ? kFolderBit6 : 0);
        nameTable.append(node.name);
        nameTable.push_back('\0');
        return;
    }
    std::fill(std::begin(record.name), std::end(record.name), ' ');
    // The copy has no bound of its own; CheckName has already held the name to the field's width.
    // The root's name is empty, so its field is spaces plus the folder mark.
    std::copy(node.name.begin(), node.name.end(), record.name);
    if (node.folder) record.name[0] |= kFolderBit45;
}

}  // namespace

// Build stores files with these names uncompressed even when the deflate option is on.
bool IsStreamedSoundName(const std::string& path) {
    auto endsWith = [&](const char* extension) {
        size_t n = std::char_traits<char>::length(extension);
        return path.size() >= n && platform::EqualsNoCase(std::string_view(path).substr(path.size() - n), extension);
    };
    return endsWith(".ogg") || endsWith(".wav");
}

// Nothing is checked at this point: a bad or repeated path is reported only by Build.
void PackWriter::AddFile(const std::string& path, std::vector<uint8_t> bytes) {
    items_.push_back({path, false, std::move(bytes)});
}

void PackWriter::AddFolder(const std::string& path) { items_.push_back({path, true, {}}); }

bool PackWriter::Build(std::vector<uint8_t>* out, std::string* error) const {
    const PackLayout* layout = LayoutOfKind(options_.kind);
    if (!layout) {
        *error = "unknown pack kind " + std::to_string(options_.kind);
        return false;
    }
    TreeBuilder tree(options_);
    for (const Item& item : items_)
        if (!tree.Add(item.path, item.folder, &item.bytes, error)) return false;

    std::vector<Layouted> records;
    if (layout->kind == 3) {
        for (auto& child : tree.Root().children) records.push_back({child.get(), {}});
    } else {
        records.push_back({&tree.Root(), {}});
        // The list grows while it is walked, so each folder's children land as one run at its
        // current end. With a root holding the folder bgm and a file, record 0 gets first child 1
        // and count 2, and bgm, as record 1, gets first child 3. Records are reached by index
        // because push_back may move them.
        for (size_t i = 0; i < records.size(); ++i) {
            const Node* node = records[i].node;
            if (!node->folder) continue;
            records[i].record.firstSector = static_cast<uint32_t>(records.size());
            records[i].record.unpackedSize = static_cast<uint32_t>(node->children.size());
            for (auto& child : node->children) records.push_back({child.get(), {}});
        }
    }
    // The header stores the record count in 16 bits.
    if (records.size() > 0xFFFF) {
        *error = "more than 65535 directory records";
        return false;
    }

    std::string nameTable;
    for (Layouted& entry : records) SetName(*layout, *entry.node, entry.record, nameTable);
    size_t headerAndDirectory = layout->headerSize + records.size() * layout->recordSize + nameTable.size();
    // Contents begin at the first whole sector after the directory and names. Adding one less than
    // the sector size rounds up, while an exact multiple takes no extra sector.
    uint64_t sector = (headerAndDirectory + kSectorSize - 1) / kSectorSize;

    // Runs parallel to records; a slot is filled only for a file that gets deflated.
    std::vector<std::vector<uint8_t>> stored(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const Node& node = *records[i].node;
        if (node.folder) continue;
        ArchiveDirEntry& record = records[i].record;
        const std::vector<uint8_t>& bytes = *node.bytes;
        // An empty file is left raw because unpackedSize 0 is the mark of raw data, so a deflated
        // empty file could not be recognised.
        bool deflate = options_.deflate && !bytes.empty() && !IsStreamedSoundName(node.name);
        if (deflate && !Deflate(bytes, &stored[i])) {
            *error = "cannot deflate " + Quoted(node.name);
            return false;
        }
        const std::vector<uint8_t>& data = deflate ? stored[i] : bytes;
        if (sector >= kSectorLimit || data.size() > UINT32_MAX || bytes.size() > UINT32_MAX) {
            *error = "the pack would pass 2 GiB";
            return false;
        }
        record.firstSector = static_cast<uint32_t>(sector);
        record.storedSize = static_cast<uint32_t>(data.size());
        record.unpackedSize = deflate ? static_cast<uint32_t>(bytes.size()) : 0;
        // An empty file advances nothing, so it shares its sector number with the file after it.
        sector += (data.size() + kSectorSize - 1) / kSectorSize;
    }

    // Header layout: flags in byte 0, kind in byte 1, the record count in bytes 2 and 3, and,
    // where the header is longer than 4 bytes, the size of the name table from byte 4.
    out->assign(layout->headerSize, 0);
    (*out)[0] = options_.scramble ? kFlagScrambled : 0;
    (*out)[1] = layout->kind;
    WriteLe16(out->data() + 2, static_cast<uint16_t>(records.size()));
    if (layout->headerSize > 4) WriteLe32(out->data() + 4, static_cast<uint32_t>(nameTable.size()));
    std::vector<uint8_t> directory(records.size() * layout->recordSize);
    for (size_t i = 0; i < records.size(); ++i)
        EncodeRecord(*layout, records[i].record, directory.data() + i * layout->recordSize);
    std::vector<uint8_t> names(nameTable.begin(), nameTable.end());
    // Only the encoded directory and the names are scrambled. The header stays plain, as its first
    // byte says whether the rest of the tables are, and file contents are written unchanged.
    if (options_.scramble) {
        ScrambleRecords(*layout, directory.data(), directory.size());
        ScrambleNameTable(names.data(), names.size());
    }
    out->insert(out->end(), directory.begin(), directory.end());
    out->insert(out->end(), names.begin(), names.end());
    for (size_t i = 0; i < records.size(); ++i) {
        const Node& node = *records[i].node;
        if (node.folder) continue;
        // A nonzero unpackedSize means the first pass deflated this file, so this picks the same
        // data whose size was used to place it.
        const std::vector<uint8_t>& data = records[i].record.unpackedSize ? stored[i] : *node.bytes;
        if (data.empty()) continue;
        // Pads with zeros up to the file's assigned sector. Sectors were handed out in this same
        // order, so the resize never cuts off data already written.
        out->resize(static_cast<size_t>(records[i].record.firstSector) * kSectorSize, 0);
        out->insert(out->end(), data.begin(), data.end());
    }
    // sector is now one past the last used, so this fills up the final sector; in a pack without
    // file data it pads the directory instead.
    out->resize(static_cast<size_t>(sector) * kSectorSize, 0);
    return true;
}

// The whole image is built before the target is touched, so a failed build leaves an existing file
// as it was.
bool PackWriter::Write(const std::string& path, std::string* error) const {
    std::vector<uint8_t> bytes;
    if (!Build(&bytes, error)) return false;
    return platform::WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                     error);
}

namespace {

// Queues one folder level and calls itself for subfolders. The prefix is Shift-JIS and either
// empty or ending in '/'. After a failure, the items queued so far stay in the writer.
bool AddTree(PackWriter& writer, const std::filesystem::path& folder, const std::string& prefix, std::string* error) {
    std::error_code code;
    std::vector<std::filesystem::path> children;
    // An error while opening or advancing also ends the loop, which is why code is tested after
    // it.
    for (std::filesystem::directory_iterator it(folder, code), end; !code && it != end; it.increment(code))
        children.push_back(it->path());
    if (code) {
        *error = "cannot read the folder " + folder.string() + ": " + code.message();
        return false;
    }
    // Directory iteration has no defined order; sorting makes the same folder give the same record
    // order.
    std::sort(children.begin(), children.end());
    for (const std::filesystem::path& child : children) {
        std::string utf8 = child.filename().string();
        std::string name = platform::Utf8ToCp932(utf8);
        // A character that Shift-JIS lacks does not survive the round trip, so a changed name is
        // refused instead of being stored altered.
        if (platform::Cp932ToUtf8(name) != utf8) {
            *error = "'" + child.string() + "' has no Shift-JIS name";
            return false;
        }
        std::string path = prefix + name;
        // symlink_status does not follow links, so a symbolic link ends in the error branch below
        // and cannot lead the recursion in circles.
        std::filesystem::file_status status = std::filesystem::symlink_status(child, code);
        if (std::filesystem::is_directory(status)) {
            // Queued before its contents, so that an empty folder gets a record too.
            writer.AddFolder(path);
            if (!AddTree(writer, child, path + "/", error)) return false;
        } else if (std::filesystem::is_regular_file(status)) {
            std::optional<std::vector<uint8_t>> bytes = platform::ReadWholeFile(child.string());
            if (!bytes) {
                *error = "cannot read " + child.string();
                return false;
            }
            writer.AddFile(path, std::move(*bytes));
        } else {
            *error = "'" + child.string() + "' is neither a file nor a folder";
            return false;
        }
    }
    return true;
}

}  // namespace

bool AddFolderTree(PackWriter& writer, const std::string& folder, std::string* error) {
    if (!platform::IsDirectory(folder)) {
        *error = "no such folder: " + folder;
        return false;
    }
    // The empty prefix puts the folder's contents at the pack's root; the folder's own name is not
    // stored.
    return AddTree(writer, folder, "", error);
}
