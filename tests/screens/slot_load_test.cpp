// A slot is read and checked against the running title before the game is given up for it.
#include "screens/slot_load.h"

#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/title_archives.h"
#include "game_state_fixture.h"
#include "platform/message_box.h"
#include "presentation/gui_script.h"
#include "presentation/scene.h"
#include "screens/save_slots.h"
#include "script/presentation_state.h"
#include "script/script_variables.h"
#include "test_support/deadline.h"

namespace {

using screens_test::GameStateTest;

// A title with pages 0 to 2, the pictures of background "BGA01" and character "A010203", music "BGM03"
// and effect "SE04".
class SlotLoad : public GameStateTest {
protected:
    // Empty files are enough because the check looks for names, not contents, and the mixed
    // extensions show that a picture is found under any of these. BGA01 needs BGA0000 and BGA0100;
    // A010203 needs H010000, A000200 and A000003, one picture for each pair of digits.
    void SetUp() override {
        GameStateTest::SetUp();
        for (const char* picture : {"BGA0000.png", "BGA0100.jpg", "H010000.tif", "A000200.bmp", "A000003.png"})
            title_.Write(std::string("data/") + picture, "");
        for (const char* cue : {"script/sound/bgm/BGM03.ogg", "script/sound/se/SE04.ogg"}) title_.Write(cue, "");
        ScriptArchive = OpenFolderArchive((title_.Path() + "/data").c_str());
        SoundArchive = OpenFolderArchive((title_.Path() + "/script/sound").c_str());
        previousBase_ = BaseFolder;
        BaseFolder = title_.Path();
        script_ = std::make_unique<GuiScript>();
        script_->Compile(text_.c_str(), "t.txt");
        RunningScript = script_.get();
        // A marker that no test prepares, so that a changed index shows.
        LoadSlotIndex = 77;
    }
    // RunningScript points to the object in script_, so it is cleared before the reset. The
    // archives are closed while the folder in title_ still exists.
    void TearDown() override {
        // Drops a slot that a test may have left prepared, so the next test starts without one.
        TakePreparedLoad(LoadSlotIndex);
        RunningScript = nullptr;
        script_.reset();
        CloseArchive(ScriptArchive);
        CloseArchive(SoundArchive);
        ScriptArchive = SoundArchive = nullptr;
        BaseFolder = previousBase_;
        GameStateTest::TearDown();
    }

    // The slot that passes the check, for tests to spoil one thing at a time. The states are
    // background, character layer, music and the two effects, in that order; state 2 on an effect
    // marks a loop.
    static SlotContents Resumable() {
        SlotContents contents;
        contents.page = 1;
        SetScreenState(contents.states[0], 2, "BGA01");
        SetScreenState(contents.states[1], 1, "A010203");
        SetScreenState(contents.states[2], 1, "BGM03");
        SetScreenState(contents.states[3], 2, "SE04");
        SetScreenState(contents.states[4], 1, "ONCE");  // played once: not restored, so not needed
        contents.variables = {{"X", 5}};
        return contents;
    }
    // File numbers are one above the slot index: PrepareLoad(11) reads the file written as 12. A
    // failed ASSERT_TRUE leaves this helper but not the test that called it.
    void WriteSlot(int fileNumber, const SlotContents& contents) const {
        std::vector<uint8_t> thumbnail(kSlotThumbnailBytes);
        std::optional<std::string> bytes = EncodeSlotFile("", SlotTime{}, thumbnail.data(), contents);
        ASSERT_TRUE(bytes.has_value());
        WriteFile(SlotFilePath(fileNumber), std::vector<uint8_t>(bytes->begin(), bytes->end()));
    }

