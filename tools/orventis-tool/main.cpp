#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "base/misc.h"
#include "platform/text_encoding.h"
#include "tool_commands.h"

namespace {

// Subcommands register here as they are built.
const ToolCommandEntry kCommands[] = {
    {"pack", PackCommand, kPackUsage},
    {"script", ScriptCommand, kScriptUsage},
    {"picture", PictureCommand, kPictureUsage},
    {"sound", SoundCommand, kSoundUsage},
    {nullptr, nullptr, nullptr},
};

void PrintUsage() {
    std::fprintf(stderr, "usage: orventis-tool COMMAND ...\n");
    for (const ToolCommandEntry& c : kCommands)
        if (c.name) std::fprintf(stderr, "  %s\n", c.usage);
}

}  // namespace

int ToolFail(const std::string& message) {
    std::fprintf(stderr, "orventis-tool: %s\n", message.c_str());
    return 1;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage();
        return 2;
    }
    std::string name = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const ToolCommandEntry& c : kCommands) {
        if (!c.name || name != c.name) continue;
        try {
            return c.run(args);
        } catch (const ExceptionHandle& e) {
            return ToolFail(platform::Cp932ToUtf8(e.message));
        } catch (const std::exception& e) {
            return ToolFail(e.what());
        }
    }
    PrintUsage();
    return 2;
}
