#include "screens/save_load_dialog.h"

#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>

#include "game_state_fixture.h"
#include "platform/file.h"
#include "platform/message_box.h"
#include "resources/dialog_resources.h"
#include "screens/save_slots.h"
#include "test_support/deadline.h"

namespace {

using platform::Dialog;
using platform::MessageAnswer;
using platform::MessageBoxRecorder;
using platform::MessageBoxRequest;

class SaveLoadDialogTest : public screens_test::GameStateTest {
protected:
    // The dialog over the slots as they are, opened in mode with the given last slot.
    Dialog& Open(int mode, int preselected) {
        // preselected is a list line counted from 0, with -1 for none. Calling Open again destroys
        // the previous pair of objects, so a Dialog reference from an earlier call must not be
        // used afterwards.
        SaveLoadParams params;
        params.mode = mode;
        params.preselected = preselected;
        procedure_ = std::make_unique<SaveLoadDialog>(params);
        dialog_ = std::make_unique<Dialog>(SaveLoadDialogTemplate(), procedure_->Procedure());
        dialog_->Init();
        return *dialog_;
    }
    // Reads the comment back from the slot file, not from the dialog's field, so a check on it
    // proves what was really written.
    std::string Comment(int fileNumber) {
        uint8_t header[kSlotHeaderBytes];
        return ReadSlotHeader(fileNumber, header) ? DecodeSlotHeader(header).comment : "(none)";
    }

    // Declared before dialog_, so it is destroyed after it: the dialog is built on this object's
    // Procedure() and must not outlive it.
    std::unique_ptr<SaveLoadDialog> procedure_;
    std::unique_ptr<Dialog> dialog_;
};

TEST_F(SaveLoadDialogTest, NinetyNineLinesWithDateCommentAndTheMarker) {
    ASSERT_EQ(SaveToSlot(3, "テスト"), 1);
    ASSERT_EQ(SaveToSlot(99, "abcdefghijklmnopqrstuvwxyz0123"), 1);  // 30 bytes: no padding left
    Dialog& d = Open(kLoadMode, 2);
    // Line i belongs to slot file i + 1, and free slots get a dashed line, so there are 99 lines
    // however few files exist.
    const std::vector<std::string>& lines = d.Find(IDC_SLOT_LIST)->items;
    ASSERT_EQ(lines.size(), 99u);
    EXPECT_EQ(lines[0], " 01 ----/--/-- --:--:-- --------------------");
    EXPECT_EQ(lines[2], ">03 2026/12/19 06:30:15 テスト                         ");
    EXPECT_EQ(lines[98], " 99 2026/12/19 06:30:15 abcdefghijklmnopqrstuvwxyz0123 ");
    EXPECT_EQ(lines[1], " 02 ----/--/-- --:--:-- --------------------");
    EXPECT_EQ(d.Selection(IDC_SLOT_LIST), 2);  // the last slot is selected and shown
    EXPECT_EQ(d.Text(IDC_SLOT_COMMENT), "テスト");
    EXPECT_EQ(d.FocusedId(), IDC_SLOT_LIST);

    // With no last slot, neither the selection nor the ">" marker may appear on any line.
    Dialog& none = Open(kLoadMode, -1);
    EXPECT_EQ(none.Selection(IDC_SLOT_LIST), -1);
    for (const std::string& line : none.Find(IDC_SLOT_LIST)->items) EXPECT_EQ(line[0], ' ') << line;
}

TEST_F(SaveLoadDialogTest, LoadModeEnablesOnlyForSlotsThatExist) {
    ShowPattern();
    ASSERT_EQ(SaveToSlot(3, "テスト"), 1);
    Dialog& d = Open(kLoadMode, -1);
    EXPECT_EQ(d.Caption(), "ロード");
    EXPECT_TRUE(d.Find(IDC_SLOT_REWRITE)->visible);
    d.Select(IDC_SLOT_LIST, 2);
    for (int id : {1, 1024, 1025}) EXPECT_TRUE(d.Enabled(id)) << id;
    const platform::ControlState* thumbnail = d.Find(IDC_SLOT_THUMBNAIL);
    ASSERT_EQ(thumbnail->image.size(), 140u * 105u);
    std::vector<uint8_t> stored(kSlotThumbnailBytes);
    ASSERT_EQ(ReadSlotThumbnail(3, stored.data()), 1);
    for (int y : {0, 104}) {  // the stored rows are bottom-up; the image's top row comes first
        // The stored block is a 40-byte header followed by rows of 140 * 4 = 560 bytes. For the
        // top row, y = 0, this gives 40 + 104 * 560 + 4 = 58284, the second pixel of the last
        // stored row. Its bytes are blue, green, red, while the image holds red in the higher
        // bits.
        const uint8_t* p = stored.data() + 40 + static_cast<size_t>(104 - y) * 560 + 4;
        EXPECT_EQ(thumbnail->image[static_cast<size_t>(y) * 140 + 1],
                  static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0]);
    }
    // The two rows have to differ, or an image shown upside down would pass the loop above.
    EXPECT_NE(thumbnail->image[1], thumbnail->image[104 * 140 + 1]);

