/*
 * Drives the debug window, the list dialogs for variables and seen scenes, and the flag number
 * dialog by control id, the way a user clicks and types. Open builds the debug window over the
 * fixture's compiled script; the other dialogs are built directly in their tests. Message boxes
 * are caught by a MessageBoxRecorder, whose callback, where given, supplies the answer. Effects
 * are then read back from control texts, LiveVariables, the script's jump request or the dialog's
 * result. ScreenState and LiveVariables are globals, so the fixture resets them before and after
 * each test.
 */
#include "screens/debug_dialogs.h"

#include <gtest/gtest.h>

#include "platform/message_box.h"
#include "presentation/gui_script.h"
#include "presentation/screen_state.h"
#include "resources/dialog_resources.h"
#include "script/script_variables.h"

namespace {

using platform::Dialog;
using platform::MessageAnswer;
using platform::MessageBoxRecorder;
using platform::MessageBoxRequest;

class DebugDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        ScreenState = ScreenStateSet{};
        LiveVariables.Clear();
        // START opens the script with nothing before it, while HERE follows an empty line, the
        // page separator. The jump test needs one label of each kind.
        script.Compile(".LAB START\nあいう\n\n.LAB HERE\nえお\n", "t.txt");
    }
    void TearDown() override {
        ScreenState = ScreenStateSet{};
        LiveVariables.Clear();
    }
    // Replaces the dialog of an earlier call, so a reference from that call is dead after the next
    // one.
    Dialog& Open() {
        procedure_ = std::make_unique<DebugWindowDialog>(script);
        dialog_ = std::make_unique<Dialog>(DebugWindowTemplate(), procedure_->Procedure());
        dialog_->Init();
        return *dialog_;
    }
    // The expected lists follow this order of ids: picture, event, character, music, then the two
    // effects.
    std::vector<std::string> Texts(Dialog& d) {
        std::vector<std::string> texts;
        for (int id : {IDC_SHOWN_PICTURE, IDC_SHOWN_EVENT, IDC_SHOWN_CHARACTER, IDC_SHOWN_MUSIC, IDC_SHOWN_EFFECT1,
                       IDC_SHOWN_EFFECT2})
            texts.push_back(d.Text(id));
        return texts;
    }
    // Joins caption and text with a colon, so one comparison covers both, and the order of the
    // boxes too.
    static std::vector<std::string> Notices(const MessageBoxRecorder& boxes) {
        std::vector<std::string> texts;
        for (const MessageBoxRequest& r : boxes.Shown()) texts.push_back(r.caption + ":" + r.text);
        return texts;
    }

    GuiScript script;
    // Members are destroyed in reverse order: the dialog goes before the object its procedure came
    // from, and that before the script.
    std::unique_ptr<DebugWindowDialog> procedure_;
    std::unique_ptr<Dialog> dialog_;
};

TEST_F(DebugDialogs, TheWindowShowsWhatIsOnScreenAndAudible) {
    EXPECT_EQ(Texts(Open()), (std::vector<std::string>{"Black", "-----", "-----", "-----", "-----", "-----"}));
    // Background state 1 reads "White" and needs no name, as the cleared state 0 reads "Black";
    // state 2 shows the picture's name.
    SetScreenState(ScreenState.background, 1, "");
    EXPECT_EQ(Texts(Open())[0], "White");
    SetScreenState(ScreenState.background, 2, "BG01");
    SetScreenState(ScreenState.characterLayer, 1, "CH01");
    SetScreenState(ScreenState.music, 1, "M1");
    // State 2 of an effect adds " (Loop)" to the name, state 1 shows the name alone.
    SetScreenState(ScreenState.effect1, 2, "LOOP");
    SetScreenState(ScreenState.effect2, 1, "ONCE");
    EXPECT_EQ(Texts(Open()), (std::vector<std::string>{"BG01", "-----", "CH01", "M1", "LOOP (Loop)", "ONCE"}));
    // State 3 moves the background's name to the event row and leaves dashes in the picture row.
    SetScreenState(ScreenState.background, 3, "EV01");
    EXPECT_EQ(Texts(Open())[0], "-----");
    EXPECT_EQ(Texts(Open())[1], "EV01");
}

