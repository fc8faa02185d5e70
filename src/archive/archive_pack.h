#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"

// Kind 3: a flat directory of 24-byte records with 12-byte names; entries raw or one zlib stream.
class Archive3 : public Archive {
public:
    int Kind() const { return Layout().kind; }
    bool IsFolder(const ArchiveDirEntry& record) const { return IsFolderRecord(record); }
    // The record's name as text: padding trimmed, folder mark cleared.
    virtual std::string EntryName(const ArchiveDirEntry& record) const;

protected:
    const char* ReaderName() const override { return "Archive3"; }
    EntryDecoder Decoder() const override;
};

// Kind 4: a folder tree (record 0 the root) of 24-byte records with 12-byte names, bit 7 of the first
// name byte marking a folder. Lookups walk the path one folder at a time.
class Archive4 : public Archive3 {
public:
    void SetDirectoryBuffer(std::vector<ArchiveDirEntry> records) override {}
    int32_t FindEntry(const ArchiveDirEntry* records, int32_t count, const char* name) override;

    // Among the n records from first: the index of the folder, or of the file, with that name; -1 when none.
    int32_t FindFolder(const ArchiveDirEntry* records, int32_t count, uint32_t first, uint32_t n,
                       std::string_view name) const {
        return FindChild(records, count, first, n, name, true);
    }
    int32_t FindFile(const ArchiveDirEntry* records, int32_t count, uint32_t first, uint32_t n,
                     std::string_view name) const {
        return FindChild(records, count, first, n, name, false);
    }

protected:
    const PackLayout& Layout() const override;
    bool IsFolderRecord(const ArchiveDirEntry& record) const override;
    void CheckDirectory(uint64_t fileSize) override;
    virtual int32_t FindChild(const ArchiveDirEntry* records, int32_t count, uint32_t first, uint32_t n,
                              std::string_view name, bool folder) const;
    // Longest folder component that can be found.
    virtual size_t MaxComponent() const { return kMaxPathPart; }
    void BuildIndex() override;
    // Whether the record is the child of that name (and of that kind) that a look-up asks for.
    virtual bool ChildMatches(const ArchiveDirEntry& record, std::string_view name, bool folder) const;
    // The index hash of a child record (false when no name can match it) and of a name looked up; a
    // record and a name that match hash alike.
    virtual bool ChildHash(const ArchiveDirEntry& record, bool folder, uint64_t seed, uint64_t* hash) const;
    virtual uint64_t NameHash(std::string_view name, uint64_t seed) const;
    virtual void MarkRootFolder(ArchiveDirEntry& root) const { root.name[0] |= kFolderBit45; }

private:
    // FindChild through the index when it serves these records.
    int32_t LookUpChild(const ArchiveDirEntry* records, int32_t count, uint32_t first, uint32_t n,
                        std::string_view name, bool folder) const;
};

// Kind 5: as kind 4 with 32-byte records and 20-byte names.
class Archive5 : public Archive4 {
protected:
    const PackLayout& Layout() const override;
    const char* ReaderName() const override { return "Archive5"; }
};

// Kind 6: a folder tree of 16-byte records whose names lie NUL-terminated in a name table after the
// directory; bit 31 of the name field marks a folder.
class Archive6 : public Archive4 {
public:
    void Close() override;
    std::string EntryName(const ArchiveDirEntry& record) const override;

protected:
    const PackLayout& Layout() const override;
    const char* ReaderName() const override { return "Archive6"; }
    void ReadExtra(uint64_t fileSize, uint32_t extraSize, size_t at) override;
    void CheckDirectory(uint64_t fileSize) override;
    bool IsFolderRecord(const ArchiveDirEntry& record) const override;
    size_t MaxComponent() const override { return kMaxComponent6; }
    bool ChildMatches(const ArchiveDirEntry& record, std::string_view name, bool folder) const override;
    bool ChildHash(const ArchiveDirEntry& record, bool folder, uint64_t seed, uint64_t* hash) const override;
    uint64_t NameHash(std::string_view name, uint64_t seed) const override;
    void MarkRootFolder(ArchiveDirEntry& root) const override { root.nameField |= kFolderBit6; }

private:
    const char* NameOf(const ArchiveDirEntry& record) const;

    std::vector<uint8_t> nameTable_;
};
