/*
 * Keeps each name once by scanning the whole list before appending, so the cost of Add grows with
 * the list.
 */
#include "script/name_list.h"

#include "base/misc.h"
#include "platform/text_encoding.h"

NameList SeenScriptNames;
NameList SeenPictureNames;

int NameList::Contains(const char* name) const {
    std::string_view wanted(name ? name : "");
    for (ListItem* item = Head(); item; item = item->Next())
        if (platform::EqualsNoCase(static_cast<NameListEntry*>(item)->name, wanted)) return 1;
    return 0;
}

int NameList::Add(const char* name) {
    if (Contains(name)) return 1;
    // A null position appends at the tail, and the list deletes the entry when it is destroyed.
    Insert(nullptr, new NameListEntry(name));
    return 0;
}

std::string BaseNameOf(const std::string& path) { return ReplacePathParts(path, "", "", nullptr, ""); }

int MarkPictureSeen(const char* fileName) { return SeenPictureNames.Add(BaseNameOf(fileName ? fileName : "").c_str()); }
