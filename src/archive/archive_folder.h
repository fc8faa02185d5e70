#pragma once
#include <optional>
#include <string>

#include "archive/archive.h"

// A plain folder read as an archive: every entry name is a path relative to the folder, looked up
// without regard to ASCII case ('\' taken as '/'); absolute paths, drive letters and ".." are refused.
// No directory, one open entry file at a time, never compressed.
class FolderArchive : public Archive {
public:
    FolderArchive() = default;
    ~FolderArchive() override;

    void SetDirectoryBuffer(std::vector<ArchiveDirEntry> records) override {}
    int Open(const char* folder) override;
    void Close() override;
    int32_t FindEntry(const ArchiveDirEntry* records, int32_t count, const char* name) override { return -1; }
    std::unique_ptr<MappedFile> MapEntry(const char* name) override;
    bool SelectEntry(const char* name) override;
    void EndEntry() override;
    uint32_t GetStoredSize() override;
    uint32_t GetUnpackedSize() override { return 0; }
    void ReadDecode(void* buffer) override {}
    void* ReadByName(const char* name, void* buffer, uint32_t n, uint32_t* sizeOut) override;
    void* ReadEntry(const ArchiveDirEntry* record, void* buffer, uint32_t n, uint32_t* sizeOut) override;
    int32_t SeekSector(int32_t n, int whence) override;
    const ArchiveDirEntry* GetDirectory(int32_t* countOut) override;
    const ArchiveDirEntry* GetCurrentEntry() override { return nullptr; }
    int ExtractEntry(const char* name, const char* outputPath) override;

    // The folder given to Open, or null.
    const char* FolderPath() const { return folder_ ? folder_->c_str() : nullptr; }

private:
    // The entry's file on disk (the name is Shift-JIS, the disk UTF-8), or nullopt.
    std::optional<std::string> EntryPath(const char* name) const;
    std::unique_ptr<platform::File> OpenEntryFile(const char* name) const;

    std::optional<std::string> folder_;
};
