#pragma once
#include <memory>
#include <string>

namespace platform {

// Held while one instance of the program runs for a program folder.
class InstanceLock {
public:
    // Null when another instance holds the lock for this folder.
    static std::unique_ptr<InstanceLock> Acquire(const std::string& programFolder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

private:
    explicit InstanceLock(int fd) : fd_(fd) {}
    int fd_;
};

// The lock file of a program folder (in $XDG_RUNTIME_DIR, else the temporary folder).
std::string InstanceLockPath(const std::string& programFolder);

// The program file's own path (/proc/self/exe), CP932 as the engine keeps paths.
std::string ProgramPath();

// SIGTERM, SIGINT and SIGHUP only set a flag that the message pump reads.
void InstallQuitSignals();
bool QuitSignalled();
void ClearQuitSignal();

}  // namespace platform
