#pragma once
// Loading a slot in steps, so that nothing of the running game is given up before the slot is known to
// resume: the file decoded, the check against the running title, then the restore.
#include <optional>

#include "screens/save_slot_format.h"

class TextScript;

// The whole slot file decoded; nullopt when it is missing, cannot be read or is damaged.
std::optional<SlotContents> ReadSlotContents(int fileNumber);
// The title can resume contents: its page is a page of script (page 0 is the first one), and the
// pictures, overlays and looping cues that its screen states restore exist.
bool CanRestoreContents(const SlotContents& contents, const TextScript& script);
// Fills ScreenState, the backlog (emptied, then the contents' texts), the live variables and their
// page-start copy, and StartPage (-1 for page 0) from contents.
void RestoreContents(const SlotContents& contents);

// Before the running game is given up for slot index: reads its slot and checks it against the
// RunningScript. When it will load, keeps it for the next run (TakePreparedLoad), makes it the slot to
// load and answers true; otherwise shows "%d番のデータは壊れているため、ロードできません。" and answers
// false with nothing changed.
bool PrepareLoad(int slotIndex);
// The contents PrepareLoad kept for slot index, once; nullopt when it kept none for it.
std::optional<SlotContents> TakePreparedLoad(int slotIndex);
// The box of a slot that cannot be loaded.
void ShowSlotDamagedBox(int fileNumber);
