#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "screens/seen_lists.h"

inline constexpr int32_t kReadPageBitmapBytes = 2048;
inline constexpr int32_t kClearedPageBit = 16383;  // the last bit: the game was cleared

// What the game remembers across plays and slots; "save00.dat" holds it with the seen lists.
struct SystemDataRecord {
    int32_t lastSlotIndex = -1;                    // 0 to 98, -1 none
    char familyName[64] = {};                      // put in for "#1"
    char givenName[64] = {};                       // put in for "#2"
    uint8_t readPages[kReadPageBitmapBytes] = {};  // page n: byte n / 8, mask 0x80 >> (n % 8)
};

extern SystemDataRecord SystemData;

inline constexpr size_t kSystemDataBytes = 2180;  // the record as the file holds it
inline constexpr size_t kSeenNameMaxBytes = 31;   // longer names in the file are cut
// Far above what any title's seen lists come to; a larger file is damaged.
inline constexpr size_t kSystemDataMaxBytes = 8u << 20;
inline constexpr const char kSystemDataFile[] = "save00.dat";

// Slot -1 and every page unread; the names stay.
void ResetSystemData();
// "config.xml" of the ScriptArchive: system/name "first" is the family name, "last" the given name.
// What is missing leaves its name as it was.
void ReadConfigNames();

// Reads "save00.dat" of the working folder into SystemData and appends its names to the two lists;
// a short file leaves the rest as it was. A missing file is written with the current values. A file
// that cannot be read, is not a regular file or is larger than kSystemDataMaxBytes is moved aside to
// "save00.dat.damaged" (".damaged.2" and on when that exists) with one line on stderr, and SystemData
// keeps its values. Answers false when such a file could not be moved: it must then not be written over.
bool ReadSystemData(SeenSceneList& scenes, SeenPictureList& pictures);
// Replaces "save00.dat" atomically; false (with a line on stderr) when it could not be written, and the
// previous file is then intact.
bool WriteSystemData(const SeenSceneList& scenes, const SeenPictureList& pictures);
// Empties the scene list and makes room for 256 names.
void ClearSeenScenes(SeenSceneList& scenes);

// The bytes of "save00.dat" for the record and the lists, and the reading of them.
std::string EncodeSystemData(const SystemDataRecord& record, const SeenSceneList& scenes,
                             const SeenPictureList& pictures);
void DecodeSystemData(const uint8_t* bytes, size_t size, SystemDataRecord& record, SeenSceneList& scenes,
                      SeenPictureList& pictures);