TEST_F(DebugDialogs, ShowAndChangeAVariableOrSayWhatIsWrong) {
    LiveVariables.Set("X", 5);
    Dialog& d = Open();
    MessageAnswer answer = MessageAnswer::No;
    // The callback holds answer by reference, so assigning to it later changes the reply to the
    // next question.
    MessageBoxRecorder boxes([&](const MessageBoxRequest&) { return answer; });
    d.Click(IDC_SHOW_VARIABLE);
    d.Type(IDC_VARIABLE_NAME, "NOPE");
    d.Click(IDC_SHOW_VARIABLE);
    d.Type(IDC_VARIABLE_NAME, "x");  // names compare without regard to case
    d.Click(IDC_SHOW_VARIABLE);
    EXPECT_EQ(d.Text(IDC_VARIABLE_VALUE), "5");
    d.Type(IDC_VARIABLE_VALUE, "");
    d.Click(IDC_CHANGE_VARIABLE);
    d.Type(IDC_VARIABLE_VALUE, "42");
    d.Click(IDC_CHANGE_VARIABLE);
    EXPECT_EQ(LiveVariables.Find(0, "X")->value.number, 42);
    d.Type(IDC_VARIABLE_NAME, "NEW");
    d.Click(IDC_CHANGE_VARIABLE);  // No: not made
    EXPECT_EQ(LiveVariables.Find(0, "NEW"), nullptr);
    answer = MessageAnswer::Yes;
    // The value field still holds the 42 typed for X, so NEW is created with 42.
    d.Click(IDC_CHANGE_VARIABLE);
    ASSERT_NE(LiveVariables.Find(0, "NEW"), nullptr);
    EXPECT_EQ(LiveVariables.Find(0, "NEW")->value.number, 42);
    // Seven boxes in click order. Showing "x" successfully adds none, and the question comes
    // twice: first answered No, then Yes, which is followed by the notice of the change.
    EXPECT_EQ(Notices(boxes), (std::vector<std::string>{
                                  "エラー:変数名を入力してください",
                                  "エラー:変数がありません",
                                  "エラー:数値を入力してください",
                                  "変数:変更しました",
                                  "エラー:変数がありません。新たに現在の数値で追加しますか？",
                                  "エラー:変数がありません。新たに現在の数値で追加しますか？",
                                  "変数:変更しました",
                              }));
    EXPECT_FALSE(d.Ended());
}

TEST_F(DebugDialogs, AJumpToAKnownLabelIsRequestedAndClosesTheWindow) {
    Dialog& d = Open();
    MessageBoxRecorder boxes;
    d.Click(IDC_JUMP);
    d.Type(IDC_JUMP_LABEL, "NOWHERE");
    d.Click(IDC_JUMP);
    EXPECT_FALSE(d.Ended());
    EXPECT_EQ(script.DebugJumpRequest, 0);
    EXPECT_EQ(Notices(boxes),
              (std::vector<std::string>{"エラー:ラベル名を入力してください", "エラー:指定したラベルがありません"}));
    d.Type(IDC_JUMP_LABEL, "START");  // no page break before it
    d.Click(IDC_JUMP);
    EXPECT_FALSE(d.Ended());
    EXPECT_EQ(boxes.Shown().size(), 3u);
    // The label is found whatever its case, but the request keeps the text as typed: "here", not
    // "HERE".
    d.Type(IDC_JUMP_LABEL, "here");
    d.Click(IDC_JUMP);
    EXPECT_TRUE(d.Ended());
    EXPECT_STREQ(script.DebugJumpLabel, "here");
    EXPECT_EQ(script.DebugJumpRequest, 1);
}

TEST_F(DebugDialogs, ListsOfVariablesAndSeenScenes) {
    LiveVariables.Set("A", 1);
    LiveVariables.Set("LONGNAME9", -3);
    Dialog variables(ListDialogTemplate(), VariableListDlgProc);
    variables.Init();
    std::vector<std::string> lines = variables.Find(IDC_NAME_LIST)->items;
    std::sort(lines.begin(), lines.end());
    // Names are right-aligned to eight characters, so A gets seven spaces; the nine of LONGNAME9
    // are not cut. Sorting first keeps the check independent of the table's order.
    EXPECT_EQ(lines, (std::vector<std::string>{"       A : 1", "LONGNAME9 : -3"}));
    EXPECT_TRUE(variables.Find(IDC_NAME_LIST)->control.fixedPitch);

    script.seenScenes.Add("SC_OPEN");
    script.seenScenes.Add("SC_02");
    Dialog scenes(ListDialogTemplate(), SceneFlagListDlgProc(script));
    scenes.Init();
    EXPECT_EQ(scenes.Caption(), "シーン再生フラグ一覧");
    EXPECT_EQ(scenes.Find(IDC_NAME_LIST)->items, (std::vector<std::string>{"SC_OPEN", "SC_02"}));
    scenes.Click(platform::kDialogOk);
    EXPECT_EQ(scenes.Result(), 1);
}

TEST_F(DebugDialogs, FlagNumberIsKeptAndOkInTheFieldOnlyTakesIt) {
    int number = 5;
    Dialog d(FlagDialogTemplate(), FlagDlgProc(number));
    d.Init();
    EXPECT_EQ(d.Text(IDC_FLAG_NUMBER), "5");
    d.SetFocus(IDC_FLAG_NUMBER);
    d.Key(platform::DialogKey::Up);
    EXPECT_EQ(d.Text(IDC_FLAG_NUMBER), "6");
    // Enter in the field stores the number and moves the focus to OK instead of closing the
    // dialog.
    d.Key(platform::DialogKey::Enter);
    EXPECT_EQ(number, 6);
    EXPECT_FALSE(d.Ended());
    EXPECT_EQ(d.FocusedId(), platform::kDialogOk);
    d.Type(IDC_FLAG_NUMBER, "2047");
    // The button takes over the number typed in the field as well, without Enter being pressed
    // first.
    d.Click(IDC_FLAG_ON);
    EXPECT_EQ(number, 2047);
    d.Key(platform::DialogKey::Escape);
    EXPECT_EQ(d.Result(), -1);
}

}  // namespace
