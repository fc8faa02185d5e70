#include "screens/extras.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/frame.h"
#include "app/game_main.h"
#include "app/input.h"
#include "app/settings.h"
#include "base/misc.h"
#include "base/ref_counted.h"
#include "display/hover_tracker.h"
#include "display/sprite_node.h"
#include "dxdraw/picture_limits.h"
#include "dxdraw/surfaces.h"
#include "presentation/backlog.h"
#include "presentation/gui_script.h"
#include "presentation/hover_menu.h"
#include "presentation/picture_loader.h"
#include "presentation/prompts.h"
#include "presentation/scene.h"
#include "presentation/screen_state.h"
#include "presentation/sound_cues.h"
#include "resources/menu_resources.h"
#include "screens/config_document.h"
#include "screens/menu_buttons.h"
#include "screens/seen_lists.h"
#include "script/presentation_state.h"
#include "script/script_error.h"
#include "script/script_variables.h"
#include "sound/sound.h"
#include "xml/xml_node.h"

namespace {

constexpr int32_t kStripPitch = 112;  // one thumbnail row of a strip
constexpr int32_t kLitColumn = 144;   // the cels under the cursor
constexpr Rect kBackHit{721, 536, 769, 584};

// The rows of the tallest thumbnail strip a picture can be.
constexpr size_t kMaxStripEntries = kMaxPictureSide / kStripPitch - 1;  // and the row for unseen entries

[[noreturn]] void RaiseLayoutError(const char* element, const char* what) {
    RaiseError("screens/extras", __LINE__, 0, "config.xml: %s %s.", element, what);
}

// The decimal number at the start of text, or nothing; *rest is where it ended. One beyond long's range
// reads as long's limit, which is outside every range below.
std::optional<long> Decimal(const char* text, const char** rest) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text) return std::nullopt;
    *rest = end;
    return value;
}

// A thumbnail size: the fallback when absent or not a number, an error when outside 1 to max.
int32_t SizeAttribute(const XmlNode& node, const char* element, const char* name, int32_t fallback, int32_t max) {
    const XmlAttribute* a = node.FindAttribute(name);
    const char* rest = nullptr;
    const std::optional<long> value = a ? Decimal(a->value.c_str(), &rest) : std::nullopt;
    if (!value || *rest != '\0') return fallback;
    if (*value < 1 || *value > max) {
        const std::string what = std::string("has a ") + name + " outside 1 to " + std::to_string(max);
        RaiseLayoutError(element, what.c_str());
    }
    return static_cast<int32_t>(*value);
}

// "x,y" on the screen.
void ReadPosition(const XmlAttribute* pos, const char* element, ThumbnailEntry& entry) {
    const char* rest = nullptr;
    const std::optional<long> x = pos ? Decimal(pos->value.c_str(), &rest) : std::nullopt;
    const std::optional<long> y = x && *rest == ',' ? Decimal(rest + 1, &rest) : std::nullopt;
    if (!y) RaiseLayoutError(element, "has a cg without a pos of x,y or a flag");
    if (*x < 0 || *x >= ScreenWidth || *y < 0 || *y >= ScreenHeight)
        RaiseLayoutError(element, "has a cg whose pos lies outside the screen");
    entry.x = static_cast<int32_t>(*x);
    entry.y = static_cast<int32_t>(*y);
}

// A page picture with one thumbnail a layout entry and the back button, seen entries lit under the cursor.
class ThumbnailMenu {
public:
    ThumbnailMenu(const ThumbnailLayout& layout, const char* page, const char* strip,
                  std::function<bool(const ThumbnailEntry&)> seen)
        : layout_(layout), page_(LoadScriptPicture(page)), strip_(LoadScriptPicture(strip)), seen_(std::move(seen)) {
        pageSprite_ = AddScreenSprite(page_.Get(), CelAt(0, 0, page_->Width(), page_->Height()), 0, 0, OpCopy);
        hits_.push_back(kBackHit);
        const int32_t unseenRow = static_cast<int32_t>(layout.entries.size());
        for (size_t j = 0; j < layout.entries.size(); ++j) {
            const ThumbnailEntry& e = layout.entries[j];
            const int32_t row = seen_(e) ? static_cast<int32_t>(j) : unseenRow;
            entries_.push_back({AddScreenSprite(strip_.Get(), StripCel(row, 0), e.x, e.y, OpCopy), row});
            hits_.push_back(Rect{e.x, e.y, e.x + layout.width, e.y + layout.height});
        }
        back_ = AddScreenSprite(page_.Get(), CelAt(696, 608, 48, 48), kBackHit.left, kBackHit.top, OpCopy);
    }

