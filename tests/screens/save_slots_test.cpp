/*
 * Checks the slot files from both sides: the bytes a save writes, and what a load restores or
 * refuses. Expected and damaged files are put together by the small byte writers below, so they do
 * not depend on the encoder being tested. A save takes its variables from VariableSnapshot, and a
 * load fills both that table and LiveVariables. Quick saves live in a ring of files 91 to 99 with
 * 91 the newest, and the later tests follow that ring through normal saves, interrupted ones and
 * failed writes. Paths are relative, so the working folder must be the temporary one.
 */
#include "screens/save_slots.h"

#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/title_archives.h"
#include "game_state_fixture.h"
#include "platform/file.h"
#include "platform/message_box.h"
#include "platform/window.h"
#include "presentation/screen_state.h"
#include "screens/save_slot_format.h"
#include "script/presentation_state.h"
#include "script/script_variables.h"

namespace {

using screens_test::GameStateTest;
using screens_test::kFixedTime;
using Bytes = std::vector<uint8_t>;

// Low byte first: 2026 is 0x07EA and becomes EA 07.
void PutLe16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// The low half goes first, so the four bytes come out in little-endian order; -2 passed as
// unsigned becomes FE FF FF FF.
void PutLe32(Bytes& out, uint32_t v) {
    PutLe16(out, static_cast<uint16_t>(v));
    PutLe16(out, static_cast<uint16_t>(v >> 16));
}

// The NUL is the only thing that ends a text, since no length is stored. An empty text would be
// the same single byte that closes a list.
void PutText(Bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// A record takes 32 bytes: the state and a name field of 31 filled up with zeros. The name may be
// at most 31 bytes long, as the subtraction is unsigned; at exactly 31 no NUL is left, which one
// of the damaged files uses.
void PutRecord(Bytes& out, uint8_t state, const std::string& name) {
    out.push_back(state);
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), 31 - name.size(), 0);
}

