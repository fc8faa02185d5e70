/*
 * Starts a child process whose standard output and error go to files in a temporary folder, then
 * collects its exit code and both texts. A positive pid_ means a child not yet collected; Wait
 * sets it to -1, which turns Signal and the destructor into no-ops. Files, unlike pipes, let the
 * child write a lot without blocking on a reader.
 */
#include "test_support/tool_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "test_support/temp_dir.h"

namespace test_support {

namespace {

std::string ReadCapture(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

RunningTool::RunningTool(const std::string& program, const std::vector<std::string>& args)
    : capture_(std::make_unique<TempDir>()) {
    const std::string outPath = capture_->Path() + "/out";
    const std::string errPath = capture_->Path() + "/err";
    // Built before the fork, so the child has little left to do; execv needs the closing null.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit leaves out the exit handlers and stream buffers
        // copied from the parent.
        _exit(127);
    }
}

RunningTool::~RunningTool() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        // Reaps the killed child, which would otherwise stay as a zombie.
        waitpid(pid_, nullptr, 0);
    }
}

void RunningTool::Signal(int signal) {
    if (pid_ > 0) kill(pid_, signal);
}

ToolRun RunningTool::Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    ToolRun run;
    // A child ended by SIGKILL, signal 9, gives 137.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadCapture(capture_->Path() + "/out");
    run.err = ReadCapture(capture_->Path() + "/err");
    return run;
}

ToolRun RunTool(const std::string& program, const std::vector<std::string>& args) {
    return RunningTool(program, args).Wait();
}

}  // namespace test_support
