/*
 * Keeps names in the order they were first added; Add scans the whole list, and the first spelling
 * stays.
 */
#include "screens/seen_lists.h"

#include <strings.h>

SeenPictureList* SeenPictures = nullptr;

bool NameSet::Contains(const char* name) const {
    for (const std::string& n : names_)
        if (strcasecmp(n.c_str(), name) == 0) return true;
    return false;
}

bool NameSet::Add(const char* name) {
    if (Contains(name)) return false;
    names_.emplace_back(name);
    return true;
}
