#include "presentation/game_session.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "app/input.h"
#include "app/menu_request.h"
#include "base/misc.h"
#include "dxdraw/surfaces.h"
#include "game_fixture.h"
#include "platform/block_pool.h"
#include "platform/message_box.h"
#include "presentation/backlog.h"
#include "presentation/gui_script.h"
#include "presentation/scene.h"
#include "screens/seen_lists.h"
#include "screens/system_data.h"
#include "script/presentation_state.h"

namespace presentation_test {
namespace {

// Text page after page until something ends the run.
constexpr char kLoopingScenario[] = "あ\n\n.LAB LOOP\nい\n\n.JMP LOOP\n";

// What "save00.dat" holds now.
SystemDataRecord FileRecord() {
    std::ifstream in(kSystemDataFile, std::ios::binary);
    // The extra parentheses around the first iterator keep this line from being parsed as a
    // function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SystemDataRecord record;
    SeenSceneList scenes;
    SeenPictureList pictures;
    DecodeSystemData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), record, scenes, pictures);
    return record;
}

// The byte follows kClearedPageBit, but the mask is fixed at that byte's lowest bit. If the
// constant moves to another bit within a byte, this mask and the one in the file check of the
// cleared-game test must change with it.
bool ClearedBit() { return (SystemData.readPages[kClearedPageBit / 8] & 0x01) != 0; }

class GameSessionTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        WritePicture("title/title", 800, 1184, 0x203040);
        SystemData = SystemDataRecord{};
        QuitRequested = 0;
    }
    // A game run started at the title with a click on its new-game button. The test's frame hook sees
    // the frames of the game only, counted from its first.
    int Play() {
        std::function<void(int)> game = onFrame;
        int gameStart = -1;
        onFrame = [&](int f) {
            // Without a RootLayer the title is still up. The cursor changes place every 4 frames
            // and the button is down on even ones: frames 0 to 3 click at (572, 372), frames 4 to
            // 7 at (420, 210), so the run starts whether or not the question appears.
            if (gameStart < 0 && !RootLayer) {
                // The new-game button, then "いいえ" of the prologue question that a cleared game asks.
                const bool question = (f / 4) % 2 == 1;
                SetInputCursor(question ? 420 : 572, question ? 210 : 372);
                input.Button(0, f % 2 == 0);
                return;
            }
            if (gameStart < 0) {
                // One less than the current number, so the test's hook counts the first game frame
                // as 1. The button is released before that hook runs, so a title click does not
                // stay held into the game.
                gameStart = f - 1;
                input.Button(0, false);
            }
            if (game) game(f - gameStart);
        };
        const int answer = RunGameSession("_start.txt", 0);
        onFrame = game;
        return answer;
    }
    void TearDown() override {
        QuitRequested = 0;
        GameFixture::TearDown();
    }
    // Nothing of the game is left after a run, whichever way it ended.
    void ExpectNothingLeft() {
        EXPECT_EQ(RunningScript, nullptr);
        EXPECT_EQ(TheBacklog, nullptr);
        EXPECT_EQ(SeenPictures, nullptr);
        EXPECT_EQ(RootLayer, nullptr);
        EXPECT_EQ(TheMessagePanel, nullptr);
        EXPECT_EQ(GuiNodePool.Live(), 0u);
        EXPECT_EQ(TokenPool.Live(), 0u);
        EXPECT_EQ(ArgumentPool.Live(), 0u);
    }
};

TEST_F(GameSessionTest, ScenarioEndEndsTheProgram) {
    WriteScenario("あ\n");
    bool runningDuringGame = false;
    onFrame = [&](int) {
        runningDuringGame = RunningScript != nullptr && TheBacklog != nullptr;
        SystemData.lastSlotIndex = 42;
    };
    EXPECT_EQ(Play(), 0);
    EXPECT_TRUE(runningDuringGame);
    EXPECT_EQ(FileRecord().lastSlotIndex, 42);
    ExpectNothingLeft();
}

// A menu request during the game becomes the run's answer: back to the title, or load a slot.
TEST_F(GameSessionTest, MenuRequestsEndTheRunWithTheirAnswers) {
    struct Case {
        int32_t request;
        int32_t slot;
        int answer;
    };
    // Request 2 answers 2 plus the slot: slot 4 gives 6, slot 0 gives 2. The request number
    // doubles as the marker in the saved record.
    for (Case c : {Case{1, 0, 1}, Case{2, 4, 6}, Case{2, 0, 2}}) {
        WriteScenario(kLoopingScenario);
        LoadSlotIndex = c.slot;
        onFrame = [&](int frame) {
            SystemData.lastSlotIndex = c.request;
            if (frame == 5) MenuRequest = c.request;
        };
        frames = 0;
        EXPECT_EQ(Play(), c.answer) << c.request;
        EXPECT_EQ(FileRecord().lastSlotIndex, c.request);
        ExpectNothingLeft();
    }
}