    // Runs frames until a seen entry is clicked (answers its index) or the player goes back (-1).
    int32_t Choose() {
        HoverMenu menu(hits_);
        for (;;) {
            const int32_t h = menu.Step([this](int32_t old, int32_t now) {
                Light(old, false);
                Light(now, true);
            });
            if (Input.newlyPressed & INPUT_RBUTTON) return -1;
            if (!(Input.newlyPressed & INPUT_LBUTTON) || h == -1) continue;
            if (h == 0) return -1;
            if (Seen(h - 1)) return h - 1;
        }
    }

private:
    struct Entry {
        NodePtr<SpriteNode> sprite;
        int32_t row;
    };
    SpriteCel StripCel(int32_t row, int32_t column) const {
        return CelAt(column, kStripPitch * row, layout_.width, layout_.height);
    }
    bool Seen(int32_t j) const { return entries_[j].row == j; }
    // Hit index i (0 the back button, 1 + j entry j) lit or not; an unseen entry never lights.
    void Light(int32_t i, bool lit) {
        if (i == 0) ShowCel(*back_, CelAt(lit ? 744 : 696, 608, 48, 48));
        if (i >= 1 && Seen(i - 1)) ShowCel(*entries_[i - 1].sprite, StripCel(i - 1, lit ? kLitColumn : 0));
    }

    const ThumbnailLayout& layout_;
    // Declared so that the sprites go before the pictures they show.
    RefPtr<Surface> page_;
    RefPtr<Surface> strip_;
    std::function<bool(const ThumbnailEntry&)> seen_;
    NodePtr<SpriteNode> pageSprite_;
    std::vector<Entry> entries_;
    NodePtr<SpriteNode> back_;
    std::vector<Rect> hits_;
};

ThumbnailLayout ConfigLayout(const char* element) {
    std::unique_ptr<XmlNode> document = LoadConfigDocument();
    if (!document) RaiseLayoutError("the script pack", "has no config.xml");
    return ReadThumbnailLayout(document.get(), element);
}

// What a replay changes and the title keeps: the live variables, the page-start copy, the backlog, the
// page, the replay mode and the menu text of the back-to-title command.
class ReplayState {
public:
    ReplayState() : backlog_(TheBacklog ? *TheBacklog : Backlog()), page_(CurrentPage) {
        CopyTable(LiveVariables, live_);
        CopyTable(VariableSnapshot, snapshot_);
        SetGreyed({CMD_BACK_TO_TITLE, CMD_LOAD}, false);
        menuText_ = SetMenuText(CMD_BACK_TO_TITLE, "再生メニューに戻る(&X)");
        ReplayMode = 1;
        ClearScreenStates();
    }
    ~ReplayState() {
        ReplayMode = 0;
        SetMenuText(CMD_BACK_TO_TITLE, menuText_);
        CopyTable(live_, LiveVariables);
        CopyTable(snapshot_, VariableSnapshot);
        if (TheBacklog) *TheBacklog = backlog_;
        CurrentPage = page_;
        ClearScreenStates();
    }
    ReplayState(const ReplayState&) = delete;
    ReplayState& operator=(const ReplayState&) = delete;

private:
    VariableTable live_;
    VariableTable snapshot_;
    Backlog backlog_;
    int32_t page_;
    std::string menuText_;
};

// The page break of a scene's label when the scene can be replayed from it (its label follows a page
// break), else null.
ScriptNode* ReplayStart(const std::string& label) { return RunningScript->FindJumpableLabel(label.c_str()); }

// Runs the game script from the scene's label with the replay's own state; answers the run's answer.
int ReplayScene(const std::string& label) {
    ScriptNode* start = ReplayStart(label);  // never null: only seen scenes can be chosen
    ReplayState state;
    return RunningScript->Run(start->page);
}

bool SceneSeen(const ThumbnailEntry& e) {
    return RunningScript && RunningScript->seenScenes.Contains(e.flag.c_str()) && ReplayStart(e.flag);
}

bool PictureGroupSeen(const ThumbnailEntry& e) { return SeenPictures && SeenPictures->Contains(e.flag.c_str()); }

// The group's pictures one after another, from the first again after the last, until a right click.
void ShowPictureGroup(const std::string& text) {
    const std::vector<std::string> codes = SplitCommaList(text);
    for (size_t i = 0; ShowPictureAndWait(codes[i].c_str()); i = (i + 1) % codes.size()) {
    }
}

