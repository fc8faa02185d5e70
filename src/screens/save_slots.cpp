#include "screens/save_slots.h"

#include <cstdio>
#include <cstring>

#include "base/misc.h"
#include "script/presentation_state.h"

std::string SlotFilePath(int fileNumber) {
    char path[32];
    std::snprintf(path, sizeof path, "save/save%02d.dat", fileNumber);
    return path;
}

int SaveSlotExists(int fileNumber) { return FileExists(SlotFilePath(fileNumber).c_str()); }

// Stand-ins until the slot files land.
int ReadSlotHeader(int, uint8_t*) { return 0; }
SlotHeader DecodeSlotHeader(const uint8_t*) { return {}; }
int ReadSlotThumbnail(int, uint8_t* thumbnail) {
    std::memset(thumbnail, 0, kSlotThumbnailBytes);
    return 0;
}
int DeleteSlotFile(int fileNumber) { return std::remove(SlotFilePath(fileNumber).c_str()); }
bool RewriteSlotComment(int, const char*) { return false; }
int WriteSaveFile(const std::string&, const char*) { return 0; }
int SaveToSlot(int fileNumber, const char* comment) { return WriteSaveFile(SlotFilePath(fileNumber), comment); }
bool LoadSaveSlot(int) { return false; }
int QuickSave() { return 0; }

int FindNewestQuickSave() {
    for (int n = kFirstQuickSaveFile; n <= kLastQuickSaveFile; ++n)
        if (SaveSlotExists(n)) return n - 1;
    return -1;
}

void SetLoadSlot(int slotIndex) { LoadSlotIndex = slotIndex; }
