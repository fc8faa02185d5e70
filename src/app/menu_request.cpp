/*
 * Defines the flags between window and frame code, and counts living catchers so that they can
 * nest.
 */
#include "app/menu_request.h"

int32_t MenuRequest = 0;
int32_t QuitRequested = 0;
int32_t AppActive = 1;

namespace {
int g_catchers = 0;
}  // namespace

ScriptExceptionCatcher::ScriptExceptionCatcher() { ++g_catchers; }
ScriptExceptionCatcher::~ScriptExceptionCatcher() { --g_catchers; }
bool ScriptExceptionIsCaught() { return g_catchers > 0; }