// A load request whose slot will not resume (here: none was ever saved) shows its box and the title; a
// new game from there plays as usual.
TEST_F(GameSessionTest, ALoadRequestForASlotThatWillNotResumeGoesToTheTitle) {
    WriteScenario("あ\n");
    int titleFrames = 0;
    onFrame = [&](int f) {
        if (!RootLayer) {
            ++titleFrames;
            SetInputCursor(572, 372);
            input.Button(0, f % 2 == 0);
        }
    };
    platform::MessageBoxRecorder boxes;
    EXPECT_EQ(RunGameSession("_start.txt", 2 + 40), 0);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "41番のデータは壊れているため、ロードできません。");
    EXPECT_GT(titleFrames, 0) << "the title ran";
    ExpectNothingLeft();
}

TEST_F(GameSessionTest, EndingGoesBackToTheTitle) {
    // The text after .END1 tells the two endings apart: running on to the end of the scenario
    // would answer 0, as in the first test, not 1.
    WriteScenario("あ\n.END1\nい\n");
    EXPECT_EQ(Play(), 1);
    ExpectNothingLeft();
}

TEST_F(GameSessionTest, QuitPassesThroughAfterTheSystemDataAreWritten) {
    WriteScenario(kLoopingScenario);
    onFrame = [&](int frame) {
        SystemData.lastSlotIndex = 7;
        if (frame == 5) QuitRequested = 1;
    };
    try {
        Play();
        FAIL() << "the quit was lost";
    } catch (const ExceptionHandle& e) {
        EXPECT_TRUE(e.IsQuiet());
    }
    EXPECT_EQ(FileRecord().lastSlotIndex, 7);
    ExpectNothingLeft();
}

TEST_F(GameSessionTest, RunErrorPassesThroughAfterTheSystemDataAreWritten) {
    WriteScenario("あ\n\n.JMP NOWHERE\n");
    onFrame = [&](int f) {
        SystemData.lastSlotIndex = 8;
        input.Button(0, f % 2 == 0);  // clicks through the page
    };
    try {
        Play();
        FAIL() << "no error";
    } catch (const ExceptionHandle& e) {
        EXPECT_FALSE(e.IsQuiet());
        EXPECT_STREQ(e.source, "_start.txt");
    }
    EXPECT_EQ(FileRecord().lastSlotIndex, 8);
    ExpectNothingLeft();
}

// Whatever else leaves the game (here from a frame) still finds the system data written.
TEST_F(GameSessionTest, AnyOtherExceptionPassesThroughAfterTheSystemDataAreWritten) {
    WriteScenario(kLoopingScenario);
    onFrame = [&](int frame) {
        SystemData.lastSlotIndex = 9;
        if (frame == 5) throw std::length_error("too long");
    };
    EXPECT_THROW(Play(), std::length_error);
    EXPECT_EQ(FileRecord().lastSlotIndex, 9);
    ExpectNothingLeft();
}

TEST_F(GameSessionTest, ClearedGameSetsTheLastReadBit) {
    // Three runs share one record: REPR 0 leaves the bit clear, REPR 1 sets it, and a later REPR 0
    // must not clear it. The third run starts from a cleared game, which is where Play needs its
    // clicks on the question.
    WriteScenario(".PST REPR = 0\nあ\n");
    Play();
    EXPECT_FALSE(ClearedBit());
    WriteScenario(".PST REPR = 1\nあ\n");
    Play();
    EXPECT_TRUE(ClearedBit());
    EXPECT_NE(FileRecord().readPages[kClearedPageBit / 8] & 0x01, 0);
    WriteScenario(".PST REPR = 0\nあ\n");
    Play();
    EXPECT_TRUE(ClearedBit());  // left as it was
}

TEST_F(GameSessionTest, MissingBranchTableOrScriptRaisesTheScriptMessage) {
    for (const char* missing : {"iv.txt", "_start.txt"}) {
        WriteScenario("あ\n");
        std::remove((dir.Path() + "/" + missing).c_str());
        try {
            Play();
            FAIL() << missing;
        } catch (const ExceptionHandle& e) {
            EXPECT_EQ(std::string(e.message), std::string("Script: file not found '") + missing + "'");
        }
        ExpectNothingLeft();
    }
}

TEST_F(GameSessionTest, SystemPictureComesFromTheSystemArchive) {
    WritePicture("SYSTEM", 4, 2, 0x123456);
    LoadSystemPicture();
    ASSERT_NE(SystemPicture, nullptr);
    EXPECT_EQ(SystemPicture->Width(), 4);
    // The global holds a reference that the test must drop, and it is nulled so that no pointer to
    // the released picture stays behind.
    SystemPicture->Release();
    SystemPicture = nullptr;
    std::remove((dir.Path() + "/SYSTEM.bmp").c_str());
    EXPECT_THROW(LoadSystemPicture(), ExceptionHandle);
}

}  // namespace
}  // namespace presentation_test
