#pragma once
// The text-line command's own parts (the commands themselves are declared in presentation/commands.h).
#include <cstddef>
#include <string>

// Longest text a line shows after its names are put in.
inline constexpr size_t kTextLineBytes = 1023;

// text with "#1" replaced by family and "#2" by given: at most kTextLineBytes bytes, never ending inside
// a double-byte character (a lead byte without its trail is dropped). The names are copied as they are.
std::string SubstituteNames(const char* text, const char* family, const char* given);

class TextLayer;

// The layer's font again at its size in the settings' message font; clears the font-changed flag.
void RebuildMessageFont(TextLayer& layer);

// The text layer's glyph hook while a line is typed: raises ScriptException 3 after a font change.
void CheckFontChange(void* hookData);
