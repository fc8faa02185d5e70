#include "presentation/game_session.h"

#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>

#include "app/game_main.h"
#include "archive/title_archives.h"
#include "base/misc.h"
#include "dxdraw/surfaces.h"
#include "presentation/backlog.h"
#include "presentation/gui_script.h"
#include "presentation/picture_loader.h"
#include "presentation/scene.h"
#include "presentation/screen_state.h"
#include "resources/menu_resources.h"
#include "screens/seen_lists.h"
#include "screens/slot_load.h"
#include "screens/system_data.h"
#include "screens/title_menu.h"
#include "script/presentation_state.h"
#include "script/script_error.h"
#include "script/script_variables.h"

namespace {

struct FreeText {
    void operator()(char* text) const { std::free(text); }
};
using ScriptText = std::unique_ptr<char, FreeText>;

// RunningScript names the game while it lives.
class RunningScriptScope {
public:
    explicit RunningScriptScope(GuiScript& script) { RunningScript = &script; }
    ~RunningScriptScope() { RunningScript = nullptr; }
    RunningScriptScope(const RunningScriptScope&) = delete;
    RunningScriptScope& operator=(const RunningScriptScope&) = delete;
};

// The per-game lists: empty at the start of a game, gone with it, with the screen states cleared.
class GameLists {
public:
    explicit GameLists(GuiScript& script) : script_(script) {
        ClearSeenScenes(script_.seenScenes);
        ClearScreenStates();
        TheBacklog = &backlog_;
        SeenPictures = &seenPictures_;
    }
    ~GameLists() {
        ClearSeenScenes(script_.seenScenes);
        ClearScreenStates();
        TheBacklog = nullptr;
        SeenPictures = nullptr;
    }
    GameLists(const GameLists&) = delete;
    GameLists& operator=(const GameLists&) = delete;

private:
    GuiScript& script_;
    Backlog backlog_;
    SeenPictureList seenPictures_;
};

void MarkGameCleared() {
    SystemData.readPages[kClearedPageBit / 8] |= static_cast<uint8_t>(0x80 >> (kClearedPageBit % 8));
}

// The page a new game starts after: the first node, or the page break before "PRSK" when the player
// skips the prologue. Raises ScriptError2 for a label that is missing or does not follow a page break.
int32_t NewGameStartPage(GuiScript& script) {
    if (!SkipPrologue) return -1;
    SkipPrologue = 0;
    ScriptNode* label = script.FindLabel("PRSK");
    if (!label) RaiseScriptError2(0, "ラベルが見つかりません。[%s]", "PRSK");
    return label->page;
}

// The slot a load request asks for, as its entry point checked it; a request that none checked is
// checked here (nullopt after the box).
std::optional<SlotContents> SlotToResume(int slotIndex) {
    if (std::optional<SlotContents> prepared = TakePreparedLoad(slotIndex)) return prepared;
    if (!PrepareLoad(slotIndex)) return std::nullopt;
    return TakePreparedLoad(slotIndex);
}

// The title (unless a slot was asked for), then the scenario. Answers as RunGameSession.
int PlayGame(GuiScript& script, int request) {
    SetGreyed({CMD_BACK_TO_TITLE}, false);
    SkipPrologue = 0;
    std::optional<SlotContents> slot;
    for (;;) {
        if (request < 2) {
            int title = RunTitleMenu();
            if (title == -1) return 1;
            if (title == 0) return 0;
            request = title == 1 ? 0 : title;
        }
        if (request < 2) break;
        slot = SlotToResume(request - 2);
        if (slot) break;
        request = 0;  // its box was shown: the player is on the title again
    }
    ClearScreenStates();
    SetGreyed({CMD_BACK_TO_TITLE, CMD_LOAD}, false);
    if (slot)
        RestoreContents(*slot);
    else
        StartPage = NewGameStartPage(script);
    ReplayMode = 0;
    int answer = script.Run(StartPage);
    if (GetOperandValue("REPR", 0) != 0) MarkGameCleared();
    return answer;
}

}  // namespace

int RunGameSession(const char* scriptName, int request) {
    GuiScript script;
    RunningScriptScope running(script);
    {
        ScriptText branches(LoadScriptText("iv.txt"));
        script.LoadBranchTable(branches.get(), "iv.txt");
    }
    ScriptText text(LoadScriptText(scriptName));
    script.Compile(text.get(), scriptName);
    LiveVariables.Clear();
    int answer = 0;
    std::exception_ptr held;
    {
        GameLists lists(script);
        const bool writable = ReadSystemData(script.seenScenes, *SeenPictures);
        try {
            answer = PlayGame(script, request);
        } catch (const ScriptError& e) {
            // Raised outside a run (the start page's label): reported as the run reports its own.
            held = std::make_exception_ptr(ScriptReport(script.FileName(), kRuntimeErrorLabel, e));
        } catch (const ScriptError2& e) {
            held = std::make_exception_ptr(ScriptReport(script.FileName(), kRuntimeErrorLabel, e));
        } catch (...) {
            held = std::current_exception();
        }
        if (writable) WriteSystemData(script.seenScenes, *SeenPictures);
    }
    if (held) std::rethrow_exception(held);
    return answer;
}

void LoadSystemPicture() { SystemPicture = LoadPicture(SystemArchive, "SYSTEM", 0); }
