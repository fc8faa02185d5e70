#include "presentation/text_line.h"

#include <cstring>

#include "app/frame.h"
#include "app/speed_tables.h"
#include "base/misc.h"
#include "platform/text_encoding.h"
#include "presentation/act_runner.h"
#include "presentation/backlog.h"
#include "presentation/commands.h"
#include "presentation/game_scene.h"
#include "presentation/gui_script.h"
#include "presentation/message_window.h"
#include "presentation/picture_commands.h"
#include "presentation/scene.h"
#include "presentation/text_layer.h"
#include "screens/system_data.h"
#include "script/presentation_state.h"

namespace {

// Appends one character of n bytes when it fits; false when the text is full.
bool AppendCharacter(std::string& out, const char* bytes, size_t n) {
    if (out.size() + n > kTextLineBytes) return false;
    out.append(bytes, n);
    return true;
}

// Appends text character by character; false when it stopped for want of room.
bool AppendText(std::string& out, const char* text) {
    for (const char* p = text; *p;) {
        size_t n = platform::IsLeadByte(static_cast<unsigned char>(*p)) ? 2 : 1;
        if (n == 2 && p[1] == 0) return true;  // a name ending in a lone lead byte: drop it
        if (!AppendCharacter(out, p, n)) return false;
        p += n;
    }
    return true;
}

}  // namespace

std::string SubstituteNames(const char* text, const char* family, const char* given) {
    std::string out;
    for (const char* p = text ? text : ""; *p;) {
        bool room = true;
        if (platform::IsLeadByte(static_cast<unsigned char>(*p))) {
            if (p[1] == 0) break;
            room = AppendCharacter(out, p, 2);
            p += 2;
        } else if (p[0] == '#' && (p[1] == '1' || p[1] == '2')) {
            room = AppendText(out, p[1] == '1' ? family : given);
            p += 2;
        } else {
            room = AppendCharacter(out, p, 1);
            p += 1;
        }
        if (!room) break;
    }
    return out;
}

namespace {

bool IsVoice(const ScriptNode* node) { return node && node->Is(ScriptNodeKind::VOI); }

// A voice written right before or after a text line plays with it: the one before, else the one after.
void PlayAdjacentVoice(ScriptNode& node) {
    if (IsVoice(node.PrevNode()))
        static_cast<GuiScriptNode*>(node.PrevNode())->PlayBesideTextLine();
    else if (IsVoice(node.NextNode()))
        static_cast<GuiScriptNode*>(node.NextNode())->PlayBesideTextLine();
}

// The voice the backlog replays with the line: the one before (none when it is "00"), else the one after.
std::string BacklogVoice(const ScriptNode& node) {
    const ScriptNode* voice = IsVoice(node.PrevNode()) ? node.PrevNode() : node.NextNode();
    if (!IsVoice(voice)) return {};
    const char* name = voice->Argument(0);
    if (!name || std::strcmp(name, "00") == 0) return {};
    return name;
}

void OpenMessageWindow() {
    if (TheMessagePanel->IsVisible()) return;
    ActPtr open(TheMessagePanel->MakeOpenAct());
    RunActToEnd(open.get());
}

// One character cell for each character of a text whose names are in already (they are not looked at
// again), at most kGlyphCellCount - 1, then the end cell.
void FillCells(GlyphCell* cells, const std::string& text) {
    GlyphCell* last = cells + kGlyphCellCount - 1;
    for (size_t i = 0; i < text.size() && cells != last; ++cells) {
        auto c = static_cast<unsigned char>(text[i]);
        bool pair = platform::IsLeadByte(c) && i + 1 < text.size();
        cells->Set(CELL_CHAR, pair ? (c << 8 | static_cast<unsigned char>(text[i + 1])) : c);
        i += pair ? 2 : 1;
    }
    cells->Set(CELL_END, 0);
}

// Draws the cells in colour (as the layer keeps it): glyph by glyph at the message speed with the font
// check before each wait, or all at once.
void TypeCells(TextLayer& layer, const GlyphCell* cells, uint32_t colour, bool typed) {
    layer.SetGlyphHook(nullptr, nullptr);
    layer.SetGlyphDelay(0);
    layer.SetColour(colour);
    if (typed) {
        layer.SetGlyphDelay(TheMessagePanel->GlyphSpeedPercent() * MessageSpeedValue / 100);
        layer.SetGlyphHook(CheckFontChange, nullptr);
    }
    layer.SetDelayEnabled(1);
    layer.ApplyAttributes(cells);
}

}  // namespace

void RebuildMessageFont(TextLayer& layer) {
    TextFontSize size = layer.GetFontSize();
    layer.SetFont(size.size, size.lineHeight - size.size, MessageFontFace());
    SettingsChangedFlags &= ~kMessageFontChanged;
}

ScriptNode* ExecuteTextLine(ScriptNode& node) {
    ApplyPictureChange();
    OpenMessageWindow();
    PlayAdjacentVoice(node);
    TextLayer& layer = *TheMessagePanel->Text();
    layer.Clear(0);
    WaitTick();
    layer.SetCursor(0, 0);
    layer.SetSkipDelay(SkipSpeedValue);
    uint32_t colour = layer.GetColour();
    std::string text = SubstituteNames(node.Argument(0), SystemData.familyName, SystemData.givenName);
    if (TheBacklog) TheBacklog->Append(text, BacklogVoice(node));
    if (SettingsChangedFlags & kMessageFontChanged) RebuildMessageFont(layer);
    layer.SetStyle(layer.GetStyle() | TEXT_GLYPH);
    TextShown = 1;  // also when a menu request leaves the typing
    GlyphCells cells = MakeGlyphCells();
    FillCells(cells.get(), text);
    if (SkipMode != 0) {
        TypeCells(layer, cells.get(), colour, false);
        return node.NextNode();
    }
    for (;;) {
        try {
            TypeCells(layer, cells.get(), colour, true);
            return node.NextNode();
        } catch (const ScriptException& e) {
            if (e.code != 3) throw;
        }
        // The font changed in the settings while the line was typed: the whole line again in it.
        layer.Clear(0);
        layer.SetCursor(0, 0);
        RebuildMessageFont(layer);
    }
}

void CheckFontChange(void*) {
    if (SettingsChangedFlags & kMessageFontChanged) throw ScriptException{3};
}

ScriptNode* ExecuteSfs(ScriptNode& node) {
    std::string name = node.Argument(0) ? node.Argument(0) : "";
    platform::UpperCaseMultibyte(name);
    static_cast<GuiScriptNode&>(node).Game().seenScenes.Add(name.c_str());
    return node.NextNode();
}

ScriptNode* ExecuteTof(ScriptNode& node) {
    if (TheMessagePanel && TheMessagePanel->IsVisible()) TheMessagePanel->Close();
    TextShown = 0;
    return node.NextNode();
}
