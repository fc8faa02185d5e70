#pragma once
#include <string>
#include <vector>

// One subcommand of orventis-tool: takes the arguments after its name, answers the exit code.
using ToolCommand = int (*)(const std::vector<std::string>& args);

struct ToolCommandEntry {
    const char* name;
    ToolCommand run;
    const char* usage;
};

// Prints "orventis-tool: <message>" on stderr and answers 1.
int ToolFail(const std::string& message);
// Why a file could not be read: "no such file: PATH" when nothing is there, else "cannot read PATH".
std::string CannotRead(const std::string& path);

// pack create|list|extract: data packs (pack_command.cpp).
extern const char kPackUsage[];
int PackCommand(const std::vector<std::string>& args);

// script check|run: compile a scenario, or run it with the engine's own commands (script_command.cpp).
extern const char kScriptUsage[];
int ScriptCommand(const std::vector<std::string>& args);

// picture IN OUT.bmp: decode a picture with the engine's loaders and save it as BMP (picture_command.cpp).
extern const char kPictureUsage[];
int PictureCommand(const std::vector<std::string>& args);

// sound play: a sound through the engine's sound code on channel 0 (sound_command.cpp).
extern const char kSoundUsage[];
int SoundCommand(const std::vector<std::string>& args);