// The music mode's picture: background, four track highlights and the back highlight.
class MusicScreen {
public:
    static constexpr int32_t kTracks = 4;
    MusicScreen() : picture_(LoadScriptPicture("title/bgm_mode")) {
        background_ = AddScreenSprite(picture_.Get(), CelAt(0, 0, 800, 600), 0, 0, OpCopy);
        for (int32_t k = 0; k < kTracks; ++k) {
            AddHighlight(CelAt(0, 608 + 64 * k, 600, 60), 100, 120 + 105 * k);
            hits_.push_back(Rect{100, 120 + 105 * k, 700, 180 + 105 * k});
        }
        AddHighlight(CelAt(608, 608, 48, 48), kBackHit.left, kBackHit.top);
        hits_.push_back(kBackHit);
    }
    ~MusicScreen() {
        StopSoundChannel(kMusicChannel);
        ChannelCueTable[kMusicChannel].name[0] = '\0';
    }

    void Run() {
        HoverMenu menu(hits_);
        for (;;) {
            const int32_t h = menu.Step([this](int32_t old, int32_t now) {
                if (old != -1) highlights_[old]->Hide();
                if (now != -1) highlights_[now]->Show();
            });
            if ((Input.newlyPressed & INPUT_RBUTTON) || ((Input.newlyPressed & INPUT_LBUTTON) && h == kTracks)) return;
            if ((Input.newlyPressed & INPUT_LBUTTON) && h >= 0) {
                char name[16];
                std::snprintf(name, sizeof name, "BGM%02d", h + 1);
                PlayMusicOrVoice(kMusicChannel, name, 0);
            }
        }
    }

private:
    void AddHighlight(const SpriteCel& cel, int32_t x, int32_t y) {
        highlights_.push_back(AddScreenSprite(picture_.Get(), cel, x, y, OpCopy));
        highlights_.back()->Hide();
    }

    RefPtr<Surface> picture_;
    NodePtr<SpriteNode> background_;
    std::vector<NodePtr<SpriteNode>> highlights_;
    std::vector<Rect> hits_;
};

}  // namespace

ThumbnailLayout ReadThumbnailLayout(const XmlNode* document, const char* element) {
    const XmlNode* node = document ? document->FindChild(element) : nullptr;
    if (!node) RaiseLayoutError(element, "is missing");
    ThumbnailLayout layout;
    layout.width = SizeAttribute(*node, element, "width", 140, ScreenWidth);
    layout.height = SizeAttribute(*node, element, "height", 105, ScreenHeight);
    const std::vector<const XmlNode*> cgs = node->FindChildren("cg");
    if (cgs.size() > kMaxStripEntries) {
        const std::string what = "has more cg than a thumbnail strip holds (" + std::to_string(kMaxStripEntries) + ")";
        RaiseLayoutError(element, what.c_str());
    }
    for (const XmlNode* cg : cgs) {
        const XmlAttribute* flag = cg->FindAttribute("flag");
        ThumbnailEntry entry;
        if (!flag) RaiseLayoutError(element, "has a cg without a pos of x,y or a flag");
        ReadPosition(cg->FindAttribute("pos"), element, entry);
        entry.flag = flag->value;
        entry.text = cg->GetText();
        layout.entries.push_back(std::move(entry));
    }
    return layout;
}

std::vector<std::string> SplitCommaList(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
        parts.push_back(text.substr(start, comma - start));
    parts.push_back(text.substr(start));
    return parts;
}

void RunScenePlay() {
    const ThumbnailLayout layout = ConfigLayout("sceneplay");
    for (;;) {
        PlayMusicOrVoice(kMusicChannel, "BGM01", 0);
        int32_t chosen = -1;
        {
            ThumbnailMenu menu(layout, "title/s_p1", "title/s_thumb1", SceneSeen);
            chosen = menu.Choose();
        }
        if (chosen < 0) return;
        if (ReplayScene(layout.entries[chosen].flag) >= 2) throw ScriptException{1};
    }
}

void RunPictureAlbum() {
    PlayMusicOrVoice(kMusicChannel, "BGM02", 0);
    const ThumbnailLayout layout = ConfigLayout("cgalbum");
    for (;;) {
        int32_t chosen = -1;
        {
            ThumbnailMenu menu(layout, "title/cg_p1", "title/cg_thumb1", PictureGroupSeen);
            chosen = menu.Choose();
        }
        if (chosen < 0) return;
        ShowPictureGroup(layout.entries[chosen].text);
    }
}

void RunMusicMode() { MusicScreen().Run(); }
