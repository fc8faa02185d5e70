#pragma once
#include <string>

#include "script/node_list.h"

// One entry of a NameList.
struct NameListEntry : ListItem {
    explicit NameListEntry(const char* text) : name(text ? text : "") {}
    std::string name;
};

// Unique names in insertion order, compared without regard to ASCII case.
class NameList : public ItemList {
public:
    NameList() = default;

    // 1 when an entry equals name, else 0.
    int Contains(const char* name) const;
    // 1 when name was already there (nothing added), else 0 after appending a copy.
    int Add(const char* name);

    template <typename Visit>
    void ForEach(Visit&& visit) const {
        for (ListItem* item = Head(); item; item = item->Next()) visit(static_cast<NameListEntry*>(item)->name);
    }
};

// Base names (no folder, no extension) of the scripts that runs started with, and of the pictures
// the picture loader recorded. Both live for the whole process.
extern NameList SeenScriptNames;
extern NameList SeenPictureNames;

// Adds the base name of fileName to SeenPictureNames; answers NameList::Add's answer.
int MarkPictureSeen(const char* fileName);
// The base name of a path: folder, drive and extension removed.
std::string BaseNameOf(const std::string& path);
