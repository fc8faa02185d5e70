/*
 * Checks the helpers of base/misc.h by their visible results. An error starts as an
 * ExceptionHandle filled by SetSource and Format or thrown by RaiseError, and ErrorRecordOf turns
 * a caught exception of another type into such a record; DebugPrintException and ShowExceptionBox
 * then report it. Debug text and boxes are observed through DebugCapture and MessageBoxRecorder
 * objects, which must exist before the call they watch. The remaining tests cover the assertion
 * box, the random sequence, path building, file checks and rectangles.
 */
#include "base/misc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/debug_sink.h"
#include "platform/message_box.h"
#include "test_support/temp_dir.h"

namespace {

using platform::MessageAnswer;
using platform::MessageBoxRecorder;
using platform::MessageBoxRequest;

TEST(ExceptionHandle, SetSourceAndFormatFillTheRecord) {
    ExceptionHandle e;
    ExceptionHandle out;
    // Format writes into the record it is given, not into its own object: out also receives the
    // source and line that SetSource stored in e.
    e.SetSource("archive", 42).Format(out, 0, nullptr, "File not found '%s'.", "bg01");
    EXPECT_STREQ(out.source, "archive");
    EXPECT_EQ(out.line, 42);
    EXPECT_EQ(out.type, 0);
    EXPECT_EQ(out.pointer, nullptr);
    EXPECT_STREQ(out.message, "File not found 'bg01'.");
}

TEST(ExceptionHandle, LongTextsAreCutAt255) {
    std::string longText(1024, 'x');
    ExceptionHandle e;
    ExceptionHandle out;
    e.SetSource(longText.c_str(), 1).Format(out, 0, nullptr, "%s", longText.c_str());
    EXPECT_EQ(std::string(out.source), std::string(255, 'x'));
    EXPECT_EQ(std::string(out.message), std::string(255, 'x'));
}

// In CP932 あ takes two bytes, so the text is 256 bytes long. A plain cut at 255 would keep the
// lead byte alone, so the cut falls back to 254.
TEST(ExceptionHandle, CutNeverSplitsADoubleByteCharacter) {
    // 254 ASCII bytes, then a double-byte character that would straddle the limit.
    std::string text = std::string(254, 'a') + "あ";
    ExceptionHandle e;
    ExceptionHandle out;
    e.Format(out, 0, nullptr, "%s", text.c_str());
    EXPECT_EQ(std::string(out.message), std::string(254, 'a'));
}

TEST(ExceptionHandle, RaiseErrorThrowsTheRecord) {
    try {
        RaiseError("main", 461, 1, "データがありません。");
        FAIL() << "no throw";
    } catch (const ExceptionHandle& e) {
        EXPECT_STREQ(e.source, "main");
        EXPECT_EQ(e.line, 461);
        EXPECT_TRUE(e.IsQuiet());
        EXPECT_STREQ(e.message, "データがありません。");
    }
}

// What the program's last guard makes of whatever reaches it.
TEST(ExceptionHandle, AnyExceptionBecomesARecord) {
    ExceptionHandle quit;
    // The record is its own target here, so Format must leave the stored source intact while it
    // fills in type and message.
    quit.SetSource("main", 194).Format(quit, 1, nullptr, "Quit");
    struct Case {
        std::exception_ptr error;
        const char* source;
        int32_t type;
        const char* message;
    } cases[] = {
        {std::make_exception_ptr(quit), "main", 1, "Quit"},
        {std::make_exception_ptr(std::bad_alloc()), "main", 0, "out of memory"},
        {std::make_exception_ptr(std::runtime_error("vector")), "main", 0, "unexpected error: vector"},
        {std::make_exception_ptr(ScriptException{2}), "main", 0, "unexpected error: ScriptException 2"},
        {std::make_exception_ptr(42), "main", 0, "unexpected error"},
    };
    for (const Case& c : cases) {
        // A std::bad_alloc is also a std::exception but has a text of its own, so it must be told
        // apart before the general case that appends what(). The int 42 carries no text and yields
        // the bare message.
        const ExceptionHandle e = ErrorRecordOf(c.error);
        EXPECT_STREQ(e.source, c.source) << c.message;
        EXPECT_EQ(e.type, c.type) << c.message;
        EXPECT_STREQ(e.message, c.message);
    }
}

TEST(DebugPrint, CutsAt127AndReachesTheSink) {
    platform::DebugCapture capture;
    std::string longText(1024, 'y');
    DebugPrint("%s", longText.c_str());
    EXPECT_EQ(capture.Text(), std::string(127, 'y'));
}

TEST(DebugPrint, ExceptionLinesShowTheNullPointerAndSkipQuietRecords) {
    platform::DebugCapture capture;
    ExceptionHandle e;
    e.SetSource("act", 224);
    // The message is written directly, without Format, so type and pointer keep the values of a
    // new record: 0 and null.
    std::snprintf(e.message, sizeof e.message, "MakeACT: Empty Memory!!");
    DebugPrintException(e);
    char pointerLine[64];
    // How %p prints a null pointer depends on the C library, so the expected line is built with
    // the same conversion instead of being spelled out.
    std::snprintf(pointerLine, sizeof pointerLine, "     Ptr: %p\n", static_cast<const void*>(nullptr));
    EXPECT_EQ(capture.Text(), std::string("Exception Error:\n    Type: 0\n  Source: act\n    Line: 224\n") +
                                  pointerLine + " Message: MakeACT: Empty Memory!!\n");
    capture.Clear();
    e.type = 1;
    DebugPrintException(e);
    EXPECT_EQ(capture.Text(), "");
}

TEST(ErrorBox, FormatsAndShowsAnOkBox) {
    MessageBoxRecorder recorder;
    std::string longText(2000, 'z');
    ErrorBox(nullptr, "cap", "%s", longText.c_str());
    ASSERT_EQ(recorder.Shown().size(), 1u);
    EXPECT_EQ(recorder.Shown()[0].caption, "cap");
    EXPECT_EQ(recorder.Shown()[0].text, std::string(1023, 'z'));
    EXPECT_EQ(recorder.Shown()[0].buttons, platform::MessageButtons::Ok);
}

TEST(ErrorBox, FinalBoxCarriesTheRecordAndIsSkippedWhenQuiet) {
    MessageBoxRecorder recorder;
    ExceptionHandle e;
    e.SetSource("main", 7);
    std::snprintf(e.message, sizeof e.message, "boom");
    ShowExceptionBox(e);
    ASSERT_EQ(recorder.Shown().size(), 1u);
    EXPECT_EQ(recorder.Shown()[0].caption, "Orventis Exception Error");
    char expected[256];
    // The box ends its lines with carriage return and line feed, while the debug lines use a line
    // feed alone.
    std::snprintf(expected, sizeof expected, "Type: 0\r\nSource: main\r\nLine: 7\r\nPtr: %p\r\nMessage: boom",
                  static_cast<const void*>(nullptr));
    EXPECT_EQ(recorder.Shown()[0].text, expected);
    e.type = 1;
    ShowExceptionBox(e);
    // The count is still 1: the quiet record added no second box.
    EXPECT_EQ(recorder.Shown().size(), 1u);
}

// The result counts only when throws is false, since an aborted assertion does not return.
struct AssertCase {
    MessageAnswer answer;
    bool throws;
    int result;
};

TEST(AssertBox, AnswersFollowTheButton) {
    const AssertCase cases[] = {
        {MessageAnswer::Abort, true, 0},
        {MessageAnswer::Retry, false, 0},  // no debugger attached: continues
        {MessageAnswer::Ignore, false, 1},
    };
    for (const AssertCase& c : cases) {
        // A new recorder for each case answers with that case's button and starts with an empty
        // list, so Shown()[0] below is this case's box.
        MessageBoxRecorder recorder([&](const MessageBoxRequest&) { return c.answer; });
        if (c.throws) {
            try {
                AssertBox("alloc_size == 0", "main", 567, nullptr);
                FAIL() << "Abort must raise";
            } catch (const ExceptionHandle& e) {
                // The thrown record names misc and 55 as its origin; the place of the failed
                // assertion, main and 567, appears only in the message. A null message adds
                // nothing after the line number.
                EXPECT_STREQ(e.source, "misc");
                EXPECT_EQ(e.line, 55);
                EXPECT_EQ(e.type, 0);
                EXPECT_STREQ(e.message, "Assert(alloc_size == 0);\nFile main, line 567.");
            }
        } else {
            EXPECT_EQ(AssertBox("x", "f", 1, "why"), c.result);
        }
        // This is reached after the catch as well: Abort shows its box first and raises
        // afterwards.
        ASSERT_EQ(recorder.Shown().size(), 1u);
        EXPECT_EQ(recorder.Shown()[0].caption, "ORVENTIS");
        EXPECT_EQ(recorder.Shown()[0].buttons, platform::MessageButtons::AbortRetryIgnore);
        EXPECT_EQ(recorder.Shown()[0].icon, platform::MessageIcon::Error);
    }
}

TEST(AssertBox, TextWithMessageHasTwoBlanksAndIsCutAt259) {
    MessageBoxRecorder recorder([](const MessageBoxRequest&) { return MessageAnswer::Ignore; });
    AssertBox("a", "f", 3, "msg");
    EXPECT_EQ(recorder.Shown()[0].text, "Assert(a);\nFile f, line 3.  msg");
    std::string longMessage(400, 'm');
    // The text before the message takes 28 characters, so 231 of the 400 m's fit into 259.
    AssertBox("a", "f", 3, longMessage.c_str());
    EXPECT_EQ(recorder.Shown()[1].text.size(), 259u);
}

TEST(NextRandom, SequenceStartsAt41_18467_6334) {
    ResetRandomSeed();
    // These are the first values of the Microsoft C runtime's rand() with seed 1, so another
    // generator or seed would break the sequence. Results have 15 bits, hence the upper bound of
    // 32767 below.
    EXPECT_EQ(NextRandom(), 41);
    EXPECT_EQ(NextRandom(), 18467);
    EXPECT_EQ(NextRandom(), 6334);
    for (int i = 0; i < 10000; ++i) {
        int v = NextRandom();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
    // The generator's state outlives the test, so it is put back to the start for whoever draws
    // next.
    ResetRandomSeed();
}

// A null part keeps what was split from path, an empty string removes that part, and other text
// replaces it.
struct PathCase {
    const char* path;
    const char* drive;
    const char* folder;
    const char* name;
    const char* extension;
    const char* expected;
};

TEST(ReplacePathParts, RebuildsFromSplitAndGivenParts) {
    const PathCase cases[] = {
        {"C:\\a\\b.exe", nullptr, nullptr, "", "", "C:\\a\\"},
        {"C:\\a\\b.exe", nullptr, nullptr, nullptr, ".txt", "C:\\a\\b.txt"},
        {"C:\\a\\b.exe", "", nullptr, nullptr, nullptr, "\\a\\b.exe"},
        {"/opt/game/orventis", nullptr, nullptr, "", "", "/opt/game/"},
        {"save/save01.dat", nullptr, nullptr, "save02", nullptr, "save/save02.dat"},
        {"iv", nullptr, "script", nullptr, "txt", "script/iv.txt"},
        {"a.b/c", nullptr, nullptr, nullptr, ".d", "a.b/c.d"},
        // 0x83 0x5C is one character whose trail byte is not a separator.
        {"\x83\x5C"
         "a\\b.c",
         nullptr, nullptr, "", "",
         "\x83\x5C"
         "a\\"},
        {"dir/\x83\x5C.x", nullptr, nullptr, nullptr, "", "dir/\x83\x5C"},
    };
    for (const PathCase& c : cases) {
        char out[kMaxPath];
        // A missing separator or dot is supplied: folder "script" and extension "txt" turn "iv"
        // into "script/iv.txt". Separators already in the path keep their kind. A dot inside a
        // folder name starts no extension, so "a.b/c" with ".d" becomes "a.b/c.d".
        ReplacePathParts(out, c.path, c.drive, c.folder, c.name, c.extension);
        EXPECT_STREQ(out, c.expected) << c.path;
    }
}

TEST(ReplacePathParts, NeverWritesPastItsBuffer) {
    // The path is 904 bytes long and each of its three long parts has 300, so both the single
    // parts and their sum are put to the test.
    std::string longPath = "C:" + std::string(300, 'd') + "/" + std::string(300, 'n') + "." + std::string(300, 'e');
    char out[kMaxPath + 16];
    // The 16 bytes after the allowed size are filled with a marker; a changed marker shows a write
    // past kMaxPath.
    std::memset(out, 0x7E, sizeof out);
    ReplacePathParts(out, longPath.c_str(), nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(std::strlen(out), kMaxPath - 1);
    for (size_t i = kMaxPath; i < sizeof out; ++i) EXPECT_EQ(out[i], 0x7E);
}

TEST(FileExists, OnlyReadableFiles) {
    test_support::TempDir dir;
    std::string file = dir.Path() + "/f.dat";
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(FileExists(file.c_str()), 1);
    EXPECT_EQ(FileExists(dir.Path().c_str()), 0);
    EXPECT_EQ(FileExists((dir.Path() + "/missing").c_str()), 0);
    // Root can read a file whatever its permission bits say, so the check would fail there.
    if (geteuid() != 0) {
        chmod(file.c_str(), 0);
        EXPECT_EQ(FileExists(file.c_str()), 0);
    }
}

TEST(MoveRect, KeepsTheSize) {
    Rect r{10, 20, 30, 60};
    // The position is a target, not an offset: the corner goes from 10, 20 to 0, 0 and the far
    // corner follows by the size of 20 by 40.
    MoveRect(&r, 0, 0);
    EXPECT_EQ(r, (Rect{0, 0, 20, 40}));
    MoveRect(&r, -5, 7);
    EXPECT_EQ(r, (Rect{-5, 7, 15, 47}));
}

}  // namespace
