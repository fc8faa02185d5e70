/*
 * Keeps one instance per program folder through a locked file, finds the program's path and turns
 * quit signals into a flag to poll. The lock lasts as long as the InstanceLock that holds the
 * descriptor.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace platform {
namespace {

// A type that a signal handler may write while the main code reads it.
volatile sig_atomic_t g_quitSignal = 0;

void OnQuitSignal(int) { g_quitSignal = 1; }

// FNV-1a of the folder, so that the lock name needs no escaping.
uint64_t HashOf(const std::string& text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
}

}  // namespace

std::string InstanceLockPath(const std::string& programFolder) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = runtime && *runtime ? runtime : "/tmp";
    char name[64];
    std::snprintf(name, sizeof name, "/orventis-%016llx.lock", static_cast<unsigned long long>(HashOf(programFolder)));
    return folder + name;
}

std::unique_ptr<InstanceLock> InstanceLock::Acquire(const std::string& programFolder) {
    std::string path = InstanceLockPath(programFolder);
    // O_CLOEXEC keeps the descriptor, and with it the lock, out of programs started later.
    // O_NOFOLLOW refuses a symbolic link at this path.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return std::unique_ptr<InstanceLock>(new InstanceLock(-1));  // no lock to be had: run
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return nullptr;
    }
    return std::unique_ptr<InstanceLock>(new InstanceLock(fd));
}

InstanceLock::~InstanceLock() {
    // Closing drops the lock; the file itself stays for the next run.
    if (fd_ >= 0) close(fd_);
}

std::string ProgramPath() {
    char buffer[PATH_MAX];
    // readlink writes no terminator, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return std::string();
    return std::string(buffer, static_cast<size_t>(n));
}

void InstallQuitSignals() {
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &action, nullptr);
}

bool QuitSignalled() { return g_quitSignal != 0; }

void ClearQuitSignal() { g_quitSignal = 0; }

}  // namespace platform
