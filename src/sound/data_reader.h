#pragma once
#include <cstdint>
#include <memory>

#include "base/ref_counted.h"
#include "platform/file.h"

class Archive;

// A random-access byte source that a stream reads a little at a time. Used only with the sound lock held.
class DataReader : public RefCounted {
public:
    // Opens the named source (closing one that is open); 1 or 0.
    virtual int Open(const char* name) = 0;
    virtual int Close() = 0;
    // Up to n bytes at the position, which moves past them; 0 at the end or on failure.
    virtual uint32_t Read(void* buffer, uint32_t n) = 0;
    // whence 0 from the start, 1 from the position, 2 from the end.
    virtual void Seek(int32_t offset, int whence) = 0;
    virtual uint32_t Tell() = 0;
    virtual uint64_t GetSize() = 0;
};

// A plain file; a name that is not found as written is looked up without regard to ASCII case.
class FileReader : public DataReader {
public:
    FileReader() = default;
    ~FileReader() override;

    int Open(const char* name) override;
    int Close() override;
    uint32_t Read(void* buffer, uint32_t n) override;
    void Seek(int32_t offset, int whence) override;
    uint32_t Tell() override;
    uint64_t GetSize() override { return size_; }

private:
    std::unique_ptr<platform::File> file_;
    uint64_t size_ = 0;
};

// One entry of an archive, stored raw (a compressed entry cannot be streamed and does not open). Reads go
// to the archive's file at the reader's own position, so readers of one pack never disturb each other,
// and a seek outside the entry makes reads answer nothing rather than a neighbour's bytes.
class ArchiveEntryReader : public DataReader {
public:
    // A pack is shared (with a reference of the reader's own); a folder reader gets a private copy.
    explicit ArchiveEntryReader(Archive* archive);
    ~ArchiveEntryReader() override;

    int Open(const char* name) override;
    int Close() override;
    uint32_t Read(void* buffer, uint32_t n) override;
    void Seek(int32_t offset, int whence) override;
    uint32_t Tell() override;
    uint64_t GetSize() override { return size_; }

private:
    RefPtr<Archive> archive_;
    bool ownsArchive_ = false;
    uint64_t size_ = 0;     // 0 when no entry is open
    int64_t position_ = 0;  // in the archive's file
    int64_t entryStart_ = 0;
};

FileReader* CreateFileReader();
// Null without an archive.
ArchiveEntryReader* CreateArchiveEntryReader(Archive* archive);