// The top byte is cast before the shift because moving a value of 128 or more up by 24 does not
// fit a signed int. The caller has to make sure that at + 3 is inside the bytes.
uint32_t Le32At(const Bytes& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

class SaveSlots : public GameStateTest {
protected:
    // A game at page 42 with all five records set and two variables in the page-start copy.
    void SetUpGame() {
        CurrentPage = 42;
        SetScreenState(ScreenState.background, 2, "BG01A");
        SetScreenState(ScreenState.characterLayer, 1, "CH02");
        SetScreenState(ScreenState.music, 1, "BGM03");
        SetScreenState(ScreenState.effect1, 2, "SE04");
        SetScreenState(ScreenState.effect2, 0, "");
        // Slots are written from this copy, so these two values are the ones to look for in the
        // file and after a load.
        VariableSnapshot.Set("A", 1);
        VariableSnapshot.Set("FLAG_B", -2);
        LiveVariables.Set("A", 99);  // changed since the page began: not what a slot keeps
    }

    // The file SetUpGame gives with the fixed time, an all-zero thumbnail and the comment, built field by field.
    static Bytes ExpectedFile(const std::string& comment) {
        Bytes out(4, 0);
        out.insert(out.end(), comment.begin(), comment.end());
        // The comment field runs from byte 4 to byte 39 and is zero-filled, which puts the time at
        // 40 and the page at 56.
        out.insert(out.end(), 36 - comment.size(), 0);
        for (uint16_t field : kFixedTime) PutLe16(out, field);
        PutLe32(out, 42);
        // Start of the 40-byte bitmap header at byte 60: size, width and height here, then planes
        // and bit count.
        const uint32_t header[] = {40, 140, 105};
        for (uint32_t field : header) PutLe32(out, field);
        PutLe16(out, 1);
        PutLe16(out, 32);
        // 24 zero bytes complete the bitmap header, and 65536 bytes are reserved for pixels
        // although 140 * 105 * 4 = 58800 are enough. The records therefore begin at 60 + 40 +
        // 65536 = 65636.
        out.resize(out.size() + 24 + 65536, 0);
        PutRecord(out, 2, "BG01A");
        PutRecord(out, 1, "CH02");
        PutRecord(out, 1, "BGM03");
        PutRecord(out, 2, "SE04");
        PutRecord(out, 0, "");
        out.push_back(0);  // no texts
        std::vector<std::pair<std::string, int32_t>> vars = {{"A", 1}, {"FLAG_B", -2}};
        // The file lists variables in the order of their name hashes, not in the order they were
        // set, so the expected list needs the same sort.
        std::sort(vars.begin(), vars.end(),
                  [](const auto& a, const auto& b) { return HashName(a.first.c_str()) < HashName(b.first.c_str()); });
        for (const auto& [name, value] : vars) {
            PutText(out, name);
            PutLe32(out, static_cast<uint32_t>(value));
        }
        // An empty name closes the variable list.
        out.push_back(0);
        return out;
    }

    // A slot file of the given records, texts and variables (valid unless the arguments make it otherwise).
    static Bytes SlotFile(const std::vector<std::pair<uint8_t, std::string>>& records,
                          const std::vector<std::string>& texts,
                          const std::vector<std::pair<std::string, int32_t>>& vars, int32_t page = 7) {
        // The bitmap header stays zero here too. Loading does not mind, as the tests that load
        // such files show; it matters when the thumbnail is read.
        Bytes out(kSaveHeaderBytes, 0);
        // Only the low byte of the page is stored, so the helper is good for pages 0 to 255.
        out[56] = static_cast<uint8_t>(page);
        for (const auto& [state, name] : records) PutRecord(out, state, name);
        for (const std::string& text : texts) PutText(out, text);
        out.push_back(0);
        for (const auto& [name, value] : vars) {
            PutText(out, name);
            PutLe32(out, static_cast<uint32_t>(value));
        }
        out.push_back(0);
        return out;
    }

    static Bytes ValidSlotFile() {
        // Has at least one entry in each section, so a cut or an overwritten byte can hit any kind
        // of field.
        return SlotFile({{2, "BG01A"}, {1, "CH02"}, {1, "BGM03"}, {2, "SE04"}, {1, "SE05"}}, {"line"},
                        {{"X", 5}, {"TURN", 2}});
    }

    std::set<std::string> SaveFolderNames() const {
        std::set<std::string> names;
        // Takes in whatever lies in the folder, so a leftover temporary file shows up as an extra
        // name.
        for (const auto& entry : std::filesystem::directory_iterator("save")) names.insert(entry.path().filename());
        return names;
    }
};

TEST_F(SaveSlots, SlotFileHasTheFixedLayoutByteForByte) {
    SetUpGame();
    ASSERT_EQ(SaveToSlot(3, "テスト"), 1);
    Bytes file = FileBytes("save/save03.dat");
    Bytes expected = ExpectedFile("テスト");
    ASSERT_EQ(file.size(), expected.size());
    EXPECT_EQ(file, expected);
    // 65636 + 160 + 1 + (names + 5 per variable) + 1.
    EXPECT_EQ(file.size(), 65636u + 160 + 1 + (1 + 5) + (6 + 5) + 1);
    // The eight fields as raw bytes, independent of PutLe16: 07EA is 2026, then month 12, weekday
    // 6, day 0x13 = 19, hour 6, minute 0x1E = 30, second 15 and 0xFA = 250 milliseconds.
    const Bytes time = {0xEA, 0x07, 0x0C, 0x00, 0x06, 0x00, 0x13, 0x00, 0x06, 0x00, 0x1E, 0x00, 0x0F, 0x00, 0xFA, 0x00};
    EXPECT_EQ(Bytes(file.begin() + 40, file.begin() + 56), time);
    EXPECT_EQ(Le32At(file, 56), 42u);
    EXPECT_EQ(std::set<std::string>({"save03.dat"}), SaveFolderNames());  // no temporary file left
}

TEST_F(SaveSlots, CommentIsCutAt35BytesAndRewrittenAlone) {
    SetUpGame();
    const std::string longComment(40, 'c');
    ASSERT_EQ(SaveToSlot(1, longComment.c_str()), 1);
    Bytes before = FileBytes("save/save01.dat");
    // Of the 40 bytes given, 35 are kept, and the last byte of the field has to be the NUL.
    EXPECT_EQ(std::string(before.begin() + 4, before.begin() + 40), std::string(35, 'c') + '\0');

    ASSERT_TRUE(RewriteSlotComment(1, "新しい"));
    Bytes after = FileBytes("save/save01.dat");
    ASSERT_EQ(after.size(), before.size());
    const std::string fresh = "新しい";
    // The new text takes 9 bytes and the other 27 must be zero, so nothing of the 35 old
    // characters may remain behind it.
    EXPECT_EQ(std::string(after.begin() + 4, after.begin() + 40), fresh + std::string(36 - fresh.size(), '\0'));
    EXPECT_TRUE(std::equal(after.begin() + 40, after.end(), before.begin() + 40));
    // Rewriting the comment of a free slot must fail and must not create a file for it.
    EXPECT_FALSE(RewriteSlotComment(2, "x"));
    EXPECT_FALSE(Exists("save/save02.dat"));
}

TEST_F(SaveSlots, HeaderReadsTimeAndCommentAlwaysTerminated) {
    SetUpGame();
    ASSERT_EQ(SaveToSlot(9, "memo"), 1);
    uint8_t header[kSlotHeaderBytes];
    ASSERT_EQ(ReadSlotHeader(9, header), 1);
    SlotHeader decoded = DecodeSlotHeader(header);
    EXPECT_EQ(decoded.time.year, 2026);
    EXPECT_EQ(decoded.time.month, 12);
    EXPECT_EQ(decoded.time.day, 19);
    EXPECT_EQ(decoded.time.second, 15);
    EXPECT_STREQ(decoded.comment, "memo");
    std::memset(header + 4, 'z', 36);  // a foreign file without the NUL
    // All 36 bytes of the field are "z", yet the decoded text stops at 35 because the decoder sets
    // its own terminator.
    EXPECT_EQ(std::string(DecodeSlotHeader(header).comment), std::string(35, 'z'));
    EXPECT_EQ(ReadSlotHeader(8, header), 0);
    // A file shorter than the header answers 0 just like a missing one, so callers need no
    // separate case.
    WriteFile("save/save07.dat", Bytes(30, 1));
    EXPECT_EQ(ReadSlotHeader(7, header), 0);
}

// Each destination pixel is the truncated average of its run of source pixels, first along the rows
// (800 to 140), then along the columns (600 to 105); run j of n over s is [j*s/n, (j+1)*s/n).
Bytes ExpectedThumbnailRows() {
    // Holds the picture after the first pass, 140 wide but still 600 high. The averages are
    // truncated here and again in the second pass, so averaging both directions in one step could
    // give other bytes.
    std::vector<uint8_t> wide(size_t{140} * 600 * 4);
    uint8_t px[4];
    for (int y = 0; y < 600; ++y)
        for (int j = 0; j < 140; ++j) {
            // 800 / 140 is not whole, so runs are 5 or 6 pixels wide: j = 0 covers 0 to 4 and j =
            // 1 covers 5 to 10. The end of one run is the start of the next, so no source pixel is
            // skipped or counted twice.
            int first = j * 800 / 140, end = (j + 1) * 800 / 140;
            unsigned sum[4] = {};
            for (int x = first; x < end; ++x) {
                screens_test::PatternPixel(x, y, px);
                for (int c = 0; c < 4; ++c) sum[c] += px[c];
            }
            for (int c = 0; c < 4; ++c) wide[(size_t(y) * 140 + j) * 4 + c] = uint8_t(sum[c] / (end - first));
        }
    Bytes rows(size_t{140} * 105 * 4);
    for (int i = 0; i < 105; ++i) {
        int first = i * 600 / 105, end = (i + 1) * 600 / 105;
        // Works on single bytes, since the four channels are averaged in the same way and need not
        // be told apart.
        for (size_t b = 0; b < 140 * 4; ++b) {
            unsigned sum = 0;
            for (int y = first; y < end; ++y) sum += wide[size_t(y) * 140 * 4 + b];
            // Source row run i = 0 goes to stored row 104, because the file keeps the picture
            // bottom-up.
            rows[size_t(104 - i) * 140 * 4 + b] = uint8_t(sum / (end - first));  // bottom row first
        }
    }
    return rows;
}

TEST_F(SaveSlots, ThumbnailIsThePictureStretchedTo140By105) {
    SetUpGame();
    ShowPattern();
    ASSERT_EQ(SaveToSlot(4, ""), 1);  // background state 2, but no "thumb/" picture: the picture on screen
    Bytes file = FileBytes("save/save04.dat");
    Bytes rows = ExpectedThumbnailRows();
    // The pixels begin at byte 100, behind 60 bytes of slot header and 40 of bitmap header.
    EXPECT_TRUE(std::equal(rows.begin(), rows.end(), file.begin() + 100));
    // The pixels end at 100 + 58800 = 58900; the remaining 6736 bytes of the area must be zero and
    // not leftovers from memory.
    EXPECT_TRUE(std::all_of(file.begin() + 100 + 58800, file.begin() + 65636, [](uint8_t b) { return b == 0; }));

    std::vector<uint8_t> thumbnail(kSlotThumbnailBytes);
    ASSERT_EQ(ReadSlotThumbnail(4, thumbnail.data()), 1);
    // What the reader returns starts at byte 60, so the bitmap header comes before the pixels in
    // the caller's buffer.
    EXPECT_TRUE(std::equal(thumbnail.begin(), thumbnail.end(), file.begin() + 60));
}

TEST_F(SaveSlots, ThumbnailComesFromTheThumbFolderForAGrpBackground) {
    test_support::TempDir pack;
    std::filesystem::create_directories(pack.Path() + "/thumb");
    // One flat colour stays the same however the picture is scaled, so a single pixel value can be
    // expected everywhere: 0x112233 is stored as 33 22 11 00.
    std::vector<uint32_t> picture(800 * 600, 0x112233);
    ASSERT_TRUE(platform::WritePicturePng(pack.Path() + "/thumb/BG0.png", picture.data(), nullptr));
    // The save looks for "thumb/" pictures through this global, so it must be set before
    // SaveToSlot.
    ScriptArchive = OpenFolderArchive(pack.Path().c_str());
    ShowPattern();
    struct Case {
        uint8_t state;
        const char* name;
        bool fromThumb;
    };
    // BG0XYZ in state 2 finds thumb/BG0.png by the start of its name. BG1 has no such picture, and
    // state 3 does not use the folder even for a matching name; both fall back to the picture on
    // screen.
    for (const Case& c : {Case{2, "BG0XYZ", true}, Case{2, "BG1", false}, Case{3, "BG0XYZ", false}}) {
        SetScreenState(ScreenState.background, c.state, c.name);
        ASSERT_EQ(SaveToSlot(5, ""), 1);
        Bytes file = FileBytes("save/save05.dat");
        const Bytes thumbPixel = {0x33, 0x22, 0x11, 0x00};
        Bytes first(file.begin() + 100, file.begin() + 104);
        EXPECT_EQ(first == thumbPixel, c.fromThumb) << c.state << " " << c.name;
        if (!c.fromThumb) continue;
        for (size_t at = 100; at < 100 + 58800; at += 4)
            ASSERT_EQ(Bytes(file.begin() + at, file.begin() + at + 4), thumbPixel) << at;
    }
    CloseArchive(ScriptArchive);
    // The global must not keep pointing at the closed archive, as the next save would look into
    // it.
    ScriptArchive = nullptr;
}

TEST_F(SaveSlots, ThumbnailOfAnotherHeaderIsShownGrey) {
    SetUpGame();
    ShowPattern();
    ASSERT_EQ(SaveToSlot(6, ""), 1);
    Bytes good = FileBytes("save/save06.dat");
    // Filled with 0xAA so that the zeros after the first refused read must have been written by
    // the reader itself.
    std::vector<uint8_t> thumbnail(kSlotThumbnailBytes, 0xAA);
    struct Case {
        size_t offset;
        uint8_t value;
    };
    // Header size, width, height, planes, bit count, compression, image size.
    for (const Case& c :
         {Case{60, 12}, Case{64, 141}, Case{68, 0}, Case{72, 2}, Case{74, 16}, Case{76, 1}, Case{80, 1}, Case{99, 1}}) {
        // Starts again from the good file, so one changed byte alone causes each refusal.
        Bytes bad = good;
        bad[c.offset] = c.value;
        WriteFile("save/save06.dat", bad);
        EXPECT_EQ(ReadSlotThumbnail(6, thumbnail.data()), 0) << c.offset;
        EXPECT_TRUE(std::all_of(thumbnail.begin(), thumbnail.end(), [](uint8_t b) { return b == 0; }));
    }
    // 1000 bytes hold the whole bitmap header but only part of the pixels, which must be refused
    // as well.
    WriteFile("save/save06.dat", Bytes(good.begin(), good.begin() + 1000));
    EXPECT_EQ(ReadSlotThumbnail(6, thumbnail.data()), 0);
    EXPECT_EQ(ReadSlotThumbnail(50, thumbnail.data()), 0);
}

TEST_F(SaveSlots, LoadRestoresStatesVariablesAndPage) {
    SetUpGame();
    ASSERT_EQ(SaveToSlot(12, ""), 1);
    // Copied before the other state is set up; the comparison below covers the whole struct,
    // including the bytes behind each name's NUL.
    const ScreenStateSet saved = ScreenState;
    SetUpOtherState();
    ASSERT_TRUE(LoadSaveSlot(12));
    EXPECT_EQ(std::memcmp(&ScreenState, &saved, sizeof saved), 0);
    // The page goes into StartPage, not into CurrentPage.
    EXPECT_EQ(StartPage, 42);
    EXPECT_EQ(backlog_.Count(), 0u);  // the writer keeps no texts
    for (VariableTable* table : {&LiveVariables, &VariableSnapshot}) {
        EXPECT_EQ(table->Size(), 2u);
        ASSERT_NE(table->Find(0, "A"), nullptr);
        // 1 and not 99: the live value changed after the page began is lost on purpose, because
        // the slot holds the copy.
        EXPECT_EQ(table->Find(0, "A")->value.number, 1);
        ASSERT_NE(table->Find(0, "FLAG_B"), nullptr);
        EXPECT_EQ(table->Find(0, "FLAG_B")->value.number, -2);
    }
}

TEST_F(SaveSlots, LoadPutsStoredTextsIntoTheBacklogCut) {
    const std::string longText(130, 't');
    // Such a file has to be built by hand, because SaveToSlot writes an empty text list.
    WriteFile("save/save02.dat", SlotFile({{0, ""}, {0, ""}, {0, ""}, {0, ""}, {0, ""}}, {"one", longText}, {}));
    SetUpOtherState();
    ASSERT_TRUE(LoadSaveSlot(2));
    ASSERT_EQ(backlog_.Count(), 2u);
    EXPECT_EQ(backlog_.Entries()[0].text, "one");
    // 130 characters come in and 127 stay; the overlong text is cut, not refused.
    EXPECT_EQ(backlog_.Entries()[1].text, std::string(127, 't'));
    // The file stores nothing but the text of an entry, so the voice has to be empty.
    EXPECT_EQ(backlog_.Entries()[1].voice, "");
    EXPECT_EQ(LiveVariables.Size(), 0u);
    EXPECT_EQ(StartPage, 7);
}

TEST_F(SaveSlots, EveryTruncationIsRejected) {
    Bytes file = ValidSlotFile();
    ASSERT_TRUE(DecodeSlotFile(file).has_value());
    // Runs over each length from 0 to one byte short of the whole. The lists have no counts, only
    // closing NULs, so even a file without its very last byte must be seen as incomplete.
    for (size_t length = 0; length < file.size(); ++length)
        ASSERT_FALSE(DecodeSlotFile(std::span<const uint8_t>(file.data(), length)).has_value()) << length;
}

TEST_F(SaveSlots, DamagedFilesLeaveTheGameAsItWasWithAMessage) {
    Bytes valid = ValidSlotFile();
    const size_t records = kSaveHeaderBytes;
    const size_t texts = records + 160;
    // This offset is the lone NUL that closes the texts, and X starts one byte later. The cut at
    // vars + 4 therefore keeps the name, its NUL and one of the four value bytes.
    const size_t vars = texts + 5;  // "line" and its NUL
    struct Case {
        const char* fault;
        Bytes bytes;
    };
    // Overwrites bytes in place and keeps the size, so the replaced field is the only difference
    // from the valid file.
    auto with = [&](size_t at, const std::string& replacement) {
        Bytes out = valid;
        std::copy(replacement.begin(), replacement.end(), out.begin() + at);
        return out;
    };
    // Only the background record varies; the other four are empty and valid, so a refusal must
    // come from the first.
    auto records5 = [](uint8_t state0, const std::string& name0) {
        return std::vector<std::pair<uint8_t, std::string>>{{state0, name0}, {0, ""}, {0, ""}, {0, ""}, {0, ""}};
    };
    Bytes hugeFile = SlotFile(records5(0, ""), {}, {});
    // Takes off the closing NUL so that more variables can follow, until the size limit is passed.
    // The NUL is put back at the end, which leaves a well-formed file that is wrong only in its
    // size.
    hugeFile.pop_back();
    for (int i = 0; hugeFile.size() <= kSlotFileMaxBytes; ++i) {
        PutText(hugeFile, std::string("V").append(std::to_string(i)));
        PutLe32(hugeFile, 1);
    }
    hugeFile.push_back(0);
    const Case cases[] = {
        {"empty file", {}},
        {"cut inside the header", Bytes(valid.begin(), valid.begin() + 56)},
        {"cut after the header", Bytes(valid.begin(), valid.begin() + kSaveHeaderBytes)},
        {"cut before the last NUL", Bytes(valid.begin(), valid.end() - 1)},
        {"a byte after the end",
         [&] {
             Bytes b = valid;
             b.push_back(0);
             return b;
         }()},
        {"comment without NUL", with(4, std::string(36, 'c'))},
        {"background state 4", with(records, std::string(1, '\4'))},
        {"character layer state 2", with(records + 32, std::string(1, '\2'))},
        {"music state 2", with(records + 64, std::string(1, '\2'))},
        {"effect state 3", with(records + 96, std::string(1, '\3'))},
        {"state name without NUL", with(records + 1, std::string(31, 'N'))},
        {"state name with a slash", SlotFile(records5(2, "bg/01"), {}, {})},
        {"state name going up", SlotFile(records5(2, "../../x"), {}, {})},
        {"state name with a space", SlotFile(records5(1, "A B"), {}, {})},
        {"text without NUL", Bytes(valid.begin(), valid.begin() + texts + 4)},
        {"variable value cut", Bytes(valid.begin(), valid.begin() + vars + 4)},
        {"variables past any slot's size", hugeFile},
    };
    SetUpOtherState();
    // Taken after the other state is set and before any load, so it is what each refused file has
    // to leave behind.
    const std::string before = GameStateDump();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        WriteFile("save/save20.dat", c.bytes);
        // A new recorder for each case, so the count below starts from zero and has to be exactly
        // one box per refused file.
        platform::MessageBoxRecorder boxes;
        EXPECT_FALSE(LoadSaveSlot(20));
        // A load is all or nothing: a file that breaks only at its last byte must not have changed
        // the states or variables read before it.
        EXPECT_EQ(GameStateDump(), before);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].caption, "ロード");
    }
    // A state name of 30 bytes is the longest that loads.
    WriteFile("save/save20.dat", SlotFile(records5(2, std::string(30, 'G')), {}, {{std::string(30, 'V'), 1}}));
    // 30 bytes and their NUL fill the 31-byte name field completely.
    EXPECT_TRUE(LoadSaveSlot(20));
}

