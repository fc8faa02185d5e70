#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/file.h"

// Appends count zero bytes at the file's position, in pieces of at most 32 KiB; false when a write fails.
bool ExtendFileWithZeros(platform::File& file, uint64_t count);

// Maps any byte range of a file, aligning the view to a granularity. Mode 0 maps read-only and never past
// the end of the file; mode 1 maps for writing and first grows the file with zeros to cover the range.
class MappedFile {
public:
    using GrowRoutine = bool (*)(platform::File& file, uint64_t count);
    static constexpr size_t kDefaultGranularity = 65536;

    // A granularity that is not a multiple of the page size is rounded up to one.
    explicit MappedFile(size_t granularity = kDefaultGranularity);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Takes a file that stays the caller's; 0 for a mode other than 0 and 1 or a file it cannot use.
    int Attach(platform::File* file, int mode);
    // Opens the file itself (mode 0: existing, read-only; mode 1: read-write, created when missing).
    int Open(const char* path, int mode);
    // Pointer to the byte at offset, valid for length bytes until the next Map or Close; null when the
    // view cannot be made (empty range, past the end in mode 0, growth failed).
    uint8_t* Map(uint64_t offset, size_t length);
    int Close();

    uint8_t* Data() const { return data_; }
    size_t Length() const { return length_; }
    uint64_t FileSize() const { return fileSize_; }
    const uint8_t* View() const { return view_ ? view_->Data() : nullptr; }
    size_t ViewLength() const { return view_ ? view_->Length() : 0; }
    size_t Granularity() const { return granularity_; }

    GrowRoutine grow = ExtendFileWithZeros;

private:
    void Release();
    bool GrowTo(uint64_t size);

    std::unique_ptr<platform::FileMapping> view_;
    std::unique_ptr<platform::File> ownedFile_;
    platform::File* file_ = nullptr;  // ownedFile_ or the caller's
    uint64_t fileSize_ = 0;
    int mode_ = 0;
    uint8_t* data_ = nullptr;
    size_t length_ = 0;
    size_t granularity_;
};
