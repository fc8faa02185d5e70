/*
 * Runs a compiled script as a game and connects its nodes to the presentation's commands. Run
 * repeats RunInScene, which builds a fresh scene each time, as long as the player steps back a
 * page, and turns the last result into the session's answer. Within a run a node's Execute goes
 * through Stamped and Dispatch, so script errors get the line of the node. Stepping back relies on
 * the page starts that PageStarted records and MarkPageShown marks.
 */
#include "presentation/gui_script.h"

#include "app/frame.h"
#include "archive/archive.h"
#include "archive/title_archives.h"
#include "base/misc.h"
#include "presentation/commands.h"
#include "presentation/game_scene.h"
#include "presentation/message_window.h"
#include "presentation/scene.h"
#include "presentation/sound_cues.h"
#include "screens/save_slots.h"
#include "screens/slot_load.h"
#include "script/presentation_state.h"
#include "sound/sound.h"

namespace {

// Runs one command; a script error leaving it carries the node's line.
template <class Command>
auto Stamped(const ScriptNode& node, Command&& command) {
    // The line is written even when the command set one itself. The bare throw sends the same
    // object on, and exceptions of other types pass untouched.
    try {
        return command();
    } catch (ScriptError& e) {
        e.line = node.line;
        throw;
    } catch (ScriptError2& e) {
        e.line = node.line;
        throw;
    }
}

ScriptNode* Dispatch(GuiScriptNode& node) {
    using K = ScriptNodeKind;
    switch (node.kind) {
        case K::MESSAGE:
            return ExecuteTextLine(node);
        case K::GRP:
            return ExecuteGrp(node);
        case K::CHR:
            return ExecuteChr(node);
        case K::CHL:
            return ExecuteChl(node);
        case K::WAV:
            return ExecuteWav(node);
        case K::SEL:
            return ExecuteSel(node);
        case K::VOI:
            return ExecuteVoi(node, false);
        case K::SFS:
            return ExecuteSfs(node);
        case K::TOF:
            return ExecuteTof(node);
        case K::SSL:
            return ExecuteSsl(node);
        case K::END:
        case K::END1:
        case K::END2:
            return ExecuteEnding(node);
        case K::SED:
            return ExecuteSed(node);
        case K::PAGE_BREAK:
            return WaitPageEnd(node);
        case K::FLS:
            return ExecuteFls(node);
        case K::S1A:
        case K::S1B:
        case K::S1M:
        case K::S2A:
        case K::S2B:
        case K::S2M:
            return ExecuteSoundEffect(node);
        default:
            // The qualified name runs the base version; a plain call would come back to
            // GuiScriptNode::Execute and never end.
            return node.ScriptNode::Execute();
    }
}

// The window's own animation kind comes back on every way out.
class AnimationKindKept {
public:
    explicit AnimationKindKept(MessageWindow& window) : window_(window), kind_(window.AnimationKind()) {}
    ~AnimationKindKept() { window_.SetAnimationKind(kind_); }
    AnimationKindKept(const AnimationKindKept&) = delete;
    AnimationKindKept& operator=(const AnimationKindKept&) = delete;

private:
    MessageWindow& window_;
    int32_t kind_;
};

void CloseMessageWindowAtOnce() {
    if (!TheMessagePanel) return;
    AnimationKindKept kept(*TheMessagePanel);
    TheMessagePanel->SetAnimationKind(WINDOW_AT_ONCE);
    TheMessagePanel->Close();
}

}  // namespace

ScriptNode* GuiScript::NewNode() { return new GuiScriptNode(*this); }

int GuiScript::Run(int32_t page) {
    // Page starts of an earlier run must not be reachable by stepping back.
    pageStarts.Clear();
    int result = RunInScene(page);
    while (result == kRunGoBack) result = RunInScene(StepBack());
    switch (result) {
        case 1:
            return 1;
        case 2:
            // Answers 0 and 1 are taken, so slot index 0 is answered as 2 and slot index 4 as 6;
            // PlayGame subtracts the 2 again.
            return LoadSlotIndex + 2;
        default:
            return 0;
    }
}

void GuiScript::PageStarted() { pageStarts.Record(CurrentSlotContents()); }

int GuiScript::RunInScene(int32_t page) {
    SkipMode = 0;
    AutoMode = 0;
    TextShown = 0;
    DebugJumpRequest = 0;
    int result = 0;
    {
        // The block ends the scene before the last tick, so that frame already runs without it.
        // The catcher is made after the scene and so goes before it.
        GameScene scene;
        ScriptExceptionCatcher catcher;  // menu requests reach the run loop
        scene.RestoreScreenState();
        result = TextScript::Run(page);
    }
    WaitTick();
    return result;
}

int32_t GuiScript::StepBack() {
    // Has to come first, as it sets the StartPage answered below.
    RestoreContents(pageStarts.StepBack());
    return StartPage;
}

intptr_t GuiScript::Notify(int32_t code, intptr_t data, intptr_t) {
    if (code == kNotifyCloseWindow) {
        CloseMessageWindowAtOnce();
        StopAllChannels();
        ClearChannelCues();
        return 1;
    }
    if (code == kNotifyLoadText) return reinterpret_cast<intptr_t>(LoadScriptText(reinterpret_cast<const char*>(data)));
    return 0;
}

ScriptNode* GuiScriptNode::Execute() {
    return Stamped(*this, [this] { return Dispatch(*this); });
}

void GuiScriptNode::PlayBesideTextLine() {
    // The node that ExecuteVoi answers is dropped: the text line decides where the run goes on.
    Stamped(*this, [this] { return ExecuteVoi(*this, true); });
}

void MarkPageShown(ScriptNode& node) {
    // A script of another type keeps no page starts, so nothing is marked.
    if (auto* game = dynamic_cast<GuiScript*>(&node.Script())) game->pageStarts.MarkShown();
}

void* GuiScriptNode::operator new(size_t size) { return GuiNodePool.Alloc(size); }
void GuiScriptNode::operator delete(void* block) { FreeGuiScriptNode(block); }

// Returns the memory alone and runs no destructor; the block must come from the same pool.
void FreeGuiScriptNode(void* block) { GuiNodePool.Free(block); }

void GetGuiNodePoolUsage(size_t* used, size_t* freeBytes, size_t* total, size_t* chunks) {
    GuiNodePool.GetUsage(used, freeBytes, total, chunks);
}

char* LoadScriptText(const char* name) {
    try {
        // The text is the caller's to free with std::free, as RunGameSession does.
        return LoadArchiveText(ScriptArchive, name, nullptr, nullptr);
    } catch (const ExceptionHandle&) {
        // Missing, empty or unreadable: the script's own message.
        RaiseError("script/scr_gui", 2837, 0, "Script: file not found '%s'", name);
    }
}
