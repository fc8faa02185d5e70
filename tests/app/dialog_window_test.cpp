// A dialog in the game window on SDL's dummy driver, worked by the playback driver's mouse and key lines.
#include <gtest/gtest.h>

#include <string>

#include "dxdraw/surfaces.h"
#include "platform/dialog_model.h"
#include "platform/files.h"
#include "platform/playback.h"
#include "platform/window.h"
#include "test_support/temp_dir.h"

namespace {

using namespace platform;

// These ids are separate from kDialogOk and kDialogCancel, which the dialog's standard handling
// knows.
enum : int { kList = 10, kName = 11 };

// 300 x 200 centred in the 800 x 600 picture: its client area starts at (250, 211).
DialogTemplate Small() {
    DialogTemplate t;
    t.resourceId = 900;
    t.caption = "テスト";
    t.width = 300;
    t.height = 200;
    ControlTemplate list;
    list.id = kList;
    list.kind = ControlKind::ListBox;
    list.rect = {10, 10, 150, 100};
    list.fixedPitch = true;
    ControlTemplate name;
    name.id = kName;
    name.kind = ControlKind::Edit;
    name.rect = {160, 10, 290, 34};
    name.byteLimit = 4;
    ControlTemplate ok;
    ok.id = kDialogOk;
    ok.kind = ControlKind::PushButton;
    ok.rect = {110, 160, 190, 184};
    ok.text = "OK";
    // Copied so that it keeps the button kind. Its id, place and text must then all be replaced.
    ControlTemplate cancel = ok;
    cancel.id = kDialogCancel;
    cancel.rect = {200, 160, 280, 184};
    cancel.text = "キャンセル";
    t.controls = {list, name, ok, cancel};
    return t;
}

class DialogWindow : public ::testing::Test {
protected:
    void SetUp() override {
        WindowConfig config;
        config.title = "dialog";
        std::string error;
        window_ = Window::Create(config, &error);
        ASSERT_TRUE(window_) << error;
    }
    // Runs even when an assertion ended the test early, so no playback leaks into the next test.
    void TearDown() override { StopPlayback(); }

    // Starts a playback whose frame numbers count from the next frame.
    void Play(const std::string& lines) {
        // Rewrites relative frame numbers as absolute ones. If FrameNumber() is 120, "3 key down
        // Escape" becomes "at 123 key down Escape". Each line handed in must end with a newline,
        // because the scan continues one past it.
        std::string text = "clock virtual 16\n";
        uint64_t base = FrameNumber();
        size_t at = 0;
        while (at < lines.size()) {
            size_t end = lines.find('\n', at);
            std::string line = lines.substr(at, end - at);
            size_t space = line.find(' ');
            text += "at " + std::to_string(base + std::stoull(line.substr(0, space))) + line.substr(space) + "\n";
            at = end + 1;
        }
        std::string error;
        ASSERT_TRUE(StartPlayback(text, &error)) << error;
    }
    int Run(std::vector<std::string>* log) {
        // Returning false leaves OK and cancel to the standard handling, which ends the dialog.
        // The log is written through a pointer, so it must live until the modal run returns.
        return RunModalDialog(window_.get(), Small(), [log](Dialog& d, DialogMessage m, int id, int code, int) {
            if (m == DialogMessage::Init) d.SetItems(kList, {"一番 one", "二番 two", "三番 three"});
            if (m == DialogMessage::Command) log->push_back(std::to_string(id) + ":" + std::to_string(code));
            // Records the controls while the dialog still exists, after the plain "id:code" entry,
            // so this is the last entry of a run ended by OK.
            if (m == DialogMessage::Command && id == kDialogOk)
                log->push_back("selected " + std::to_string(d.Selection(kList)) + " name " + d.Text(kName));
            return false;
        });
    }

