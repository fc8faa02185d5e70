/*
 * Runs the subcommand named by the first argument, found in a table, and hands it the arguments
 * after that name. The exit code is the subcommand's own, 1 for a failure reported through the
 * shared helper, or 2 when the command is missing or unknown. Exceptions from a subcommand end
 * here as a one-line message.
 */
#include <cstdio>
#include <exception>
#include <filesystem>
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

void PrintUsage(FILE* to) {
    std::fprintf(to, "usage: orventis-tool COMMAND ...\n");
    for (const ToolCommandEntry& c : kCommands)
        if (c.name) std::fprintf(to, "  %s\n", c.usage);
    std::fprintf(to,
                 "output:\n"
                 "  pack list      a line an entry: NAME STORED_BYTES UNPACKED_BYTES\n"
                 "  pack extract   'N files written to DEST_DIR'\n"
                 "  script check   a line a command node: LINE KIND OP PAGE ARGUMENT...\n"
                 "                 (OP '-' when none; KIND the node's number)\n"
                 "  script run     a line a node run: LINE KIND; then NAME=VALUE of each number variable\n");
}

}  // namespace

// Returns the exit code so that callers can report and leave in one statement.
int ToolFail(const std::string& message) {
    std::fprintf(stderr, "orventis-tool: %s\n", message.c_str());
    return 1;
}

std::string CannotRead(const std::string& path) {
    // The error_code overload does not throw; a path that cannot be examined counts as missing.
    std::error_code error;
    return (std::filesystem::exists(path, error) ? "cannot read " : "no such file: ") + path;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        PrintUsage(stdout);
        return 0;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const ToolCommandEntry& c : kCommands) {
        // The closing row has a null name, which must be tested before the comparison with a
        // string.
        if (!c.name || name != c.name) continue;
        try {
            return c.run(args);
        } catch (const ExceptionHandle& e) {
            // These messages are held in code page 932 and are converted for the terminal, unlike
            // the standard exceptions' text.
            return ToolFail(platform::Cp932ToUtf8(e.message));
        } catch (const std::exception& e) {
            return ToolFail(e.what());
        }
    }
    std::fprintf(stderr, "orventis-tool: unknown command '%s'\n", name.c_str());
    PrintUsage(stderr);
    return 2;
}
