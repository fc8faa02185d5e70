#pragma once
#include <cstdint>

// The message and skip speeds the menu and the settings choose, as the values the presentation reads.
extern int32_t MessageSpeedValue;  // per-glyph delay basis: 0, 50, 200 or 400
extern int32_t SkipSpeedValue;     // auto-mode interval basis: 0, 1, 100, 600 or 1000

// Changes the system settings made for the running game.
extern uint32_t SettingsChangedFlags;
inline constexpr uint32_t kStopAtUnreadChanged = 0x4;
inline constexpr uint32_t kMessageFontChanged = 0x10;

// Indices outside the table leave the value as it is.
void SetMessageSpeed(int32_t index);
void SetSkipSpeed(int32_t index);
int32_t GetMessageSpeedIndex();
int32_t GetSkipSpeedIndex();
