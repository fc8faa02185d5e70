#include "screens/title_menu.h"

#include "app/frame.h"
#include "base/misc.h"
#include "base/ref_counted.h"
#include "display/sprite_node.h"
#include "dxdraw/surfaces.h"
#include "presentation/picture_loader.h"
#include "presentation/prompts.h"
#include "presentation/sound_cues.h"
#include "screens/extras.h"
#include "screens/menu_buttons.h"
#include "screens/save_load_dialog.h"
#include "screens/settings_dialogs.h"
#include "screens/slot_load.h"
#include "screens/system_data.h"
#include "script/presentation_state.h"
#include "sound/sound.h"

namespace {

// The order is that of the rows in the picture and of the places on the screen. The constructor
// adds the buttons by this index, and Act takes the chosen index as one of these values.
enum TitleButton { kManual, kNewGame, kLoad, kSettings, kExtras, kExit, kTitleButtonCount };
constexpr int32_t kButtonX = 448;
constexpr int32_t kButtonY = 304;
constexpr int32_t kButtonPitch = 48;
constexpr int32_t kButtonWidth = 248;
constexpr int32_t kButtonHeight = 40;
// Six rows of 48. The load button's normal cel is at 608 + 2 * 48 = 704, its lit one at 992.
constexpr int32_t kLitOffset = 288;  // a lit cel lies this far below its normal one
// 255 is 15 * 17, so a fade passes 16 levels and ends exactly on 255 or 0. A step that does not
// divide 255 would stop short.
constexpr int32_t kFadeStep = 17;

// kClearedPageBit, 16383, is byte 2047 with the mask 0x80 >> 7, which is 0x01.
bool GameCleared() { return SystemData.readPages[kReadPageBitmapBytes - 1] & 0x01; }

// The four buttons of a sub-menu: the cels of column x, the last one (back) at the foot of the column.
void AddSubMenuButtons(ButtonMenu& menu, Surface* title, int32_t column) {
    for (int32_t i = 0; i < 4; ++i) {
        // 848 is the sixth row of the picture's column (608 + 5 * 48), and 544 the sixth place on
        // the screen (304 + 5 * 48), so back stands where the title has its exit button.
        const int32_t y = i < 3 ? 608 + kButtonPitch * i : 848;
        const int32_t place = i < 3 ? kButtonY + kButtonPitch * i : 544;
        menu.Add(title, CelAt(column, y, kButtonWidth, kButtonHeight),
                 CelAt(column, y + kLitOffset, kButtonWidth, kButtonHeight), kButtonX, place, OpCopy);
    }
}

// The title picture, its background sprite and the six buttons, taken down in that order's reverse.
class TitleScreen {
public:
    TitleScreen() : picture_(LoadScriptPicture("title/title")) {
        background_ = AddScreenSprite(picture_.Get(), CelAt(0, 0, 800, 600), 0, 0, OpBlend);
        for (int32_t i = 0; i < kTitleButtonCount; ++i) {
            const int32_t y = 608 + kButtonPitch * i;
            buttons_.Add(picture_.Get(), CelAt(0, y, kButtonWidth, kButtonHeight),
                         CelAt(0, y + kLitOffset, kButtonWidth, kButtonHeight), kButtonX, kButtonY + kButtonPitch * i,
                         OpBlend);
        }
        // The sprites begin at the level FadeIn starts from, whatever level they were made with.
        SetLevel(0);
    }

    void FadeIn() {
        for (int32_t level = 0; level <= 255; level += kFadeStep) {
            SetLevel(level);
            WaitTick();
        }
        // At full level nothing is left to blend, so the sprites change to plain copying.
        ForEachSprite([](SpriteNode& s) {
            s.Blend().flags = OpCopy;
            s.AddDirtyBits(DIRTY_SHOWN);
        });
    }

    void FadeOut() {
        for (int32_t level = 255; level >= 0; level -= kFadeStep) {
            SetLevel(level);
            WaitTick();
        }
    }

    int32_t Choose() { return buttons_.Choose(false); }
    void ShowAll(bool shown) {
        ForEachSprite([shown](SpriteNode& s) { shown ? s.Show() : s.Hide(); });
    }
    void ShowButtons(bool shown) { shown ? buttons_.Show() : buttons_.Hide(); }
    Surface* Picture() const { return picture_.Get(); }
    SpriteNode* Background() const { return background_.get(); }

private:
    template <typename F>
    void ForEachSprite(F f) {
        f(*background_);
        for (int32_t i = 0; i < buttons_.Count(); ++i) f(buttons_.Sprite(i));
    }
    void SetLevel(int32_t level) {
        ForEachSprite([level](SpriteNode& s) {
            // FadeIn leaves the sprites on OpCopy; FadeOut needs blending again for its levels to
            // count.
            s.Blend().flags = OpBlend;
            s.Blend().level = static_cast<int16_t>(level);
            s.AddDirtyBits(DIRTY_SHOWN);
        });
    }

