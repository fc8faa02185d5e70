/*
 * Keeps the data shared by all slots in one file: a fixed block of 2180 bytes, then the seen
 * scenes and the seen pictures as NUL-terminated names. EncodeSystemData and DecodeSystemData
 * define that layout in memory, and ReadSystemData and WriteSystemData carry it from and to the
 * disk through the global SystemData. A file that cannot be read whole is renamed, not
 * overwritten.
 */
#include "screens/system_data.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "archive/archive.h"
#include "base/byte_order.h"
#include "base/misc.h"
#include "platform/file.h"
#include "platform/files.h"
#include "screens/config_document.h"
#include "xml/xml_node.h"

SystemDataRecord SystemData;

namespace {

constexpr size_t kNameFieldBytes = sizeof(SystemDataRecord::familyName);
// With 64-byte name fields the offsets come to 4, 68 and 132, and 132 + 2048 gives the 2180 bytes
// that the assertion demands. A changed field size stops the build here before it can shift the
// file's layout.
constexpr size_t kFamilyNameOffset = 4;
constexpr size_t kGivenNameOffset = kFamilyNameOffset + kNameFieldBytes;
constexpr size_t kReadPagesOffset = kGivenNameOffset + kNameFieldBytes;
static_assert(kReadPagesOffset + kReadPageBitmapBytes == kSystemDataBytes);
constexpr int kDamagedNameTries = 100;

// Ends the list with an empty name. An empty list is thus a single NUL, which keeps the list
// behind it findable.
void AppendNames(std::string& out, const SeenSceneList& names) {
    for (const std::string& name : names.Names()) {
        out.append(name, 0, kSeenNameMaxBytes);
        out.push_back('\0');
    }
    out.push_back('\0');
}

// Reads NUL-terminated names from at up to an empty one or the end; answers where it stopped.
size_t ReadNames(const uint8_t* bytes, size_t size, size_t at, NameSet& names) {
    while (at < size && bytes[at] != 0) {
        size_t end = at;
        while (end < size && bytes[end] != 0) ++end;
        // Only the stored name is cut; at moves on from the uncut end, so the tail of a long name
        // is not taken for another name.
        std::string name(reinterpret_cast<const char*>(bytes + at), std::min(end - at, kSeenNameMaxBytes));
        names.Add(name.c_str());
        at = end + 1;  // past the NUL (or the end)
    }
    // Steps over the end mark: for "A", "B" and the mark, five bytes in all, reading stops at 4
    // and answers 5. Bytes that run out without a mark give a value past size, which the caller
    // has to test for.
    return at + 1;
}

// The name field's bytes; the last one stays NUL so that the name always ends inside the field.
void LoadName(char* field, const uint8_t* bytes) {
    std::memcpy(field, bytes, kNameFieldBytes);
    field[kNameFieldBytes - 1] = '\0';
}

void CopyName(char* field, const std::string& value) {
    size_t length = std::min(value.size(), kNameFieldBytes - 1);
    std::memcpy(field, value.data(), length);
    field[length] = '\0';
}

// The whole file, or nullopt with the reason why it cannot be system data.
std::optional<std::vector<uint8_t>> ReadSystemFile(std::string* why) {
    std::unique_ptr<platform::File> file = platform::File::Open(kSystemDataFile, platform::File::Mode::ReadExisting);
    uint64_t size = 0;
    if (!file || !file->Size(&size)) {
        *why = "it is not a file that can be read";
        return std::nullopt;
    }
    if (size > kSystemDataMaxBytes) {
        *why = "it is larger than system data can be";
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // A short read is refused, whereas a file that is short in itself is accepted and filled up by
    // DecodeSystemData.
    if (file->ReadAt(0, bytes.data(), bytes.size()) != bytes.size()) {
        *why = "it could not be read to its end";
        return std::nullopt;
    }
    return bytes;
}

// Moves the file aside under a name no earlier damaged file has, so that nothing ever writes over it.
// false when it could not be moved: then it must not be written either.
bool KeepDamagedFile(const std::string& why) {
    for (int n = 1; n <= kDamagedNameTries; ++n) {
        char kept[48];
        // The names run from .damaged over .damaged.2 to .damaged.100. The format for n = 1 takes
        // no number, and snprintf ignores the surplus argument.
        std::snprintf(kept, sizeof kept, n > 1 ? "%s.damaged.%d" : "%s.damaged", kSystemDataFile, n);
        if (!platform::RenameNoReplace(kSystemDataFile, kept)) {
            if (errno == EEXIST) continue;
            break;
        }
        ErrorLine("%s is damaged (%s): it was kept as %s and the game starts with fresh system data\n", kSystemDataFile,
                  why.c_str(), kept);
        return true;
    }
    ErrorLine(
        "%s is damaged (%s) and could not be moved aside: the game starts with fresh system data and "
        "leaves the file as it is\n",
        kSystemDataFile, why.c_str());
    return false;
}

}  // namespace

void ResetSystemData() {
    SystemData.lastSlotIndex = -1;
    // The last bit, byte 2047 with mask 0x01, goes too, so the game counts as not cleared.
    std::memset(SystemData.readPages, 0, sizeof SystemData.readPages);
}

void ReadConfigNames() {
    std::unique_ptr<XmlNode> root = LoadConfigDocument();
    const XmlNode* system = root ? root->FindChild("system") : nullptr;
    const XmlNode* name = system ? system->FindChild("name") : nullptr;
    if (!name) return;
    if (const XmlAttribute* first = name->FindAttribute("first")) CopyName(SystemData.familyName, first->value);
    if (const XmlAttribute* last = name->FindAttribute("last")) CopyName(SystemData.givenName, last->value);
}

std::string EncodeSystemData(const SystemDataRecord& record, const SeenSceneList& scenes,
                             const SeenPictureList& pictures) {
    std::string out(kSystemDataBytes, '\0');
    // p points into out and must not be used once AppendNames runs, since growing the string can
    // move its bytes.
    auto* p = reinterpret_cast<uint8_t*>(out.data());
    StoreLe32(p, static_cast<uint32_t>(record.lastSlotIndex));
    std::memcpy(p + kFamilyNameOffset, record.familyName, kNameFieldBytes);
    std::memcpy(p + kGivenNameOffset, record.givenName, kNameFieldBytes);
    std::memcpy(p + kReadPagesOffset, record.readPages, kReadPageBitmapBytes);
    AppendNames(out, scenes);
    AppendNames(out, pictures);
    return out;
}

void DecodeSystemData(const uint8_t* bytes, size_t size, SystemDataRecord& record, SeenSceneList& scenes,
                      SeenPictureList& pictures) {
    // A short file keeps the record's values where it has no bytes.
    uint8_t block[kSystemDataBytes];
    std::string current = EncodeSystemData(record, SeenSceneList{}, SeenPictureList{});
    std::memcpy(block, current.data(), kSystemDataBytes);
    // Lays the file over the current values: a file of 68 bytes sets the slot and the family name,
    // while the given name and the read pages stay. The test on size keeps the possibly null
    // pointer of an empty vector away from memcpy.
    if (size) std::memcpy(block, bytes, std::min(size, kSystemDataBytes));
    auto slot = static_cast<int32_t>(LoadLe32(block));
    record.lastSlotIndex = slot >= -1 && slot <= 98 ? slot : -1;
    LoadName(record.familyName, block + kFamilyNameOffset);
    LoadName(record.givenName, block + kGivenNameOffset);
    std::memcpy(record.readPages, block + kReadPagesOffset, kReadPageBitmapBytes);
    if (size <= kSystemDataBytes) return;
    size_t at = ReadNames(bytes, size, kSystemDataBytes, scenes);
    if (at < size) ReadNames(bytes, size, at, pictures);
}

bool ReadSystemData(SeenSceneList& scenes, SeenPictureList& pictures) {
    if (!platform::PathExists(kSystemDataFile)) {
        // A failed first write still answers true, since there is no existing file to protect.
        WriteSystemData(scenes, pictures);
        return true;
    }
    std::string why;
    std::optional<std::vector<uint8_t>> bytes = ReadSystemFile(&why);
    if (!bytes) return KeepDamagedFile(why);
    DecodeSystemData(bytes->data(), bytes->size(), SystemData, scenes, pictures);
    return true;
}

bool WriteSystemData(const SeenSceneList& scenes, const SeenPictureList& pictures) {
    std::string error;
    if (platform::WriteFileAtomic(kSystemDataFile, EncodeSystemData(SystemData, scenes, pictures), &error)) return true;
    ErrorLine("%s was not written: %.200s\n", kSystemDataFile, error.c_str());
    return false;
}

void ClearSeenScenes(SeenSceneList& scenes) {
    scenes.Clear();
    scenes.Reserve(256);
}
