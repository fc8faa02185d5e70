/*
 * Keeps names in the order they were added, with an upper-case key set beside them that answers
 * lookups and stops duplicates.
 */
#include "screens/seen_lists.h"

#include "platform/text_encoding.h"

SeenPictureList* SeenPictures = nullptr;

namespace {

// Every byte folded as the case-blind comparison of names folds it.
std::string KeyOf(const char* name) {
    std::string key(name);
    for (char& c : key) c = platform::AsciiUpper(c);
    return key;
}

}  // namespace

bool NameSet::Contains(const char* name) const { return keys_.count(KeyOf(name)) != 0; }

bool NameSet::Add(const char* name) {
    // The key set decides: after "Abc", adding "ABC" changes neither container and gives false.
    if (!keys_.insert(KeyOf(name)).second) return false;
    names_.emplace_back(name);
    return true;
}

void NameSet::Clear() {
    names_.clear();
    keys_.clear();
}

void NameSet::Reserve(size_t count) {
    names_.reserve(count);
    keys_.reserve(count);
}
