#pragma once
// What the window leaves for the next frame: menu requests, the quit flag and the active state.
#include <cstdint>

// The pending menu request: 0 none, 1 back to the title, 2 load a slot, 3 go back.
extern int32_t MenuRequest;
// Set by a confirmed close (or a termination signal); the next pump ends the program.
extern int32_t QuitRequested;
// 0 while the program is in the background.
extern int32_t AppActive;

// Held by code that takes the ScriptException a menu request becomes (a game run, a screen that handles
// the codes). While none is held a request is dropped instead of thrown.
class ScriptExceptionCatcher {
public:
    ScriptExceptionCatcher();
    ~ScriptExceptionCatcher();
    ScriptExceptionCatcher(const ScriptExceptionCatcher&) = delete;
    ScriptExceptionCatcher& operator=(const ScriptExceptionCatcher&) = delete;
};
bool ScriptExceptionIsCaught();
