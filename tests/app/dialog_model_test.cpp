/*
 * Drives dialogs without a window and checks what their controls hold and which messages their
 * procedure receives. The tests share one small template and a recording procedure: user actions
 * go into the Dialog, which updates its controls and calls the procedure, and the procedure writes
 * a line of text per message. Comparing that log checks the order of focus, command and scroll
 * messages as well as their presence. Init has to run before a test relies on the list lines, the
 * checked radio button, the volume of 50 or an initial focus. One test goes through RunModalDialog
 * with a null window instead, and another uses the save and load dialog's template.
 */
#include "platform/dialog_model.h"

#include <gtest/gtest.h>

#include "platform/playback.h"
#include "resources/dialog_resources.h"

namespace {

using namespace platform;

// The expected logs spell these ids out as digits, so "focus 106 1" is the list gaining the focus;
// renumbering here means changing those strings too.
enum : int {
    kName = 100,
    kCount = 101,
    kSpin = 102,
    kLoud = 103,
    kSlow = 104,
    kFast = 105,
    kList = 106,
    kNote = 107,
    kVolume = 108
};

ControlTemplate Control(int id, ControlKind kind, Rect rect, const char* text = "", int group = 0) {
    ControlTemplate c;
    c.id = id;
    c.kind = kind;
    c.rect = rect;
    c.text = text;
    c.group = group;
    return c;
}

// The order of the controls matters twice: it is the Tab order, and the lines below and one later
// test reach controls by index, so a new control belongs at the end or the indexes must move with
// it.
DialogTemplate SmallDialog() {
    DialogTemplate t;
    t.resourceId = 111;
    t.caption = "入力";
    t.width = 240;
    t.height = 200;
    t.controls = {
        Control(kName, ControlKind::Edit, {10, 10, 110, 30}),
        Control(kCount, ControlKind::Edit, {10, 40, 60, 60}, "0"),
        Control(kSpin, ControlKind::UpDown, {60, 40, 80, 60}),
        Control(kLoud, ControlKind::CheckBox, {10, 70, 110, 90}, "大きく"),
        Control(kSlow, ControlKind::RadioButton, {10, 100, 60, 120}, "遅い", 1),
        Control(kFast, ControlKind::RadioButton, {70, 100, 120, 120}, "速い", 1),
        Control(kList, ControlKind::ListBox, {130, 10, 230, 100}),
        Control(kNote, ControlKind::Static, {130, 110, 230, 130}),
        Control(kVolume, ControlKind::Trackbar, {10, 130, 230, 150}),
        Control(kDialogOk, ControlKind::PushButton, {60, 170, 120, 190}, "OK"),
        Control(kDialogCancel, ControlKind::PushButton, {130, 170, 190, 190}, "キャンセル"),
    };
    // Four bytes hold two double-byte characters, or one and two single-byte ones.
    t.controls[0].byteLimit = 4;
    // The buddy is named by control id, not by its index in the list.
    t.controls[2].buddy = kCount;
    // The up-down runs from 0 to 9. The trackbar sets no range of its own, and the tests rely on
    // it running from 0 to 100.
    t.controls[2].rangeMax = 9;
    t.controls[8].pageSize = 10;
    return t;
}

// A procedure in the style the game's dialogs are written: fill at init, react to commands.
struct Recorder {
    std::vector<std::string> log;
    int kept = -1;
    // The returned procedure keeps a pointer to this recorder, so the recorder must outlive the
    // dialog; the tests declare it first for that reason.
    DialogProc Procedure() {
        return [this](Dialog& d, DialogMessage m, int id, int code, int value) {
            switch (m) {
                case DialogMessage::Init:
                    // These setters send no messages back: "init" is logged after them and is
                    // still the first entry the tests expect.
                    d.SetItems(kList, {"一", "二", "三"});
                    d.SetSelection(kList, 1);
                    d.SetChecked(kSlow, 1);
                    d.SetPosition(kVolume, 50);
                    log.push_back("init");
                    return true;
                case DialogMessage::Command:
                    log.push_back("command " + std::to_string(id) + " " + std::to_string(code));
                    if (id == kList && code == kNotifySelectionChanged)
                        d.SetText(kNote, d.Selection(kList) == 2 ? "三" : "");
                    // The volume is read while the dialog is still open and kept outside it,
                    // because RunModalDialog hands its caller just the result id.
                    if (id == kDialogOk) {
                        kept = d.Position(kVolume);
                        d.End(kDialogOk);
                        return true;
                    }
                    // False leaves the command to the dialog's standard handling, which is how
                    // Cancel ends it although no case here mentions it.
                    return false;
                case DialogMessage::Scroll:
                    // The value is the position after clamping: a drag to 140 is logged as 100.
                    log.push_back("scroll " + std::to_string(id) + " " + std::to_string(code) + " " +
                                  std::to_string(value));
                    return true;
                case DialogMessage::Focus:
                    log.push_back("focus " + std::to_string(id) + " " + std::to_string(code));
                    return true;
            }
            return false;
        };
    }
};

TEST(DialogModel, ProcedureSeesTheUsersActions) {
    Recorder r;
    Dialog d(SmallDialog(), r.Procedure());
    d.Init();
    EXPECT_EQ(d.Selection(kList), 1);
    d.Select(kList, 2);
    EXPECT_EQ(d.Text(kNote), "三");
    d.Click(kFast);
    EXPECT_EQ(d.Checked(kFast), 1);
    EXPECT_EQ(d.Checked(kSlow), 0);  // one radio button of the group
    d.Click(kLoud);
    d.Click(kLoud);
    EXPECT_EQ(d.Checked(kLoud), 0);
    d.Scroll(kVolume, kScrollTrack, 140);  // past the range
    EXPECT_EQ(d.Position(kVolume), 100);
    d.Scroll(kSpin, kScrollEnd, 7);
    EXPECT_EQ(d.Text(kCount), "7");  // the buddy follows its up-down
    d.Focus(kName);
    d.Click(kDialogOk);
    EXPECT_TRUE(d.Ended());
    EXPECT_EQ(d.Result(), kDialogOk);
    EXPECT_EQ(r.kept, 100);
    // A focus change logs the loser with 0, then the gainer with 1, both before the command that
    // caused it. The second click on 103 adds just a command since the focus is already there, and
    // the two scrolls leave the focus on 103.
    EXPECT_EQ(r.log,
              (std::vector<std::string>{"init", "focus 100 1", "focus 100 0", "focus 106 1", "command 106 1",
                                        "focus 106 0", "focus 105 1", "command 105 0", "focus 105 0", "focus 103 1",
                                        "command 103 0", "command 103 0", "scroll 108 5 100", "scroll 102 8 7",
                                        "focus 103 0", "focus 100 1", "focus 100 0", "focus 1 1", "command 1 0"}));
}

TEST(DialogModel, EditKeepsItsByteLimitOnACharacterBoundary) {
    Recorder r;
    Dialog d(SmallDialog(), r.Procedure());
    d.Type(kName, "abcdef");
    EXPECT_EQ(d.Text(kName), "abcd");
    // Type replaces the whole text rather than adding to it, so the earlier "abcd" is gone. The
    // cut falls back to 3 bytes, one below the limit.
    d.Type(kName, "a名前");  // 5 bytes; the second character would be cut in half
    EXPECT_EQ(d.Text(kName), "a名");
    EXPECT_EQ(r.log.back(), "command 100 768");
}

TEST(DialogModel, DisabledControlsAndCancelByDefault) {
    Recorder r;
    Dialog d(SmallDialog(), r.Procedure());
    d.Enable(kLoud, false);
    d.Click(kLoud);
    EXPECT_EQ(d.Checked(kLoud), 0);
    // Init was not called, so even "init" is absent; the click on the disabled box sent neither a
    // focus nor a command message.
    EXPECT_TRUE(r.log.empty());
    d.Select(kList, 99);  // out of range: no selection
    EXPECT_EQ(d.Selection(kList), -1);
    d.Click(kDialogCancel);  // not handled: the standard button ends the dialog
    EXPECT_TRUE(d.Ended());
    EXPECT_EQ(d.Result(), kDialogCancel);
}

TEST(DialogModel, HeadlessRunTakesThePlaybackAnswer) {
    Recorder r;
    // With no window and no playback there is nobody to answer, and the run comes back as
    // cancelled.
    EXPECT_EQ(RunModalDialog(nullptr, SmallDialog(), r.Procedure()), kDialogCancel);
    std::string error;
    ASSERT_TRUE(StartPlayback("at 0 answer ok\n", &error)) << error;
    // The script holds a single answer line, so none of these input handlers has anything to do.
    struct Target : PlaybackTarget {
        void SetKey(uint8_t, bool) override {}
        void MoveMouse(int32_t, int32_t) override {}
        void SetMouseButton(int, bool) override {}
        void Wheel(int32_t) override {}
        void ChooseCommand(uint32_t) override {}
        void PressCloseButton() override {}
        void Capture(const std::string&) override {}
    } target;
    // Applying frame 0 makes the answer available; it has to happen before the dialog runs.
    ActivePlayback()->Apply(0, target);
    Recorder ok;
    EXPECT_EQ(RunModalDialog(nullptr, SmallDialog(), ok.Procedure()), kDialogOk);
    // 50 is the position set at Init, so the scripted answer passed through the procedure's OK
    // branch and did not merely return a result.
    EXPECT_EQ(ok.kept, 50);
    // The active playback is shared by the whole process and would otherwise still be there for
    // later tests.
    StopPlayback();
}

TEST(DialogModel, TabMovesTheFocusInTemplateOrderWithARadioGroupAsOneStop) {
    Recorder r;
    Dialog d(SmallDialog(), r.Procedure());
    d.Init();
    EXPECT_EQ(d.FocusedId(), kName);  // the first control that takes the focus
    std::vector<int> order;
    // There are eight stops, so the eighth Tab wraps round to the edit where the focus began.
    for (int i = 0; i < 8; ++i) {
        d.Key(DialogKey::Tab);
        order.push_back(d.FocusedId());
    }
    // The up-down and the static never take it; of the radio group only the checked button does.
    EXPECT_EQ(order, (std::vector<int>{kCount, kLoud, kSlow, kList, kVolume, kDialogOk, kDialogCancel, kName}));
    d.Key(DialogKey::BackTab);
    EXPECT_EQ(d.FocusedId(), kDialogCancel);
    d.Enable(kDialogCancel, false);  // a disabled control gives the focus away
    EXPECT_EQ(d.FocusedId(), kName);
}

TEST(DialogModel, ArrowsStepTheFocusedRadioGroupListAndTrackbar) {
    Recorder r;
    Dialog d(SmallDialog(), r.Procedure());
    d.Init();
    d.SetFocus(kSlow);
    // An arrow in a radio group moves the check and the focus together.
    d.Key(DialogKey::Right);
    EXPECT_EQ(d.Checked(kFast), 1);
    EXPECT_EQ(d.Checked(kSlow), 0);
    EXPECT_EQ(d.FocusedId(), kFast);

    d.SetFocus(kList);
    d.Key(DialogKey::Down);
    EXPECT_EQ(d.Selection(kList), 2);
    EXPECT_EQ(r.log.back(), "command 106 1");
    r.log.clear();
    d.Key(DialogKey::Down);  // at the last line: nothing happens
    EXPECT_TRUE(r.log.empty());
    d.Key(DialogKey::Home);
    EXPECT_EQ(d.Selection(kList), 0);

    d.SetFocus(kVolume);
    r.log.clear();
    // The steps run in sequence, each from the position the last one left: 50, 51, 50, 40, 50,
    // 100, 100, 0. Down at 100 moves nothing yet still sends its scroll message, unlike the list
    // at its last line.
    const struct {
        DialogKey key;
        int position;
        int code;
    } steps[] = {{DialogKey::Right, 51, kScrollLineDown}, {DialogKey::Up, 50, kScrollLineUp},
                 {DialogKey::PageUp, 40, kScrollPageUp},  {DialogKey::PageDown, 50, kScrollPageDown},
                 {DialogKey::End, 100, kScrollBottom},    {DialogKey::Down, 100, kScrollLineDown},
                 {DialogKey::Home, 0, kScrollTop}};
    for (const auto& step : steps) {
        d.Key(step.key);
        EXPECT_EQ(d.Position(kVolume), step.position);
        EXPECT_EQ(r.log.back(), "scroll 108 " + std::to_string(step.code) + " " + std::to_string(step.position));
    }

    d.SetFocus(kCount);
    // Up raises the number here, 0 to 1, while on the trackbar above it lowers the position.
    d.Key(DialogKey::Up);  // the up-down beside the edit steps it
    EXPECT_EQ(d.Text(kCount), "1");
    d.Key(DialogKey::Down);
    d.Key(DialogKey::Down);
    EXPECT_EQ(d.Text(kCount), "0");  // the up-down's range ends at 0
}

TEST(DialogModel, AStepInAListWithNothingSelectedSelectsTheFirstLine) {
    for (DialogKey key : {DialogKey::Up, DialogKey::Down, DialogKey::PageUp, DialogKey::PageDown}) {
        Recorder r;
        Dialog d(SmallDialog(), r.Procedure());
        d.Init();
        d.SetSelection(kList, -1);
        d.SetFocus(kList);
        d.Key(key);
        EXPECT_EQ(d.Selection(kList), 0) << static_cast<int>(key);
    }
}

TEST(DialogModel, EnterInAnEditSendsOkWithTheFocusStayingButAClickMovesItFirst) {
    Recorder r;
    Dialog d(SmallDialog(), r.Procedure());
    d.Init();
    d.SetFocus(kName);
    // Drops the init and focus entries, so the comparison covers the key press alone.
    r.log.clear();
    d.Key(DialogKey::Enter);
    EXPECT_EQ(r.log, (std::vector<std::string>{"command 1 0"}));
    EXPECT_TRUE(d.Ended());

    Recorder clicked;
    Dialog e(SmallDialog(), clicked.Procedure());
    e.Init();
    e.SetFocus(kName);
    clicked.log.clear();
    e.Click(kDialogOk);
    EXPECT_EQ(clicked.log, (std::vector<std::string>{"focus 100 0", "focus 1 1", "command 1 0"}));

    Recorder escaped;
    Dialog f(SmallDialog(), escaped.Procedure());
    f.Init();
    f.Key(DialogKey::Escape);
    EXPECT_TRUE(f.Ended());
    EXPECT_EQ(f.Result(), kDialogCancel);

    Recorder pressed;  // Enter on a focused push button presses that button
    Dialog g(SmallDialog(), pressed.Procedure());
    g.Init();
    // Ending with Cancel shows that the focused button takes precedence over the OK that Enter
    // sends from an edit.
    g.SetFocus(kDialogCancel);
    g.Key(DialogKey::Enter);
    EXPECT_EQ(g.Result(), kDialogCancel);
}

TEST(DialogModel, TypingCountsShiftJisBytesAndBackspaceTakesAWholeCharacter) {
    Recorder r;
    Dialog d(SmallDialog(), r.Procedure());
    d.Init();
    d.SetFocus(kName);
    // TypeText adds to what is there: 2 bytes, then 4, and the "x" is refused whole. Backspace
    // then takes 2 bytes at once.
    d.TypeText("名");
    d.TypeText("前");
    d.TypeText("x");  // 5 bytes: over the limit of 4
    EXPECT_EQ(d.Text(kName), "名前");
    d.Backspace();
    EXPECT_EQ(d.Text(kName), "名");
    d.SetText(kName, "長い名前です");  // the procedure's own text is not cut
    EXPECT_EQ(d.Text(kName), "長い名前です");
}

TEST(DialogModel, DoubleClickSelectsThenNotifies) {
    Recorder r;
    Dialog d(SmallDialog(), r.Procedure());
    d.Init();
    r.log.clear();
    d.DoubleClick(kList, 0);
    EXPECT_EQ(d.Selection(kList), 0);
    // Selecting the line sends code 1 first and the double click code 2 after it, so a procedure
    // handling code 2 can already read the new selection.
    EXPECT_EQ(r.log, (std::vector<std::string>{"focus 100 0", "focus 106 1", "command 106 1", "command 106 2"}));
}

}  // namespace