    std::unique_ptr<Window> window_;
    test_support::TempDir dir_;
};

TEST_F(DialogWindow, MouseAndKeyLinesWorkItsControlsAndACaptureShowsIt) {
    std::string capture = dir_.Path() + "/dialog.png";
    // Screen points less the client origin (250, 211) give dialog points. (300, 245) is (50, 34),
    // 24 pixels below the top of the list, and (450, 233) is (200, 22), inside the edit. Shift is
    // held only around B, which gives "aBcd", and E would be a fifth byte. The capture has to come
    // before Return, which closes the dialog.
    Play(
        "1 mouse move 300 245\n3 mouse down left\n5 mouse up left\n"   // the second line of the list
        "7 mouse move 450 233\n9 mouse down left\n11 mouse up left\n"  // into the edit
        "13 key down A\n14 key up A\n15 key down Left Shift\n16 key down B\n17 key up B\n18 key up Left Shift\n"
        "19 key down C\n20 key up C\n21 key down D\n22 key up D\n23 key down E\n24 key up E\n"  // one too many
        "26 capture " +
        capture +
        "\n"
        "28 key down Return\n29 key up Return\n");
    std::vector<std::string> log;
    EXPECT_EQ(Run(&log), kDialogOk);  // Enter in the edit sends OK
    ASSERT_FALSE(log.empty());
    // Filling the list at Init sends no command, so the click on its second line is the first one.
    EXPECT_EQ(log.front(), "10:1");
    EXPECT_EQ(log.back(), "selected 1 name aBcd");

    std::optional<std::vector<uint8_t>> png = ReadWholeFile(capture);
    ASSERT_TRUE(png);
    Surface* picture = CreateSurface(32);
    ASSERT_TRUE(picture->LoadFromBytes(*png));
    // This point is (5, 169) in the dialog, left of the buttons and below the list, so it shows
    // the bare background. The second point lies above and to the left of the dialog.
    const uint8_t* face = picture->PixelAddress(255, 380);  // the dialog over the black picture
    EXPECT_GT(face[1], 200);
    const uint8_t* outside = picture->PixelAddress(100, 100);
    EXPECT_EQ(outside[1], 0);
    picture->Release();
}

TEST_F(DialogWindow, AnAnswerWaitingOrNothingLeftInThePlaybackEndsIt) {
    std::vector<std::string> log;
    Play("0 answer ok\n");
    EXPECT_EQ(Run(&log), kDialogOk);
    // Starting a new playback replaces the one before it, and Play reads the frame number again,
    // so its lines count from now.
    Play("0 answer cancel\n");
    EXPECT_EQ(Run(&log), kDialogCancel);
    Play("0 capture " + dir_.Path() + "/unused.png\n");
    EXPECT_EQ(Run(&log), kDialogCancel);  // the lines run out: cancelled
    // The late capture keeps lines waiting until frame 40. An end within 10 frames can then only
    // come from Escape at frame 3, not from the script running out.
    Play("3 key down Escape\n4 key up Escape\n40 capture " + dir_.Path() + "/late.png\n");
    uint64_t before = FrameNumber();
    EXPECT_EQ(Run(&log), kDialogCancel);
    EXPECT_LT(FrameNumber() - before, 10u);  // Escape, not the end of the lines
}

// A dialog that opens another (a box, say) stays drawn under it.
TEST_F(DialogWindow, ADialogStaysInSightUnderTheOneItOpens) {
    std::string capture = dir_.Path() + "/nested.png";
    Play("2 answer ok\n8 capture " + capture + "\n12 answer cancel\n");
    DialogTemplate inner;
    inner.resourceId = 901;
    inner.caption = "内側";
    inner.width = 100;
    inner.height = 60;
    int innerResult = 0;
    int result = RunModalDialog(window_.get(), Small(), [&](Dialog&, DialogMessage m, int id, int, int) {
        if (m == DialogMessage::Command && id == kDialogOk)
            innerResult =
                RunModalDialog(window_.get(), inner, [](Dialog&, DialogMessage, int, int, int) { return false; });
        return false;
    });
    EXPECT_EQ(result, kDialogOk);
    EXPECT_EQ(innerResult, kDialogCancel);

    std::optional<std::vector<uint8_t>> png = ReadWholeFile(capture);
    ASSERT_TRUE(png);
    Surface* picture = CreateSurface(32);
    ASSERT_TRUE(picture->LoadFromBytes(*png));
    EXPECT_GT(picture->PixelAddress(255, 380)[1], 200) << "the first dialog's face beside the second";
    EXPECT_GT(picture->PixelAddress(400, 300)[1], 200) << "the second dialog";
    EXPECT_EQ(picture->PixelAddress(100, 100)[1], 0);
    picture->Release();
}

// Alt+D in the drawn dialog presses its 削除(&D) button; D alone types into nothing and presses nothing.
TEST_F(DialogWindow, AltAndALetterPressTheButtonWithThatMnemonic) {
    DialogTemplate t = Small();
    ControlTemplate remove;
    remove.id = 13;
    remove.kind = ControlKind::PushButton;
    remove.rect = {10, 160, 100, 184};
    remove.text = "削除(&D)";
    t.controls.push_back(remove);
    Play(
        "2 key down D\n3 key up D\n5 key down Left Alt\n6 key down D\n7 key up D\n8 key up Left Alt\n"
        "12 answer cancel\n");
    std::vector<int> commands;
    RunModalDialog(window_.get(), t, [&](Dialog&, DialogMessage m, int id, int, int) {
        if (m == DialogMessage::Command) commands.push_back(id);
        return false;
    });
    EXPECT_EQ(commands, (std::vector<int>{13, kDialogCancel}));
}

// Kanji of the second level are not in the font's atlas until a dialog shows them: each still draws as
// itself, in the first dialog of the window and in a later one, and the first again as it did at first.
TEST_F(DialogWindow, RareCharactersDrawAsThemselves) {
    auto captureOf = [&](const std::string& text, const std::string& name) {
        DialogTemplate t = Small();
        ControlTemplate note;
        note.id = 12;
        note.rect = {10, 120, 150, 140};
        t.controls.push_back(note);
        Play("2 capture " + dir_.Path() + "/" + name + "\n4 answer cancel\n");
        RunModalDialog(window_.get(), t, [&](Dialog& d, DialogMessage m, int, int, int) {
            if (m == DialogMessage::Init) d.SetText(12, text);
            return false;
        });
        std::optional<std::vector<uint8_t>> png = ReadWholeFile(dir_.Path() + "/" + name);
        return png.value_or(std::vector<uint8_t>());
    };
    std::vector<uint8_t> first = captureOf("弌弌弌", "first.png");
    std::vector<uint8_t> second = captureOf("丐丐丐", "second.png");
    std::vector<uint8_t> again = captureOf("弌弌弌", "again.png");
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(first, again);
}

}  // namespace