    // Moving to a free slot must undo all that the selection of slot 3 switched on or filled in.
    d.Select(IDC_SLOT_LIST, 0);
    for (int id : {1, 1024, 1025}) EXPECT_FALSE(d.Enabled(id)) << id;
    EXPECT_EQ(d.Text(IDC_SLOT_COMMENT), "");
    EXPECT_TRUE(d.Find(IDC_SLOT_THUMBNAIL)->image.empty());  // the grey area
    d.DoubleClick(IDC_SLOT_LIST, 0);
    d.Key(platform::DialogKey::Enter);
    EXPECT_FALSE(d.Ended());  // a free slot cannot be loaded

    // A double click on a filled slot ends the dialog at once with the line index; the OK button
    // below has to give the same result.
    d.DoubleClick(IDC_SLOT_LIST, 2);
    EXPECT_TRUE(d.Ended());
    EXPECT_EQ(d.Result(), 2);
    Dialog& ok = Open(kLoadMode, 2);
    ok.Click(platform::kDialogOk);
    EXPECT_EQ(ok.Result(), 2);
}

TEST_F(SaveLoadDialogTest, EnterInTheCommentFieldRewritesButAClickOnOkLoads) {
    ASSERT_EQ(SaveToSlot(3, "old"), 1);
    Dialog& d = Open(kLoadMode, 2);
    // Typing moves the focus into the field, and that focus is what makes Enter rewrite the
    // comment instead of loading.
    d.Type(IDC_SLOT_COMMENT, "new");
    EXPECT_TRUE(procedure_->CommentHasFocus());
    d.Key(platform::DialogKey::Enter);
    EXPECT_FALSE(d.Ended());
    EXPECT_EQ(Comment(3), "new");
    EXPECT_EQ(d.FocusedId(), IDC_SLOT_LIST);  // the focus goes back to the list
    EXPECT_FALSE(procedure_->CommentHasFocus());
    // The list line has to be refreshed in place as well, since the dialog stays open after a
    // rewrite.
    EXPECT_NE(d.Find(IDC_SLOT_LIST)->items[2].find("new "), std::string::npos);
    EXPECT_EQ(d.Selection(IDC_SLOT_LIST), 2);

    d.Type(IDC_SLOT_COMMENT, "typed");
    d.Click(platform::kDialogOk);  // the click takes the focus from the field first
    EXPECT_TRUE(d.Ended());
    EXPECT_EQ(d.Result(), 2);
    // The file still holds "new": loading by a click drops the text typed into the field without
    // writing it.
    EXPECT_EQ(Comment(3), "new");
}

