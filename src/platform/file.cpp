/*
 * Wraps POSIX file descriptors for plain reading and writing, for memory mapping and for replacing
 * a file in one step. File keeps its own position and passes it to pread and pwrite, so reads at
 * an offset do not disturb it. AtomicFile writes through a File to a temporary file beside the
 * target, and Commit flushes it and renames it over the target; without a Commit the destructor
 * deletes it. A simulated disk limit, shared by all files, cuts File::Write short to imitate a
 * full disk.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/files.h"

namespace platform {
namespace {

// Reads errno, so it must run before any clean-up call that could change it, such as unlink in
// Create. A null error is allowed.
void SetError(std::string* error, const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
}

// A temporary file is the final name, this suffix and the random letters of mkostemp.
constexpr std::string_view kTemporarySuffix = ".tmp";
// mkostemp requires exactly this run of six X at the end of the name, so the suffix has to come
// before it.
constexpr size_t kTemporaryRandomBytes = 6;

// Bytes the simulated disk still takes; negative when writes are not limited.
int64_t g_diskSpace = -1;

// How many of n bytes the simulated disk takes now.
size_t TakeDiskSpace(size_t n) {
    if (g_diskSpace < 0) return n;
    // With 10 bytes left a write of 25 gets 10, and the next one gets 0.
    size_t taken = std::min<uint64_t>(n, static_cast<uint64_t>(g_diskSpace));
    g_diskSpace -= static_cast<int64_t>(taken);
    return taken;
}

// Makes the rename itself durable, since the new name lives in the folder's data. Failures are
// ignored because the target has already been replaced by then.
void SyncFolderOf(const std::string& path) {
    std::string folder = FolderOf(path);
    int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

std::unique_ptr<File> File::Open(const std::string& path, Mode mode) {
    // Without O_NONBLOCK a FIFO would wait here for a writer; only regular files are kept.
    int flags = O_CLOEXEC | O_NONBLOCK | (mode == Mode::ReadExisting ? O_RDONLY : (O_RDWR | O_CREAT));
    // There is no O_TRUNC, so an existing file keeps its contents.
    int fd = open(path.c_str(), flags, 0644);
    if (fd < 0) return nullptr;
    struct stat st {};
    // Checks the opened descriptor rather than the path, so the file examined is the one kept.
    // Normal blocking mode is then restored.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    return std::unique_ptr<File>(new File(fd, mode != Mode::ReadExisting));
}

File::~File() { close(fd_); }

bool File::Size(uint64_t* size) const {
    struct stat st {};
    if (fstat(fd_, &st) != 0) return false;
    *size = static_cast<uint64_t>(st.st_size);
    return true;
}

bool File::Seek(int64_t offset, SeekFrom from) {
    int64_t base = 0;
    if (from == SeekFrom::Current) {
        base = static_cast<int64_t>(position_);
    } else if (from == SeekFrom::End) {
        uint64_t size = 0;
        if (!Size(&size)) return false;
        base = static_cast<int64_t>(size);
    }
    // Refuses a position before the start or beyond int64_t without computing an overflowing sum,
    // and leaves position_ unchanged. From 10, an offset of -11 fails. Positions past the end of
    // the file are accepted.
    if ((offset < 0 && base + offset < 0) || (offset > 0 && base > std::numeric_limits<int64_t>::max() - offset))
        return false;
    position_ = static_cast<uint64_t>(base + offset);
    return true;
}

// Repeats short reads until n bytes are in or the file ends. A count below n means end of file or
// an error, and the two are not told apart.
size_t File::ReadAt(uint64_t offset, void* buffer, size_t n) const {
    size_t done = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (done < n) {
        ssize_t got = pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

size_t File::Read(void* buffer, size_t n) {
    size_t done = ReadAt(position_, buffer, n);
    position_ += done;
    return done;
}

size_t File::Write(const void* buffer, size_t n) {
    const size_t allowed = TakeDiskSpace(n);
    size_t done = 0;
    const auto* in = static_cast<const uint8_t*>(buffer);
    while (done < allowed) {
        ssize_t put = pwrite(fd_, in + done, allowed - done, static_cast<off_t>(position_ + done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += static_cast<size_t>(put);
    }
    position_ += done;
    // Gives the caller the same errno as a disk that is really full, but only when the limit and
    // not pwrite stopped the write.
    if (done == allowed && allowed < n) errno = ENOSPC;
    return done;
}

bool File::SetSize(uint64_t size) { return ftruncate(fd_, static_cast<off_t>(size)) == 0; }

bool File::Sync() { return fsync(fd_) == 0; }

void SimulateDiskSpace(std::optional<uint64_t> bytes) {
    // The cap keeps a huge value from turning negative, which would mean no limit.
    g_diskSpace = bytes ? static_cast<int64_t>(std::min<uint64_t>(*bytes, INT64_MAX)) : -1;
}

size_t PageSize() {
    static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

std::unique_ptr<FileMapping> FileMapping::Map(const File& file, uint64_t offset, size_t length, bool writable) {
    uint64_t size = 0;
    if (length == 0 || offset % PageSize() != 0 || !file.Size(&size)) return nullptr;
    // Testing offset first keeps size - offset from wrapping. The range must lie inside the file,
    // as touching mapped pages past its end raises SIGBUS. For a size of 10000 and an offset of
    // 8192, at most 1808 bytes can be mapped.
    if (offset > size || length > size - offset) return nullptr;
    if (writable && !file.Writable()) return nullptr;
    int protection = writable ? (PROT_READ | PROT_WRITE) : PROT_READ;
    // MAP_SHARED carries writes through to the file. The mapping stays valid after the File is
    // closed.
    void* data = mmap(nullptr, length, protection, MAP_SHARED, file.Descriptor(), static_cast<off_t>(offset));
    if (data == MAP_FAILED) return nullptr;
    return std::unique_ptr<FileMapping>(new FileMapping(static_cast<uint8_t*>(data), length));
}

FileMapping::~FileMapping() { munmap(data_, length_); }

bool FileMapping::Flush() { return msync(data_, length_, MS_SYNC) == 0; }

AtomicFile::AtomicFile(std::unique_ptr<File> file, std::string tempPath, std::string path)
    : file_(std::move(file)), tempPath_(std::move(tempPath)), path_(std::move(path)) {}

bool IsAtomicTemporaryOf(std::string_view name, std::string_view final) {
    const size_t stem = final.size() + kTemporarySuffix.size();
    // The length test comes first, so the later substr calls stay in range. For "save.dat" the
    // name needs 8 + 4 + 6 = 18 characters, as in "save.dat.tmpAb3xY9".
    if (name.size() != stem + kTemporaryRandomBytes || name.substr(0, final.size()) != final ||
        name.substr(final.size(), kTemporarySuffix.size()) != kTemporarySuffix)
        return false;
    for (char c : name.substr(stem))
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

std::unique_ptr<AtomicFile> AtomicFile::Create(const std::string& path, std::string* error) {
    // The temporary file sits in the target's folder because rename cannot cross file systems.
    std::string pattern = path + std::string(kTemporarySuffix) + std::string(kTemporaryRandomBytes, 'X');
    // mkostemp writes the chosen letters over the X's, so it needs a writable, zero-terminated
    // buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        SetError(error, "cannot create a temporary file beside " + path);
        return nullptr;
    }
    close(fd);
    std::unique_ptr<File> file = File::Open(name.data(), File::Mode::ReadWriteCreate);
    if (!file) {
        SetError(error, "cannot open " + std::string(name.data()));
        unlink(name.data());
        return nullptr;
    }
    return std::unique_ptr<AtomicFile>(new AtomicFile(std::move(file), name.data(), path));
}

AtomicFile::~AtomicFile() {
    if (!committed_) unlink(tempPath_.c_str());
}

bool AtomicFile::Commit(std::string* error) {
    // mkostemp creates the file readable by its owner only, hence the fchmod. The data must reach
    // the disk before the rename, or a crash could leave the final name on incomplete contents.
    if (fchmod(file_->Descriptor(), 0644) != 0 || !file_->Sync()) {
        SetError(error, "cannot flush " + path_);
        return false;
    }
    if (rename(tempPath_.c_str(), path_.c_str()) != 0) {
        SetError(error, "cannot replace " + path_);
        return false;
    }
    // The temporary name no longer exists, so the destructor must not unlink it. After a failed
    // Commit the flag stays false and the destructor cleans up.
    committed_ = true;
    SyncFolderOf(path_);
    return true;
}

}  // namespace platform