    // Declared so that the sprites go before the picture they show.
    RefPtr<Surface> picture_;
    NodePtr<SpriteNode> background_;
    ButtonMenu buttons_;
};

// What the title loop answers for the button pressed; 2 and more load, -2 means stay on the title.
int32_t Act(TitleScreen& screen, int32_t button) {
    switch (button) {
        case kManual:
            screen.ShowAll(false);
            ShowPicturePages();
            screen.ShowAll(true);
            return -2;
        case kNewGame:
            SkipPrologue = GameCleared() && AskYesNo("プロローグをスキップしますか？") ? 1 : 0;
            return 1;
        case kLoad: {
            // A slot that will not resume shows its box over the title, which stays.
            const int slot = ShowSaveLoadDialog(kLoadMode);
            return slot == -1 || !PrepareLoad(slot) ? -2 : slot + 2;
        }
        case kSettings:
            // The settings buttons are drawn over the title picture, which stays.
            screen.ShowButtons(false);
            RunSettingsMenu(screen.Picture());
            screen.ShowButtons(true);
            return -2;
        case kExtras:
            screen.ShowButtons(false);
            RunExtraMenu(screen.Picture(), screen.Background());
            screen.ShowButtons(true);
            return -2;
        default:
            return 0;
    }
}

}  // namespace

int RunTitleMenu() {
    ScriptExceptionCatcher catcher;
    PlayMusicOrVoice(kMusicChannel, "BGM01", 0);
    int answer = -1;
    {
        TitleScreen screen;
        // Code 1 asks for a load, whose slot is in LoadSlotIndex: slot 5 answers 7. Other codes
        // show the title again.
        const auto answerFor = [](const ScriptException& e) { return e.code == 1 ? LoadSlotIndex + 2 : -1; };
        try {
            screen.FadeIn();
            // Starting from -2 makes the loop run at least once; Act gives -2 as long as the title
            // is to stay.
            for (answer = -2; answer == -2;) answer = Act(screen, screen.Choose());
        } catch (const ScriptException& e) {
            answer = answerFor(e);
        }
        // A request that comes during the fade is the answer too; the fade is not worth finishing.
        try {
            screen.FadeOut();
        } catch (const ScriptException& e) {
            answer = answerFor(e);
        }
    }
    // The block above has ended, so the sprites and the picture are gone before the music stops.
    StopSoundChannel(kMusicChannel);
    return answer;
}

void RunSettingsMenu(Surface* title) {
    ButtonMenu menu;
    AddSubMenuButtons(menu, title, 256);
    // 3 is the back button; -1 leaves the menu in the same way.
    for (int32_t chosen; (chosen = menu.Choose(true)) != -1 && chosen != 3;) {
        // The buttons stay visible behind the dialog, so the pressed one gets its normal cel and a
        // tick passes before the dialog opens.
        menu.SetNormal(chosen);
        WaitTick();
        if (chosen == 0) RunSystemSettings();
        if (chosen == 1) RunSoundSettings();
        if (chosen == 2) ShowNameDialog();
        menu.Show();
    }
}

void RunExtraMenu(Surface* title, SpriteNode* background) {
    ButtonMenu menu;
    AddSubMenuButtons(menu, title, 512);
    for (int32_t chosen; (chosen = menu.Choose(true)) != -1 && chosen != 3;) {
        // Unlike the settings, these screens take the whole window, so the buttons and the title
        // background both make way.
        menu.Hide();
        background->Hide();
        if (chosen == 0) {
            RunPictureAlbum();
            PlayMusicOrVoice(kMusicChannel, "BGM01", 0);
        } else if (chosen == 1) {
            RunScenePlay();
        } else {
            // Music mode begins with the title music stopped, and the title music is started anew
            // after it, as it is after the album.
            StopSoundChannel(kMusicChannel);
            RunMusicMode();
            PlayMusicOrVoice(kMusicChannel, "BGM01", 0);
        }
        background->Show();
        menu.Show();
    }
}
