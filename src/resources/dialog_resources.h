/*
 * Gives the ids that tie the dialog templates to the code handling their controls, and declares
 * the functions that build those templates. An id has to be unique only within its own dialog, and
 * some values serve in two.
 */
#pragma once
#include "platform/dialog_model.h"

// Control ids of the game's dialogs.
enum DialogControl : int {
    // 110 save and load
    IDC_SLOT_LIST = 1021,
    IDC_SLOT_COMMENT = 1023,
    IDC_SLOT_REWRITE = 1024,
    IDC_SLOT_DELETE = 1025,
    IDC_SLOT_THUMBNAIL = 1058,
    // 112 flag number
    IDC_FLAG_SPIN = 1026,
    IDC_FLAG_NUMBER = 1027,
    // IDC_WINDOWED and IDC_FULL_SCREEN have the same values as this pair, so one switch can't have
    // cases for both dialogs.
    IDC_FLAG_ON = 1028,
    IDC_FLAG_OFF = 1029,
    // 113 system settings
    IDC_WINDOWED = 1028,
    IDC_FULL_SCREEN = 1029,
    IDC_DRAW_NORMAL = 1030,
    IDC_DRAW_FAST = 1031,
    // The four colour ids have to stay consecutive, since the template adds 0 to 3 to this one.
    IDC_COLOUR_RED = 1032,
    IDC_COLOUR_GREEN = 1033,
    IDC_COLOUR_BLUE = 1034,
    IDC_COLOUR_OPACITY = 1035,
    IDC_COLOUR_DEFAULT = 1036,
    IDC_FONT_NAME = 1037,
    IDC_STOP_AT_UNREAD = 1043,
    IDC_END_AT_CHOICE = 1044,
    IDC_COLOUR_PREVIEW = 1045,
    // 115 sound settings
    IDC_VOICE_ON = 1046,
    IDC_VOICE_OFF = 1047,
    IDC_MUSIC_ON = 1048,
    IDC_MUSIC_OFF = 1049,
    IDC_EFFECTS_ON = 1050,
    IDC_EFFECTS_OFF = 1051,
    IDC_MASTER_LEVEL = 1052,
    IDC_MUSIC_LEVEL = 1053,
    IDC_VOICE_LEVEL = 1054,
    IDC_EFFECTS_LEVEL = 1055,
    IDC_VOICE_TEST = 1056,
    IDC_EFFECT_TEST = 1057,
    // 116 protagonist name
    IDC_FAMILY_NAME = 1061,
    IDC_GIVEN_NAME = 1062,
    // 117 debug window
    IDC_VARIABLE_NAME = 1063,
    IDC_VARIABLE_VALUE = 1064,
    IDC_SHOW_VARIABLE = 1065,
    IDC_CHANGE_VARIABLE = 1066,
    IDC_JUMP_LABEL = 1067,
    IDC_JUMP = 1068,
    IDC_SHOWN_PICTURE = 1069,
    IDC_SHOWN_EVENT = 1070,
    // IDC_NAME_LIST has this value too, in dialog 118.
    IDC_SHOWN_MUSIC = 1071,
    IDC_SHOWN_EFFECT1 = 1072,
    IDC_SHOWN_EFFECT2 = 1073,
    IDC_VARIABLE_LIST = 1074,
    IDC_SHOWN_CHARACTER = 1075,
    IDC_SCENE_FLAGS = 1076,
    IDC_SOURCE_LINE = 1077,
    // 118 lists
    IDC_NAME_LIST = 1071,
};

// Dialog resources 110, 112, 113, 115, 116, 117 and 118, in pixels.
platform::DialogTemplate SaveLoadDialogTemplate();
platform::DialogTemplate FlagDialogTemplate();
platform::DialogTemplate SystemSettingsTemplate();
platform::DialogTemplate SoundSettingsTemplate();
platform::DialogTemplate NameDialogTemplate();
platform::DialogTemplate DebugWindowTemplate();
platform::DialogTemplate ListDialogTemplate();
