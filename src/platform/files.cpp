/*
 * Path lookup, whole-file reading and writing, and renaming on top of POSIX calls. Lookup resolves
 * a relative path one component at a time, each against the folder found so far, so the result
 * carries the spelling used on disk. Reading opens through File and then loops on its raw
 * descriptor, while writing hands everything to AtomicFile. No state is kept between calls;
 * failure is answered with nullopt, false or an empty list.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file.h"
#include "platform/text_encoding.h"

namespace platform {
namespace {

// The views point into path, so they are valid only as long as its characters are. Empty
// components are dropped: "a//b\c" gives a, b, c.
std::vector<std::string_view> SplitComponents(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    // Runs one step past the last character, so that a final component without a separator after
    // it is added too.
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/' || path[i] == '\\') {
            if (i > start) parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

std::string Join(const std::string& folder, std::string_view name) {
    std::string out = folder;
    // An empty folder adds no slash: "" and "x" give the relative "x", not "/x" in the root.
    if (!out.empty() && out.back() != '/') out.push_back('/');
    out.append(name);
    return out;
}

std::optional<std::string> FindEntryNoCase(const std::string& folder, std::string_view name) {
    std::string exact = Join(folder, name);
    struct stat st {};
    // The exact spelling goes first: it saves the folder scan and decides between "A.dat" and
    // "a.dat" when both exist. Otherwise the first match in readdir order is taken.
    if (lstat(exact.c_str(), &st) == 0) return exact;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return std::nullopt;
    std::optional<std::string> found;
    while (dirent* entry = readdir(dir)) {
        if (EqualsNoCase(entry->d_name, name)) {
            found = Join(folder, entry->d_name);
            break;
        }
    }
    closedir(dir);
    return found;
}

void SetError(std::string* error, const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
}

}  // namespace

std::optional<std::string> FindPathNoCase(const std::string& folder, std::string_view relative) {
    if (relative.empty() || relative[0] == '/' || relative[0] == '\\') return std::nullopt;
    if (relative.size() >= 2 && relative[1] == ':') return std::nullopt;
    std::vector<std::string_view> parts = SplitComponents(relative);
    if (parts.empty()) return std::nullopt;
    std::string current = folder;
    for (std::string_view part : parts) {
        // Tested for each component, so "a/../b" is refused as well as a leading "..".
        if (part == "..") return std::nullopt;
        if (part == ".") continue;
        std::optional<std::string> next = FindEntryNoCase(current, part);
        if (!next) return std::nullopt;
        current = *next;
    }
    return current;
}

bool PathExists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path) {
    std::unique_ptr<File> file = File::Open(path, File::Mode::ReadExisting);
    uint64_t size = 0;
    if (!file || !file->Size(&size)) return std::nullopt;
    std::vector<uint8_t> bytes;
    // The size serves only as a reservation. The loop reads until read answers 0, so a file that
    // grows or shrinks meanwhile is still taken as far as it goes.
    bytes.reserve(static_cast<size_t>(size));
    uint8_t buffer[65536];
    for (;;) {
        ssize_t n = read(file->Descriptor(), buffer, sizeof buffer);
        // A signal can interrupt read before any byte arrives; that is no failure, so the call is
        // repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error) {
    std::unique_ptr<AtomicFile> out = AtomicFile::Create(path, error);
    if (!out) return false;
    if (out->Output().Write(bytes.data(), bytes.size()) != bytes.size()) {
        SetError(error, "cannot write " + path);
        // Leaving without Commit destroys out, which removes the temporary file and leaves the old
        // one in place.
        return false;
    }
    return out->Commit(error);
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return names;
    while (dirent* entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        // The name is copied into a string, because the next readdir may overwrite the entry.
        if (name != "." && name != "..") names.emplace_back(name);
    }
    closedir(dir);
    return names;
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // Only these two codes lead to the fallback; others, such as EEXIST, are final and stay in
    // errno for the caller.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without RENAME_NOREPLACE: a hard link fails when the target exists.
    if (link(from.c_str(), to.c_str()) != 0) return false;
    // Between link and unlink both names lead to the same file; if unlink fails, both remain and
    // the answer is false.
    return unlink(from.c_str()) == 0;
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    // "a/b.txt" gives "a/" and "/b" gives "/".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace platform
