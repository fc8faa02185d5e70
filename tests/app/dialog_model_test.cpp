#include "platform/dialog_model.h"

#include <gtest/gtest.h>

#include "platform/playback.h"

namespace {

using namespace platform;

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

DialogTemplate SmallDialog() {
    DialogTemplate t;
    t.resourceId = 111;
    t.caption = "入力";
    t.width = 240;
    t.height = 200;
    t.controls = {
        {kName, ControlKind::Edit, {10, 10, 110, 30}, "", 0, 4},
        {kCount, ControlKind::Edit, {10, 40, 60, 60}, "0"},
        {kSpin, ControlKind::UpDown, {60, 40, 80, 60}, "", 0, 0, kCount, 0, 9},
        {kLoud, ControlKind::CheckBox, {10, 70, 110, 90}, "大きく"},
        {kSlow, ControlKind::RadioButton, {10, 100, 60, 120}, "遅い", 1},
        {kFast, ControlKind::RadioButton, {70, 100, 120, 120}, "速い", 1},
        {kList, ControlKind::ListBox, {130, 10, 230, 100}, ""},
        {kNote, ControlKind::Static, {130, 110, 230, 130}, ""},
        {kVolume, ControlKind::Trackbar, {10, 130, 230, 150}, "", 0, 0, 0, 0, 100},
        {kDialogOk, ControlKind::PushButton, {60, 170, 120, 190}, "OK"},
        {kDialogCancel, ControlKind::PushButton, {130, 170, 190, 190}, "キャンセル"},
    };
    return t;
}

// A procedure in the style the game's dialogs are written: fill at init, react to commands.
struct Recorder {
    std::vector<std::string> log;
    int kept = -1;
    DialogProc Procedure() {
        return [this](Dialog& d, DialogMessage m, int id, int code, int value) {
            switch (m) {
                case DialogMessage::Init:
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
                    if (id == kDialogOk) {
                        kept = d.Position(kVolume);
                        d.End(kDialogOk);
                        return true;
                    }
                    return false;
                case DialogMessage::Scroll:
                    log.push_back("scroll " + std::to_string(id) + " " + std::to_string(code) + " " +
                                  std::to_string(value));
                    return true;
                case DialogMessage::Focus:
                    log.push_back("focus " + std::to_string(id));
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
    EXPECT_EQ(r.log,
              (std::vector<std::string>{"init", "command 106 1", "command 105 0", "command 103 0", "command 103 0",
                                        "scroll 108 5 100", "scroll 102 8 7", "focus 100", "command 1 0"}));
}

TEST(DialogModel, EditKeepsItsByteLimitOnACharacterBoundary) {
    Recorder r;
    Dialog d(SmallDialog(), r.Procedure());
    d.Type(kName, "abcdef");
    EXPECT_EQ(d.Text(kName), "abcd");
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
    EXPECT_TRUE(r.log.empty());
    d.Select(kList, 99);  // out of range: no selection
    EXPECT_EQ(d.Selection(kList), -1);
    d.Click(kDialogCancel);  // not handled: the standard button ends the dialog
    EXPECT_TRUE(d.Ended());
    EXPECT_EQ(d.Result(), kDialogCancel);
}

TEST(DialogModel, HeadlessRunTakesThePlaybackAnswer) {
    Recorder r;
    EXPECT_EQ(RunModalDialog(nullptr, SmallDialog(), r.Procedure()), kDialogCancel);
    std::string error;
    ASSERT_TRUE(StartPlayback("at 0 answer ok\n", &error)) << error;
    struct Target : PlaybackTarget {
        void SetKey(uint8_t, bool) override {}
        void MoveMouse(int32_t, int32_t) override {}
        void SetMouseButton(int, bool) override {}
        void Wheel(int32_t) override {}
        void ChooseCommand(uint32_t) override {}
        void PressCloseButton() override {}
        void Capture(const std::string&) override {}
    } target;
    ActivePlayback()->Apply(0, target);
    Recorder ok;
    EXPECT_EQ(RunModalDialog(nullptr, SmallDialog(), ok.Procedure()), kDialogOk);
    EXPECT_EQ(ok.kept, 50);
    StopPlayback();
}

}  // namespace
