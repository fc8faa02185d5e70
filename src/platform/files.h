#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Finds a relative data path under folder, comparing each component without regard to ASCII case
// ('\' and '/' both separate). Absolute paths, drive letters and ".." components are refused.
// Answers the real path on disk, or nullopt.
std::optional<std::string> FindPathNoCase(const std::string& folder, std::string_view relative);

// An entry of that name exists, of any kind (a link is not followed).
bool PathExists(const std::string& path);
bool IsRegularFile(const std::string& path);
bool IsDirectory(const std::string& path);

// Whole file into memory; nullopt when it cannot be read or is not a regular file (nothing waits on a
// FIFO or a device).
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path);

// Replaces path with bytes so that a crash leaves either the old or the new file:
// temporary file in the same folder, fsync, rename, fsync of the folder. Answers false and
// fills error (when given) on failure; the old file is then untouched.
bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// The names of a folder's entries but "." and ".."; empty when it cannot be read.
std::vector<std::string> FolderEntries(const std::string& folder);

// Renames from to to, failing (errno EEXIST) when to exists.
bool RenameNoReplace(const std::string& from, const std::string& to);

// The folder part of a '/' path including its last '/', or "" when it has none.
std::string FolderOf(const std::string& path);

}  // namespace platform