// Variable names are table keys, never paths: any bytes but NUL load, cut at 127 bytes.
TEST_F(SaveSlots, AnyVariableNameLoads) {
    struct Case {
        std::string stored;
        std::string loaded;
    };
    const Case cases[] = {
        {"A/B", "A/B"},
        {"..", ".."},
        {"\x82\xA0", "\x82\xA0"},
        {"a b", "a b"},
        {std::string(127, 'V'), std::string(127, 'V')},
        {std::string(200, 'W'), std::string(127, 'W')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteFile("save/save21.dat", SlotFile({{0, ""}, {0, ""}, {0, ""}, {0, ""}, {0, ""}}, {}, {{c.stored, 7}}));
        ASSERT_TRUE(LoadSaveSlot(21));
        // Exactly one entry: a name that is cut must not also appear under its full length.
        ASSERT_EQ(LiveVariables.Size(), 1u);
        ASSERT_NE(LiveVariables.Find(0, c.loaded.c_str()), nullptr);
        EXPECT_EQ(LiveVariables.Find(0, c.loaded.c_str())->value.number, 7);
    }
}

TEST_F(SaveSlots, MissingFileLoadsNothingAndAsksNothing) {
    SetUpOtherState();
    const std::string before = GameStateDump();
    platform::MessageBoxRecorder boxes;
    EXPECT_FALSE(LoadSaveSlot(33));
    EXPECT_EQ(GameStateDump(), before);
    // A free slot is an ordinary case and stays silent, unlike a damaged file, which brings up a
    // box.
    EXPECT_TRUE(boxes.Shown().empty());
}

// Every variable is written with its whole name, whatever made it (a script, or the debug window's
// change); only a screen state that names no picture or cue a script could write is refused.
TEST_F(SaveSlots, StateThatCouldNotLoadAgainIsNotSaved) {
    SetUpGame();
    VariableSnapshot.Set("KAKARI_AFFECTION_POINTS_ROUTE12", 1);
    // The space and the slash would be refused in a screen state's name but are allowed here.
    VariableSnapshot.Set("変数 a/b", 2);
    ASSERT_EQ(SaveToSlot(1, ""), 1);
    SetUpOtherState();
    ASSERT_TRUE(LoadSaveSlot(1));
    ASSERT_NE(LiveVariables.Find(0, "KAKARI_AFFECTION_POINTS_ROUTE12"), nullptr);
    EXPECT_EQ(LiveVariables.Find(0, "KAKARI_AFFECTION_POINTS_ROUTE12")->value.number, 1);
    ASSERT_NE(LiveVariables.Find(0, "変数 a/b"), nullptr);
    EXPECT_EQ(LiveVariables.Find(0, "変数 a/b")->value.number, 2);

    // Written straight into the record, so the check being tested is the one made by the save.
    std::strcpy(ScreenState.music.name, "../up");
    ScreenState.music.state = 1;
    EXPECT_EQ(SaveToSlot(2, ""), 0);
    // The refusal has to come before any file is made under the slot's name.
    EXPECT_FALSE(Exists("save/save02.dat"));
}

// Names of 31, 127 and 200 bytes through a save and its load: the last is cut to its first 127.
TEST_F(SaveSlots, LongVariableNamesSaveWholeAndLoadCut) {
    struct Case {
        size_t length;
        size_t loaded;
    };
    for (const Case& c : {Case{31, 31}, Case{127, 127}, Case{200, 127}}) {
        SCOPED_TRACE(c.length);
        SetUpGame();
        const std::string name(c.length, 'N');
        VariableSnapshot.Set(name.c_str(), 12);
        ASSERT_EQ(SaveToSlot(1, ""), 1);
        const Bytes file = FileBytes("save/save01.dat");
        // The save does not cut: for length 200 the file must contain all 200 characters, and the
        // shortening to 127 happens in the load.
        EXPECT_NE(std::search(file.begin(), file.end(), name.begin(), name.end()), file.end()) << "the whole name";
        SetUpOtherState();
        ASSERT_TRUE(LoadSaveSlot(1));
        const std::string loaded(c.loaded, 'N');
        ASSERT_NE(LiveVariables.Find(0, loaded.c_str()), nullptr);
        EXPECT_EQ(LiveVariables.Find(0, loaded.c_str())->value.number, 12);
        // The long name plus A and FLAG_B from SetUpGame.
        EXPECT_EQ(LiveVariables.Size(), 3u);
        // The load has put the long name into this table too. Without clearing it, the next round
        // would save it along with its own name and the count of 3 would no longer hold.
        VariableSnapshot.Clear();
    }
}

TEST_F(SaveSlots, DeleteAndExists) {
    SetUpGame();
    ASSERT_EQ(SaveToSlot(10, ""), 1);
    EXPECT_NE(SaveSlotExists(10), 0);
    // 0 means success here, the opposite of SaveToSlot, which answers 1; a second deletion finds
    // no file and gives a nonzero value.
    EXPECT_EQ(DeleteSlotFile(10), 0);
    EXPECT_EQ(SaveSlotExists(10), 0);
    EXPECT_NE(DeleteSlotFile(10), 0);
    EXPECT_EQ(SlotFilePath(7), "save/save07.dat");
}

// The ring before and after one quick save: "new" is the file just written, "N" the file that was N.
struct RotationCase {
    // Shown in traces and also used for the parameterized test's name, where spaces become
    // underscores.
    const char* name;
    // Numbers of the files present at the start; each is written with one byte, its own number, so
    // it can be recognised after it has moved.
    std::vector<int> before;
    std::map<int, std::string> after;
};

// The ring as RotationCase writes it: the one-byte files by their byte, any other file "new".
std::map<int, std::string> RingNow() {
    std::map<int, std::string> ring;
    for (int n = 91; n <= 99; ++n) {
        std::ifstream in(SlotFilePath(n), std::ios::binary);
        // Missing files get no entry, so gaps in the ring can be compared too.
        if (!in) continue;
        const Bytes bytes((std::istreambuf_iterator<char>(in)), {});
        // A real slot file is far longer than one byte, so its size is enough to tell it from the
        // numbered ones.
        ring[n] = bytes.size() == 1 ? std::to_string(bytes[0]) : "new";
    }
    return ring;
}

// Nine files are the limit: the former 99 is gone and the new save stands at 91.
const std::map<int, std::string> kFullRingAfter = {{91, "new"}, {92, "91"}, {93, "92"}, {94, "93"}, {95, "94"},
                                                   {96, "95"},  {97, "96"}, {98, "97"}, {99, "98"}};

class QuickSaveRotation : public SaveSlots, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(QuickSaveRotation, MovesTheRingUpByOne) {
    SetUpGame();
    for (int n : GetParam().before) WriteFile(SlotFilePath(n), Bytes{static_cast<uint8_t>(n)});
    ASSERT_EQ(QuickSave(), 1);
    EXPECT_EQ(RingNow(), GetParam().after);
    EXPECT_FALSE(Exists("save/quick.dat"));
    // The answer is a slot index counted from 0, so file 91 is 90.
    EXPECT_EQ(FindNewestQuickSave(), 90);
}

// A quick save moves each file up by one even behind a gap: with 93 missing, 92 becomes 93 and 94
// still becomes 95.
INSTANTIATE_TEST_SUITE_P(
    Table, QuickSaveRotation,
    ::testing::Values(
        RotationCase{"first", {}, {{91, "new"}}}, RotationCase{"second", {91}, {{91, "new"}, {92, "91"}}},
        RotationCase{"full ring drops 99", {91, 92, 93, 94, 95, 96, 97, 98, 99}, kFullRingAfter},
        RotationCase{"gap at 93",
                     {91, 92, 94, 95, 96, 97, 98},
                     {{91, "new"}, {92, "91"}, {93, "92"}, {95, "94"}, {96, "95"}, {97, "96"}, {98, "97"}, {99, "98"}}},
        RotationCase{"only 95", {95}, {{91, "new"}, {96, "95"}}},
        RotationCase{"slots below the ring stay", {90}, {{91, "new"}}}),
    [](const auto& info) {
        std::string name = info.param.name;
        // GoogleTest allows only letters, digits and underscores in a parameter name, so the
        // spaces have to go.
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(SaveSlots, QuickSaveAnswersZeroWhenItsLastRenameFails) {
    SetUpGame();
    for (int n = 91; n <= 98; ++n) WriteFile(SlotFilePath(n), Bytes{static_cast<uint8_t>(n)});
    // A folder where 99 should go: nothing can make room, so nothing may be replaced.
    std::filesystem::create_directories("save/save99.dat/inside");
    EXPECT_EQ(QuickSave(), 0);
    for (int n = 91; n <= 98; ++n) EXPECT_EQ(FileBytes(SlotFilePath(n)), Bytes{static_cast<uint8_t>(n)}) << n;
    // The new save is not thrown away: it stays under the name that TidySaveFolder looks for.
    EXPECT_TRUE(Exists("save/quick.dat"));
}

// What a kill during a save leaves: temporary files of our own naming go at the next start, others stay.
TEST_F(SaveSlots, StartRemovesTheTemporaryFilesOfKilledSaves) {
    // Each is one of the game's own file names followed by ".tmp" and six letters or digits, in
    // "save/" and in the working folder itself.
    for (const char* name : {"save/save03.dat.tmpAb12Z9", "save/quick.dat.tmpQQQQQQ", "save/save99.dat.tmp000000",
                             "save00.dat.tmpxYz123", "orventis.ini.tmpABCDEF"})
        WriteFile(name, {1});
    // Near misses that must stay: a suffix of four characters instead of six, a base name the game
    // does not write, and finished files without the suffix.
    const std::vector<std::string> kept = {
        "save/save03.dat", "save/save03.dat.tmpAb12", "save/notes.txt", "save/other.dat.tmpAb12Z9",
        "save00.dat",      "save00.dat.damaged",      "mine.tmpAb12Z9"};
    for (const std::string& name : kept) WriteFile(name, {2});
    TidySaveFolder();
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator("."))
        if (entry.is_regular_file()) left.insert(entry.path().string().substr(2));
    EXPECT_EQ(left, std::set<std::string>(kept.begin(), kept.end()));
}

// A kill between the quick save's write and its move into the ring: the next start takes it in as the
// newest, moving the ring up only as far as its first gap.
TEST_F(SaveSlots, StartTakesALeftQuickSaveIntoTheRing) {
    // In the case with 91 and 93, file 91 fills the gap at 92 and 93 stays, where QuickSave would
    // have moved it to 94. A gap can be the trace of a move already under way, and shifting
    // everything again would push files up twice.
    const RotationCase cases[] = {
        {"empty ring", {}, {{91, "new"}}},
        {"killed before any move", {91, 92}, {{91, "new"}, {92, "91"}, {93, "92"}}},
        {"killed after 91 moved", {92, 93}, {{91, "new"}, {92, "92"}, {93, "93"}}},
        {"a gap further up", {91, 93}, {{91, "new"}, {92, "91"}, {93, "93"}}},
        {"a full ring drops 99", {91, 92, 93, 94, 95, 96, 97, 98, 99}, kFullRingAfter},
    };
    for (const RotationCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all("save");
        std::filesystem::create_directory("save");
        for (int n : c.before) WriteFile(SlotFilePath(n), Bytes{static_cast<uint8_t>(n)});
        // Two bytes, so RingNow reports it as "new" and not as a numbered file.
        WriteFile("save/quick.dat", Bytes{0, 0});
        TidySaveFolder();
        EXPECT_EQ(RingNow(), c.after);
        EXPECT_FALSE(Exists("save/quick.dat"));
        EXPECT_EQ(FindNewestQuickSave(), 90);
    }
}

TEST(FindNewestQuickSave, LowestExistingRingFile) {
    struct Case {
        std::vector<int> files;
        int answer;
    };
    // The lowest number in 91 to 99 is the newest, so {99, 92} gives 92 - 1 = 91. Files 1 and 90
    // are ordinary slots and do not count, which leaves -1 for none.
    for (const Case& c : {Case{{}, -1}, Case{{95}, 94}, Case{{99, 92}, 91}, Case{{1, 90}, -1}, Case{{91, 99}, 90}}) {
        test_support::TempDir folder;
        for (int n : c.files) folder.Write(SlotFilePath(n), "x");
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        // Slot paths are relative, so the search needs this folder as the working folder; the old
        // one is restored before the temporary folder is destroyed.
        ASSERT_EQ(chdir(folder.Path().c_str()), 0);
        EXPECT_EQ(FindNewestQuickSave(), c.answer);
        ASSERT_EQ(chdir(cwd), 0);
    }
}

TEST(SetLoadSlot, StoresTheSlotIndex) {
    SetLoadSlot(57);
    EXPECT_EQ(LoadSlotIndex, 57);
}

// Writes as a user without rights over the working folder while it lives (root would be let through).
class ScopedReadOnlyFolder {
public:
    ScopedReadOnlyFolder(const std::string& top) : top_(top) {
        // The rights are taken away first, while this user may still change them. 0555 leaves
        // reading and entering but no creating, renaming or deleting.
        chmod(top_.c_str(), 0555);
        chmod("save", 0555);
        // Changes the user for file access only, so the process can switch back. Leaving user 0
        // this way also drops root's right to ignore file permissions.
        setfsuid(65534);
        setfsgid(65534);
    }
    ~ScopedReadOnlyFolder() {
        // The access rights come back before the chmod calls, which the other user would not be
        // allowed to make. The last setfsuid uses the process's real user, for a run not started
        // as root.
        setfsuid(0);
        setfsgid(0);
        setfsuid(getuid());
        // Write permission has to return so that later checks can save and the temporary folder
        // can be removed.
        chmod("save", 0755);
        chmod(top_.c_str(), 0700);
    }

private:
    std::string top_;
};

TEST_F(SaveSlots, FailedWritesKeepThePreviousFilesAndAnswerZero) {
    SetUpGame();
    ASSERT_EQ(SaveToSlot(5, "old"), 1);
    ASSERT_EQ(QuickSave(), 1);
    const Bytes old5 = FileBytes("save/save05.dat");
    const Bytes old91 = FileBytes("save/save91.dat");
    const std::set<std::string> names = SaveFolderNames();
    // Another page than in the files above, so a save that did get through would change their
    // bytes.
    CurrentPage = 43;
    struct Failure {
        const char* name;
        std::function<void()> arm, disarm;
    };
    // Held by a pointer so that arm can create the object and disarm can destroy it, each from its
    // own lambda.
    std::unique_ptr<ScopedReadOnlyFolder> readOnly;
    // 40000 bytes is less than the 65636 in front of the records, so that write breaks off
    // partway, while 0 stops it at the start.
    const Failure failures[] = {
        {"disk full at once", [] { platform::SimulateDiskSpace(0); },
         [] { platform::SimulateDiskSpace(std::nullopt); }},
        {"disk full mid-file", [] { platform::SimulateDiskSpace(40000); },
         [] { platform::SimulateDiskSpace(std::nullopt); }},
        {"read-only folder", [&] { readOnly = std::make_unique<ScopedReadOnlyFolder>(Folder()); },
         [&] { readOnly.reset(); }},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        f.arm();
        EXPECT_EQ(SaveToSlot(5, "new"), 0);
        EXPECT_EQ(QuickSave(), 0);
        EXPECT_FALSE(RewriteSlotComment(5, "new"));
        // Runs before the checks, so the files are read back with normal rights and disk space.
        f.disarm();
        EXPECT_EQ(FileBytes("save/save05.dat"), old5);
        EXPECT_EQ(FileBytes("save/save91.dat"), old91);
        // The same names as before: no temporary file, no quick.dat, and no 92 from a ring that
        // had already begun to move.
        EXPECT_EQ(SaveFolderNames(), names);
    }
}

}  // namespace
