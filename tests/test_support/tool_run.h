#pragma once
#include <string>
#include <vector>

namespace test_support {

struct ToolRun {
    int exitCode = -1;  // 128 + the signal when the program was killed by one
    std::string out;
    std::string err;
};

// Runs a program with the arguments and waits for it, capturing its standard output and error.
ToolRun RunTool(const std::string& program, const std::vector<std::string>& args);

}  // namespace test_support
