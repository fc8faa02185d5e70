/*
 * Reads entries out of data packs: it opens a pack, checks its header and directory, and finds,
 * reads, decodes, maps or extracts entries by name. OpenArchive picks a reader from the kind byte,
 * and Open then loads the directory and builds the name index. SelectEntry sets the current entry
 * and the file position, which the size queries, Read, ReadDecode and SeekSector work from.
 * Callers sharing one archive therefore share one selection and one position. The free functions
 * at the end wrap these calls and handle compressed and raw entries alike.
 */
#include "archive/archive.h"

#include <algorithm>
#include <cstring>

#include "archive/archive_folder.h"
#include "archive/archive_pack.h"
#include "archive/lzss.h"
#include "archive/mapped_file.h"
#include "base/misc.h"
#include "platform/file.h"

namespace {

// Reports no error of its own: the null result means success, and input that ends early shows as
// zeros at the end of the output.
const char* LzssDecoder(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize) {
    size_t written = LzssDecode(out, outSize, in, inSize);
    // A short stream leaves zeros, never what the buffer held before.
    std::memset(out + written, 0, outSize - written);
    return nullptr;
}

// The name may be null, because LoadEntry reports a null name through this function.
[[noreturn]] void RaiseNotFound(const char* name) {
    RaiseError("archive", __LINE__, 0, "File not found '%s'.", name ? name : "");
}

[[noreturn]] void RaiseBrokenPack(const std::string& path) {
    RaiseError("archive", __LINE__, 0, "ArchiveOpen: broken archive '%s'.", path.c_str());
}

[[noreturn]] void RaiseReadError(const char* name) {
    RaiseError("archive", __LINE__, 0, "ArchiveRead: read error '%s'.", name ? name : "");
}

}  // namespace

// Defined here because the header only forward-declares platform::File, and unique_ptr needs the
// complete type to delete it.
Archive::~Archive() = default;

// The base class describes kind 3. Open, BuildIndex and FindEntry take header size, record size
// and name width from here, so a reader with another format has to override it.
const PackLayout& Archive::Layout() const { return *LayoutOfKind(3); }

Archive::EntryDecoder Archive::Decoder() const { return LzssDecoder; }

void Archive::SetDirectoryBuffer(std::vector<ArchiveDirEntry> records) { directory_ = std::move(records); }

void Archive::RaiseBroken() const { RaiseBrokenPack(path_); }

int Archive::Open(const char* path) {
    // Stored before anything can fail, because the error messages quote it.
    path_ = path ? path : "";
    currentEntry_ = -1;
    file_ = platform::File::Open(path_, platform::File::Mode::ReadExisting);
    if (!file_) RaiseError("archive", __LINE__, 0, "ArchiveOpen: File not found '%s'.", path_.c_str());
    try {
        const PackLayout& layout = Layout();
        uint64_t fileSize = 0;
        uint8_t header[8] = {};
        // The size is tested before the read, and the read has to deliver the whole header. The
        // buffer holds 8 bytes, so a layout's header must not be larger.
        if (!file_->Size(&fileSize) || fileSize < layout.headerSize ||
            file_->ReadAt(0, header, layout.headerSize) != layout.headerSize || header[1] != layout.kind)
            RaiseBroken();
        flags_ = header[0];
        entryCount_ = ReadLe16(header + 2);
        size_t directoryBytes = static_cast<size_t>(entryCount_) * layout.recordSize;
        // The header check above guarantees that the subtraction cannot go below zero. Testing
        // before the allocation keeps a damaged count from asking for a directory larger than the
        // file.
        if (fileSize - layout.headerSize < directoryBytes) RaiseBroken();
        std::vector<uint8_t> bytes(directoryBytes);
        if (file_->ReadAt(layout.headerSize, bytes.data(), directoryBytes) != directoryBytes) RaiseBroken();
        // Works on the raw bytes, so it has to come before the records are decoded.
        if (flags_ & kFlagScrambled) ScrambleRecords(layout, bytes.data(), bytes.size());
        directory_.resize(static_cast<size_t>(entryCount_));
        for (int32_t i = 0; i < entryCount_; ++i)
            directory_[static_cast<size_t>(i)] = DecodeRecord(layout, bytes.data() + i * layout.recordSize);
        // The 32-bit size at offset 4 exists only in headers longer than 4 bytes; shorter ones
        // pass 0.
        ReadExtra(fileSize, layout.headerSize > 4 ? ReadLe32(header + 4) : 0, layout.headerSize + directoryBytes);
        CheckDirectory(fileSize);
        // Comes last so that names are indexed only for a directory that passed the checks.
        BuildIndex();
    } catch (...) {
        // Brings the object back to its empty state before the error goes on, so no half-read
        // directory stays behind.
        Close();
        throw;
    }
    return 1;
}

