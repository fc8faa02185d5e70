#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Slot index i (0 to 98) lives in the file of number i + 1, "save/save%02d.dat"; the file numbers 91 to
// 99 are the quick-save ring, 91 the newest. Every operation but SetLoadSlot takes the file number.
inline constexpr int kSlotFileCount = 99;
inline constexpr int kFirstQuickSaveFile = 91;
inline constexpr int kLastQuickSaveFile = 99;

inline constexpr size_t kSlotHeaderBytes = 56;        // the part the slot list reads
inline constexpr size_t kSlotThumbnailBytes = 65576;  // bitmap header and pixels, at offset 60
inline constexpr size_t kSlotCommentBytes = 36;
inline constexpr int32_t kThumbnailWidth = 140;
inline constexpr int32_t kThumbnailHeight = 105;

// The time of saving as the file stores it (local time).
struct SlotTime {
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t dayOfWeek = 0;
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t milliseconds = 0;
};

// The first 56 bytes of a slot file, decoded; the comment is always NUL-terminated.
struct SlotHeader {
    SlotTime time;
    char comment[kSlotCommentBytes] = {};
};

struct SlotContents;

// "save/save%02d.dat" of the file number.
std::string SlotFilePath(int fileNumber);

// Non-zero when something other than a folder has the slot file's name (it may not be readable).
int SaveSlotExists(int fileNumber);
// The first kSlotHeaderBytes of the file into header; 0 when it cannot be read, else 1.
int ReadSlotHeader(int fileNumber, uint8_t* header);
SlotHeader DecodeSlotHeader(const uint8_t* header);
// The kSlotThumbnailBytes at offset 60 into thumbnail (a 40-byte bitmap header, then bottom-up rows of
// blue, green, red, transparency). 0, with the buffer zeroed (shown grey), when the file cannot be read
// or its bitmap header is not the 140 x 105 32-bit one the writer makes; else 1.
int ReadSlotThumbnail(int fileNumber, uint8_t* thumbnail);
// Removes the slot file; 0 on success.
int DeleteSlotFile(int fileNumber);
// Puts comment (at most 35 bytes) into the slot file, the rest untouched; false when the file does not
// exist or cannot be rewritten.
bool RewriteSlotComment(int fileNumber, const char* comment);

// Writes a whole slot file of the running game at path (atomically): the page, the screen states, the
// page-start variables, the comment, the time and the thumbnail. 0 when it was not written (the
// previous file is intact), else 1.
int WriteSaveFile(const std::string& path, const char* comment);
// WriteSaveFile into the slot file; its answer.
int SaveToSlot(int fileNumber, const char* comment);
// Reads and checks the whole slot file, then fills ScreenState, the backlog (emptied), the live variables
// and their page-start copy and StartPage. false, with nothing changed, when the file is missing or
// (after a message box) when it cannot be read or is damaged.
bool LoadSaveSlot(int fileNumber);
// The running game's state as a slot keeps it: the page, the screen states and the page-start variables.
SlotContents CurrentSlotContents();

// Writes "save/quick.dat", then moves the ring 91..98 up by one (99 goes) and the new file into 91.
// 1 on success; 0 when nothing was saved.
int QuickSave();
// The slot index (90 to 98) of the lowest quick-save file that exists, or -1.
int FindNewestQuickSave();
// At start: removes the temporary files that a kill during a save left in "save/" and beside
// "save00.dat", and takes a "save/quick.dat" whose move into the ring was cut short into the ring as
// the newest quick save (the ring moves up as far as its first gap).
void TidySaveFolder();
// The slot index to load next (LoadSlotIndex).
void SetLoadSlot(int slotIndex);
