#pragma once
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "archive/mapped_file.h"
#include "archive/name_index.h"
#include "base/ref_counted.h"

namespace platform {
class File;
}

// The file an archive reads: the pack file, or the folder reader's open entry file. Null when none.
// Not owned by the caller.
using ArchiveFileHandle = platform::File*;

// Read access to game data: a data pack (Archive3 to Archive6) or a plain folder (FolderArchive).
// Names are NUL-terminated Shift-JIS; pack paths separate folders with '/' or '\'.
// The base class reads the flat 24-byte directory and decodes entries with LZSS; the pack readers
// replace what differs. It is never created by itself.
class Archive : public RefCounted {
public:
    ~Archive() override;

    // Hands over the directory records the kind-3 reader fills; the others ignore it.
    virtual void SetDirectoryBuffer(std::vector<ArchiveDirEntry> records);
    // Opens the pack; raises "ArchiveOpen: File not found '%s'." or, for a damaged pack,
    // "ArchiveOpen: broken archive '%s'.". Answers 1.
    virtual int Open(const char* path);
    virtual void Close();
    virtual uint32_t Tell();
    virtual ArchiveFileHandle GetFileHandle();
    virtual void Reserved();
    // Index of name among count records, or -1.
    virtual int32_t FindEntry(const ArchiveDirEntry* records, int32_t count, const char* name);
    // A read-only mapping of the entry's stored bytes, or null.
    virtual std::unique_ptr<MappedFile> MapEntry(const char* name);
    // Makes the entry current and moves the file position to its first byte.
    virtual bool SelectEntry(const char* name);
    virtual void EndEntry();
    virtual uint32_t GetStoredSize();
    // 0 means stored raw (and no current entry).
    virtual uint32_t GetUnpackedSize();
    // Decodes the whole current entry into buffer (unpacked size bytes), from the entry's first byte.
    virtual void ReadDecode(void* buffer);
    // Reads up to n raw bytes at the file position; answers the count read.
    virtual uint32_t Read(void* buffer, uint32_t n);
    // Raw read of an entry from its first byte; n 0 means its stored size. Null when missing or cut short.
    virtual void* ReadByName(const char* name, void* buffer, uint32_t n, uint32_t* sizeOut);
    virtual void* ReadEntry(const ArchiveDirEntry* record, void* buffer, uint32_t n, uint32_t* sizeOut);
    // Moves in 2048-byte sectors: whence 0 from the current entry's first sector, 1 from the position.
    virtual int32_t SeekSector(int32_t n, int whence);
    virtual int IsReady();
    // The directory and its count; null and 0 for a folder reader.
    virtual const ArchiveDirEntry* GetDirectory(int32_t* countOut);
    virtual const ArchiveDirEntry* GetCurrentEntry();
    // 0 written, 1 no such entry, 2 the output cannot be created, 3 decoding failed (nothing left behind).
    virtual int ExtractEntry(const char* name, const char* outputPath);

    // Not part of the interface: the path given to Open, for messages.
    const std::string& Path() const { return path_; }

protected:
    Archive() = default;

    // Decodes inSize stored bytes into exactly outSize bytes; answers null, or the error text.
    using EntryDecoder = const char* (*)(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize);

    virtual const PackLayout& Layout() const;
    // The class name that decoding errors carry.
    virtual const char* ReaderName() const { return "Archive"; }
    virtual EntryDecoder Decoder() const;
    // Reads what a kind keeps beyond the header and the directory; raises for a damaged pack.
    virtual void ReadExtra(uint64_t fileSize, uint32_t extraSize, size_t at) {}
    // Checks every record against the file and the directory; raises for a damaged pack.
    virtual void CheckDirectory(uint64_t fileSize);
    virtual bool IsFolderRecord(const ArchiveDirEntry& record) const { return false; }
    [[noreturn]] void RaiseBroken() const;
    // Made at open: the first record of each name (of each folder's children in a tree), so that a
    // look-up costs one hash probe and answers what the scan in record order would.
    virtual void BuildIndex();
    // Look-ups through the index serve the directory of this pack only; others are scanned.
    bool Indexed(const ArchiveDirEntry* records, int32_t count) const {
        return indexed_ && records == directory_.data() && count == entryCount_;
    }
    const ArchiveDirEntry* Current() const;
    uint64_t EntryStart(const ArchiveDirEntry& record) const {
        return static_cast<uint64_t>(record.firstSector) * kSectorSize;
    }

    std::string path_;
    std::unique_ptr<platform::File> file_;
    std::vector<ArchiveDirEntry> directory_;
    int32_t entryCount_ = 0;
    int32_t currentEntry_ = -1;
    std::string currentName_;  // as the caller asked for it, for messages
    uint8_t flags_ = 0;
    NameIndex index_;
    bool indexed_ = false;
};

// Owns an archive and ends it with CloseArchive.
struct ArchiveCloser {
    void operator()(Archive* archive) const;
};
using ArchiveHandle = std::unique_ptr<Archive, ArchiveCloser>;

// A buffer that LoadArchiveEntry or LoadArchiveText allocated (std::malloc); free it with std::free.
struct ArchiveBufferFree {
    void operator()(void* p) const { std::free(p); }
};
using ArchiveBuffer = std::unique_ptr<uint8_t[], ArchiveBufferFree>;

// The reader for the file's kind, opened; null for a file that cannot be opened or a kind other than 3 to 6.
// Raises for a damaged pack.
Archive* OpenArchive(const char* path);
// A folder reader, opened on folder when it is not null.
Archive* OpenFolderArchive(const char* folder);
// Close, then Release; 0 for null.
int32_t CloseArchive(Archive* archive);
ArchiveFileHandle ArchiveGetFileHandle(Archive* archive);
uint32_t ArchiveTell(Archive* archive);
// Null for a pack; the folder path of a folder reader.
const char* ArchiveGetFolderPath(Archive* archive);
int ArchiveEntryExists(Archive* archive, const char* name);
// Selects the entry and answers its size (unpacked when compressed), 0 when missing.
uint32_t ArchiveSelectEntry(Archive* archive, const char* name);
void ArchiveEndEntry(Archive* archive);
// Up to n bytes of the current entry from the file position (decoded when compressed); never more than n.
// Answers the bytes written and advances the position by them.
uint32_t ArchiveReadCurrent(Archive* archive, void* buffer, uint32_t n);
const ArchiveDirEntry* ArchiveGetDirectory(Archive* archive, int32_t* countOut);
// The whole entry into buffer, or into a new one (std::malloc) when buffer is null. Raises
// "File not found '%s'." for a missing or empty entry.
uint8_t* LoadArchiveEntry(Archive* archive, const char* name, void* buffer, uint32_t* sizeOut);
// The same with a NUL after the data; buffer and size out count that byte.
char* LoadArchiveText(Archive* archive, const char* name, void* buffer, uint32_t* sizeOut);
