#pragma once
#include <vector>

#include "platform/menu_model.h"

// The command numbers of menu 110 and accelerator table 128.
enum MenuCommand : uint32_t {
    CMD_EXIT = 40000,
    CMD_TOGGLE_FULLSCREEN = 40001,
    CMD_F10 = 40002,
    CMD_BACK_TO_TITLE = 40003,
    CMD_SPEED_NORMAL = 40004,
    CMD_SPEED_2X = 40005,
    CMD_SPEED_4X = 40006,
    CMD_SPEED_8X = 40007,
    CMD_SPEED_16X = 40008,
    CMD_SPEED_AUTO = 40009,
    CMD_SAVE = 40010,
    CMD_LOAD = 40011,
    CMD_GO_BACK = 40012,
    CMD_SHOW_VARIABLES = 40013,
    CMD_FLAG_DIALOG = 40014,
    CMD_MESSAGE_SLOW = 40017,
    CMD_MESSAGE_NORMAL = 40018,
    CMD_MESSAGE_FAST = 40019,
    CMD_MESSAGE_FASTEST = 40020,
    CMD_SKIP_NONE = 40021,
    CMD_SKIP_SLOW = 40022,
    CMD_SKIP_NORMAL = 40023,
    CMD_SKIP_FAST = 40024,
    CMD_SKIP_FASTEST = 40025,
    CMD_SOUND_SETTINGS = 40027,
    CMD_SYSTEM_SETTINGS = 40028,
    CMD_CHANGE_NAME = 40029,
    CMD_MANUAL = 40030,
};

// Menu 110 as the program ships it (the debug popup included).
platform::MenuModel LoadMainMenu();
// Accelerator table 128.
std::vector<platform::Accelerator> LoadAcceleratorTable();
