/*
 * Loads a save slot in separate steps, so that a bad file is refused while the running game is
 * still whole. PrepareLoad decodes and checks the slot and parks the result in g_prepared;
 * TakePreparedLoad hands it over once, and RestoreContents writes such contents into the live
 * state. Slots are counted from 0 in the load calls and from 1 in the file numbers.
 */
#include "screens/slot_load.h"

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "base/misc.h"
#include "platform/file.h"
#include "presentation/backlog.h"
#include "presentation/game_scene.h"
#include "presentation/gui_script.h"
#include "presentation/scene.h"
#include "presentation/screen_state.h"
#include "screens/save_slots.h"
#include "script/presentation_state.h"
#include "script/script_variables.h"

namespace {

// What a load request resumes: read and checked while the game it replaces still ran.
struct PreparedLoad {
    int slotIndex;
    SlotContents contents;
};
std::optional<PreparedLoad> g_prepared;

// A whole slot file no larger than any slot can be; nullopt when it cannot be read.
std::optional<std::vector<uint8_t>> ReadSlotFile(int fileNumber) {
    std::unique_ptr<platform::File> file =
        platform::File::Open(SlotFilePath(fileNumber), platform::File::Mode::ReadExisting);
    uint64_t size = 0;
    if (!file || !file->Size(&size)) return std::nullopt;
    // The cap is one byte above the limit, so the buffer stays bounded while an oversized file
    // still shows by its length.
    std::vector<uint8_t> bytes(std::min<uint64_t>(size, kSlotFileMaxBytes + 1));
    bytes.resize(file->ReadAt(0, bytes.data(), bytes.size()));
    return bytes;
}

}  // namespace

std::optional<SlotContents> ReadSlotContents(int fileNumber) {
    std::optional<std::vector<uint8_t>> bytes = ReadSlotFile(fileNumber);
    if (!bytes) return std::nullopt;
    return DecodeSlotFile(*bytes);
}

bool CanRestoreContents(const SlotContents& contents, const TextScript& script) {
    // Page 0 needs no look in the script, while -1 is refused before CanStartAt sees it.
    if (contents.page != 0 && (contents.page < 0 || !script.CanStartAt(contents.page))) return false;
    ScreenStateSet states;
    std::memcpy(&states, contents.states, sizeof states);
    return GameScene::CanRestore(states);
}

void RestoreContents(const SlotContents& contents) {
    std::memcpy(ScreenStateRecords(), contents.states, sizeof contents.states);
    if (TheBacklog) {
        TheBacklog->Clear();
        for (const std::string& text : contents.texts) TheBacklog->Append(text, std::string());
    }
    LiveVariables.Clear();
    for (const SlotVariable& variable : contents.variables) LiveVariables.Set(variable.name.c_str(), variable.value);
    // The snapshot has to follow the loop: taken earlier, it would miss the values just loaded.
    SnapshotVariables();
    // A save before the first page break resumes at the first node, as going back on that page does.
    StartPage = contents.page == 0 ? -1 : contents.page;
}

bool PrepareLoad(int slotIndex) {
    const int fileNumber = slotIndex + 1;
    std::optional<SlotContents> contents;
    // A slot outside the range reads no file and falls into the same refusal as a damaged one.
    if (slotIndex >= 0 && slotIndex < kSlotFileCount) contents = ReadSlotContents(fileNumber);
    if (!contents || !RunningScript || !CanRestoreContents(*contents, *RunningScript)) {
        DebugPrint("PrepareLoad: file %d cannot be resumed\n", fileNumber);
        ShowSlotDamagedBox(fileNumber);
        return false;
    }
    g_prepared = PreparedLoad{slotIndex, std::move(*contents)};
    SetLoadSlot(slotIndex);
    return true;
}

std::optional<SlotContents> TakePreparedLoad(int slotIndex) {
    // The exchange empties the store even on a mismatch: with slot 4 kept, asking for slot 7
    // answers nullopt and drops slot 4's contents.
    std::optional<PreparedLoad> prepared = std::exchange(g_prepared, std::nullopt);
    if (!prepared || prepared->slotIndex != slotIndex) return std::nullopt;
    return std::move(prepared->contents);
}

void ShowSlotDamagedBox(int fileNumber) {
    ErrorBox(MainWindow, "ロード", "%d番のデータは壊れているため、ロードできません。", fileNumber);
}
