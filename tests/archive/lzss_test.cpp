/*
 * Runs the LZSS decoder on short handwritten streams, covering literals, copies, full output and
 * input that ends early. Each decode goes through a helper that puts guard bytes behind the output
 * and checks that they survive. A last test makes sure that no data carries over from one decode
 * to the next.
 */
#include "archive/lzss.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Decode(const std::string& stream, size_t capacity) {
    std::string out(capacity + 8, '#');  // guard bytes after the capacity
    size_t written = LzssDecode(reinterpret_cast<uint8_t*>(out.data()), capacity,
                                reinterpret_cast<const uint8_t*>(stream.data()), stream.size());
    EXPECT_EQ(out.substr(capacity), std::string(8, '#')) << "wrote past the capacity";
    return out.substr(0, written);
}

TEST(LzssDecode, Streams) {
    struct Case {
        const char* what;
        std::string stream;
        size_t capacity;
        std::string expected;
    };
    // Streams that hold a NUL need their length given. The literals are split after an escape
    // because "\x01A" would be read as one hex number. In 01 A EE F2 the low flag bit marks the
    // literal; the pair then copies 2 + 3 = 5 bytes from position 0xFEE, where that A was just
    // written, giving six. EE FF copies 15 + 3 = 18.
    const Case cases[] = {
        {"eight literals",
         "\xFF"
         "ABCDEFGH",
         100, "ABCDEFGH"},
        {"a copy overlapping its own output",
         std::string("\x01"
                     "A\xEE\xF2",
                     4),
         100, "AAAAAA"},
        {"a copy of the zeroed ring", std::string("\x00\x00\x00", 3), 100, std::string(3, '\0')},
        {"the longest copy",
         std::string("\x01"
                     "B\xEE\xFF",
                     4),
         100, std::string(19, 'B')},
        {"stops at the capacity",
         "\xFF"
         "ABCDEFGH",
         5, "ABCDE"},
        {"a copy stops at the capacity",
         std::string("\x01"
                     "A\xEE\xFF",
                     4),
         7, "AAAAAAA"},
        {"a literal cut off",
         "\xFF"
         "ABC",
         100, "ABC"},
        {"a copy missing its second byte",
         std::string("\x01"
                     "A\xEE",
                     3),
         100, "A"},
        {"nothing", "", 100, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(c.stream, c.capacity), c.expected) << c.what;
}

TEST(LzssDecode, EveryDecodeStartsFromAZeroRing) {
    // Eighteen literals fill ring positions 4078 to 4095; the next decode copies from there at once.
    std::string fill =
        "\xFF"
        "XXXXXXXX"
        "\xFF"
        "XXXXXXXX"
        "\xFF"
        "XX";
    EXPECT_EQ(Decode(fill, 100), std::string(18, 'X'));
    // A copy of three bytes from position 4078; a ring kept from the first decode would give
    // "XXX".
    EXPECT_EQ(Decode(std::string("\x00\xEE\xF0", 3), 100), std::string(3, '\0'));
}

}  // namespace
