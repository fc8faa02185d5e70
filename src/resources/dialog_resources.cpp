/*
 * Builds the game's dialogs as data: each public function returns a new template with its resource
 * number, caption, size and list of controls. The small helpers fill one control each and leave
 * the fields they don't name at their defaults; Dialog puts the finished list into the template.
 * Rects are left, top, right, bottom in pixels. Repeated rows come from loops that compute both
 * position and control id, so those loops depend on the numbering in DialogControl.
 */
#include "resources/dialog_resources.h"

using platform::ControlKind;
using platform::ControlTemplate;
using platform::DialogTemplate;

namespace {

// Many labels share this id, so it can't pick out one of them. A static text that has to change
// gets an id of its own, as IDC_SOURCE_LINE does.
constexpr int kLabel = -1;  // static texts nobody changes

ControlTemplate Control(int id, ControlKind kind, Rect rect, const char* text = "") {
    ControlTemplate c;
    c.id = id;
    c.kind = kind;
    c.rect = rect;
    c.text = text;
    return c;
}

ControlTemplate Label(Rect rect, const char* text) { return Control(kLabel, ControlKind::Static, rect, text); }

// The rect encloses the controls that belong to the frame: {10, 8, 205, 74} surrounds two radio
// buttons that span 20 to 195. They are separate entries in the list, so moving a frame does not
// move them.
ControlTemplate Frame(Rect rect, const char* text) {
    ControlTemplate c = Label(rect, text);
    c.frame = true;
    return c;
}

ControlTemplate Button(int id, Rect rect, const char* text) { return Control(id, ControlKind::PushButton, rect, text); }

// Radio buttons that exclude each other carry the same group number. The numbers count within one
// dialog and start at 1 again in the next.
ControlTemplate Radio(int id, int group, Rect rect, const char* text) {
    ControlTemplate c = Control(id, ControlKind::RadioButton, rect, text);
    c.group = group;
    return c;
}

ControlTemplate Edit(int id, Rect rect, int byteLimit = 0) {
    ControlTemplate c = Control(id, ControlKind::Edit, rect);
    c.byteLimit = byteLimit;
    return c;
}

ControlTemplate Trackbar(int id, Rect rect, int high, int page, bool vertical) {
    ControlTemplate c = Control(id, ControlKind::Trackbar, rect);
    c.rangeMin = 0;
    c.rangeMax = high;
    c.pageSize = page;
    c.vertical = vertical;
    return c;
}

ControlTemplate FixedPitchList(int id, Rect rect) {
    ControlTemplate c = Control(id, ControlKind::ListBox, rect);
    c.fixedPitch = true;
    return c;
}

DialogTemplate Dialog(int resource, const char* caption, int width, int height, std::vector<ControlTemplate> controls) {
    DialogTemplate t;
    t.resourceId = resource;
    t.caption = caption;
    t.width = width;
    t.height = height;
    t.controls = std::move(controls);
    return t;
}

}  // namespace

// The list's text starts 4 pixels inside it, 8 pixels a byte: the date column spans 46 to 206, the comment
// starts at 206.
DialogTemplate SaveLoadDialogTemplate() {
    // The list's text begins at 10 + 4 = 14, so the date column at 46 is byte 4 of a row and the
    // comment at 206 is byte 24. A comment of the full 30 bytes takes 240 pixels and ends at 446,
    // inside the list's right edge at 474. Code that formats the rows has to keep to these
    // columns.
    return Dialog(110, "セーブ", 636, 360,
                  {
                      Label({10, 8, 78, 24}, "スロット"),
                      Label({94, 8, 160, 24}, "更新日時"),
                      Label({206, 8, 300, 24}, "コメント"),
                      FixedPitchList(IDC_SLOT_LIST, {10, 26, 474, 298}),
                      Label({10, 306, 200, 322}, "コメント入力"),
                      Edit(IDC_SLOT_COMMENT, {10, 326, 280, 350}, 30),
                      Button(IDC_SLOT_REWRITE, {288, 326, 358, 350}, "修正"),
                      Control(IDC_SLOT_THUMBNAIL, ControlKind::Image, {486, 26, 626, 131}),
                      Button(IDC_SLOT_DELETE, {486, 144, 626, 168}, "削除(&D)"),
                      Button(platform::kDialogOk, {486, 284, 626, 310}, "&OK"),
                      Button(platform::kDialogCancel, {486, 322, 626, 348}, "ｷｬﾝｾﾙ"),
                  });
}

