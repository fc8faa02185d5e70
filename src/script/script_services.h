#pragma once
#include <string>

class Archive;

// 1 when the archive holds the entry, else 0. copy (when given) receives the name when the entry
// exists, and always when the name holds a folder separator.
int ArchiveHasEntry(Archive* archive, const char* name, std::string* copy);

// The end of the main loop: empties the page-start copy of the variables.
void CleanupScriptState();
