/*
 * Copies by length into a block one byte longer than the text, so empty text gets one too.
 */
#include "script/heap_text.h"

#include <cstdlib>
#include <cstring>
#include <new>

char* CopyToHeap(std::string_view text) {
    auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (!copy) throw std::bad_alloc();
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}
