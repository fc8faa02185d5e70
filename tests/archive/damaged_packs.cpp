/*
 * Builds packs that are each broken in one known way, for tests that expect a clean failure. For
 * each kind a sound pack is written once raw and once deflated and read back into memory. Each
 * case then copies one of the two, changes a header field, a record or some bytes, and saves the
 * result under a name made of fault and kind. Faults in the directory are listed without an entry
 * name, while faults inside a deflated stream name the entry that must fail to decode.
 */
#include "damaged_packs.h"

#include <functional>

#include "archive/archive_format.h"
#include "pack_fixture.h"

namespace archive_test {
namespace {

// Record indices of the fixture below: kind 3 keeps the file order; the tree kinds put the root first,
// then the root's children (folder "bg" at 1, "big.bin" at 2, "text.txt" at 3), then bg's children.
const FileList& Files() {
    // Built once and shared, so both builds of each kind hold the same contents.
    static const FileList files = {
        {"bg/pic.png", PatternBytes(4000, 11)},
        {"big.bin", PatternBytes(6000, 12)},
        {"text.txt", "some text"},
    };
    return files;
}

// Kind 3 has no folders, so the picture loses its "bg/" prefix. Order and contents stay, which
// puts big.bin at record 1.
FileList FlatFiles() { return {{"pic.png", Files()[0].second}, Files()[1], Files()[2]}; }

// Copying a Pack copies its bytes, so assigning raw or deflated to p undoes the damage of the case
// before. The layout is pointed to, not owned.
struct Pack {
    const PackLayout* layout;
    std::vector<uint8_t> bytes;

    // Records lie back to back behind the header. Nothing is checked against the size of bytes, so
    // records must be patched before the pack is cut.
    size_t RecordAt(size_t index) const { return layout->headerSize + index * layout->recordSize; }
    ArchiveDirEntry Record(size_t index) const { return DecodeRecord(*layout, bytes.data() + RecordAt(index)); }
    void SetRecord(size_t index, const ArchiveDirEntry& record) {
        EncodeRecord(*layout, record, bytes.data() + RecordAt(index));
    }
    void Patch(size_t index, const std::function<void(ArchiveDirEntry&)>& change) {
        ArchiveDirEntry record = Record(index);
        change(record);
        SetRecord(index, record);
    }
    // The table follows the last record, and the record count comes from the header, so a changed
    // count would move this answer.
    size_t NameTableStart() const { return RecordAt(ReadLe16(bytes.data() + 2)); }
    size_t NameTableSize() const { return ReadLe32(bytes.data() + 4); }
};

// Each call overwrites base.saf; the pack lives on in the bytes read back.
Pack Build(const test_support::TempDir& dir, int kind, bool deflate) {
    std::string path = WritePack(dir, "base.saf", {kind, false, deflate}, kind == 3 ? FlatFiles() : Files());
    return {LayoutOfKind(kind), ReadFileBytes(path)};
}

}  // namespace

const char* ReaderNameOfKind(int kind) {
    switch (kind) {
        case 5:
            return "Archive5";
        case 6:
            return "Archive6";
        // Kind 4 shares the reader name of kind 3.
        default:
            return "Archive3";
    }
}

std::vector<DamagedPack> MakeDamagedPacks(const test_support::TempDir& dir) {
    std::vector<DamagedPack> out;
    auto add = [&](const std::string& name, int kind, const Pack& pack, const std::string& badEntry = "") {
        std::string path = dir.Path() + "/" + name + "_kind" + std::to_string(kind) + ".saf";
        WriteFileBytes(path, pack.bytes);
        out.push_back({name, kind, path, badEntry});
    };
    for (int kind : {3, 4, 5, 6}) {
        bool tree = kind != 3;
        size_t big = tree ? 2 : 1;  // big.bin's record
        Pack raw = Build(dir, kind, false);
        Pack deflated = Build(dir, kind, true);

        Pack p = raw;
        p.bytes.resize(p.layout->headerSize - 1);
        add("pack_shorter_than_header", kind, p);

        p = raw;
        // Record 0 stays whole and record 1 ends after five bytes.
        p.bytes.resize(p.RecordAt(1) + 5);
        add("pack_directory_cut_short", kind, p);

        p = raw;
        WriteLe16(p.bytes.data() + 2, 0xFFFF);
        // The contents alone exceed 10000 bytes, so this shortens the file; 65535 records cannot
        // fit in 8000 bytes.
        p.bytes.resize(8000);
        add("pack_count_past_the_file", kind, p);

        p = raw;
        p.Patch(big, [](ArchiveDirEntry& r) { r.storedSize += 100000; });
        add("pack_entry_past_end", kind, p);

        p = raw;
        p.Patch(big, [](ArchiveDirEntry& r) { r.firstSector = kSectorLimit; });
        add("pack_entry_sector_past_2gib", kind, p);

        p = deflated;
        // Deflate expands by at most about 1032 to 1, so a factor of 2000 can be told as
        // impossible without decoding.
        p.Patch(big, [](ArchiveDirEntry& r) { r.unpackedSize = r.storedSize * 2000; });
        add("pack_unpacked_size_beyond_inflate", kind, p);

        p = deflated;
        // The directory stays consistent here and in the next three cases, so the pack opens and
        // the fault shows when big.bin is decoded.
        p.Patch(big, [](ArchiveDirEntry& r) { r.storedSize -= 10; });
        add("pack_inflate_stream_cut", kind, p, "big.bin");

        p = deflated;
        p.Patch(big, [](ArchiveDirEntry& r) { r.unpackedSize += 10; });
        add("pack_inflate_ends_before_its_size", kind, p, "big.bin");

        p = deflated;
        p.Patch(big, [](ArchiveDirEntry& r) { r.unpackedSize -= 10; });
        add("pack_inflate_longer_than_its_size", kind, p, "big.bin");

        p = deflated;
        // XOR with a nonzero value is certain to change the byte, 200 bytes into the stored
        // stream.
        p.bytes[p.Record(big).firstSector * kSectorSize + 200] ^= 0x55;
        add("pack_inflate_garbage", kind, p, "big.bin");

        if (!tree) continue;
        p = raw;
        // In a folder's record this field is the number of children; the pack has five records in
        // all.
        p.Patch(0, [](ArchiveDirEntry& r) { r.unpackedSize = 500; });
        add("pack_folder_children_past_count", kind, p);

        p = raw;
        // In a folder's record this field is the index of the first child; record 1 is "bg".
        p.Patch(1, [](ArchiveDirEntry& r) { r.firstSector = 60000; });
        add("pack_folder_first_child_past_count", kind, p);

        if (kind != 6) continue;
        p = raw;
        p.bytes.resize(p.NameTableStart() + 3);
        add("pack_name_table_cut_short", kind, p);

        p = raw;
        // Still positive as a signed 32-bit number, so a test for a negative size would not catch
        // it.
        WriteLe32(p.bytes.data() + 4, 0x7FFFFFF0);
        add("pack_name_table_size_past_file", kind, p);

        p = raw;
        // Four bytes behind the table's end. Patch works on a decoded copy, so the size can be
        // read from p meanwhile.
        p.Patch(3, [&](ArchiveDirEntry& r) { r.nameField = static_cast<uint32_t>(p.NameTableSize()) + 4; });
        add("pack_name_offset_past_table", kind, p);

        p = raw;
        p.bytes[p.NameTableStart() + p.NameTableSize() - 1] = 'x';  // the last name loses its NUL
        add("pack_name_without_nul", kind, p);
    }
    return out;
}

}  // namespace archive_test
