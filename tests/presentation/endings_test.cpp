#include "presentation/endings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <vector>

#include "app/settings.h"
#include "archive/title_archives.h"
#include "choice_scene.h"
#include "display/display_globals.h"
#include "display/layer.h"
#include "display/layer_node.h"
#include "display/screen.h"
#include "display/sprite_node.h"
#include "presentation/commands.h"
#include "presentation/message_window.h"
#include "presentation/scene.h"
#include "script/presentation_state.h"
#include "sound/sound.h"
#include "sound/sound_fixtures.h"
#include "sound/stream.h"

namespace choices_test {
namespace {

// The credits sprite: the one node on the MainScreen after the RootLayer and the TopGroup.
SpriteNode* CreditsSprite() {
    for (DisplayNode* n = MainScreen->FirstChild(); n; n = n->NextSibling())
        if (n != RootLayer && n != TopGroup) return dynamic_cast<SpriteNode*>(n);
    return nullptr;
}

// The black layer an ending lays over the picture and the message window.
LayerNode* BlackLayer() {
    for (DisplayNode* n = LayerGroup[kMessageGroupIndex]->FirstChild(); n; n = n->NextSibling())
        if (auto* layer = dynamic_cast<LayerNode*>(n)) return layer;
    return nullptr;
}

// What each frame showed of the credits.
struct Shown {
    uint32_t picture;  // each ending picture has a colour of its own; 0 for none
    int level;
};

class EndingTest : public ChoiceScene {
protected:
    void SetUp() override {
        ChoiceScene::SetUp();
        WriteEndingPictures();
        TextShown = 1;
        TheMessagePanel->Show();
    }
    // Runs the ending command of the script, which must leave with ScriptException 0.
    void RunEnding(const char* command) {
        ScriptNode* node = Compile(std::string(command) + "\n", Kind(command));
        try {
            ExecuteEnding(*node);
            ADD_FAILURE() << "no exception";
        } catch (const ScriptException& e) {
            EXPECT_EQ(e.code, 0);
        }
    }
    static ScriptNodeKind Kind(const std::string& command) {
        if (command.starts_with(".END1")) return ScriptNodeKind::END1;
        if (command.starts_with(".END2")) return ScriptNodeKind::END2;
        return ScriptNodeKind::END;
    }
    // Records the credits frame by frame.
    void Record() {
        onFrame = [this](int f) {
            if (SpriteNode* s = CreditsSprite())
                shown[f] = {s->GetSurface() ? SurfacePixel(s->GetSurface(), 0, 0) : 0, s->Blend().level};
            if (clickAt.count(f)) SetButton(0, true);
            if (clickAt.count(f - 2)) SetButton(0, false);
        };
    }
    // The frame each picture first shows, in order.
    std::vector<int> PictureStarts() const {
        std::vector<int> starts;
        uint32_t last = 0;
        for (const auto& [f, s] : shown) {
            if (s.picture && s.picture != last) starts.push_back(f);
            last = s.picture;
        }
        return starts;
    }

