/*
 * Checks the menu, shortcut and playback code as plain data, with no window. The menu tests load
 * the game's real menu and compare its tree, its checks and the commands that keys choose, so a
 * change to the menu resources changes the expected tables and indices too. The playback tests
 * parse short scripts, then read the events or take answers from them frame by frame.
 */
#include <gtest/gtest.h>

#include "app/game_window.h"
#include "platform/menu_model.h"
#include "platform/message_box.h"
#include "platform/playback.h"
#include "platform/text_encoding.h"
#include "resources/menu_resources.h"

namespace {

using platform::MenuItem;

// Flattens a menu tree depth first into text and command pairs. A popup becomes "[title", its
// items and "]", so an item that moved to another level makes the lists differ; whatever is not a
// plain item carries command 0.
std::vector<std::pair<std::string, uint32_t>> Items(const std::vector<MenuItem>& items) {
    std::vector<std::pair<std::string, uint32_t>> out;
    for (const MenuItem& item : items) {
        if (item.kind == MenuItem::Kind::Item) out.emplace_back(item.text, item.command);
        if (item.kind == MenuItem::Kind::Separator) out.emplace_back("-", 0);
        if (item.kind == MenuItem::Kind::Popup) {
            out.emplace_back("[" + item.text, 0);
            for (auto& inner : Items(item.children)) out.push_back(inner);
            out.emplace_back("]", 0);
        }
    }
    return out;
}

TEST(MainMenu, HoldsEveryItemWithItsCommand) {
    platform::MenuModel menu = LoadMainMenu();
    std::vector<std::pair<std::string, uint32_t>> expected = {
        {"[システム", 0},
        {"[描画速度", 0},
        {"通常", 40004},
        {"２倍速", 40005},
        {"４倍速", 40006},
        {"８倍速", 40007},
        {"１６倍速", 40008},
        {"自動", 40009},
        {"]", 0},
        {"[メッセージ", 0},
        {"[表示", 0},
        {"遅い", 40017},
        {"普通", 40018},
        {"速い", 40019},
        {"最速", 40020},
        {"]", 0},
        {"[スキップ", 0},
        {"しない", 40021},
        {"遅い", 40022},
        {"普通", 40023},
        {"速い", 40024},
        {"最速", 40025},
        {"]", 0},
        {"]", 0},
        {"サウンド設定", 40027},
        {"システム設定", 40028},
        {"名前変更", 40029},
        {"マニュアル", 40030},
        {"-", 0},
        {"終了(&X)", 40000},
        {"]", 0},
        {"[シナリオ", 0},
        {"タイトルに戻る(&X)", 40003},
        {"-", 0},
        {"セーブする(&S)", 40010},
        {"ロードする(&L)", 40011},
        {"]", 0},
        {"[デバッグ", 0},
        {"変数表示", 40013},
        {"]", 0},
    };
    EXPECT_EQ(Items(menu.Bar()), expected);
    // Counted from 0, this is デバッグ. Its items go with it, and as two menus are left, index 2 no
    // longer exists the second time.
    EXPECT_TRUE(menu.RemoveTopLevel(2));
    EXPECT_EQ(menu.Find(40013), nullptr);
    EXPECT_FALSE(menu.RemoveTopLevel(2));
}

TEST(MainMenu, RadioChecksGreyAndRename) {
    platform::MenuModel menu = LoadMainMenu();
    EXPECT_TRUE(menu.CheckRadioItem(40004, 40009, 40009));
    EXPECT_TRUE(menu.Find(40009)->checked);
    // Checking one item of the range clears the others, so the check moves from 40009 to 40005.
    EXPECT_TRUE(menu.CheckRadioItem(40004, 40009, 40005));
    EXPECT_FALSE(menu.Find(40009)->checked);
    EXPECT_TRUE(menu.Find(40005)->checked && menu.Find(40005)->radio);
    EXPECT_FALSE(menu.Find(40017)->checked);  // outside the range
    // The command to check must lie within the range itself.
    EXPECT_FALSE(menu.CheckRadioItem(40004, 40009, 49999));
    // Taken before the two changes below, so the last line shows that they raise it.
    uint64_t revision = menu.Revision();
    EXPECT_TRUE(menu.SetGreyed(40003, true));
    EXPECT_TRUE(menu.Find(40003)->greyed);
    EXPECT_TRUE(menu.SetText(40029, "名前"));
    EXPECT_EQ(menu.Find(40029)->text, "名前");
    EXPECT_GT(menu.Revision(), revision);
}

// 0 is the automatic skip. A value with no item of its own, such as 3, falls back to the normal
// speed, 40004.
TEST(MainMenu, StartUpRadioItemsOfTheSettings) {
    struct {
        int32_t skipFrame;
        uint32_t command;
    } speeds[] = {{0, 40009}, {1, 40004}, {2, 40005}, {4, 40006}, {8, 40007}, {16, 40008}, {3, 40004}};
    for (auto c : speeds) EXPECT_EQ(SpeedCommandOfSkipFrame(c.skipFrame), c.command) << c.skipFrame;
    // Message speeds run against the command numbers: index 0 is the fastest, 40020, and 3 the
    // slowest, 40017.
    const int32_t message[] = {40020, 40019, 40018, 40017};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(MessageSpeedCommand(i), message[i]);
    // Index 0 is no skipping, 40021; from 1 on the commands count down, from 40025 to 40022.
    const int32_t skip[] = {40021, 40025, 40024, 40023, 40022};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(SkipSpeedCommand(i), skip[i]);
}

TEST(Accelerators, KeysAndModifiersMatchExactly) {
    std::vector<platform::Accelerator> table = LoadAcceleratorTable();
    EXPECT_EQ(platform::MatchAccelerator(table, 0x44, platform::kModNone), 40002u);  // F10
    EXPECT_EQ(platform::MatchAccelerator(table, 0x1C, platform::kModAlt), 40001u);   // Alt+Enter
    EXPECT_EQ(platform::MatchAccelerator(table, 0x9C, platform::kModAlt), 40001u);   // Alt+keypad Enter
    EXPECT_EQ(platform::MatchAccelerator(table, 0x2C, platform::kModCtrl), 40012u);  // Ctrl+Z
    // 0 means no match: Return needs its Alt, and in the next line an extra Shift spoils Ctrl+Z.
    EXPECT_EQ(platform::MatchAccelerator(table, 0x1C, platform::kModNone), 0u);
    EXPECT_EQ(platform::MatchAccelerator(table, 0x2C, platform::kModCtrl | platform::kModShift), 0u);
}

// The bar from the keyboard over the game's menu: each row is keys from F10 on, and where they leave the
// menu (the open popups and the highlighted item) and what they choose.
TEST(MenuNavigator, KeysMoveOpenChooseAndClose) {
    using platform::MenuKey;
    platform::MenuModel menu = LoadMainMenu();
    // For the rows that walk down シナリオ: the highlight must step over this item.
    menu.SetGreyed(CMD_SAVE, true);
    // The values index the key array in the loop below, so both must keep the same order.
    enum Step { L, R, U, D, Ret, Esc };
    // The path starts with the top-level menu's index, followed by the index of each item whose
    // popup is open; selected is the index within the innermost popup. Separators count: 終了 is 7
    // because the separator above it is 6. For D, R, R: Down goes to item 1, メッセージ, Right opens it
    // on 表示, item 0, and Right opens that on its own item 0, giving the path 0, 1, 0. A closed
    // menu has an empty path and selected -1.
    const struct {
        std::vector<Step> keys;
        std::vector<size_t> path;
        int selected;
        uint32_t chosen;
    } cases[] = {
        {{}, {0}, 0, 0},                                    // システム, 描画速度 highlighted
        {{D, D}, {0}, 2, 0},                                // サウンド設定
        {{U}, {0}, 7, 0},                                   // wraps to 終了, over the separator
        {{D, D, D, D, D, D}, {0}, 7, 0},                    // the separator is stepped over
        {{D, D, Ret}, {}, -1, CMD_SOUND_SETTINGS},          // chosen: the menu closes
        {{R}, {0, 0}, 0, 0},                                // 描画速度 opens, 通常 highlighted
        {{R, D, Ret}, {}, -1, CMD_SPEED_2X},                // ２倍速
        {{D, R, R}, {0, 1, 0}, 0, 0},                       // メッセージ > 表示 > 遅い
        {{R, L}, {0}, 0, 0},                                // Left closes the submenu
        {{R, Esc}, {0}, 0, 0},                              // so does Escape
        {{Esc}, {}, -1, 0},                                 // and at the top it closes the menu
        {{D, D, R}, {1}, 0, 0},                             // Right on an item: シナリオ
        {{L}, {2}, 0, 0},                                   // Left from the first: the last menu, デバッグ
        {{D, D, R, D}, {1}, 3, 0},                          // セーブする is greyed: ロードする
        {{D, D, R, D, D, Ret}, {}, -1, CMD_BACK_TO_TITLE},  // wrapped to タイトルに戻る
    };
    for (const auto& c : cases) {
        // A new navigator for each row, so no row starts from where another left the menu.
        platform::MenuNavigator keys(&menu);
        keys.Open();
        uint32_t chosen = 0;
        for (Step step : c.keys) {
            const MenuKey key[] = {MenuKey::Left, MenuKey::Right,  MenuKey::Up,
                                   MenuKey::Down, MenuKey::Return, MenuKey::Escape};
            platform::MenuNavigator::Outcome outcome = keys.Key(key[step]);
            EXPECT_TRUE(outcome.used);
            // Only the key that chooses carries a command, so a 0 from another key must not
            // overwrite it.
            if (outcome.command) chosen = outcome.command;
        }
        std::string name = "case of " + std::to_string(c.keys.size()) + " keys ending at " +
                           std::to_string(c.path.empty() ? -1 : static_cast<int>(c.path.back()));
        EXPECT_EQ(keys.Path(), c.path) << name;
        EXPECT_EQ(keys.Selected(), c.selected) << name;
        EXPECT_EQ(chosen, c.chosen) << name;
        EXPECT_EQ(keys.IsOpen(), !c.path.empty()) << name;
    }
}

// The & letters choose within the open menu; Alt+letter opens only a top-level menu that has one.
TEST(MenuNavigator, MnemonicLettersChooseWithinTheOpenMenu) {
    // The navigator works on this same menu, so items greyed or renamed further down count at
    // once, without a new navigator.
    platform::MenuModel menu = LoadMainMenu();
    platform::MenuNavigator keys(&menu);
    keys.Open();
    // Case does not matter: the marker's letter is X. Choosing closes the menu, hence the Open
    // below.
    EXPECT_EQ(keys.Letter('x').command, CMD_EXIT);  // 終了(&X) of システム
    EXPECT_FALSE(keys.IsOpen());
    keys.Open();
    keys.Key(platform::MenuKey::Right);  // into 描画速度, whose items have no letters
    platform::MenuNavigator::Outcome none = keys.Letter('Q');
    EXPECT_TRUE(none.used);  // a key in an open menu is the menu's, letter or not
    EXPECT_EQ(none.command, 0u);
    keys.Key(platform::MenuKey::Escape);
    // Escape closed only the submenu, leaving システム open. The first Left wraps round to デバッグ, the
    // second reaches シナリオ.
    keys.Key(platform::MenuKey::Left);
    keys.Key(platform::MenuKey::Left);  // シナリオ
    EXPECT_EQ(keys.Letter('L').command, CMD_LOAD);
    // Puts the navigator straight into シナリオ with nothing highlighted, since choosing ロードする closed
    // the menu.
    keys.Follow({1}, -1);
    menu.SetGreyed(CMD_LOAD, true);
    EXPECT_EQ(keys.Letter('L').command, 0u);  // a greyed item is not chosen
    EXPECT_TRUE(keys.IsOpen());

    keys.Close();
    EXPECT_FALSE(keys.OpenByLetter('S'));                      // the bar's own titles have no letters
    EXPECT_EQ(keys.Key(platform::MenuKey::Down).used, false);  // closed: the key is not the menu's
    // Changes the title in place to give the bar a letter; opening by it highlights the first
    // item.
    menu.Bar()[1].text = "シナリオ(&N)";
    EXPECT_TRUE(keys.OpenByLetter('n'));
    EXPECT_EQ(keys.Path(), std::vector<size_t>{1});
    EXPECT_EQ(keys.Selected(), 0);
}

// The letter comes back in upper case, 0 if there is none. A doubled & is a literal one and is
// skipped as a pair, so in "A&&B&c" the marker is the third &. An & at the end has no letter after
// it.
TEST(Mnemonics, TheLetterAfterTheMarker) {
    EXPECT_EQ(platform::MnemonicOf("削除(&D)"), 'D');
    EXPECT_EQ(platform::MnemonicOf("&open"), 'O');
    EXPECT_EQ(platform::MnemonicOf("A&&B"), 0);
    EXPECT_EQ(platform::MnemonicOf("A&&B&c"), 'C');
    EXPECT_EQ(platform::MnemonicOf("end&"), 0);
    EXPECT_EQ(platform::MnemonicOf("セーブ"), 0);
}

TEST(Playback, ParsesEveryCommand) {
    std::string error;
    // Key names and paths may contain blanks, and a comment may follow a command. The end line
    // stands last but has frame 0, to show the sorting.
    auto p = platform::Playback::Parse(
        "# comment\n\nclock virtual 20\n"
        "at 1 key down Left Shift  # trailing comment\n"
        "at 2 key up Keypad 7\n"
        "at 3 mouse move 799 599\n"
        "at 4 mouse down right\n"
        "at 5 wheel -2\n"
        "at 6 menu 40001\n"
        "at 7 answer yes\n"
        "at 8 capture out dir/shot.png\n"
        "at 9 close\n"
        "at 0 end\n",
        &error);
    ASSERT_TRUE(p) << error;
    EXPECT_TRUE(p->VirtualClock());
    EXPECT_EQ(p->MsPerFrame(), 20u);
    ASSERT_EQ(p->Events().size(), 10u);
    // Frames run from 0 to 9 with one event each, so after sorting the index is also the frame.
    const auto& e = p->Events();
    EXPECT_EQ(e[0].kind, platform::PlaybackEvent::Kind::End);  // sorted by frame
    EXPECT_EQ(e[1].key, 0x2A);
    EXPECT_TRUE(e[1].down);
    EXPECT_EQ(e[2].key, 0x47);
    EXPECT_EQ(e[3].x, 799);
    // The x field also holds the button, 1 for right, and in the next line the wheel's turn with
    // its sign.
    EXPECT_EQ(e[4].x, 1);
    EXPECT_EQ(e[5].x, -2);
    EXPECT_EQ(e[6].command, 40001u);
    EXPECT_EQ(e[7].answer, 6);
    EXPECT_EQ(e[8].path, "out dir/shot.png");
}

// Ignores all that is applied to it: answers are not sent to the target but taken from the
// playback itself.
struct NoTarget : platform::PlaybackTarget {
    void SetKey(uint8_t, bool) override {}
    void MoveMouse(int32_t, int32_t) override {}
    void SetMouseButton(int, bool) override {}
    void Wheel(int32_t) override {}
    void ChooseCommand(uint32_t) override {}
    void PressCloseButton() override {}
    void Capture(const std::string&) override {}
};

// A box up before its answer's frame takes the next answer line that fits it, and only once; an
// answer that fits no box up waits for the next box as before.
TEST(Playback, BoxUpBeforeItsAnswerLineTakesIt) {
    using platform::MessageAnswer;
    const std::vector<int> yesNo = {static_cast<int>(MessageAnswer::Yes), static_cast<int>(MessageAnswer::No)};
    std::string error;
    auto p = platform::Playback::Parse("at 5 answer ok\nat 9 answer yes\n", &error);
    ASSERT_TRUE(p) << error;
    NoTarget target;
    // At frame 2 neither answer is due yet, so what the box takes next comes from lines still
    // ahead.
    ASSERT_TRUE(p->Apply(2, target));
    // The ok of frame 5 comes first but is no answer to a yes/no box, so it is passed over and
    // kept, and the yes of frame 9 is taken.
    EXPECT_EQ(p->TakeAnswerFor(yesNo), static_cast<int>(MessageAnswer::Yes));
    EXPECT_EQ(p->TakeAnswerFor(yesNo), 0);
    // Now both frames have passed. Only the ok is left, as the yes was used up early and must not
    // come again.
    ASSERT_TRUE(p->Apply(10, target));
    EXPECT_EQ(p->TakeAnswer(), static_cast<int>(MessageAnswer::Ok));
    EXPECT_EQ(p->TakeAnswer(), 0);
}

TEST(Playback, ErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"clock real", "playback line 1"},          {"\nat x key down F12", "playback line 2"},
        {"at 1 key down NoSuchKey", "unknown key"}, {"at 1 mouse down thumb", "unknown mouse button"},
        {"at 1 answer maybe", "unknown answer"},    {"at 1 menu -5", "malformed"},
        {"at 1 mouse move 3", "malformed"},         {"jump 3", "unknown command"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(platform::Playback::Parse(c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
    }
}

}  // namespace
