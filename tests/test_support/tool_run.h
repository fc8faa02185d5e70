#pragma once
#include <memory>
#include <string>
#include <vector>

namespace test_support {

struct ToolRun {
    int exitCode = -1;  // 128 + the signal when the program was killed by one
    std::string out;
    std::string err;
};

class TempDir;

// A program started with the arguments, its standard output and error captured; killed when it is
// destroyed before Wait collected it.
class RunningTool {
public:
    RunningTool(const std::string& program, const std::vector<std::string>& args);
    ~RunningTool();
    RunningTool(const RunningTool&) = delete;
    RunningTool& operator=(const RunningTool&) = delete;
    void Signal(int signal);
    ToolRun Wait();

private:
    std::unique_ptr<TempDir> capture_;
    int pid_ = -1;
};

// Runs a program with the arguments and waits for it, capturing its standard output and error.
ToolRun RunTool(const std::string& program, const std::vector<std::string>& args);

}  // namespace test_support
