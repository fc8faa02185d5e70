/*
 * Stores the running game in numbered slot files, lists and loads them, and keeps the quick-save
 * ring. A save gathers the state, encodes it in memory and then replaces the file in one atomic
 * write, so a failed save leaves the previous file. The slot list reads just the front of a file
 * through ReadSlotBytes, while a load decodes the whole file before it restores anything. A quick
 * save is first written outside the ring and then renamed into it; TidySaveFolder finishes a move
 * that was cut short.
 */
#include "screens/save_slots.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "app/settings.h"
#include "base/byte_order.h"
#include "base/misc.h"
#include "base/ref_counted.h"
#include "dxdraw/surfaces.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/files.h"
#include "platform/text_encoding.h"
#include "screens/save_slot_format.h"
#include "screens/save_thumbnail.h"
#include "screens/slot_load.h"
#include "screens/system_data.h"
#include "script/presentation_state.h"
#include "script/script_variables.h"

namespace {

constexpr const char kQuickSavePath[] = "save/quick.dat";
constexpr const char kQuickSaveFile[] = "quick.dat";

// A whole quick save that was not moved into the ring: the ring moves up to its first gap (the oldest
// goes only when there is none) and the file becomes the newest.
void TakeLeftoverQuickSave() {
    if (!platform::IsRegularFile(kQuickSavePath)) return;
    // With 91 and 92 present and 93 missing, gap is 93: 92 moves to 93, 91 to 92, and the files
    // from 94 up stay where they are.
    int gap = kFirstQuickSaveFile;
    while (gap <= kLastQuickSaveFile && SaveSlotExists(gap)) ++gap;
    if (gap > kLastQuickSaveFile) {
        gap = kLastQuickSaveFile;
        // If the oldest cannot be removed nothing moves, and quick.dat stays for the next call.
        if (std::remove(SlotFilePath(gap).c_str()) != 0) return;
    }
    // From the top down, so that each target name has just been vacated; the rename does not
    // replace a file.
    for (int n = gap - 1; n >= kFirstQuickSaveFile; --n)
        platform::RenameNoReplace(SlotFilePath(n), SlotFilePath(n + 1));
    platform::RenameNoReplace(kQuickSavePath, SlotFilePath(kFirstQuickSaveFile));
}

// The first count bytes at offset into out; false when the file cannot be opened or is shorter.
bool ReadSlotBytes(int fileNumber, uint64_t offset, uint8_t* out, size_t count) {
    std::unique_ptr<platform::File> file =
        platform::File::Open(SlotFilePath(fileNumber), platform::File::Mode::ReadExisting);
    return file && file->ReadAt(offset, out, count) == count;
}

SlotTime SavingTime() {
    platform::LocalTime now = platform::LocalTimeNow();
    return {now.year, now.month, now.dayOfWeek, now.day, now.hour, now.minute, now.second, now.milliseconds};
}

}  // namespace

SlotContents CurrentSlotContents() {
    SlotContents contents;
    contents.page = CurrentPage;
    std::memcpy(contents.states, ScreenStateRecords(), sizeof contents.states);
    // Just the variables of type 0 go into a slot, taken from the snapshot and not from the live
    // variables; texts is left empty.
    VariableSnapshot.ForEach([&](const ScriptVariable& variable) {
        if (variable.type == 0) contents.variables.push_back({variable.name, variable.value.number});
    });
    return contents;
}

namespace {

// The atomic replace syncs the file and its folder before it answers true.
bool WriteSlotBytes(const std::string& path, std::string_view bytes) {
    std::string error;
    if (platform::WriteFileAtomic(path, bytes, &error)) return true;
    DebugPrint("save: %.100s\n", error.c_str());
    return false;
}

}  // namespace

std::string SlotFilePath(int fileNumber) {
    char path[32];
    // File 7 gives "save/save07.dat"; even the longest int needs only 25 bytes with its NUL.
    std::snprintf(path, sizeof path, "save/save%02d.dat", fileNumber);
    return path;
}

// Whatever is there but a folder is a slot, readable or not: loading one that cannot be read says so.
int SaveSlotExists(int fileNumber) {
    const std::string path = SlotFilePath(fileNumber);
    return platform::PathExists(path) && !platform::IsDirectory(path);
}

int ReadSlotHeader(int fileNumber, uint8_t* header) {
    if (ReadSlotBytes(fileNumber, 0, header, kSlotHeaderBytes)) return 1;
    // A short read may have filled part of the buffer; zeroing it makes DecodeSlotHeader give an
    // empty comment and a zero time.
    std::memset(header, 0, kSlotHeaderBytes);
    return 0;
}

SlotHeader DecodeSlotHeader(const uint8_t* header) {
    SlotHeader out;
    const uint8_t* t = header + kSlotTimeOffset;
    out.time = {LoadLe16(t),     LoadLe16(t + 2),  LoadLe16(t + 4),  LoadLe16(t + 6),
                LoadLe16(t + 8), LoadLe16(t + 10), LoadLe16(t + 12), LoadLe16(t + 14)};
    // The field in the file may lack a NUL, so the scan stops after its 36 bytes. The copy is
    // limited to 35, which leaves the last byte of the zeroed out.comment as the terminator.
    std::string_view comment(reinterpret_cast<const char*>(header + kSlotCommentOffset),
                             strnlen(reinterpret_cast<const char*>(header + kSlotCommentOffset), kSlotCommentBytes));
    std::memcpy(out.comment, comment.data(), platform::CharBoundaryBefore(comment, kSlotCommentBytes - 1));
    return out;
}

