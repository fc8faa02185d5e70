#pragma once
#include <string_view>

// A malloc copy of text with its NUL, for the records that free their texts with free. Never null:
// a failed allocation throws std::bad_alloc.
char* CopyToHeap(std::string_view text);
