/*
 * Serves entries straight from the files below a folder. EntryPath turns an entry name into a path
 * on disk, and both OpenEntryFile and MapEntry start from it. SelectEntry keeps the opened file in
 * file_ for GetStoredSize, ReadEntry and SeekSector, which answer 0 or null until a selection has
 * succeeded. MapEntry and ExtractEntry open files of their own and leave the selection alone.
 */
#include "archive/archive_folder.h"

#include <cstring>

#include "archive/mapped_file.h"
#include "platform/file.h"
#include "platform/files.h"
#include "platform/text_encoding.h"

FolderArchive::~FolderArchive() = default;

int FolderArchive::Open(const char* folder) {
    Close();
    folder_ = folder ? folder : "";
    path_ = *folder_;
    return 1;
}

void FolderArchive::Close() {
    EndEntry();
    folder_.reset();
}

std::optional<std::string> FolderArchive::EntryPath(const char* name) const {
    if (!folder_ || !name) return std::nullopt;
    return platform::FindPathNoCase(*folder_, platform::Cp932ToUtf8(name));
}

std::unique_ptr<platform::File> FolderArchive::OpenEntryFile(const char* name) const {
    std::optional<std::string> path = EntryPath(name);
    // Open refuses folders: a folder is never answered as an entry.
    return path ? platform::File::Open(*path, platform::File::Mode::ReadExisting) : nullptr;
}

// The returned mapping owns its file, so it outlives EndEntry, Close and later selections. An
// empty file gives null, because Map refuses a length of 0.
std::unique_ptr<MappedFile> FolderArchive::MapEntry(const char* name) {
    std::optional<std::string> path = EntryPath(name);
    auto mapping = std::make_unique<MappedFile>();
    if (!path || !mapping->Open(path->c_str(), 0)) return nullptr;
    if (!mapping->Map(0, static_cast<size_t>(mapping->FileSize()))) return nullptr;
    return mapping;
}

bool FolderArchive::SelectEntry(const char* name) {
    // The old selection goes first, so a failed lookup leaves nothing selected instead of the
    // previous entry.
    EndEntry();
    file_ = OpenEntryFile(name);
    return file_ != nullptr;
}

void FolderArchive::EndEntry() { file_.reset(); }

uint32_t FolderArchive::GetStoredSize() {
    uint64_t size = 0;
    // A file too large for a 32-bit size cannot be an entry.
    if (!file_ || !file_->Size(&size) || size > UINT32_MAX) return 0;
    return static_cast<uint32_t>(size);
}

void* FolderArchive::ReadByName(const char* name, void* buffer, uint32_t n, uint32_t* sizeOut) {
    if (sizeOut) *sizeOut = 0;
    return nullptr;
}

void* FolderArchive::ReadEntry(const ArchiveDirEntry* record, void* buffer, uint32_t n, uint32_t* sizeOut) {
    if (sizeOut) *sizeOut = 0;
    if (!file_ || !buffer) return nullptr;
    // An n of 0 asks for the whole entry, so buffer must then hold GetStoredSize() bytes. Reading
    // starts at byte 0 wherever SeekSector left the position.
    if (n == 0) n = GetStoredSize();
    file_->Seek(0, platform::File::SeekFrom::Start);
    if (file_->Read(buffer, n) != n) return nullptr;
    if (sizeOut) *sizeOut = n;
    return buffer;
}

int32_t FolderArchive::SeekSector(int32_t n, int whence) {
    if (!file_ || (whence != 0 && whence != 1)) return 0;
    int64_t base = whence == 0 ? 0 : static_cast<int64_t>(file_->Tell());
    // Computed in 64 bits, as the product can exceed 32. With whence 1, position 5000 and n 1, the
    // target is 7048 and the answer 3, rounded down; 0 means either failure or sector 0.
    int64_t target = base + static_cast<int64_t>(n) * kSectorSize;
    if (target < 0 || !file_->Seek(target, platform::File::SeekFrom::Start)) return 0;
    return static_cast<int32_t>(target / kSectorSize);
}

const ArchiveDirEntry* FolderArchive::GetDirectory(int32_t* countOut) {
    if (countOut) *countOut = 0;
    return nullptr;
}

// Answers 0 when done, 1 when the entry cannot be opened, 2 when the output cannot be created or
// committed, and 3 when sizing or mapping fails.
int FolderArchive::ExtractEntry(const char* name, const char* outputPath) {
    std::unique_ptr<platform::File> entry = OpenEntryFile(name);
    if (!entry) return 1;
    auto output = platform::AtomicFile::Create(outputPath ? outputPath : "");
    if (!output) return 2;
    uint64_t size = 0;
    if (!entry->Size(&size)) return 3;
    // An empty entry cannot be mapped, so it skips the copy and still commits an empty output. The
    // block's end also drops both mappings before Commit runs.
    if (size > 0) {
        MappedFile source;
        MappedFile target;
        const uint8_t* in = source.Attach(entry.get(), 0) ? source.Map(0, size) : nullptr;
        uint8_t* out = target.Attach(&output->Output(), 1) ? target.Map(0, size) : nullptr;
        if (!in || !out) return 3;
        std::memcpy(out, in, size);
    }
    return output->Commit() ? 0 : 2;
}