int ReadSlotThumbnail(int fileNumber, uint8_t* thumbnail) {
    if (ReadSlotBytes(fileNumber, kSlotThumbnailOffset, thumbnail, kSlotThumbnailBytes) && IsThumbnailHeader(thumbnail))
        return 1;
    std::memset(thumbnail, 0, kSlotThumbnailBytes);
    return 0;
}

int DeleteSlotFile(int fileNumber) { return std::remove(SlotFilePath(fileNumber).c_str()); }

bool RewriteSlotComment(int fileNumber, const char* comment) {
    std::string path = SlotFilePath(fileNumber);
    std::optional<std::vector<uint8_t>> bytes = platform::ReadWholeFile(path);
    // These 56 bytes cover the comment field at 4 to 39, so the writes below stay inside the
    // buffer.
    if (!bytes || bytes->size() < kSlotHeaderBytes) return false;
    std::string_view text = comment ? comment : "";
    // Cleared first, so that a shorter comment leaves no tail of the old one.
    std::memset(bytes->data() + kSlotCommentOffset, 0, kSlotCommentBytes);
    std::memcpy(bytes->data() + kSlotCommentOffset, text.data(),
                platform::CharBoundaryBefore(text, kSlotCommentBytes - 1));
    return WriteSlotBytes(path, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

int WriteSaveFile(const std::string& path, const char* comment) {
    std::vector<uint8_t> thumbnail(kSlotThumbnailBytes);
    // ThumbnailSource hands over a reference, so Adopt takes it without adding one; a null source
    // still gives a thumbnail with a header and zero pixels.
    RefPtr<Surface> source = RefPtr<Surface>::Adopt(ThumbnailSource());
    MakeThumbnail(source.Get(), thumbnail.data());
    source.Reset();
    std::optional<std::string> bytes = EncodeSlotFile(comment, SavingTime(), thumbnail.data(), CurrentSlotContents());
    if (!bytes) {
        DebugPrint("save: the game state cannot be stored in %.100s\n", path.c_str());
        return 0;
    }
    return WriteSlotBytes(path, *bytes) ? 1 : 0;
}

int SaveToSlot(int fileNumber, const char* comment) { return WriteSaveFile(SlotFilePath(fileNumber), comment); }

bool LoadSaveSlot(int fileNumber) {
    // A missing file fails without a message box; one that is there but does not decode shows it.
    if (!SaveSlotExists(fileNumber)) return false;
    std::optional<SlotContents> contents = ReadSlotContents(fileNumber);
    if (!contents) {
        DebugPrint("LoadSaveSlot: file %d is damaged\n", fileNumber);
        ShowSlotDamagedBox(fileNumber);
        return false;
    }
    RestoreContents(*contents);
    return true;
}

int QuickSave() {
    if (!WriteSaveFile(kQuickSavePath, "")) return 0;
    std::string last = SlotFilePath(kLastQuickSaveFile);
    // A failure from here on leaves quick.dat in place, where TakeLeftoverQuickSave can pick it up
    // at the next start.
    if (FileExists(last.c_str()) && std::remove(last.c_str()) != 0) return 0;
    // A rename that never replaces: a gap stops nothing, and a file that did not move keeps its place.
    for (int n = kLastQuickSaveFile - 1; n >= kFirstQuickSaveFile; --n)
        platform::RenameNoReplace(SlotFilePath(n), SlotFilePath(n + 1));
    return platform::RenameNoReplace(kQuickSavePath, SlotFilePath(kFirstQuickSaveFile)) ? 1 : 0;
}

int FindNewestQuickSave() {
    // The ring keeps its newest file lowest, so the first hit wins: file 91 gives slot index 90.
    for (int n = kFirstQuickSaveFile; n <= kLastQuickSaveFile; ++n)
        if (SaveSlotExists(n)) return n - 1;
    return -1;
}

void TidySaveFolder() {
    struct Folder {
        std::string path;
        std::vector<std::string> files;  // what our atomic writes replace there
    };
    Folder save{"save/", {kQuickSaveFile}};
    // Folder entries are matched without their path, so "save/" is cut off: "save/save01.dat"
    // becomes "save01.dat".
    for (int n = 1; n <= kSlotFileCount; ++n) save.files.push_back(SlotFilePath(n).substr(save.path.size()));
    const Folder working{"", {kSystemDataFile, kSettingsFileName}};
    for (const Folder& folder : {save, working})
        for (const std::string& name : platform::FolderEntries(folder.path))
            for (const std::string& file : folder.files)
                if (platform::IsAtomicTemporaryOf(name, file)) std::remove((folder.path + name).c_str());
    TakeLeftoverQuickSave();
}

void SetLoadSlot(int slotIndex) { LoadSlotIndex = slotIndex; }