void Archive::CheckDirectory(uint64_t fileSize) {
    for (const ArchiveDirEntry& record : directory_) {
        if (IsFolderRecord(record)) {
            // For a folder, firstSector is the index of its first child and unpackedSize the
            // number of children. First 10 with 5 children needs at least 15 records. The 64-bit
            // sum keeps large values from wrapping round to a small one.
            if (static_cast<uint64_t>(record.firstSector) + record.unpackedSize > static_cast<uint64_t>(entryCount_))
                RaiseBroken();
            continue;
        }
        // An empty entry holds no bytes, wherever its sector points.
        if (record.storedSize > 0 &&
            (record.firstSector >= kSectorLimit || EntryStart(record) + record.storedSize > fileSize))
            RaiseBroken();
        // Bounds the memory that a damaged record can make LoadEntry or ArchiveReadCurrent
        // allocate. It also rejects an entry that claims unpacked bytes but stores none, since its
        // limit is 0.
        if (record.unpackedSize > static_cast<uint64_t>(record.storedSize) * kMaxInflateRatio) RaiseBroken();
    }
}

// Leaves an object that finds no entry and reports sizes of 0; calling it again does no harm.
// Pointers from GetDirectory, GetCurrentEntry and GetFileHandle end here.
void Archive::Close() {
    file_.reset();
    index_.Clear();
    indexed_ = false;
    directory_.clear();
    directory_.shrink_to_fit();
    entryCount_ = 0;
    currentEntry_ = -1;
}

uint32_t Archive::Tell() { return file_ ? static_cast<uint32_t>(file_->Tell()) : 0; }

ArchiveFileHandle Archive::GetFileHandle() { return file_.get(); }

void Archive::Reserved() {}

// Hashes the full padded name field with seed 0. FindEntry has to hash its query with the same
// width and seed, or look-ups miss.
void Archive::BuildIndex() {
    const size_t width = Layout().nameWidth;
    index_.Reset(directory_.size());
    for (size_t i = 0; i < directory_.size(); ++i)
        index_.Insert(HashFoldedName({reinterpret_cast<const char*>(directory_[i].name), width}, 0),
                      static_cast<int32_t>(i));
    indexed_ = true;
}

int32_t Archive::FindEntry(const ArchiveDirEntry* records, int32_t count, const char* name) {
    if (!records || !name) return -1;
    PaddedName query(name, Layout().nameWidth);
    if (Indexed(records, count))
        return index_.Find(HashFoldedName({reinterpret_cast<const char*>(query.bytes), query.width}, 0),
                           [&](int32_t i) { return NameFieldMatches(records[i].name, query, false); });
    for (int32_t i = 0; i < count; ++i)
        if (NameFieldMatches(records[i].name, query, false)) return i;
    return -1;
}

// The upper bound matters after Close, when the count is 0. Callers take null as "nothing
// selected".
const ArchiveDirEntry* Archive::Current() const {
    if (currentEntry_ < 0 || currentEntry_ >= entryCount_) return nullptr;
    return &directory_[static_cast<size_t>(currentEntry_)];
}

std::unique_ptr<MappedFile> Archive::MapEntry(const char* name) {
    int32_t index = FindEntry(directory_.data(), entryCount_, name);
    if (index < 0 || !file_) return nullptr;
    const ArchiveDirEntry& record = directory_[static_cast<size_t>(index)];
    auto mapping = std::make_unique<MappedFile>();
    if (!mapping->Attach(file_.get(), 0) || !mapping->Map(EntryStart(record), record.storedSize)) return nullptr;
    return mapping;
}

