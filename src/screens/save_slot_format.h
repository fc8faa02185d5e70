#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "presentation/screen_state.h"
#include "screens/save_slots.h"

// The bytes of a slot file. The first kSaveHeaderBytes are the header block (zero word, comment, time,
// page, thumbnail); the screen states, the texts and the variables follow.
inline constexpr size_t kSlotCommentOffset = 4;
inline constexpr size_t kSlotTimeOffset = 40;
inline constexpr size_t kSlotPageOffset = 56;
inline constexpr size_t kSlotThumbnailOffset = 60;
inline constexpr size_t kSaveHeaderBytes = kSlotThumbnailOffset + kSlotThumbnailBytes;  // 65636
inline constexpr size_t kSlotNameMaxBytes = 30;                                         // screen-state names
inline constexpr size_t kSlotTextMaxBytes = 127;  // longer texts and variable names are cut
// No slot the game writes comes near this; a larger file is refused before it is read.
inline constexpr size_t kSlotFileMaxBytes = 8u << 20;

struct SlotVariable {
    std::string name;
    int32_t value = 0;
};

// What a slot restores.
struct SlotContents {
    int32_t page = 0;
    ScreenStateRecord states[kScreenStateCount];  // background, character layer, music, effect 1, effect 2
    std::vector<std::string> texts;
    std::vector<SlotVariable> variables;
};

// The 40-byte bitmap header of a 140 x 105 32-bit thumbnail, as the writer stores it.
void StoreThumbnailHeader(uint8_t* p);
bool IsThumbnailHeader(const uint8_t* p);

// A screen-state name a slot may hold: 1 to 30 script name characters (an empty one too when allowEmpty).
bool IsSlotName(std::string_view name, bool allowEmpty);

// The whole file, every variable with its whole name (an empty name is left out); nullopt when a screen
// state could not load again (a name that is no slot name, a state out of range). thumbnail holds
// kSlotThumbnailBytes.
std::optional<std::string> EncodeSlotFile(const char* comment, const SlotTime& time, const uint8_t* thumbnail,
                                          const SlotContents& contents);
// The contents of a whole file; nullopt for anything but a complete, well-formed file.
std::optional<SlotContents> DecodeSlotFile(std::span<const uint8_t> bytes);
