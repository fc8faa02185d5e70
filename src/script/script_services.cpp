/*
 * Looks up archive entries by name, leaving copy untouched for a missing plain name, and drops the
 * variable snapshot at shutdown.
 */
#include "script/script_services.h"

#include <cstring>

#include "archive/archive.h"
#include "script/script_variables.h"

int ArchiveHasEntry(Archive* archive, const char* name, std::string* copy) {
    if (!name) name = "";
    int exists = ArchiveEntryExists(archive, name);
    if (copy && (exists || std::strpbrk(name, "/\\"))) *copy = name;
    return exists;
}

void CleanupScriptState() { ClearVariableSnapshot(); }