bool Archive::SelectEntry(const char* name) {
    // A failed look-up also drops the previous selection, so the sizes answer 0 afterwards instead
    // of describing the old entry.
    currentEntry_ = file_ ? FindEntry(directory_.data(), entryCount_, name) : -1;
    if (currentEntry_ < 0) return false;
    currentName_ = name;
    file_->Seek(static_cast<int64_t>(EntryStart(*Current())), platform::File::SeekFrom::Start);
    return true;
}

// Nothing to end in this reader: the selection and the file position stay as they are.
void Archive::EndEntry() {}

uint32_t Archive::GetStoredSize() { return Current() ? Current()->storedSize : 0; }

uint32_t Archive::GetUnpackedSize() { return Current() ? Current()->unpackedSize : 0; }

void Archive::ReadDecode(void* buffer) {
    const ArchiveDirEntry* record = Current();
    // A raw entry has an unpacked size of 0 and leaves the buffer untouched; its bytes come
    // through Read.
    if (!record || !buffer || record->unpackedSize == 0) return;
    // Always from the entry's first byte, wherever the position was moved since the selection.
    MappedFile mapping;
    const uint8_t* in = nullptr;
    // If the mapping fails, the decoder gets a null pointer with size 0, so a decoder has to
    // accept empty input.
    if (mapping.Attach(file_.get(), 0)) in = mapping.Map(EntryStart(*record), record->storedSize);
    const char* error = Decoder()(in, in ? record->storedSize : 0, static_cast<uint8_t*>(buffer), record->unpackedSize);
    if (error)
        RaiseError("archive", __LINE__, 0, "%s::ReadDecode: inflate error '%s' in '%s' of '%s'.", ReaderName(), error,
                   currentName_.c_str(), path_.c_str());
}

// Does not stop at the end of the entry. The caller has to limit n by the stored size, or the read
// runs on into whatever follows in the pack.
uint32_t Archive::Read(void* buffer, uint32_t n) {
    if (!file_ || !buffer) return 0;
    return static_cast<uint32_t>(file_->Read(buffer, n));
}

void* Archive::ReadByName(const char* name, void* buffer, uint32_t n, uint32_t* sizeOut) {
    int32_t index = FindEntry(directory_.data(), entryCount_, name);
    if (index >= 0) return ReadEntry(&directory_[static_cast<size_t>(index)], buffer, n, sizeOut);
    if (sizeOut) *sizeOut = 0;
    return nullptr;
}

void* Archive::ReadEntry(const ArchiveDirEntry* record, void* buffer, uint32_t n, uint32_t* sizeOut) {
    if (sizeOut) *sizeOut = 0;
    if (!record || !buffer || !file_) return nullptr;
    // The stored size is a default and not a limit: a larger n reads past the entry, and the
    // buffer must hold all of it. Compressed entries arrive undecoded.
    if (n == 0) n = record->storedSize;
    // Moves the shared file position but leaves the current entry as it was, so a sequential read
    // of the selected entry has to select it again.
    file_->Seek(static_cast<int64_t>(EntryStart(*record)), platform::File::SeekFrom::Start);
    if (file_->Read(buffer, n) != n) return nullptr;
    if (sizeOut) *sizeOut = n;
    return buffer;
}

int32_t Archive::SeekSector(int32_t n, int whence) {
    const ArchiveDirEntry* record = Current();
    if (!record || (whence != 0 && whence != 1)) return 0;
    int64_t base = whence == 0 ? static_cast<int64_t>(EntryStart(*record)) : static_cast<int64_t>(file_->Tell());
    int64_t target = base + static_cast<int64_t>(n) * kSectorSize;
    if (target < 0 || !file_->Seek(target, platform::File::SeekFrom::Start)) return 0;
    // Answers the sector relative to the entry's start. For an entry at sector 10, n 2 from the
    // start seeks to byte 24576 and answers 2; n 1 from byte 21000 seeks to 23048 and answers 1.
    // Failure answers 0 as well, the same as a move to the first sector.
    return static_cast<int32_t>(target / kSectorSize - record->firstSector);
}

int Archive::IsReady() { return 1; }

const ArchiveDirEntry* Archive::GetDirectory(int32_t* countOut) {
    if (countOut) *countOut = entryCount_;
    return directory_.data();
}

const ArchiveDirEntry* Archive::GetCurrentEntry() { return Current(); }