// A click opens a combo box's list and a click on a line chooses it; Escape closes the open list only.
TEST_F(DialogWindow, AClickOpensAComboBoxAndChoosesALine) {
    enum : int { kFonts = 12 };
    DialogTemplate t = Small();
    ControlTemplate fonts;
    fonts.id = kFonts;
    fonts.kind = ControlKind::ComboBox;
    fonts.rect = {10, 10, 150, 34};
    t.controls = {fonts, t.controls[2], t.controls[3]};
    std::string open = dir_.Path() + "/open.png";
    Play("1 mouse move 300 232\n3 mouse down left\n5 mouse up left\n7 capture " + open +
         "\n"
         "8 mouse move 300 279\n10 mouse down left\n12 mouse up left\n"  // the second line of the list
         "14 mouse move 300 232\n16 mouse down left\n18 mouse up left\n"
         "21 key down Escape\n22 key up Escape\n"                                              // closes the list
         "24 mouse move 400 383\n26 mouse down left\n28 mouse up left\n30 mouse move 0 0\n");  // OK
    std::vector<std::string> log;
    int result = RunModalDialog(window_.get(), t, [&log](Dialog& d, DialogMessage m, int id, int code, int) {
        if (m == DialogMessage::Init) d.SetItems(kFonts, {"IPAGothic", "IPAMincho", "Other"});
        if (m == DialogMessage::Command)
            log.push_back(std::to_string(id) + ":" + std::to_string(code) + " " + std::to_string(d.Selection(kFonts)));
        return false;
    });
    EXPECT_EQ(result, kDialogOk);
    EXPECT_EQ(log, (std::vector<std::string>{"12:1 1", "1:0 1"}));

    std::optional<std::vector<uint8_t>> png = ReadWholeFile(open);
    ASSERT_TRUE(png);
    Surface* picture = CreateSurface(32);
    ASSERT_TRUE(picture->LoadFromBytes(*png));
    const uint8_t* list = picture->PixelAddress(300, 300);  // the open list below the box, over the dialog's face
    const uint8_t* face = picture->PixelAddress(300, 380);
    EXPECT_NE(std::vector<uint8_t>(list, list + 3), std::vector<uint8_t>(face, face + 3));
    picture->Release();
}
