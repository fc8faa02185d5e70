#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// One open file with a position of its own: reads and writes go through pread/pwrite at that position,
// so several users may share the descriptor as long as each sets the position before it reads.
class File {
public:
    enum class Mode {
        ReadExisting,     // read only; the file must exist
        ReadWriteCreate,  // read and write; created (empty) when missing
    };
    enum class SeekFrom { Start, Current, End };

    // Answers null when the file cannot be opened, or when it is not a regular file.
    static std::unique_ptr<File> Open(const std::string& path, Mode mode);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    int Descriptor() const { return fd_; }
    bool Writable() const { return writable_; }

    // Size on disk now; false when it cannot be read.
    bool Size(uint64_t* size) const;

    uint64_t Tell() const { return position_; }
    // Moves the position; a target before the start is refused (false, position unchanged).
    bool Seek(int64_t offset, SeekFrom from);

    // Reads up to n bytes at the position and advances by what was read (short at the end of the file).
    size_t Read(void* buffer, size_t n);
    // Reads up to n bytes at offset without moving the position.
    size_t ReadAt(uint64_t offset, void* buffer, size_t n) const;
    // Writes n bytes at the position and advances; answers the count written (less than n on failure).
    size_t Write(const void* buffer, size_t n);
    // Cuts or extends the file to size.
    bool SetSize(uint64_t size);
    bool Sync();

private:
    File(int fd, bool writable) : fd_(fd), writable_(writable) {}

    int fd_;
    bool writable_;
    uint64_t position_ = 0;
};

// A mapped range of a file (unmapped on destruction). The range must lie inside the file: mappings past
// the end are refused, since touching them would fault.
class FileMapping {
public:
    // offset must be a multiple of PageSize(); answers null for an empty range or one past the end.
    static std::unique_ptr<FileMapping> Map(const File& file, uint64_t offset, size_t length, bool writable);
    ~FileMapping();
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    uint8_t* Data() const { return data_; }
    size_t Length() const { return length_; }
    // Writes a writable mapping back to the file.
    bool Flush();

private:
    FileMapping(uint8_t* data, size_t length) : data_(data), length_(length) {}

    uint8_t* data_;
    size_t length_;
};

size_t PageSize();

// For tests: the disk takes only `bytes` more bytes of File::Write, then writes fail with ENOSPC as on a
// full disk; nullopt lifts the limit.
void SimulateDiskSpace(std::optional<uint64_t> bytes);

// name (a file name without folder) is a temporary file that AtomicFile made for the file `final`.
bool IsAtomicTemporaryOf(std::string_view name, std::string_view final);

// A file written beside its final path and renamed over it only by Commit, so that a failure or a crash
// leaves the old file (or none) in place. Without Commit the temporary file is removed.
class AtomicFile {
public:
    static std::unique_ptr<AtomicFile> Create(const std::string& path, std::string* error = nullptr);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    File& Output() { return *file_; }
    // fsync, rename over the final path, fsync of the folder.
    bool Commit(std::string* error = nullptr);

private:
    AtomicFile(std::unique_ptr<File> file, std::string tempPath, std::string path);

    std::unique_ptr<File> file_;
    std::string tempPath_;
    std::string path_;
    bool committed_ = false;
};

}  // namespace platform
