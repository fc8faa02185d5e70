// The demo title played through to each of its endings: every option of its choices and every button
// of its turn selector, with the credits of the two endings that have them. A player reacts to what is
// on the screen (a choice, the turn buttons, anything else is clicked on) on the virtual clock.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/input.h"
#include "app/menu_request.h"
#include "app/settings.h"
#include "app/speed_tables.h"
#include "archive/archive.h"
#include "archive/title_archives.h"
#include "base/act.h"
#include "base/misc.h"
#include "demo_title.h"
#include "display/display_globals.h"
#include "display/layer.h"
#include "display/layer_node.h"
#include "display/matrix.h"
#include "display/picture_fixtures.h"
#include "display/screen.h"
#include "display/sprite_node.h"
#include "display/transform_node.h"
#include "dxdraw/surfaces.h"
#include "platform/clock.h"
#include "platform/input_device.h"
#include "presentation/game_session.h"
#include "presentation/message_window.h"
#include "presentation/scene.h"
#include "presentation/screen_state.h"
#include "presentation/text_layer.h"
#include "screens/system_data.h"
#include "script/presentation_state.h"
#include "test_support/temp_dir.h"

namespace {

class PlayerInput : public platform::InputDevice {
public:
    PlayerInput() { platform::SetActiveInputDevice(this); }
    ~PlayerInput() override { platform::SetActiveInputDevice(nullptr); }
    bool ReadKeyboard(uint8_t keys[platform::kKeyCount]) override {
        std::memset(keys, 0, platform::kKeyCount);
        return true;
    }
    bool ReadMouse(platform::MouseReading* reading) override {
        *reading = mouse;
        return true;
    }
    bool PointerInPicture(int32_t*, int32_t*) override { return false; }
    void SetRelativeMode(bool) override {}
    platform::MouseReading mouse;
};

// One way through the story: the option row of each choice and the x of each turn button, in order.
struct Route {
    const char* name;
    std::vector<int> rows;
    std::vector<int> buttons;
    // What the route ends in: the last picture code shown, whether the credits ran, whether the
    // scenario marked the game as cleared.
    const char* lastPicture;
    bool credits;
    bool cleared;
};

// What the player saw on the way.
struct Seen {
    int choices = 0;
    int turns = 0;
    int creditPictures = 0;
    std::string lastPicture;
};

void WritePng(const std::string& path) {
    Surface32* back = MainScreen->BackBuffer();
    fixtures::PngPicture picture;
    picture.width = 800;
    picture.height = 600;
    picture.colorType = PNG_COLOR_TYPE_RGB;
    for (int y = 0; y < 600; ++y) {
        std::vector<uint16_t> row;
        for (int x = 0; x < 800; ++x) {
            const uint8_t* p = back->PixelAddress(x, y);
            row.insert(row.end(), {p[2], p[1], p[0]});
        }
        picture.rows.push_back(std::move(row));
    }
    const fixtures::Bytes png = fixtures::EncodePng(picture);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(png.data(), 1, png.size(), f);
    std::fclose(f);
}

class DemoEndings : public ::testing::Test {
protected:
    void SetUp() override {
        previousFolder_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.Path());  // the system data file goes here
        AllocMatrixStack(128);
        InitACTPool();
        InputParams params;
        params.userKeys = UserKeyTable;
        params.width = 800;
        params.height = 600;
        ASSERT_EQ(InitInput(params), 1);
        ResetSettings();
        // Fast graphics and the fastest text: the routes, not the fades, are what this plays.
        Settings.DisplaySpeed = 1;
        SetMessageSpeed(0);
        MenuRequest = 0;
        AppActive = 1;
        RootGroup = new TransformGroup;
        MainScreen = new DibScreen;
        MainScreen->CreateBackBuffer(800, 600);
        MainScreen->SetFrameSkip(0, 0);
        RootGroup->AddChild(MainScreen);
        AttachRootACT(1, MakeACT(FrameAction, this));
        SystemArchive = OpenArchive(demo_test::PackPath("system").c_str());
        ScriptArchive = OpenArchive(demo_test::PackPath("script").c_str());
        SoundArchive = OpenArchive(demo_test::PackPath("sound").c_str());
        ASSERT_TRUE(SystemArchive && ScriptArchive && SoundArchive);
        LoadSystemPicture();
        captures_ = demo_test::BuildDir() + "/demo-captures";
        std::filesystem::create_directories(captures_);
    }
    void TearDown() override {
        FreeAllACT();
        if (SystemPicture) SystemPicture->Release();
        SystemPicture = nullptr;
        RootGroup->Destroy();
        RootGroup = nullptr;
        MainScreen = nullptr;
        ShutdownInput();
        for (Archive** a : {&SystemArchive, &ScriptArchive, &SoundArchive}) {
            if (*a) CloseArchive(*a);
            *a = nullptr;
        }
        FreeMatrixStack();
        std::filesystem::current_path(previousFolder_);
    }

