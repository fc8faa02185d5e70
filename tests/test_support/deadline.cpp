#include "test_support/deadline.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

int AnswerWithin(int seconds, const std::function<int()>& body) {
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) _exit(body() & 0xFF);
    // <chrono> does not build for the engine's character set: count 5 ms naps instead.
    int status = 0;
    for (int naps = seconds * 200; waitpid(child, &status, WNOHANG) == 0; --naps) {
        if (naps == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        usleep(5000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace test_support