DialogTemplate FlagDialogTemplate() {
    ControlTemplate spin = Control(IDC_FLAG_SPIN, ControlKind::UpDown, {92, 10, 112, 34});
    // The buddy is named by id and is the edit field directly left of the spin, so both have to
    // stay in this dialog.
    spin.buddy = IDC_FLAG_NUMBER;
    spin.rangeMin = 0;
    spin.rangeMax = 2047;
    return Dialog(112, "フラグ", 260, 104,
                  {
                      Edit(IDC_FLAG_NUMBER, {10, 10, 90, 34}),
                      spin,
                      Radio(IDC_FLAG_ON, 1, {130, 12, 186, 32}, "ON"),
                      Radio(IDC_FLAG_OFF, 1, {190, 12, 250, 32}, "OFF"),
                      Button(platform::kDialogOk, {90, 66, 170, 92}, "閉じる"),
                  });
}

DialogTemplate SystemSettingsTemplate() {
    std::vector<ControlTemplate> c = {
        Frame({10, 8, 205, 74}, "画面モード"),
        Radio(IDC_WINDOWED, 1, {20, 28, 195, 48}, "ウィンドウ"),
        Radio(IDC_FULL_SCREEN, 1, {20, 50, 195, 70}, "全画面"),
        Frame({215, 8, 410, 74}, "描画"),
        Radio(IDC_DRAW_NORMAL, 2, {225, 28, 400, 48}, "通常"),
        Radio(IDC_DRAW_FAST, 2, {225, 50, 400, 70}, "高速"),
        Control(IDC_STOP_AT_UNREAD, ControlKind::CheckBox, {10, 82, 410, 102}, "未読でスキップ等を止める"),
        Control(IDC_END_AT_CHOICE, ControlKind::CheckBox, {10, 106, 410, 126}, "選択時にスキップ等を解除"),
        Frame({10, 134, 410, 272}, "メッセージウィンドウ"),
    };
    const char* const names[] = {"R", "G", "B", "透過"};
    for (int i = 0; i < 4; ++i) {
        int x = 24 + i * 40;
        c.push_back(Label({x, 154, x + 40, 170}, names[i]));
        // The loop counts up from IDC_COLOUR_RED, so names has to follow the order of the ids: i =
        // 3 is the opacity bar, 1035, at x = 24 + 120 = 144. Its label ends at 184, clear of the
        // preview at 200.
        c.push_back(Trackbar(IDC_COLOUR_RED + i, {x, 172, x + 24, 264}, 255, 16, true));
    }
    c.push_back(Control(IDC_COLOUR_PREVIEW, ControlKind::ColourSwatch, {200, 156, 290, 216}));
    c.push_back(Button(IDC_COLOUR_DEFAULT, {300, 156, 400, 180}, "Default"));
    c.push_back(Label({10, 284, 80, 300}, "フォント"));
    c.push_back(Control(IDC_FONT_NAME, ControlKind::ComboBox, {80, 280, 330, 304}));
    c.push_back(Button(platform::kDialogOk, {230, 316, 310, 340}, "OK"));
    c.push_back(Button(platform::kDialogCancel, {320, 316, 400, 340}, "キャンセル"));
    return Dialog(113, "システム設定", 420, 350, std::move(c));
}

DialogTemplate SoundSettingsTemplate() {
    std::vector<ControlTemplate> c;
    const char* const switches[] = {"ボイス", "音楽", "効果音"};
    for (int i = 0; i < 3; ++i) {
        int y = 10 + i * 28;
        c.push_back(Label({10, y + 2, 90, y + 20}, switches[i]));
        // On and off ids alternate, hence the step of 2: i = 1 gives 1048 and 1049, the music
        // pair, in group 2. Each row needs its own group, or choosing in one row would clear
        // another.
        c.push_back(Radio(IDC_VOICE_ON + i * 2, i + 1, {100, y, 160, y + 22}, "あり"));
        c.push_back(Radio(IDC_VOICE_OFF + i * 2, i + 1, {170, y, 230, y + 22}, "なし"));
    }
    c.push_back(Button(IDC_VOICE_TEST, {320, 8, 410, 32}, "ボイス"));
    c.push_back(Button(IDC_EFFECT_TEST, {320, 64, 410, 88}, "効果音"));
    // The order differs from the switches above: here music comes before voice, because the level
    // ids run master, music, voice, effects. Sorting these names like the switches would put the
    // wrong label beside a bar.
    const char* const levels[] = {"全体", "音楽", "ボイス", "効果音"};
    for (int i = 0; i < 4; ++i) {
        int y = 104 + i * 30;
        c.push_back(Label({10, y + 3, 90, y + 21}, levels[i]));
        c.push_back(Trackbar(IDC_MASTER_LEVEL + i, {100, y, 410, y + 24}, 100, 10, false));
    }
    c.push_back(Button(platform::kDialogOk, {230, 230, 310, 254}, "OK"));
    c.push_back(Button(platform::kDialogCancel, {320, 230, 400, 254}, "キャンセル"));
    return Dialog(115, "サウンド設定", 420, 264, std::move(c));
}

