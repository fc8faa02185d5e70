/*
 * Keeps the screen and sound records in one global set, cleared by index and written by reference.
 */
#include "presentation/screen_state.h"

#include <cstdio>
#include <cstring>

#include "script/script_error.h"

ScreenStateSet ScreenState;

ScreenStateRecord* ScreenStateRecords() { return &ScreenState.background; }

void ClearScreenStates() {
    ScreenStateRecord* records = ScreenStateRecords();
    for (int i = 0; i < kScreenStateCount; ++i) records[i].state = 0;
}

void SetScreenState(ScreenStateRecord& record, uint8_t state, const char* name) {
    const size_t length = name ? std::strlen(name) : 0;
    // Thirty bytes still fit: they fill name[0] to name[29], and the NUL goes to name[30].
    if (length >= sizeof(record.name)) RaiseScriptError2(0, "名前が長すぎます。[%.100s]", name);
    record.state = state;
    std::memcpy(record.name, name ? name : "", length);
    record.name[length] = '\0';
}
