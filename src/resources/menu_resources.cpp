/*
 * Builds the main menu bar and the keyboard shortcut table as plain data for the platform layer.
 * Three small helpers make command items, popups and separators, and nested lists of them give the
 * menu tree its shape. The menu and the shortcuts take their command numbers from the same
 * MenuCommand enum.
 */
#include "resources/menu_resources.h"

#include "platform/input_device.h"

using platform::Accelerator;
using platform::MenuItem;

namespace {

MenuItem Item(const char* text, uint32_t command) {
    MenuItem item;
    item.text = text;
    item.command = command;
    return item;
}

// The braced list at the call builds the vector, which is then moved into the item, so this step
// does not copy a nested subtree again.
MenuItem Popup(const char* text, std::vector<MenuItem> children) {
    MenuItem item;
    item.kind = MenuItem::Kind::Popup;
    item.text = text;
    item.children = std::move(children);
    return item;
}

MenuItem Separator() {
    MenuItem item;
    item.kind = MenuItem::Kind::Separator;
    return item;
}

// Key numbers in the numbering of platform::kKeyReturn, not character codes: the character Z would
// be 0x5A.
constexpr uint8_t kKeyF10 = 0x44;
constexpr uint8_t kKeyZ = 0x2C;

}  // namespace

// The letter after an ampersand is the item's access key. X serves twice, which does not clash
// because the two items sit in different popups.
platform::MenuModel LoadMainMenu() {
    platform::MenuModel menu;
    menu.Bar() = {
        Popup(
            "システム",
            {
                Popup("描画速度",
                      {Item("通常", CMD_SPEED_NORMAL), Item("２倍速", CMD_SPEED_2X), Item("４倍速", CMD_SPEED_4X),
                       Item("８倍速", CMD_SPEED_8X), Item("１６倍速", CMD_SPEED_16X), Item("自動", CMD_SPEED_AUTO)}),
                Popup("メッセージ", {Popup("表示", {Item("遅い", CMD_MESSAGE_SLOW), Item("普通", CMD_MESSAGE_NORMAL),
                                                    Item("速い", CMD_MESSAGE_FAST), Item("最速", CMD_MESSAGE_FASTEST)}),
                                     Popup("スキップ", {Item("しない", CMD_SKIP_NONE), Item("遅い", CMD_SKIP_SLOW),
                                                        Item("普通", CMD_SKIP_NORMAL), Item("速い", CMD_SKIP_FAST),
                                                        Item("最速", CMD_SKIP_FASTEST)})}),
                Item("サウンド設定", CMD_SOUND_SETTINGS),
                Item("システム設定", CMD_SYSTEM_SETTINGS),
                Item("名前変更", CMD_CHANGE_NAME),
                Item("マニュアル", CMD_MANUAL),
                Separator(),
                Item("終了(&X)", CMD_EXIT),
            }),
        Popup("シナリオ", {Item("タイトルに戻る(&X)", CMD_BACK_TO_TITLE), Separator(), Item("セーブする(&S)", CMD_SAVE),
                           Item("ロードする(&L)", CMD_LOAD)}),
        Popup("デバッグ", {Item("変数表示", CMD_SHOW_VARIABLES)}),
    };
    return menu;
}

std::vector<Accelerator> LoadAcceleratorTable() {
    return {
        {kKeyF10, platform::kModNone, CMD_F10},
        {platform::kKeyReturn, platform::kModAlt, CMD_TOGGLE_FULLSCREEN},
        {platform::kKeyPadEnter, platform::kModAlt, CMD_TOGGLE_FULLSCREEN},  // one virtual key with Return
        {kKeyZ, platform::kModCtrl, CMD_GO_BACK},
    };
}
