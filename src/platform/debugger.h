#pragma once

namespace platform {

// True when a tracer (a debugger) is attached to this process.
bool DebuggerAttached();

// Stops in the attached debugger; does nothing without one.
void BreakIntoDebugger();

}  // namespace platform
