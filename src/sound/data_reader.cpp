/*
 * Gives streams one way to read from a plain file or from an uncompressed archive entry.
 * FileReader hands reads and seeks to a file of its own. ArchiveEntryReader keeps its own position
 * in the archive's file and checks it against the entry's range at each read. Open closes the
 * previous source first, so a failed Open leaves the reader closed with size 0.
 */
#include "sound/data_reader.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "archive/archive.h"
#include "platform/file.h"
#include "platform/files.h"
#include "platform/text_encoding.h"

namespace {

// The file a path names: as written, or else with every component after the leading root, "." and ".."
// ones matched without regard to ASCII case.
std::optional<std::string> ResolveFileNoCase(const std::string& path) {
    // The exact spelling wins, which also spares the folder search in the ordinary case.
    if (platform::IsRegularFile(path)) return path;
    size_t start = path.starts_with('/') ? 1 : 0;
    for (;;) {
        const size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) break;
        const std::string_view part = std::string_view(path).substr(start, end - start);
        // Stops at the first component that is a real name. "./../Snd/a.ogg" is split into the
        // folder "./../" and "Snd/a.ogg", and just the second part is searched without regard to
        // case.
        if (!part.empty() && part != "." && part != "..") break;
        start = end + 1;
    }
    std::string folder = path.substr(0, start);
    std::optional<std::string> found = platform::FindPathNoCase(folder, std::string_view(path).substr(start));
    // A folder that happens to match the name does not count.
    if (found && platform::IsRegularFile(*found)) return found;
    return std::nullopt;
}

platform::File::SeekFrom SeekFromOf(int whence) {
    switch (whence) {
        case 0:
            return platform::File::SeekFrom::Start;
        case 1:
            return platform::File::SeekFrom::Current;
        // FileReader::Seek lets through 0 to 2, so this case stands for 2.
        default:
            return platform::File::SeekFrom::End;
    }
}

}  // namespace

// --- FileReader ---

FileReader::~FileReader() = default;

int FileReader::Open(const char* name) {
    Close();
    if (!name) return 0;
    std::optional<std::string> path = ResolveFileNoCase(platform::Cp932ToUtf8(name));
    if (!path) return 0;
    std::unique_ptr<platform::File> file = platform::File::Open(*path, platform::File::Mode::ReadExisting);
    uint64_t size = 0;
    if (!file || !file->Size(&size)) return 0;
    // Taken over once the size is known, so file_ and size_ are set together or not at all.
    file_ = std::move(file);
    size_ = static_cast<uint32_t>(size);  // the size is kept in 32 bits
    return 1;
}

int FileReader::Close() {
    file_.reset();
    size_ = 0;
    return 1;
}

uint32_t FileReader::Read(void* buffer, uint32_t n) {
    if (!file_ || !buffer) return 0;
    return static_cast<uint32_t>(file_->Read(buffer, n));
}

void FileReader::Seek(int32_t offset, int whence) {
    if (file_ && whence >= 0 && whence <= 2) file_->Seek(offset, SeekFromOf(whence));
}

uint32_t FileReader::Tell() { return file_ ? static_cast<uint32_t>(file_->Tell()) : 0; }

FileReader* CreateFileReader() { return new FileReader; }

// --- ArchiveEntryReader ---

ArchiveEntryReader::ArchiveEntryReader(Archive* archive) {
    int32_t count = 0;
    // A directory marks the archive as a pack, whose file can be shared because reads name their
    // own position.
    if (ArchiveGetDirectory(archive, &count)) {
        archive_ = RefPtr<Archive>::Share(archive);
    } else {
        // A folder reader keeps one entry file open at a time: the stream needs one of its own.
        archive_ = RefPtr<Archive>::Adopt(OpenFolderArchive(ArchiveGetFolderPath(archive)));
        ownsArchive_ = true;
    }
}

ArchiveEntryReader::~ArchiveEntryReader() {
    // Has to come before the archive is closed, since ending the entry still uses it. Detach then
    // gives up the reference so that RefPtr does not release it a second time.
    Close();
    if (ownsArchive_) CloseArchive(archive_.Detach());
}

int ArchiveEntryReader::Open(const char* name) {
    Close();
    if (!name) return 0;
    const uint32_t size = ArchiveSelectEntry(archive_.Get(), name);
    // A missing entry and an empty one look the same here, and neither opens.
    if (size == 0) return 0;
    // A compressed entry decodes only as a whole: it cannot be streamed.
    if (archive_->GetUnpackedSize() != 0 || !ArchiveGetFileHandle(archive_.Get())) {
        // The selected entry is ended by hand, because size_ is still 0 and Close would skip it.
        ArchiveEndEntry(archive_.Get());
        return 0;
    }
    size_ = size;
    // Right after the selection the archive stands at the entry's first byte, from which all later
    // offsets are counted.
    entryStart_ = position_ = ArchiveTell(archive_.Get());
    return 1;
}

int ArchiveEntryReader::Close() {
    // size_ doubles as the open mark, so closing twice ends the entry once.
    if (size_ != 0) ArchiveEndEntry(archive_.Get());
    size_ = 0;
    return 1;
}

uint32_t ArchiveEntryReader::Read(void* buffer, uint32_t n) {
    // Looked up at every read: the archive owns its file.
    platform::File* file = size_ ? ArchiveGetFileHandle(archive_.Get()) : nullptr;
    const int64_t offset = position_ - entryStart_;
    if (!file || !buffer || offset < 0 || static_cast<uint64_t>(offset) >= size_) return 0;
    // With an entry of 100 bytes at 1000 and the position at 1090, a read of 50 is cut to 10. The
    // position moves to 1100, and the next read finds offset 100 and gives 0.
    const uint64_t count = std::min<uint64_t>(n, size_ - static_cast<uint64_t>(offset));
    const size_t got = file->ReadAt(static_cast<uint64_t>(position_), buffer, static_cast<size_t>(count));
    position_ += static_cast<int64_t>(got);
    return static_cast<uint32_t>(got);
}

// Positions outside the entry are accepted and left for Read to answer with 0. For that same
// entry, whence 2 with offset -10 gives 1090.
void ArchiveEntryReader::Seek(int32_t offset, int whence) {
    switch (whence) {
        case 0:
            position_ = entryStart_ + offset;
            break;
        case 1:
            position_ += offset;
            break;
        case 2:
            position_ = entryStart_ + static_cast<int64_t>(size_) + offset;
            break;
        default:
            break;
    }
}

uint32_t ArchiveEntryReader::Tell() { return static_cast<uint32_t>(position_ - entryStart_); }

ArchiveEntryReader* CreateArchiveEntryReader(Archive* archive) {
    // The constructor uses the archive without a check, so null is stopped here.
    return archive ? new ArchiveEntryReader(archive) : nullptr;
}
