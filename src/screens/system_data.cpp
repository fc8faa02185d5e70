#include "screens/system_data.h"

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "archive/archive.h"
#include "base/byte_order.h"
#include "base/misc.h"
#include "platform/files.h"
#include "screens/config_document.h"
#include "xml/xml_node.h"

SystemDataRecord SystemData;

namespace {

constexpr size_t kNameFieldBytes = sizeof(SystemDataRecord::familyName);
constexpr size_t kFamilyNameOffset = 4;
constexpr size_t kGivenNameOffset = kFamilyNameOffset + kNameFieldBytes;
constexpr size_t kReadPagesOffset = kGivenNameOffset + kNameFieldBytes;
static_assert(kReadPagesOffset + kReadPageBitmapBytes == kSystemDataBytes);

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
        std::string name(reinterpret_cast<const char*>(bytes + at), std::min(end - at, kSeenNameMaxBytes));
        names.Add(name.c_str());
        at = end + 1;  // past the NUL (or the end)
    }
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

}  // namespace

void ResetSystemData() {
    SystemData.lastSlotIndex = -1;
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

void ReadSystemData(SeenSceneList& scenes, SeenPictureList& pictures) {
    if (!FileExists(kSystemDataFile)) {
        WriteSystemData(scenes, pictures);
        return;
    }
    std::optional<std::vector<uint8_t>> bytes = platform::ReadWholeFile(kSystemDataFile);
    if (!bytes) return;
    DecodeSystemData(bytes->data(), bytes->size(), SystemData, scenes, pictures);
}

bool WriteSystemData(const SeenSceneList& scenes, const SeenPictureList& pictures) {
    std::string error;
    if (platform::WriteFileAtomic(kSystemDataFile, EncodeSystemData(SystemData, scenes, pictures), &error)) return true;
    DebugPrint("WriteSystemData: %.100s\n", error.c_str());
    return false;
}

void ClearSeenScenes(SeenSceneList& scenes) {
    scenes.Clear();
    scenes.Reserve(256);
}