TEST_F(SaveLoadDialogTest, SaveAsksBeforeOverwritingAndWritesTheComment) {
    ASSERT_EQ(SaveToSlot(3, "old"), 1);
    Dialog& d = Open(kSaveMode, -1);
    EXPECT_EQ(d.Caption(), "セーブ");
    EXPECT_FALSE(d.Find(IDC_SLOT_REWRITE)->visible);
    EXPECT_EQ(d.Text(platform::kDialogOk), "セーブ");
    d.Click(platform::kDialogOk);  // nothing selected
    EXPECT_FALSE(d.Ended());

    {
        // Lives in its own block so that it is gone before the second recorder below is made.
        MessageBoxRecorder boxes;
        d.Select(IDC_SLOT_LIST, 4);
        // 31 characters are typed; the last "0" no longer fits, so the stored comment ends at the
        // third "9".
        d.Type(IDC_SLOT_COMMENT, "0123456789012345678901234567890");  // the field takes 30 bytes
        d.Click(platform::kDialogOk);
        EXPECT_TRUE(boxes.Shown().empty());  // a free slot: no question
        EXPECT_EQ(d.Result(), 4);
        EXPECT_EQ(Comment(5), "012345678901234567890123456789");
    }

    Dialog& over = Open(kSaveMode, 2);
    EXPECT_EQ(over.Text(IDC_SLOT_COMMENT), "old");
    over.Type(IDC_SLOT_COMMENT, "second");
    MessageAnswer answer = MessageAnswer::No;
    // The lambda reads answer by reference, so changing the variable later turns the same recorder
    // from No to Yes.
    MessageBoxRecorder boxes([&](const MessageBoxRequest&) { return answer; });
    over.Click(platform::kDialogOk);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "3番のデータに上書きしてもよろしいですか？");
    EXPECT_EQ(boxes.Shown()[0].caption, "上書き");
    EXPECT_EQ(boxes.Shown()[0].buttons, platform::MessageButtons::YesNo);
    EXPECT_EQ(boxes.Shown()[0].icon, platform::MessageIcon::Question);
    // After No the dialog stays open and the file keeps its old comment, so the player can choose
    // again.
    EXPECT_FALSE(over.Ended());
    EXPECT_EQ(Comment(3), "old");
    answer = MessageAnswer::Yes;
    over.Key(platform::DialogKey::Enter);  // Enter in the field saves too in save mode
    EXPECT_EQ(over.Result(), 2);
    EXPECT_EQ(Comment(3), "second");
}

TEST_F(SaveLoadDialogTest, AFailedSaveSaysSoAndKeepsTheDialogOpen) {
    Dialog& d = Open(kSaveMode, 0);
    MessageBoxRecorder boxes;
    platform::SimulateDiskSpace(0);
    d.Click(platform::kDialogOk);
    // Lifted before the first ASSERT, because a failing ASSERT leaves the test at once and would
    // skip the reset.
    platform::SimulateDiskSpace(std::nullopt);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "セーブできませんでした。");
    EXPECT_FALSE(d.Ended());
    EXPECT_FALSE(SaveSlotExists(1));
    // The same open dialog must succeed on a second try, with no need to select the slot again.
    d.Click(platform::kDialogOk);
    EXPECT_EQ(d.Result(), 0);
}

TEST_F(SaveLoadDialogTest, DeleteAsksThenDashesTheLine) {
    ASSERT_EQ(SaveToSlot(7, "x"), 1);
    Dialog& d = Open(kLoadMode, 6);
    MessageAnswer answer = MessageAnswer::No;
    MessageBoxRecorder boxes([&](const MessageBoxRequest&) { return answer; });
    d.Click(IDC_SLOT_DELETE);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "7番のデータを削除してもよろしいですか？");
    EXPECT_EQ(boxes.Shown()[0].caption, "削除");
    EXPECT_TRUE(SaveSlotExists(7));
    answer = MessageAnswer::Yes;
    d.Click(IDC_SLOT_DELETE);
    EXPECT_FALSE(SaveSlotExists(7));
    // The ">" marks the last slot the dialog was opened with, so it stays on the line even though
    // the file and the selection are gone.
    EXPECT_EQ(d.Find(IDC_SLOT_LIST)->items[6], ">07 ----/--/-- --:--:-- --------------------");
    EXPECT_EQ(d.Selection(IDC_SLOT_LIST), -1);
    // Cancel ends with -1, which cannot be mistaken for a line index.
    d.Click(platform::kDialogCancel);
    EXPECT_EQ(d.Result(), -1);
}