    // Plays one new game along the route; answers what RunGameSession answered.
    int Play(const Route& route) {
        route_ = &route;
        seen_ = Seen{};
        nextRow_ = nextButton_ = 0;
        clickFrame_ = startFrame_ = frame_;
        std::filesystem::remove("save00.dat");  // each route starts as a first play
        ResetSystemData();
        ReadConfigNames();
        try {
            return RunGameSession("_start.txt", 1);
        } catch (const ExceptionHandle& e) {
            ADD_FAILURE() << e.message;
            return -1;
        }
    }

    static int FrameAction(ACT* act, int message, intptr_t, intptr_t) {
        auto* self = static_cast<DemoEndings*>(act->data);
        if (message == ACT_UPDATE) {
            ++self->frame_;
            self->clock_.Advance(10);
            self->React();
        }
        return 0;
    }

    // The options' layer of a choice over the message window, or null.
    static TextLayer* ChoiceOptions() {
        if (!LayerGroup[kMessageGroupIndex]) return nullptr;
        for (DisplayNode* n = LayerGroup[kMessageGroupIndex]->FirstChild(); n; n = n->NextSibling())
            if (auto* text = dynamic_cast<TextLayer*>(n)) return text;
        return nullptr;
    }
    // The nodes over the whole scene: the turn banner, the turn buttons or the credits.
    static std::vector<SpriteNode*> OverScene() {
        std::vector<SpriteNode*> nodes;
        for (DisplayNode* n = MainScreen->FirstChild(); n; n = n->NextSibling())
            if (n != RootLayer && n != TopGroup) nodes.push_back(dynamic_cast<SpriteNode*>(n));
        return nodes;
    }

    void React() {
        if (frame_ - startFrame_ > kFrameBudget)
            RaiseError("demo_endings_test", __LINE__, 0, "%s: no end after %d frames", route_->name, kFrameBudget);
        const ScreenStateRecord& background = ScreenState.background;
        if (background.state >= 2) seen_.lastPicture = background.name;
        const std::vector<SpriteNode*> over = OverScene();
        TextLayer* options = ChoiceOptions();
        // Over a running game's scene: the selection background and its buttons, or the credits.
        const bool turnUp = RootLayer && over.size() >= 3;
        SpriteNode* credits = RootLayer && over.size() == 1 && over[0]->GetSurface() ? over[0] : nullptr;
        if (options && !choiceUp_) {
            ASSERT_LT(nextRow_, route_->rows.size()) << "a choice more than planned";
            if (!choiceCaptured_ && nextRow_ == 0) captureAt_ = frame_ + 1;
            ++seen_.choices;
            target_ = {400, 148 + 42 * route_->rows[nextRow_++] + 20};
        } else if (turnUp && !turnUp_) {
            ASSERT_LT(nextButton_, route_->buttons.size()) << "a turn more than planned";
            ++seen_.turns;
            target_ = {route_->buttons[nextButton_++], 300};
        } else if (RootLayer && over.size() == 2 && over[1]->Blend().level == 255 && !bannerCaptured_) {
            bannerCaptured_ = true;
            WritePng(captures_ + "/banner.png");
        } else if (credits) {
            const int level = credits->Blend().level;
            if (level == 255 && creditLevel_ != 255) ++seen_.creditPictures;
            if (!creditsCaptured_ && seen_.creditPictures == 2 && level == 255) {
                creditsCaptured_ = true;
                WritePng(captures_ + "/credits.png");
            }
            creditLevel_ = level;
        }
        if (frame_ >= clickFrame_ + 8) {
            if (credits)
                Click(400, 300);  // ends a hold, never a fade
            else if (options || turnUp)
                Click(target_.x, target_.y);
            else if (!RootLayer)
                Click(570, 372);  // the title's new-game button
            else
                Click(400, 300);  // a page end, or nothing to answer yet
        }
        choiceUp_ = options != nullptr;
        turnUp_ = turnUp;
        if (frame_ == captureAt_) {
            WritePng(captures_ + "/choice.png");
            choiceCaptured_ = true;
        }
        if (frame_ == clickFrame_ + 2) input_.mouse.buttons[0] = 0;
    }