int Archive::ExtractEntry(const char* name, const char* outputPath) {
    int32_t index = FindEntry(directory_.data(), entryCount_, name);
    if (index < 0 || !file_) return 1;
    const ArchiveDirEntry& record = directory_[static_cast<size_t>(index)];
    auto output = platform::AtomicFile::Create(outputPath ? outputPath : "");
    if (!output) return 2;
    // An entry without bytes skips the mappings, since an empty range cannot be mapped, and is
    // committed as an empty file.
    if (record.storedSize > 0 || record.unpackedSize > 0) {
        MappedFile source;
        MappedFile target;
        size_t outSize = record.unpackedSize ? record.unpackedSize : record.storedSize;
        const uint8_t* in = nullptr;
        if (source.Attach(file_.get(), 0)) in = source.Map(EntryStart(record), record.storedSize);
        uint8_t* out = nullptr;
        if (target.Attach(&output->Output(), 1)) out = target.Map(0, outSize);
        if (!in || !out) return 3;
        // An unpacked size of 0 marks a raw entry, for which outSize is the stored size.
        if (record.unpackedSize == 0)
            std::memcpy(out, in, outSize);
        else if (Decoder()(in, record.storedSize, out, outSize))
            return 3;
    }
    // Both mappings went out of scope with the block above, so the output is no longer mapped when
    // it is committed. The error returns before this leave without a commit.
    return output->Commit() ? 0 : 2;
}

void ArchiveCloser::operator()(Archive* archive) const { CloseArchive(archive); }

Archive* OpenArchive(const char* path) {
    if (!path) return nullptr;
    std::unique_ptr<platform::File> file = platform::File::Open(path, platform::File::Mode::ReadExisting);
    if (!file) return nullptr;
    uint8_t header[4] = {};
    size_t got = file->ReadAt(0, header, sizeof header);
    // This handle served only to find the kind; Open opens the file again for the reader.
    file.reset();
    if (got < 2) RaiseBrokenPack(path);
    // Holds the reference while Open may raise, so a failed reader is released. Detach at the end
    // passes it to the caller, who gives it back through CloseArchive.
    RefPtr<Archive> reader;
    switch (header[1]) {
        case 3:
            reader = RefPtr<Archive>::Adopt(new Archive3);
            // The directory buffer is the reader's from here on, whatever Open does.
            reader->SetDirectoryBuffer(std::vector<ArchiveDirEntry>(ReadLe16(header + 2)));
            break;
        case 4:
            reader = RefPtr<Archive>::Adopt(new Archive4);
            break;
        case 5:
            reader = RefPtr<Archive>::Adopt(new Archive5);
            break;
        case 6:
            reader = RefPtr<Archive>::Adopt(new Archive6);
            break;
        default:
            RaiseBrokenPack(path);  // no pack kind we know, or a header of zeros
    }
    if (!reader->Open(path)) return nullptr;
    return reader.Detach();
}

Archive* OpenFolderArchive(const char* folder) {
    auto* archive = new FolderArchive;
    if (folder) archive->Open(folder);
    return archive;
}

// Closes the archive even when others still hold references; they keep a valid object, but one
// without a directory or file.
int32_t CloseArchive(Archive* archive) {
    if (!archive) return 0;
    archive->Close();
    return archive->Release();
}

// This and the wrappers down to ArchiveGetDirectory use the archive without a null test, unlike
// CloseArchive and LoadEntry.
ArchiveFileHandle ArchiveGetFileHandle(Archive* archive) { return archive->GetFileHandle(); }

uint32_t ArchiveTell(Archive* archive) { return archive->Tell(); }

const char* ArchiveGetFolderPath(Archive* archive) {
    int32_t count = 0;
    // A non-null directory means a pack. A pack without entries can answer null too, so the cast
    // below makes the final decision.
    if (archive->GetDirectory(&count)) return nullptr;
    auto* folder = dynamic_cast<FolderArchive*>(archive);
    return folder ? folder->FolderPath() : nullptr;
}

// Not a pure query: it selects the entry and moves the file position, or clears the selection when
// the name is missing.
int ArchiveEntryExists(Archive* archive, const char* name) {
    if (!archive->SelectEntry(name)) return 0;
    archive->EndEntry();
    return 1;
}

