#pragma once
#include <string_view>

#include "script/script_reader.h"

// A name that a script can write as one word (what the lexer reads as a name: letters, digits, '_' and
// '@'). Picture codes and cue names become file paths, so nothing else may reach one.
constexpr bool IsScriptWord(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!IsScriptNameChar(static_cast<unsigned char>(c))) return false;
    return true;
}
