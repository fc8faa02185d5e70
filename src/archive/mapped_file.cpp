/*
 * Gives access to byte ranges of a file at offsets that need no alignment. Attach or Open must
 * succeed before Map, and each Map call drops the view before it.
 */
#include "archive/mapped_file.h"

#include <algorithm>

namespace {

constexpr size_t kZeroBlockSize = 32768;
const uint8_t kZeroBlock[kZeroBlockSize] = {};

size_t RoundToPages(size_t granularity) {
    size_t page = platform::PageSize();
    if (granularity < page) return page;
    // With 4096-byte pages, 5000 becomes 8192.
    return (granularity + page - 1) / page * page;
}

}  // namespace

bool ExtendFileWithZeros(platform::File& file, uint64_t count) {
    while (count > 0) {
        size_t piece = static_cast<size_t>(std::min<uint64_t>(count, kZeroBlockSize));
        size_t written = file.Write(kZeroBlock, piece);
        if (written == 0) return false;
        // A partial write is not a failure; the loop goes on with the rest.
        count -= written;
    }
    return true;
}

MappedFile::MappedFile(size_t granularity) : granularity_(RoundToPages(granularity)) {}

MappedFile::~MappedFile() { Release(); }

void MappedFile::Release() {
    // The view is dropped before the file it was made from.
    view_.reset();
    data_ = nullptr;
    length_ = 0;
    file_ = nullptr;
    ownedFile_.reset();
    fileSize_ = 0;
}

int MappedFile::Attach(platform::File* file, int mode) {
    // Tested before Release, so a bad mode leaves the current file attached.
    if (mode != 0 && mode != 1) return 0;
    Release();
    if (!file || (mode == 1 && !file->Writable()) || !file->Size(&fileSize_)) return 0;
    file_ = file;
    mode_ = mode;
    return 1;
}

int MappedFile::Open(const char* path, int mode) {
    if (mode != 0 && mode != 1) return 0;
    Release();
    auto file = platform::File::Open(
        path, mode == 0 ? platform::File::Mode::ReadExisting : platform::File::Mode::ReadWriteCreate);
    if (!file || !Attach(file.get(), mode)) return 0;
    // Ownership is taken only after Attach, whose Release would reset ownedFile_.
    ownedFile_ = std::move(file);
    return 1;
}

bool MappedFile::GrowTo(uint64_t size) {
    // The grow routine writes at the current position, so that must be the old end. Map calls this
    // only for a size beyond fileSize_; a smaller one would wrap the subtraction below.
    if (!file_->Seek(static_cast<int64_t>(fileSize_), platform::File::SeekFrom::Start)) return false;
    // Real zero blocks, not a sparse end: a full disk then fails here instead of faulting in the mapping.
    if (!grow(*file_, size - fileSize_) || !file_->SetSize(size) || !file_->Size(&fileSize_)) return false;
    return fileSize_ >= size;
}

uint8_t* MappedFile::Map(uint64_t offset, size_t length) {
    view_.reset();
    data_ = nullptr;
    length_ = 0;
    if (!file_ || length == 0 || offset > UINT64_MAX - length) return nullptr;
    if (mode_ == 1 && offset + length > fileSize_ && !GrowTo(offset + length)) return nullptr;
    // Offset 70000 with granularity 65536 gives start 65536 and lead 4464, so the pointer handed
    // out lies 4464 bytes into the view.
    uint64_t start = offset - offset % granularity_;
    size_t lead = static_cast<size_t>(offset - start);
    view_ = platform::FileMapping::Map(*file_, start, length + lead, mode_ == 1);
    if (!view_) return nullptr;
    data_ = view_->Data() + lead;
    length_ = length;
    return data_;
}

int MappedFile::Close() {
    Release();
    return 1;
}
