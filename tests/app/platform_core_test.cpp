/*
 * Exercises the platform layer below the game: CP932 and UTF-8 text, the tick clock, file access,
 * message boxes and the debugger query. The file tests each work in a temporary folder of their
 * own. The active clock and the source of message answers belong to the whole process, so a test
 * that replaces one must put it back, or later tests would see it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/misc.h"
#include "platform/clock.h"
#include "platform/debugger.h"
#include "platform/file.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "test_support/deadline.h"
#include "test_support/temp_dir.h"

namespace {

using namespace platform;

TEST(TextEncoding, RoundTripsJapaneseText) {
    // Plain literals hold CP932 bytes here, so this string can be the input of one direction and
    // the expected result of the other.
    const std::string cp932 = "データがありません。ＭＳ 明朝 #1";
    std::string utf8 = Cp932ToUtf8(cp932);
    const char8_t* expected = u8"データがありません。ＭＳ 明朝 #1";  // u8 literals stay UTF-8
    EXPECT_EQ(utf8, reinterpret_cast<const char*>(expected));
    EXPECT_EQ(Utf8ToCp932(utf8), cp932);
}

TEST(TextEncoding, BadBytesBecomeQuestionMarks) {
    EXPECT_EQ(Cp932ToUtf8("a\x81"), "a?");              // lead byte at the end
    EXPECT_EQ(Cp932ToUtf8("\xA0z"), "?z");              // not a CP932 byte
    // The answer has one question mark for each character, not for each byte: the four UTF-8 bytes
    // of the emoji give a single one.
    EXPECT_EQ(Utf8ToCp932("\xF0\x9F\x98\x80x"), "?x");  // an emoji has no CP932 form
}

TEST(TextEncoding, LeadBytes) {
    for (int c = 0; c < 256; ++c) {
        // The gap between the two ranges holds the single-byte half-width katakana, which must not
        // swallow the byte after them.
        bool expected = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        EXPECT_EQ(IsLeadByte(static_cast<unsigned char>(c)), expected) << c;
    }
}

TEST(TextEncoding, CaseFoldingIsAsciiOnly) {
    EXPECT_TRUE(EqualsNoCase("BG01.PNG", "bg01.png"));
    EXPECT_FALSE(EqualsNoCase("bg01", "bg01 "));
    EXPECT_FALSE(EqualsNoCase("\xC0", "\xE0"));  // Latin-1 folding would match these
    EXPECT_EQ(CompareNoCase("abc", "ABD"), -1);
    EXPECT_EQ(CompareNoCase("abc", "ABC"), 0);
    // When one text is the beginning of the other, the longer one is greater.
    EXPECT_EQ(CompareNoCase("abcd", "ABC"), 1);
    // Trail bytes in the ASCII letter range stay as they are: 0x83 0x61 is "ャ".
    std::string text =
        "\x83\x61"
        "abc\x83";
    // The last 0x83 is a lead byte with nothing after it; it must stay, and the scan must stop at
    // the end of the text.
    UpperCaseMultibyte(text);
    EXPECT_EQ(text,
              "\x83\x61"
              "ABC\x83");
    // The conversion works in place, so it needs a writable array rather than a literal.
    char buffer[] = "x\x83\x61y";
    UpperCaseMultibyte(buffer);
    EXPECT_STREQ(buffer, "X\x83\x61Y");
}

TEST(TextEncoding, CharBoundaryBefore) {
    const std::string text =
        "a\x82\xA0"
        "b";  // a, あ, b
    EXPECT_EQ(CharBoundaryBefore(text, 0), 0u);
    EXPECT_EQ(CharBoundaryBefore(text, 1), 1u);
    // Position 2 lies between the two bytes of あ, so the answer steps back to its start at 1. A
    // position past the end, such as 99 below, counts as the length, 4.
    EXPECT_EQ(CharBoundaryBefore(text, 2), 1u);
    EXPECT_EQ(CharBoundaryBefore(text, 3), 3u);
    EXPECT_EQ(CharBoundaryBefore(text, 99), 4u);
    EXPECT_EQ(CharBoundaryBefore("ab\x82", 99), 2u);  // a lead byte without its trail byte
}

TEST(Clock, VirtualClockWrapsLikeTheSystemTimer) {
    // 0xFFFFFFF0 plus 0x20 exceeds 32 bits and leaves 0x10, yet 0x10 minus 0xFFFFFFF0 is 0x20
    // again in unsigned arithmetic. Elapsed time must therefore be computed as a difference, not
    // by comparing two tick values.
    VirtualClock clock(0xFFFFFFF0u);
    ScopedClock scoped(clock);
    EXPECT_TRUE(ActiveClockIsVirtual());
    uint32_t start = TickCount();
    clock.Advance(0x20);
    EXPECT_EQ(TickCount(), 0x10u);
    EXPECT_EQ(TickCount() - start, 0x20u);  // unsigned difference survives the wrap
}

TEST(Clock, SystemClockMoves) {
    // This also relies on ScopedClock having given the system clock back at the end of its scope.
    EXPECT_FALSE(ActiveClockIsVirtual());
    uint32_t a = TickCount();
    timespec pause{0, 5 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    // A pause of 5 ms has to show as at least 4 ticks, which leaves one tick of slack.
    EXPECT_GE(TickCount() - a, 4u);
}

TEST(Files, FindsPathsWithoutRegardToCase) {
    test_support::TempDir dir;
    dir.Write("Script/Data/BG01.PNG", "x");
    // The answer carries the spelling found on disk, not the one asked for, and both kinds of
    // slash separate folders.
    EXPECT_EQ(FindPathNoCase(dir.Path(), "script/data/bg01.png"), dir.Path() + "/Script/Data/BG01.PNG");
    EXPECT_EQ(FindPathNoCase(dir.Path(), "script\\data\\BG01.png"), dir.Path() + "/Script/Data/BG01.PNG");
    EXPECT_EQ(FindPathNoCase(dir.Path(), "script/data/bg02.png"), std::nullopt);
    // Absolute paths, drive letters and the empty path are refused, and so is "..", even where the
    // path would lead back to the existing picture.
    const char* refused[] = {"/etc/passwd", "\\x", "C:/x", "script/../script/data/bg01.png", "..", ""};
    for (const char* path : refused) EXPECT_EQ(FindPathNoCase(dir.Path(), path), std::nullopt) << path;
}

TEST(Files, AtomicReplaceKeepsTheOldFileOnFailure) {
    test_support::TempDir dir;
    std::string path = dir.Path() + "/orventis.ini";
    ASSERT_TRUE(WriteFileAtomic(path, "one"));
    ASSERT_TRUE(WriteFileAtomic(path, "two"));
    EXPECT_EQ(ReadWholeFile(path), (std::vector<uint8_t>{'t', 'w', 'o'}));
    std::string error;
    EXPECT_FALSE(WriteFileAtomic(dir.Path() + "/missing/x.ini", "y", &error));
    EXPECT_FALSE(error.empty());
    if (geteuid() != 0) {
        // Without write permission on the folder no new file can be made in it, although
        // orventis.ini itself could still be overwritten. The failure shows that the new content
        // goes through a second file.
        chmod(dir.Path().c_str(), 0500);
        EXPECT_FALSE(WriteFileAtomic(path, "three", &error));
        // Write permission comes back so that the folder's entries can be removed again.
        chmod(dir.Path().c_str(), 0700);
        EXPECT_EQ(ReadWholeFile(path), (std::vector<uint8_t>{'t', 'w', 'o'}));
    }
    // No temporary file is left behind.
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.Path())) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(Files, RenameNeverReplaces) {
    test_support::TempDir dir;
    std::string a = dir.Write("a", "A");
    std::string b = dir.Write("b", "B");
    EXPECT_FALSE(RenameNoReplace(a, b));
    EXPECT_EQ(ReadWholeFile(b), (std::vector<uint8_t>{'B'}));
    // The refused rename left a in place, so it can still be moved to a free name.
    EXPECT_TRUE(RenameNoReplace(a, dir.Path() + "/c"));
    EXPECT_FALSE(IsRegularFile(a));
    EXPECT_TRUE(IsRegularFile(dir.Path() + "/c"));
}

TEST(Files, ReadWholeFileRefusesFolders) {
    test_support::TempDir dir;
    // Linux lets a folder be opened for reading, so a successful open alone does not prove that
    // there is a file to read.
    EXPECT_EQ(ReadWholeFile(dir.Path()), std::nullopt);
    EXPECT_EQ(ReadWholeFile(dir.Path() + "/none"), std::nullopt);
    EXPECT_TRUE(IsDirectory(dir.Path()));
    EXPECT_EQ(FolderOf("a/b/c.txt"), "a/b/");
    // The answer keeps its final slash and is empty for a bare name, so folder plus name gives a
    // usable path in both cases.
    EXPECT_EQ(FolderOf("c.txt"), "");
}

// Only regular files (or links to them) are opened for reading, and nothing waits: a FIFO with no writer
// would block an ordinary open for ever.
TEST(Files, ReadsRefuseAllButRegularFilesWithoutWaiting) {
    test_support::TempDir dir;
    const std::string file = dir.Write("file", "abc");
    ASSERT_EQ(mkfifo((dir.Path() + "/fifo").c_str(), 0644), 0);
    std::filesystem::create_symlink(file, dir.Path() + "/to_file");
    std::filesystem::create_symlink(dir.Path() + "/fifo", dir.Path() + "/to_fifo");
    // A read of /dev/zero meets no end, so following this link would never finish.
    std::filesystem::create_symlink("/dev/zero", dir.Path() + "/to_zero");
    std::filesystem::create_directory(dir.Path() + "/folder");
    struct Case {
        const char* name;
        bool readable;
    };
    for (const Case& c : {Case{"file", true}, Case{"to_file", true}, Case{"fifo", false}, Case{"to_fifo", false},
                          Case{"to_zero", false}, Case{"folder", false}}) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path() + "/" + c.name;
        // The three results are packed into one number: 1 for File::Open, 2 for ReadWholeFile, 4
        // for FileExists. A readable name must give 7 and the others 0; a 4, for example, would
        // mean that FileExists alone accepted the name.
        const int answer = test_support::AnswerWithin(5, [&] {
            const bool opened = File::Open(path, File::Mode::ReadExisting) != nullptr;
            const bool read = ReadWholeFile(path).has_value();
            const bool exists = FileExists(path.c_str()) != 0;
            return (opened ? 1 : 0) | (read ? 2 : 0) | (exists ? 4 : 0);
        });
        EXPECT_EQ(answer, c.readable ? 7 : 0);
    }
}

TEST(Files, AtomicTemporariesAreKnownByName) {
    struct Case {
        const char* name;
        bool temporary;
    };
    // A match needs the whole target name, then ".tmp" and exactly six letters or digits. Five or
    // seven characters, a dash, another save's name or a prefix before the name rule it out.
    for (const Case& c :
         {Case{"save03.dat.tmpAb12Z9", true}, Case{"save03.dat.tmpAb12Z", false}, Case{"save03.dat.tmpAb12Z9x", false},
          Case{"save03.dat.tmp-b12Z9", false}, Case{"save04.dat.tmpAb12Z9", false}, Case{"save03.dat", false},
          Case{"xsave03.dat.tmpAb12Z9", false}})
        EXPECT_EQ(IsAtomicTemporaryOf(c.name, "save03.dat"), c.temporary) << c.name;
}

TEST(MessageBox, HeadlessBoxesPrintAndTakeTheScriptedOrDefaultAnswer) {
    // With a real display the boxes below would wait for a click, so the test stops here if there
    // is one.
    ASSERT_TRUE(IsHeadless());  // the suites run with SDL's dummy video driver
    MessageBoxRequest request;
    request.caption = "ORVENTIS";
    request.text = "終了しますか？";
    request.buttons = MessageButtons::YesNo;
    // Buttons count from 0, so 1 is No in a Yes and No box; that is the answer while no source is
    // set.
    request.defaultButton = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShowMessageBox(request), MessageAnswer::No);
    SetMessageAnswerSource([](const MessageBoxRequest&) { return MessageAnswer::Yes; });
    EXPECT_EQ(ShowMessageBox(request), MessageAnswer::Yes);
    // The source is taken away again so that it does not answer the boxes of later tests.
    SetMessageAnswerSource(nullptr);
    std::string printed = testing::internal::GetCapturedStderr();
    // The request holds CP932 text, but the terminal output is UTF-8, hence the conversion before
    // the search.
    EXPECT_NE(printed.find(Cp932ToUtf8("終了しますか？")), std::string::npos);
}

TEST(Debugger, NotAttachedUnderTheTestRunner) {
    // Under a debugger the break would really halt the run, so the test is skipped.
    if (DebuggerAttached()) GTEST_SKIP() << "running under a debugger";
    BreakIntoDebugger();  // must not stop the process
    SUCCEED();
}

}  // namespace