    std::unique_ptr<GuiScript> script_;

private:
    test_support::TempDir title_;
    std::string previousBase_;
    // Blank lines divide the pages, so the three letters give pages 0, 1 and 2.
    const std::string text_ = "あ\n\nい\n\nう\n";
};

// The page has to lie in the script, and the files that the restored state would use have to
// exist. A layer with state 0 uses none, so BGM99 fails at state 1 and passes at 0. A010204
// differs from the good character in its last pair alone, and that one missing picture is enough
// to fail.
TEST_F(SlotLoad, OnlyWhatTheTitleCanResumePassesTheCheck) {
    struct Case {
        const char* change;
        void (*apply)(SlotContents&);
        bool resumable;
    };
    const Case cases[] = {
        {"as saved", [](SlotContents&) {}, true},
        {"page 0, before the first page break", [](SlotContents& c) { c.page = 0; }, true},
        {"the last page", [](SlotContents& c) { c.page = 2; }, true},
        {"a page past the script", [](SlotContents& c) { c.page = 3; }, false},
        {"a page far past it", [](SlotContents& c) { c.page = 40000; }, false},
        {"page -1", [](SlotContents& c) { c.page = -1; }, false},
        {"black background", [](SlotContents& c) { c.states[0].state = 0; }, true},
        {"a missing background", [](SlotContents& c) { SetScreenState(c.states[0], 2, "BGB"); }, false},
        {"a missing overlay", [](SlotContents& c) { SetScreenState(c.states[0], 2, "BGA02"); }, false},
        {"a character background", [](SlotContents& c) { SetScreenState(c.states[0], 3, "A010203"); }, true},
        {"a missing face", [](SlotContents& c) { SetScreenState(c.states[0], 3, "A010204"); }, false},
        {"a missing character layer", [](SlotContents& c) { SetScreenState(c.states[1], 1, "A019900"); }, false},
        {"no character layer", [](SlotContents& c) { SetScreenState(c.states[1], 0, "A019900"); }, true},
        {"missing music", [](SlotContents& c) { SetScreenState(c.states[2], 1, "BGM99"); }, false},
        {"missing music stopped", [](SlotContents& c) { SetScreenState(c.states[2], 0, "BGM99"); }, true},
        {"a missing loop", [](SlotContents& c) { SetScreenState(c.states[3], 2, "SE99"); }, false},
        {"a missing loop on 2", [](SlotContents& c) { SetScreenState(c.states[4], 2, "SE99"); }, false},
        {"a name that is no word", [](SlotContents& c) { std::strcpy(c.states[0].name, "../BGA"); }, false},
    };
    for (const Case& c : cases) {
        // Built anew for each row, so one change cannot carry over into the next.
        SlotContents contents = Resumable();
        c.apply(contents);
        EXPECT_EQ(CanRestoreContents(contents, *script_), c.resumable) << c.change;
    }
}

// PrepareLoad keeps the checked contents aside under the slot's index, TakePreparedLoad hands them
// out once, and RestoreContents is the step that changes the game.
TEST_F(SlotLoad, AResumableSlotIsKeptForTheNextRunAndRestored) {
    WriteSlot(12, Resumable());
    SetUpOtherState();
    const std::string before = GameStateDump();
    platform::MessageBoxRecorder boxes;
    ASSERT_TRUE(PrepareLoad(11));
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(LoadSlotIndex, 11);
    EXPECT_EQ(GameStateDump(), before) << "nothing of the game changes before the run ends";
    EXPECT_FALSE(TakePreparedLoad(10).has_value());
    // Prepared again so that the next take does not depend on whether asking for the wrong index
    // dropped the slot.
    ASSERT_TRUE(PrepareLoad(11));
    std::optional<SlotContents> prepared = TakePreparedLoad(11);
    ASSERT_TRUE(prepared.has_value());
    EXPECT_FALSE(TakePreparedLoad(11).has_value()) << "taken once";
    RestoreContents(*prepared);
    EXPECT_EQ(StartPage, 1);
    EXPECT_EQ(LiveVariables.Find(0, "X")->value.number, 5);
    EXPECT_EQ(backlog_.Count(), 0u);
    prepared->page = 0;
    RestoreContents(*prepared);
    EXPECT_EQ(StartPage, -1) << "page 0 resumes at the first node";
}

// Damaged, foreign or unopenable slots: the box, and nothing of the game changes. Run in a child under a
// deadline, since a FIFO would block an ordinary open.
TEST_F(SlotLoad, ASlotThatWillNotResumeShowsTheBoxAndChangesNothing) {
    struct Case {
        const char* fault;
        std::function<void()> make;
    };
    // File 31 belongs to index 30, which is what PrepareLoad gets below; the box names the file
    // number.
    const std::string slot = SlotFilePath(31);
    const Case cases[] = {
        {"missing", [] {}},
        {"damaged",
         [&] {
             WriteFile(slot, {1, 2, 3});
         }},
        {"a page of another version",
         [&] {
             SlotContents c = Resumable();
             // The script ends at page 2, so this slot decodes but does not fit the running title.
             c.page = 9;
             WriteSlot(31, c);
         }},
        {"a picture the packs lack",
         [&] {
             SlotContents c = Resumable();
             SetScreenState(c.states[0], 2, "ZZZ");
             WriteSlot(31, c);
         }},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(slot.c_str(), 0644), 0); }},
        {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", slot); }},
        {"unreadable",
         [&] {
             WriteSlot(31, Resumable());
             chmod(slot.c_str(), 0);
         }},
    };
    SetUpOtherState();
    // One dump serves all the rows, because the loads run in a child and cannot alter the state
    // held here.
    const std::string before = GameStateDump();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // Removes a link itself, not its target, and is no error when nothing is there, as in the
        // first row.
        std::filesystem::remove(slot);
        c.make();
        // Tells whether something bears the slot's name, not whether it will load: the FIFO, the
        // link and the unreadable file count as existing.
        EXPECT_EQ(SaveSlotExists(31) != 0, std::string(c.fault) != "missing");
        const int answer = test_support::AnswerWithin(10, [&] {
            if (std::string(c.fault) == "unreadable") {
                chmod(".", 0755);  // the folder stays open to the other user; root would read the file
                chmod("save", 0755);
                // Mode 0 does not stop root, so the child takes another filesystem user id. A
                // process without the right to do so keeps its id, and mode 0 already refuses it
                // as the owner. The change ends with the child, so later rows keep their access.
                setfsuid(65534);
            }
            platform::MessageBoxRecorder boxes;
            const bool prepared = PrepareLoad(30);
            const bool box = boxes.Shown().size() == 1 &&
                             boxes.Shown()[0].text == "31番のデータは壊れているため、ロードできません。" &&
                             boxes.Shown()[0].caption == "ロード";
            // Three things have to hold: the same dump, the marker 77 still in place, and no
            // contents waiting for the next run.
            const bool kept = GameStateDump() == before && LoadSlotIndex == 77 && !TakePreparedLoad(30);
            // The child answers with one number, so each result gets a bit. The expected 2 | 4 = 6
            // means box shown and game kept, with the prepared bit clear; a slot wrongly accepted
            // would make the answer odd.
            return (prepared ? 1 : 0) | (box ? 2 : 0) | (kept ? 4 : 0);
        });
        EXPECT_EQ(answer, 2 | 4);
    }
    std::filesystem::remove(slot);
}

}  // namespace
