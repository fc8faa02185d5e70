#pragma once
#include <cstdint>

class ScriptNode;

// Read pages live in SystemData.readPages. Pages 0 to 16382 are recorded; any other number is never
// marked and reads as unread (the last bit is the cleared mark, not a page).
inline constexpr int32_t kLastRecordedPage = 16382;
void MarkPageRead(int32_t page);
int IsPageRead(int32_t page);

// The jump the debug window left on the running game (only with -D): the picture turns black and the
// page break before the label is answered; null when no jump waits. A label the script does not hold
// raises the script's label error, carrying node's line.
ScriptNode* DebugJump(ScriptNode& node);