    // The button goes down over (x, y) now and up two frames later; the cursor moves there at once.
    void Click(int x, int y) {
        SetInputCursor(x, y);
        input_.mouse.buttons[0] = 0x80;
        clickFrame_ = frame_;
    }

    void PlayThrough(const Route& route);

    Seen seen_;

private:
    test_support::TempDir dir_;
    std::filesystem::path previousFolder_;
    platform::VirtualClock clock_{1000};
    platform::ScopedClock scopedClock_{clock_};
    PlayerInput input_;
    const Route* route_ = nullptr;
    size_t nextRow_ = 0, nextButton_ = 0;
    static constexpr int kFrameBudget = 40000;
    int frame_ = 0, clickFrame_ = 0, startFrame_ = 0;
    int captureAt_ = -1, creditLevel_ = 0;
    Point target_;  // where the choice or turn button up now is clicked
    bool choiceUp_ = false, turnUp_ = false;
    std::string captures_;
    bool choiceCaptured_ = false, creditsCaptured_ = false, bannerCaptured_ = false;
};

bool GameCleared() { return (SystemData.readPages[kClearedPageBit / 8] & (0x80 >> (kClearedPageBit % 8))) != 0; }

// Buttons: A and B at x 100 and 300, C and D at 500 and 680; merged ones span both.
const Route kHelpingAkari{"helping Akari (END)", {0, 0, 0}, {100, 100}, "EVA1000", true, true};
const Route kTheStarGirl{"the star girl (END2)", {2, 1, 0}, {680, 680}, "EVR0100", true, true};
const Route kThinkingItOver{"thinking it over (END1)", {1, 1, 0}, {300, 300}, "A020201", false, false};
const Route kTheFieldAndTheDome{"the field and the dome (END1)", {1, 0, 0}, {500, 500}, "A020201", false, false};

void DemoEndings::PlayThrough(const Route& route) {
    EXPECT_EQ(Play(route), 1);  // back to the title
    EXPECT_EQ(seen_.choices, 3);
    EXPECT_EQ(seen_.turns, 2);
    EXPECT_EQ(seen_.creditPictures, route.credits ? 7 : 0);
    EXPECT_STRCASEEQ(seen_.lastPicture.c_str(), route.lastPicture);
    EXPECT_EQ(GameCleared(), route.cleared);
    EXPECT_TRUE(OverScene().empty());
}

// The first option of each choice and the A buttons; the scenario ends with END and its credits.
TEST_F(DemoEndings, HelpingAkariEndsWithTheCredits) { PlayThrough(kHelpingAkari); }
// The third option, D and the merged CD; END2 and its credits.
TEST_F(DemoEndings, TheStarGirlEndsWithTheCredits) { PlayThrough(kTheStarGirl); }
// The second option, B and the merged AB; END1 without credits.
TEST_F(DemoEndings, ThinkingItOverEndsWithoutCredits) { PlayThrough(kThinkingItOver); }
// C and the merged CD; END1 again.
TEST_F(DemoEndings, TheFieldAndTheDomeEndWithoutCredits) { PlayThrough(kTheFieldAndTheDome); }

}  // namespace