// The limits count bytes, so 8 leaves room for four double-byte characters in each name.
DialogTemplate NameDialogTemplate() {
    return Dialog(116, "名前変更", 300, 104,
                  {
                      Label({10, 14, 40, 30}, "姓"),
                      Edit(IDC_FAMILY_NAME, {40, 10, 140, 34}, 8),
                      Label({160, 14, 190, 30}, "名"),
                      Edit(IDC_GIVEN_NAME, {190, 10, 290, 34}, 8),
                      Button(platform::kDialogOk, {120, 68, 200, 92}, "OK"),
                      Button(platform::kDialogCancel, {210, 68, 290, 92}, "キャンセル"),
                  });
}

DialogTemplate DebugWindowTemplate() {
    std::vector<ControlTemplate> c = {
        Label({10, 10, 70, 26}, "行"),
        Control(IDC_SOURCE_LINE, ControlKind::Static, {70, 10, 250, 26}),
    };
    // Ids are paired with their captions here because they don't run in display order: the third
    // row is IDC_SHOWN_CHARACTER, 1075, between 1070 and 1071. The six rows are 20 apart, and the
    // last ends at 150, above the edit rows that start at 162.
    const std::pair<int, const char*> shown[] = {{IDC_SHOWN_PICTURE, ".GRP"},   {IDC_SHOWN_EVENT, ".CHR"},
                                                 {IDC_SHOWN_CHARACTER, ".CHL"}, {IDC_SHOWN_MUSIC, ".WAV"},
                                                 {IDC_SHOWN_EFFECT1, ".S1"},    {IDC_SHOWN_EFFECT2, ".S2"}};
    for (size_t i = 0; i < std::size(shown); ++i) {
        int y = 34 + static_cast<int>(i) * 20;
        c.push_back(Label({10, y, 70, y + 16}, shown[i].second));
        c.push_back(Control(shown[i].first, ControlKind::Static, {70, y, 260, y + 16}));
    }
    c.push_back(Button(IDC_VARIABLE_LIST, {270, 34, 410, 58}, "変数一覧"));
    c.push_back(Button(IDC_SCENE_FLAGS, {270, 64, 410, 88}, "シーン再生フラグ"));
    const std::pair<int, const char*> rows[] = {
        {IDC_VARIABLE_NAME, "変数名"}, {IDC_VARIABLE_VALUE, "数値"}, {IDC_JUMP_LABEL, "ラベル"}};
    // Entry i belongs to the same row as rows[i]: the name is shown, the value changed, the label
    // jumped to. Both tables have to be reordered together.
    const std::pair<int, const char*> buttons[] = {
        {IDC_SHOW_VARIABLE, "表示"}, {IDC_CHANGE_VARIABLE, "変更"}, {IDC_JUMP, "ジャンプ"}};
    for (int i = 0; i < 3; ++i) {
        int y = 162 + i * 30;
        c.push_back(Label({10, y + 4, 70, y + 20}, rows[i].second));
        // The middle row, the variable's value, passes 0 as Edit's default does; the name and the
        // label are limited to 30 bytes.
        c.push_back(Edit(rows[i].first, {70, y, 250, y + 24}, i == 1 ? 0 : 30));
        c.push_back(Button(buttons[i].first, {260, y, 340, y + 24}, buttons[i].second));
    }
    c.push_back(Button(platform::kDialogCancel, {330, 262, 410, 286}, "閉じる"));
    return Dialog(117, "デバッグ", 420, 296, std::move(c));
}

DialogTemplate ListDialogTemplate() {
    return Dialog(118, "変数一覧", 360, 326,
                  {
                      FixedPitchList(IDC_NAME_LIST, {10, 10, 350, 282}),
                      Button(platform::kDialogOk, {180, 292, 260, 316}, "OK"),
                      Button(platform::kDialogCancel, {270, 292, 350, 316}, "キャンセル"),
                  });
}
