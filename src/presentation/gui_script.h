#pragma once
#include <cstddef>
#include <cstdint>

#include "presentation/page_history.h"
#include "screens/seen_lists.h"
#include "script/script_node.h"
#include "script/text_script.h"

// The game's script object: every node it compiles is a GuiScriptNode, and a run builds the scene
// before the engine's run loop starts and takes it down after it.
class GuiScript : public TextScript {
public:
    GuiScript() = default;
    ~GuiScript() override = default;

    ScriptNode* NewNode() override;
    // Answers 0 (the scenario or a replay ended), 1 (back to the title) or LoadSlotIndex + 2 (load).
    // A go-back request takes the run back to the start of the page before the one being read, as a
    // load would, and the run goes on from there.
    int Run(int32_t page) override;
    void PageStarted() override;
    // 0x5000 closes the message window at once and stops the channels (1); 0x5001 answers
    // LoadScriptText of the name in data; any other code 0.
    intptr_t Notify(int32_t code, intptr_t data, intptr_t extra) override;

    SeenSceneList seenScenes;      // SFS names, in upper case
    char DebugJumpLabel[32] = {};  // left by the debug window
    int32_t DebugJumpRequest = 0;  // 1 while a debug jump waits
    PageHistory pageStarts;        // of the running run, for going back

private:
    // One run of the engine from page in a scene of its own; answers as TextScript::Run.
    int RunInScene(int32_t page);
    // Puts the game back at the start that going back lands on; answers the page to run from.
    int32_t StepBack();
};

inline constexpr int32_t kNotifyCloseWindow = 0x5000;
inline constexpr int32_t kNotifyLoadText = 0x5001;

// A command node of the game: performs the presentation commands and hands every other kind to the
// engine. A script error leaving a command carries this node's line. Blocks come from GuiNodePool.
class GuiScriptNode : public ScriptNode {
public:
    explicit GuiScriptNode(GuiScript& script) : ScriptNode(script) {}

    ScriptNode* Execute() override;
    // The VOI node beside a text line plays now; errors carry this node's line.
    void PlayBesideTextLine();

    GuiScript& Game() const { return static_cast<GuiScript&>(Script()); }

    static void* operator new(size_t size);
    static void operator delete(void* block);
};
static_assert(sizeof(GuiScriptNode) == kGuiNodeBlockSize);

// The player is shown the page that node's game script reads (its text waits, or it offers a choice);
// nothing for a node of another script.
void MarkPageShown(ScriptNode& node);

// Gives a node's block back to GuiNodePool.
void FreeGuiScriptNode(void* block);
// Bytes include the block headers; each output is written only when given.
void GetGuiNodePoolUsage(size_t* used, size_t* freeBytes, size_t* total, size_t* chunks);

// The named entry of the ScriptArchive as a NUL-terminated text from std::malloc (the caller frees it);
// raises "Script: file not found '%s'" when there is no such entry.
char* LoadScriptText(const char* name);