TEST_F(SaveLoadDialogTest, DeleteTakesAwayTheDeletedSlotsCommentAndThumbnail) {
    ShowPattern();
    ASSERT_EQ(SaveToSlot(7, "x"), 1);
    Dialog& d = Open(kLoadMode, 6);
    // The comment and the thumbnail must be there first; otherwise finding them empty after the
    // deletion would prove nothing.
    ASSERT_EQ(d.Text(IDC_SLOT_COMMENT), "x");
    ASSERT_FALSE(d.Find(IDC_SLOT_THUMBNAIL)->image.empty());
    MessageBoxRecorder boxes([](const MessageBoxRequest&) { return MessageAnswer::Yes; });
    d.Click(IDC_SLOT_DELETE);
    EXPECT_FALSE(SaveSlotExists(7));
    EXPECT_EQ(d.Text(IDC_SLOT_COMMENT), "");
    EXPECT_TRUE(d.Find(IDC_SLOT_THUMBNAIL)->image.empty());  // the grey area
}

// A FIFO among the slots neither hangs the list nor its selection: it is a slot that cannot be read.
TEST_F(SaveLoadDialogTest, AFifoAmongTheSlotsDoesNotHangTheList) {
    ASSERT_EQ(SaveToSlot(3, "ok"), 1);
    ASSERT_EQ(mkfifo("save/save05.dat", 0644), 0);
    const int answer = test_support::AnswerWithin(10, [&] {
        Dialog& d = Open(kLoadMode, 4);
        const std::vector<std::string>& lines = d.Find(IDC_SLOT_LIST)->items;
        const bool dashed = lines[4] == ">05 ----/--/-- --:--:-- --------------------";
        const bool listed = lines[2].find("ok") != std::string::npos;
        return (dashed ? 1 : 0) | (listed ? 2 : 0);
    });
    // 1 stands for the dashed line and 2 for slot 3 still being listed, so an answer of 1 or 2
    // tells which half failed.
    EXPECT_EQ(answer, 3);
}

TEST_F(SaveLoadDialogTest, AFailedRewriteOrDeleteSaysSo) {
    ASSERT_EQ(SaveToSlot(7, "x"), 1);
    Dialog& d = Open(kLoadMode, 6);
    {
        MessageBoxRecorder boxes;
        platform::SimulateDiskSpace(0);
        d.Click(IDC_SLOT_REWRITE);
        platform::SimulateDiskSpace(std::nullopt);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text, "コメントを修正できませんでした。");
        EXPECT_EQ(boxes.Shown()[0].caption, "修正");
    }
    const int answer = test_support::AnswerWithin(10, [&] {
        // The other user needs to pass through the working folder to reach "save/"; removing a
        // file then fails because that takes write permission on the folder holding it.
        chmod(".", 0755);
        setfsuid(65534);  // "save/" is another user's: nothing can be removed from it
        MessageBoxRecorder boxes([](const MessageBoxRequest&) { return MessageAnswer::Yes; });
        d.Click(IDC_SLOT_DELETE);
        // The first box is the question, answered Yes; the second has to report the failure.
        return boxes.Shown().size() == 2 && boxes.Shown()[1].text == "削除できませんでした。" &&
               boxes.Shown()[1].caption == "削除";
    });
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(SaveSlotExists(7));
}

}  // namespace
