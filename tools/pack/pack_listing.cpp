/*
 * Lists the file records of a pack with their full paths. Kind 3 is a flat run of records; in
 * other kinds record 0 is the root, and the walk follows each folder's range of records with an
 * explicit stack. The results point into the directory the pack handed out, so they are usable
 * only as long as it is.
 */
#include "pack_listing.h"

#include "archive/archive_pack.h"

namespace {

struct Pending {
    uint32_t index;
    std::string prefix;
};

}  // namespace

bool ListPackFiles(Archive3& pack, std::vector<PackFile>* files, std::string* error) {
    files->clear();
    int32_t count = 0;
    const ArchiveDirEntry* records = pack.GetDirectory(&count);
    if (pack.Kind() == 3) {
        for (int32_t i = 0; i < count; ++i) files->push_back({pack.EntryName(records[i]), &records[i]});
        return true;
    }
    if (count == 0) return true;
    std::vector<bool> seen(static_cast<size_t>(count), false);
    // Children are pushed in reverse so that they come off the stack in directory order.
    std::vector<Pending> stack{{0, ""}};
    seen[0] = true;
    while (!stack.empty()) {
        Pending folder = std::move(stack.back());
        stack.pop_back();
        const ArchiveDirEntry& record = records[folder.index];
        // A folder record holds the index of its first child in firstSector and the child count in
        // unpackedSize: 5 and 3 mean records 5, 6 and 7. The 64-bit sum cannot wrap past the check
        // below.
        uint64_t end = static_cast<uint64_t>(record.firstSector) + record.unpackedSize;
        if (end > static_cast<uint64_t>(count)) {
            *error = "folder range past the directory";
            return false;
        }
        std::vector<Pending> subfolders;
        for (uint32_t i = record.firstSector; i < end; ++i) {
            std::string path = folder.prefix + pack.EntryName(records[i]);
            if (!pack.IsFolder(records[i])) {
                files->push_back({path, &records[i]});
                continue;
            }
            if (seen[i]) {
                *error = "the folder tree loops or shares records";
                return false;
            }
            // Marked folders cannot be queued again, which bounds the walk.
            seen[i] = true;
            if (path.size() + 1 > kMaxPathPart) {
                *error = "folders nested too deep to be looked up";
                return false;
            }
            subfolders.push_back({i, path + "/"});
        }
        // Depth first: a folder's files come before its subfolders' contents.
        for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) stack.push_back(std::move(*it));
    }
    return true;
}