    std::map<int, Shown> shown;
    std::map<int, bool> clickAt;
};

constexpr int kFadeFrames = 52;                // level 0 to 255 in steps of 5
constexpr int kBlackHoldFrames = 300;          // 3000 ms at 10 ms a frame
constexpr int kPictureFrames = 17 + 500 + 17;  // fade in, 5000 ms, fade out
constexpr int kLastPictureFrames = 17 + 2000 + 17;

TEST_F(EndingTest, End1FadesToBlackHoldsThreeSecondsAndGoesToTheTitle) {
    clickAt[kFadeFrames + 50] = true;  // no input shortens the black
    Record();
    RunEnding(".END1 STAR");
    EXPECT_EQ(frames, kFadeFrames + 1 + kBlackHoldFrames);
    EXPECT_TRUE(shown.empty());
    LayerNode* black = BlackLayer();
    ASSERT_NE(black, nullptr);
    EXPECT_EQ(black->Blend().level, 255);
    EXPECT_EQ(black->Blend().flags, static_cast<uint32_t>(OpBlend));
    EXPECT_FALSE(TheMessagePanel->IsVisible());
    EXPECT_EQ(TextShown, 0);
}

TEST_F(EndingTest, EndAndEnd2ShowTheSevenPicturesOnTheirTimeline) {
    for (const char* command : {".END", ".END2 STAR"}) {
        SCOPED_TRACE(command);
        frames = 0;
        shown.clear();
        Record();
        RunEnding(command);
        const std::vector<int> starts = PictureStarts();
        ASSERT_EQ(starts.size(), 7u);
        EXPECT_EQ(starts[0], kFadeFrames + 1 + kBlackHoldFrames + 1);
        for (size_t i = 1; i < starts.size(); ++i) EXPECT_EQ(starts[i] - starts[i - 1], kPictureFrames) << i;
        EXPECT_EQ(frames, starts[6] + kLastPictureFrames - 1);
        // Fades of 17 frames: 0, 16, ..., 240, 255 and back down to 0.
        EXPECT_EQ(shown[starts[0]].level, 0);
        EXPECT_EQ(shown[starts[0] + 15].level, 240);
        EXPECT_EQ(shown[starts[0] + 16].level, 255);
        EXPECT_EQ(shown[starts[1] - 17].level, 255);
        EXPECT_EQ(shown[starts[1] - 2].level, 15);
        EXPECT_EQ(shown[starts[1] - 1].level, 0);
        EXPECT_EQ(CreditsSprite(), nullptr);
    }
}

TEST_F(EndingTest, AClickEndsAHoldAtOnceButNotAFade) {
    const int creditsStart = kFadeFrames + 1 + kBlackHoldFrames + 1;
    clickAt[creditsStart + 5] = true;                     // during the first fade in: ignored
    clickAt[creditsStart + kPictureFrames + 100] = true;  // in the second hold
    Record();
    RunEnding(".END");
    const std::vector<int> starts = PictureStarts();
    ASSERT_EQ(starts.size(), 7u);
    EXPECT_EQ(starts[1] - starts[0], kPictureFrames);
    // The hold ends in the frame after the click's; the fade out still takes its 17 frames.
    EXPECT_EQ(starts[2] - starts[1], 100 + 1 + 17 + 1);
    EXPECT_EQ(shown[starts[2] - 17].level, 255);
}

TEST_F(EndingTest, AMenuRequestDuringTheCreditsLeavesNoSpriteBehind) {
    for (int at : {kFadeFrames + kBlackHoldFrames + 20, kFadeFrames + kBlackHoldFrames + kPictureFrames * 3}) {
        SCOPED_TRACE(at);
        catcher = std::make_unique<ScriptExceptionCatcher>();
        frames = 0;
        bool creditsUp = false;
        onFrame = [&](int f) {
            if (CreditsSprite()) creditsUp = true;
            if (f == at) MenuRequest = 2;
        };
        ScriptNode* node = Compile(".END\n", ScriptNodeKind::END);
        try {
            ExecuteEnding(*node);
            FAIL() << "no exception";
        } catch (const ScriptException& e) {
            EXPECT_EQ(e.code, 1);
        }
        EXPECT_TRUE(creditsUp);
        EXPECT_EQ(CreditsSprite(), nullptr);
        EXPECT_EQ(ChildCount(MainScreen), 2);
        catcher.reset();
    }
}

TEST_F(EndingTest, AMissingEndingPictureRaisesTheLoaderError) {
    std::filesystem::remove(dir.Path() + "/ed05.bmp");
    ScriptNode* node = Compile(".END\n", ScriptNodeKind::END);
    EXPECT_THROW(ExecuteEnding(*node), ExceptionHandle);
    EXPECT_EQ(CreditsSprite(), nullptr);
}

TEST_F(EndingTest, MusicPlayingAtTheLastPictureFadesInFortyStepsAndStops) {
    sound_test::NullSound sound;
    dir.Write("bgm.ogg", sound_test::SineOgg(1, 22050, 22050, 440.0));
    Settings.BgmVolume = 100;  // level 25
    ASSERT_EQ(PlayStreamSound(ScriptArchive, "bgm.ogg", 0, 1, 4096, VolumeToAttenuation(25), 0), 0);
    std::vector<int32_t> volumes;  // from the end of the last picture on
    bool lastShown = false, lastDone = false;
    onFrame = [&](int) {
        SpriteNode* s = CreditsSprite();
        if (s && s->GetSurface() && SurfacePixel(s->GetSurface(), 0, 0) == 0x808080) {
            if (s->Blend().level == 255) lastShown = true;
            if (s->Blend().level == 0 && lastShown) lastDone = true;
        }
        if (!lastDone) return;
        SoundLockGuard lock;
        SoundChannel* channel = GetSoundChannel(0);
        volumes.push_back(channel && channel->buffer ? channel->buffer->Volume() : 1);
    };
    PlayCredits();
    EXPECT_EQ(GetSoundChannelState(0), 0);
    // The frame of the last picture's fade, then 40 steps of 100 ms (10 frames each).
    ASSERT_EQ(volumes.size(), 1u + 400u);
    EXPECT_EQ(volumes.front(), VolumeToAttenuation(25));
    for (size_t i = 1; i < volumes.size(); ++i) EXPECT_LE(volumes[i], volumes[i - 1]) << i;
    EXPECT_EQ(volumes[10], VolumeToAttenuation(25));
    EXPECT_EQ(volumes[11], VolumeToAttenuation(24));  // 25 - 0.625, after the first 100 ms
    EXPECT_EQ(volumes.back(), VolumeToAttenuation(0));
    EXPECT_EQ(CreditsSprite(), nullptr);
}

TEST(EndingHolds, FiveSecondsEachAndTwentyForTheLast) {
    for (int n = 2; n <= 7; ++n) EXPECT_EQ(EndingHoldMs(n), 5000u);
    EXPECT_EQ(EndingHoldMs(8), 20000u);
}

}  // namespace
}  // namespace choices_test
