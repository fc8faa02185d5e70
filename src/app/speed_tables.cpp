
/*
 * Turns speed indices from the menu and settings into the values used at run time and back: the
 * setters look an index up in a table, the getters recover it from the current value.
 */
#include <iterator>

#include "app/speed_tables.h"

namespace {

constexpr int32_t kMessageSpeeds[] = {0, 50, 200, 400};
constexpr int32_t kSkipSpeeds[] = {0, 1, 100, 600, 1000};

}  // namespace

int32_t MessageSpeedValue = 200;
int32_t SkipSpeedValue = 600;
uint32_t SettingsChangedFlags = 0;

void SetMessageSpeed(int32_t index) {
    if (index >= 0 && index < static_cast<int32_t>(std::size(kMessageSpeeds)))
        MessageSpeedValue = kMessageSpeeds[index];
}

void SetSkipSpeed(int32_t index) {
    if (index >= 0 && index < static_cast<int32_t>(std::size(kSkipSpeeds))) SkipSpeedValue = kSkipSpeeds[index];
}

// The cases must follow kMessageSpeeds; 200 and values not in the table give 2.
int32_t GetMessageSpeedIndex() {
    switch (MessageSpeedValue) {
        case 0:
            return 0;
        case 50:
            return 1;
        case 400:
            return 3;
        default:
            return 2;
    }
}

// Likewise for kSkipSpeeds, with 600 and unlisted values giving 3.
int32_t GetSkipSpeedIndex() {
    switch (SkipSpeedValue) {
        case 0:
            return 0;
        case 1:
            return 1;
        case 100:
            return 2;
        case 1000:
            return 4;
        default:
            return 3;
    }
}
