// The look-up index of a pack answers exactly what the scan in record order answers, for every name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_pack.h"
#include "pack/pack_listing.h"
#include "pack_fixture.h"
#include "platform/text_encoding.h"

namespace {

// Works byte by byte on a copy, so the caller's name stays as it was.
std::string Upper(std::string s) {
    for (char& c : s) c = platform::AsciiUpper(c);
    return s;
}

// Only A to Z change, whatever the locale; bytes of 128 and above pass through.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Every listed path in its own, upper and lower case, with '\\' for '/', plus names that are not there.
std::vector<std::string> Queries(Archive3& pack) {
    std::vector<PackFile> files;
    std::string error;
    // A listing that fails would leave too few names to compare, so it is reported as a failure
    // here.
    EXPECT_TRUE(ListPackFiles(pack, &files, &error)) << error;
    // These names probe the edges: an empty query, a lone separator, a folder with and without its
    // slash, and a file name used as a folder.
    std::vector<std::string> names = {"", "/", "missing.txt", "no/such/file.bin", "dir/", "DIR", "a.txt/x"};
    for (const PackFile& f : files) {
        std::string backslashed = f.path;
        for (char& c : backslashed)
            if (c == '/') c = '\\';
        // The added "x" gives a near miss for each stored path, so a look-up that accepts a mere
        // prefix shows up as a disagreement.
        for (const std::string& n : {f.path, Upper(f.path), Lower(f.path), backslashed, f.path + "x"})
            names.push_back(n);
    }
    return names;
}

// The index serves the pack's own directory; a copy of the records takes the scan.
void ExpectIndexAgreesWithTheScan(const std::string& path) {
    // Names the pack in each failure below, since the tests run this helper over several packs.
    SCOPED_TRACE(path);
    ArchiveHandle archive(OpenArchive(path.c_str()));
    ASSERT_NE(archive, nullptr);
    int32_t count = 0;
    const ArchiveDirEntry* records = archive->GetDirectory(&count);
    // The copy has equal contents at another address, and the address is what decides which way
    // FindEntry goes.
    const std::vector<ArchiveDirEntry> copy(records, records + count);
    int found = 0;
    for (const std::string& name : Queries(static_cast<Archive3&>(*archive))) {
        const int32_t indexed = archive->FindEntry(records, count, name.c_str());
        EXPECT_EQ(indexed, archive->FindEntry(copy.data(), count, name.c_str())) << name;
        // FindEntry answers a record number, negative when nothing matches, so this adds 1 for
        // each hit.
        found += indexed >= 0;
    }
    // Two look-ups that both miss also agree, so at least one name has to be found for the
    // comparison to mean something.
    EXPECT_GT(found, 0);
}

TEST(PackIndex, AnswersAsTheScanForEveryNameOfEveryKind) {
    test_support::TempDir dir;
    archive_test::FileList files;
    // Makes 900 files with the same name in two places: v8.ogg lies in the root and also in
    // voice/ch1, because 8 % 7 is 1. An index that ignored the folder would mix them up.
    for (int i = 0; i < 300; ++i) {
        const std::string n = std::to_string(i);
        files.emplace_back("v" + n + ".ogg", n);
        files.emplace_back("voice/ch" + std::to_string(i % 7) + "/v" + n + ".ogg", n);
        files.emplace_back("bg/BG" + n + ".png", n);
    }
    std::vector<std::string> packs;
    for (int kind : {4, 5, 6}) {
        // Only kind 5 is scrambled here, so the index is built from both plain and scrambled
        // directories.
        packs.push_back(archive_test::WritePack(dir, std::string("k").append(std::to_string(kind)).append(".saf"),
                                                {kind, kind == 5, false}, files));
    }
    // Kind 3 cannot hold folders, so it gets v0.ogg from the root and 300 flat names, 301 records
    // in all.
    archive_test::FileList flat(files.begin(), files.begin() + 1);
    for (int i = 0; i < 300; ++i) flat.emplace_back(std::string("F").append(std::to_string(i)).append(".DAT"), "x");
    packs.push_back(archive_test::WritePack(dir, "k3.saf", {3, false, false}, flat));
    for (const std::string& pack : packs) ExpectIndexAgreesWithTheScan(pack);
}

TEST(PackIndex, NamesThatRepeatInAnotherCaseGoToTheFirstAsTheScanDoes) {
    for (const char* name : {"repeat_k3", "repeat_k4", "repeat_k5", "repeat_k6"})
        ExpectIndexAgreesWithTheScan(std::string(INDEPENDENT_PACKS) + "/" + name + ".saf");
    ArchiveHandle flat(OpenArchive((std::string(INDEPENDENT_PACKS) + "/repeat_k3.saf").c_str()));
    ASSERT_NE(flat, nullptr);
    // Neither spelling has to be the stored one; both must lead to the same record, so their
    // contents are equal.
    EXPECT_EQ(archive_test::LoadText(flat.get(), "sAmE.tXt"), archive_test::LoadText(flat.get(), "SAME.TXT"));
}

TEST(PackIndex, EveryIndependentPackAgrees) {
    for (const char* kind : {"k3", "k4", "k5", "k6"})
        for (const char* variant : {"plain_raw", "scrambled_deflated"})
            ExpectIndexAgreesWithTheScan(std::string(INDEPENDENT_PACKS) + "/indep_" + kind + "_" + variant + ".saf");
}

}  // namespace