// Alt with a control's & letter presses it: 削除(&D) of the save and load dialog, in any case of the
// letter; a disabled or hidden control, or a letter no control has, presses nothing.
TEST(DialogModel, AltLetterPressesTheControlWithThatMnemonic) {
    std::vector<int> commands;
    Dialog d(SaveLoadDialogTemplate(), [&](Dialog&, DialogMessage m, int id, int, int) {
        if (m == DialogMessage::Command) commands.push_back(id);
        return true;
    });
    d.Init();
    EXPECT_TRUE(d.PressMnemonic('d'));
    EXPECT_TRUE(d.PressMnemonic('D'));
    EXPECT_EQ(commands, (std::vector<int>{IDC_SLOT_DELETE, IDC_SLOT_DELETE}));
    // Pressing by letter also moves the focus to the button.
    EXPECT_EQ(d.FocusedId(), IDC_SLOT_DELETE);
    EXPECT_FALSE(d.PressMnemonic('Q'));
    d.Enable(IDC_SLOT_DELETE, false);
    EXPECT_FALSE(d.PressMnemonic('d'));
    // Enabled again so that hiding alone accounts for the next refusal.
    d.Enable(IDC_SLOT_DELETE, true);
    d.Show(IDC_SLOT_DELETE, false);
    EXPECT_FALSE(d.PressMnemonic('d'));
    EXPECT_EQ(commands.size(), 2u);
}

// The same for a check box, which flips.
TEST(DialogModel, AltLetterFlipsACheckBox) {
    DialogTemplate t = SmallDialog();
    // Index 3 is the check box kLoud, whose usual text has no mnemonic; the change touches this
    // test's own copy of the template.
    t.controls[3].text = "大きく(&B)";
    Recorder r;
    Dialog d(t, r.Procedure());
    d.Init();
    EXPECT_TRUE(d.PressMnemonic('b'));
    EXPECT_EQ(d.Checked(kLoud), 1);
    EXPECT_EQ(r.log.back(), "command " + std::to_string(kLoud) + " 0");
}
