#pragma once
#include <string>
#include <vector>

class Archive3;
struct ArchiveDirEntry;

struct PackFile {
    std::string path;  // Shift-JIS, folders joined with '/'
    const ArchiveDirEntry* record;
};

// Every file entry reachable from the root (kind 3: every record): a folder's files in directory order,
// then its subfolders' contents, depth first.
// False with the reason when the folder tree loops, shares records, or is too deep to look up.
bool ListPackFiles(Archive3& pack, std::vector<PackFile>* files, std::string* error);
