#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Shift-JIS (code page 932) lead bytes: 0x81-0x9F and 0xE0-0xFC.
constexpr bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Conversions at the boundary with the OS and libraries. Bytes that do not convert become '?'.
std::string Cp932ToUtf8(std::string_view cp932);
std::string Utf8ToCp932(std::string_view utf8);

// ASCII-only case folding: bytes above 0x7F never change.
constexpr char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool EqualsNoCase(std::string_view a, std::string_view b);
// Like strcmp after ASCII upper-casing both sides: <0, 0 or >0.
int CompareNoCase(std::string_view a, std::string_view b);

// Upper-cases the ASCII letters of a Shift-JIS text, leaving trail bytes of double-byte characters alone.
void UpperCaseMultibyte(std::string& text);
void UpperCaseMultibyte(char* text);

// A menu or control text without its mnemonic markers ('&'), trail bytes of double-byte characters kept.
std::string WithoutMnemonics(std::string_view cp932);
// The upper-cased ASCII letter or digit after a text's '&' ("&&" is a plain '&'), 0 when it has none.
char MnemonicOf(std::string_view cp932);

// Largest length <= maxBytes that does not end inside a double-byte character of text
// (a lead byte at the very end of text counts as a cut character).
size_t CharBoundaryBefore(std::string_view text, size_t maxBytes);

}  // namespace platform

namespace platform {

// The Unicode character of one Shift-JIS character code (below 256 one byte, else lead << 8 | trail);
// 0 when the code does not decode.
char32_t Cp932CodeToUnicode(uint32_t code);

}  // namespace platform
