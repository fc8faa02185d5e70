/*
 * Converts text between CP932 and UTF-8 through iconv, and works on the CP932 bytes directly where
 * no conversion is needed. Descriptors are kept per thread and reset before each text, so one text
 * leaves no state for the next. The functions that tell lead bytes from trail bytes walk from the
 * start of the text, because a byte's value alone does not show which half of a character it is.
 */
#include "platform/text_encoding.h"

#include <iconv.h>

#include <cerrno>

namespace platform {
namespace {

class Converter {
public:
    Converter(const char* to, const char* from, bool fromUtf8) : cd_(iconv_open(to, from)), fromUtf8_(fromUtf8) {}
    ~Converter() {
        if (Valid()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    std::string Convert(std::string_view in) {
        std::string out;
        // Without a descriptor the text passes through unconverted.
        if (!Valid()) {
            out.assign(in);
            return out;
        }
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char buffer[1024];
        while (srcLeft > 0) {
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer, dst - buffer);
            if (r != static_cast<size_t>(-1)) continue;
            // The output buffer was full and has just been emptied into out; src and srcLeft
            // already stand at the first unconverted byte.
            if (errno == E2BIG) continue;
            // Invalid or unconvertible input: one '?' for the bad character, then go on.
            out.push_back('?');
            // A whole UTF-8 sequence is skipped so that an unconvertible three-byte character
            // gives one '?' and not three. From CP932 only one byte goes, and the next is tried as
            // a new character.
            size_t skip = fromUtf8_ ? Utf8SequenceLength(static_cast<unsigned char>(*src)) : 1;
            // A sequence cut off at the end of the text may claim more bytes than are left.
            if (skip > srcLeft) skip = srcLeft;
            src += skip;
            srcLeft -= skip;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        // A call without input writes out whatever the descriptor still holds back.
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
        out.append(buffer, dst - buffer);
        return out;
    }

private:
    // Bytes that cannot start a sequence (continuation bytes, 0xC0, 0xC1, above 0xF4) count as 1,
    // so the skip always moves on.
    static size_t Utf8SequenceLength(unsigned char lead) {
        if (lead >= 0xF0 && lead <= 0xF4) return 4;
        if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
        if (lead >= 0xC2) return 2;
        return 1;
    }

    iconv_t cd_;
    bool fromUtf8_;
};

}  // namespace

std::string Cp932ToUtf8(std::string_view cp932) {
    // A descriptor carries conversion state, so threads must not share one; each opens its own on
    // first use.
    thread_local Converter converter("UTF-8", "CP932", false);
    return converter.Convert(cp932);
}

std::string Utf8ToCp932(std::string_view utf8) {
    thread_local Converter converter("CP932", "UTF-8", true);
    return converter.Convert(utf8);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    return true;
}

int CompareNoCase(std::string_view a, std::string_view b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        // Compared unsigned, since plain char may be signed and would sort bytes above 0x7F before
        // ASCII.
        unsigned char x = static_cast<unsigned char>(AsciiUpper(a[i]));
        unsigned char y = static_cast<unsigned char>(AsciiUpper(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

void UpperCaseMultibyte(std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        // A trail byte can have the value of a lower-case letter: upper-casing the 0x61 in 0x83
        // 0x61 would make another character.
        if (IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) {
            ++i;
            continue;
        }
        text[i] = AsciiUpper(text[i]);
    }
}

void UpperCaseMultibyte(char* text) {
    for (; *text; ++text) {
        // The text[1] test keeps a lone lead byte at the end from carrying the pointer past the
        // terminator.
        if (IsLeadByte(static_cast<unsigned char>(*text)) && text[1]) {
            ++text;
            continue;
        }
        *text = AsciiUpper(*text);
    }
}

size_t CharBoundaryBefore(std::string_view text, size_t maxBytes) {
    size_t limit = maxBytes < text.size() ? maxBytes : text.size();
    size_t i = 0;
    while (i < limit) {
        size_t step = IsLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
        // For bytes 41 83 41 and a limit of 2, the pair at index 1 would end at 3, so the answer
        // is 1.
        if (i + step > limit) break;
        i += step;
    }
    return i;
}

}  // namespace platform

namespace platform {

char32_t Cp932CodeToUnicode(uint32_t code) {
    if (code > 0xFFFF) return 0;
    char in[2];
    size_t inLeft = 0;
    if (code >= 256) in[inLeft++] = static_cast<char>(code >> 8);
    in[inLeft++] = static_cast<char>(code & 0xFF);
    struct Handle {
        iconv_t cd = iconv_open("UTF-32LE", "CP932");
        ~Handle() {
            if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
        }
    };
    thread_local Handle handle;
    iconv_t cd = handle.cd;
    if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Room for two UTF-32 units, so a code that decodes to two characters is seen by its length
    // and refused.
    unsigned char out[8];
    char* src = in;
    char* dst = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    size_t r = iconv(cd, &src, &inLeft, &dst, &outLeft);
    // One character exactly: a lone lead byte, a bad pair or two single bytes do not count.
    if (r == static_cast<size_t>(-1) || inLeft != 0 || sizeof out - outLeft != 4) return 0;
    return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | static_cast<uint32_t>(out[3]) << 24);
}

}  // namespace platform

namespace platform {

std::string WithoutMnemonics(std::string_view cp932) {
    std::string text;
    for (size_t i = 0; i < cp932.size(); ++i) {
        if (IsLeadByte(static_cast<unsigned char>(cp932[i])) && i + 1 < cp932.size()) {
            text += cp932.substr(i, 2);
            ++i;
        } else if (cp932[i] != '&') {
            text += cp932[i];
        }
    }
    return text;
}

char MnemonicOf(std::string_view cp932) {
    // Stops one short of the end, as a final '&' has no letter after it.
    for (size_t i = 0; i + 1 < cp932.size(); ++i) {
        if (IsLeadByte(static_cast<unsigned char>(cp932[i]))) {
            ++i;
        } else if (cp932[i] == '&') {
            char c = AsciiUpper(cp932[i + 1]);
            if (c == '&') {
                ++i;
                continue;
            }
            // The first single '&' decides, even when no letter or digit follows. "A&&B(&c)" steps
            // over the pair and gives 'C'.
            return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : 0;
        }
    }
    return 0;
}

}  // namespace platform
