#pragma once
// Runs code that must not block in a child process: a call that waits on a FIFO or a device would hang
// the test, so the child is killed when it has not ended by the deadline.
#include <functional>

namespace test_support {

// The child's answer of body (0 to 255), or -1 when it did not end within seconds (it is then killed).
int AnswerWithin(int seconds, const std::function<int()>& body);

}  // namespace test_support
