#include "presentation/page_end_wait.h"

#include "screens/system_data.h"

namespace {

bool IsRecordedPage(int32_t page) { return page >= 0 && page <= kLastRecordedPage; }

uint8_t PageMask(int32_t page) { return static_cast<uint8_t>(0x80u >> (page % 8)); }

}  // namespace

void MarkPageRead(int32_t page) {
    if (IsRecordedPage(page)) SystemData.readPages[page / 8] |= PageMask(page);
}

int IsPageRead(int32_t page) {
    if (!IsRecordedPage(page)) return 0;
    return (SystemData.readPages[page / 8] & PageMask(page)) != 0 ? 1 : 0;
}

// Stand-in until the game's script object lands: no debug jump is ever pending.
ScriptNode* DebugJump(ScriptNode&) { return nullptr; }