uint32_t ArchiveSelectEntry(Archive* archive, const char* name) {
    if (!archive->SelectEntry(name)) return 0;
    uint32_t unpacked = archive->GetUnpackedSize();
    // An entry that exists but is empty also answers 0, so this result alone cannot tell it from a
    // missing one.
    return unpacked ? unpacked : archive->GetStoredSize();
}

void ArchiveEndEntry(Archive* archive) { archive->EndEntry(); }

uint32_t ArchiveReadCurrent(Archive* archive, void* buffer, uint32_t n) {
    uint32_t unpacked = archive->GetUnpackedSize();
    if (unpacked == 0) return archive->Read(buffer, n);
    // A compressed entry decodes whole; only the asked range reaches the caller's buffer.
    const ArchiveDirEntry* record = archive->GetCurrentEntry();
    ArchiveFileHandle file = archive->GetFileHandle();
    if (!record || !file || !buffer) return 0;
    uint64_t start = static_cast<uint64_t>(record->firstSector) * kSectorSize;
    // For a compressed entry the distance from its start counts decoded bytes, although the file
    // holds packed ones. With 5000 unpacked bytes and n 4096, the first call gives 4096, the
    // second starts at offset 4096 and gives 904, and the third gives 0.
    uint64_t position = file->Tell();
    if (position < start || position - start >= unpacked) return 0;
    uint32_t offset = static_cast<uint32_t>(position - start);
    uint32_t count = std::min(n, unpacked - offset);
    if (offset == 0 && count == unpacked) {
        archive->ReadDecode(buffer);
    } else {
        // ReadDecode writes the whole entry, so a partial read needs a buffer of its own. Each
        // such call decodes everything again, which makes many small reads costly.
        std::unique_ptr<uint8_t[]> whole(new uint8_t[unpacked]);
        archive->ReadDecode(whole.get());
        std::memcpy(buffer, whole.get() + offset, count);
    }
    // Sets the position from the value saved above, since it serves as the decoded offset for the
    // next call.
    file->Seek(static_cast<int64_t>(position + count), platform::File::SeekFrom::Start);
    return count;
}

const ArchiveDirEntry* ArchiveGetDirectory(Archive* archive, int32_t* countOut) {
    return archive->GetDirectory(countOut);
}

namespace {

// Shared by the binary and text loaders. A caller's buffer must hold the whole entry, plus one
// byte for text; its size is not known here.
uint8_t* LoadEntry(Archive* archive, const char* name, void* buffer, uint32_t* sizeOut, bool text) {
    if (!archive || !name || !archive->SelectEntry(name)) RaiseNotFound(name);
    uint32_t unpacked = archive->GetUnpackedSize();
    uint32_t size = unpacked ? unpacked : archive->GetStoredSize();
    if (size == 0) {
        archive->EndEntry();
        RaiseNotFound(name);
    }
    // Added in size_t, so that the extra byte cannot wrap a size near the 32-bit limit where
    // size_t is wider.
    size_t total = static_cast<size_t>(size) + (text ? 1 : 0);
    ArchiveBuffer owned;
    auto* out = static_cast<uint8_t*>(buffer);
    if (!out) {
        owned.reset(static_cast<uint8_t*>(std::malloc(total)));
        out = owned.get();
    }
    try {
        // A failed allocation is raised inside the try block so that EndEntry still runs. On every
        // error, owned frees a buffer allocated here, while a caller's buffer is left alone.
        if (!out) RaiseReadError(name);
        if (unpacked)
            archive->ReadDecode(out);
        else if (archive->Read(out, size) != size)
            RaiseReadError(name);
    } catch (...) {
        archive->EndEntry();
        throw;
    }
    archive->EndEntry();
    if (text) out[size] = 0;
    if (sizeOut) *sizeOut = static_cast<uint32_t>(total);
    // From here the caller owns an allocated buffer. When the caller brought its own, owned is
    // empty and this does nothing.
    owned.release();
    return out;
}

}  // namespace

uint8_t* LoadArchiveEntry(Archive* archive, const char* name, void* buffer, uint32_t* sizeOut) {
    return LoadEntry(archive, name, buffer, sizeOut, false);
}

char* LoadArchiveText(Archive* archive, const char* name, void* buffer, uint32_t* sizeOut) {
    return reinterpret_cast<char*>(LoadEntry(archive, name, buffer, sizeOut, true));
}
