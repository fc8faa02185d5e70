/*
 * Turns SlotContents into the bytes of a slot file and back. The layout is a fixed header, the
 * screen state records, a list of texts and a list of variables, each list closed by an empty
 * string. EncodeSlotFile and DecodeSlotFile must agree on this order byte for byte, and both pass
 * the states through IsValidState. Decoding walks the bytes once with a SlotReader and gives up at
 * the first piece that does not fit.
 */
#include "screens/save_slot_format.h"

#include <cstring>

#include "base/byte_order.h"
#include "dxdraw/packed_dib.h"
#include "platform/text_encoding.h"
#include "script/script_reader.h"

namespace {

// The encoder writes one state byte and then the name, while the decoder steps by the struct size.
// The two agree only while the struct has no padding or further members.
constexpr size_t kStateRecordBytes = sizeof(ScreenStateRecord);
constexpr size_t kStateNameBytes = sizeof(ScreenStateRecord::name);

// The highest state of each record: background, character layer, music, effect 1, effect 2.
constexpr uint8_t kMaxState[kScreenStateCount] = {3, 1, 1, 2, 2};

// Also the pattern that IsThumbnailHeader compares with. A positive height means bottom-up rows.
BitmapInfoHeader ThumbnailHeader() {
    BitmapInfoHeader header;
    header.width = kThumbnailWidth;
    header.height = kThumbnailHeight;
    header.bitCount = 32;
    return header;
}

bool IsValidState(const ScreenStateRecord& record, int index) {
    // A length equal to the field size means the name has no NUL, and the record is refused. An
    // empty name is allowed.
    size_t length = strnlen(record.name, kStateNameBytes);
    return record.state <= kMaxState[index] && length < kStateNameBytes &&
           IsSlotName(std::string_view(record.name, length), true);
}

void StoreTime(uint8_t* p, const SlotTime& time) {
    // The order of a Windows SYSTEMTIME, with the day of the week before the day: eight 16-bit
    // fields, 16 bytes.
    const uint16_t fields[] = {time.year, time.month,  time.dayOfWeek, time.day,
                               time.hour, time.minute, time.second,    time.milliseconds};
    for (uint16_t field : fields) {
        StoreLe16(p, field);
        p += 2;
    }
}

// Reads NUL-terminated strings in order; every step fails past the end.
class SlotReader {
public:
    // The reader does not copy: its pointers and views point into these bytes and are valid only
    // as long as they are.
    explicit SlotReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool Skip(size_t count) {
        // A failed skip leaves the position where it was, so at_ never passes the end.
        if (!HasBytes(bytes_, at_, count)) return false;
        at_ += count;
        return true;
    }
    const uint8_t* Take(size_t count) {
        // Taken before Skip moves the position, so the pointer is to the start of the piece.
        const uint8_t* p = bytes_.data() + at_;
        return Skip(count) ? p : nullptr;
    }
    // The string up to its NUL (consumed); nullopt when no NUL follows.
    std::optional<std::string_view> String() {
        const uint8_t* start = bytes_.data() + at_;
        const void* nul = std::memchr(start, 0, bytes_.size() - at_);
        if (!nul) return std::nullopt;
        size_t length = static_cast<const uint8_t*>(nul) - start;
        // Steps over the NUL as well: reading "ab" from position 0 leaves at_ at 3.
        at_ += length + 1;
        return std::string_view(reinterpret_cast<const char*>(start), length);
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

std::string CutText(std::string_view text) {
    // An overlong text or variable name is shortened at a character boundary instead of failing
    // the whole file.
    return std::string(text, 0, platform::CharBoundaryBefore(text, kSlotTextMaxBytes));
}

bool ReadTexts(SlotReader& reader, std::vector<std::string>& texts) {
    for (;;) {
        std::optional<std::string_view> text = reader.String();
        if (!text) return false;
        // The empty string is the end mark of the list. Running out of bytes before it is a
        // failure.
        if (text->empty()) return true;
        texts.push_back(CutText(*text));
    }
}

bool ReadVariables(SlotReader& reader, std::vector<SlotVariable>& variables) {
    for (;;) {
        std::optional<std::string_view> name = reader.String();
        if (!name) return false;
        if (name->empty()) return true;
        // The value may contain zero bytes, so it is taken by count and not as a string. The name
        // "a", its NUL and 05 00 00 00 give a = 5.
        const uint8_t* value = reader.Take(4);
        if (!value) return false;
        variables.push_back({CutText(*name), static_cast<int32_t>(LoadLe32(value))});
    }
}

}  // namespace

void StoreThumbnailHeader(uint8_t* p) { WriteBitmapInfoHeader(p, ThumbnailHeader()); }

bool IsThumbnailHeader(const uint8_t* p) {
    uint8_t expected[kBitmapInfoHeaderSize];
    StoreThumbnailHeader(expected);
    // Every header byte must match, so another size or bit depth is refused. The caller must
    // supply kBitmapInfoHeaderSize readable bytes.
    return std::memcmp(p, expected, sizeof expected) == 0;
}

bool IsSlotName(std::string_view name, bool allowEmpty) {
    if (name.size() > kSlotNameMaxBytes || (name.empty() && !allowEmpty)) return false;
    // Plain char may be signed, and the cast keeps bytes from 0x80 up from turning negative.
    for (char c : name)
        if (!IsScriptNameChar(static_cast<unsigned char>(c))) return false;
    return true;
}

std::optional<std::string> EncodeSlotFile(const char* comment, const SlotTime& time, const uint8_t* thumbnail,
                                          const SlotContents& contents) {
    for (int i = 0; i < kScreenStateCount; ++i)
        if (!IsValidState(contents.states[i], i)) return std::nullopt;
    std::string out(kSaveHeaderBytes, '\0');
    // This pointer is good only until out grows, so the header is completed before the first
    // append.
    auto* p = reinterpret_cast<uint8_t*>(out.data());
    std::string_view text = comment ? comment : "";
    // At most one byte less than the field is copied, and the zero fill of out supplies the
    // closing NUL.
    std::memcpy(p + kSlotCommentOffset, text.data(), platform::CharBoundaryBefore(text, kSlotCommentBytes - 1));
    StoreTime(p + kSlotTimeOffset, time);
    StoreLe32(p + kSlotPageOffset, static_cast<uint32_t>(contents.page));
    std::memcpy(p + kSlotThumbnailOffset, thumbnail, kSlotThumbnailBytes);
    for (const ScreenStateRecord& record : contents.states) {
        out.push_back(static_cast<char>(record.state));
        out.append(record.name, kStateNameBytes);
    }
    for (const std::string& line : contents.texts) {
        // An empty line would end the list early and an inner NUL would split the line in two, so
        // either one refuses the whole file.
        if (line.empty() || line.find('\0') != std::string::npos) return std::nullopt;
        out.append(line).push_back('\0');
    }
    out.push_back('\0');
    for (const SlotVariable& variable : contents.variables) {
        // An empty name would end the list: such a variable cannot be kept, and nothing can name it.
        if (variable.name.empty()) continue;
        uint8_t value[4];
        StoreLe32(value, static_cast<uint32_t>(variable.value));
        out.append(variable.name).push_back('\0');
        out.append(reinterpret_cast<const char*>(value), sizeof value);
    }
    // Written even when there are no variables, because ReadVariables fails without its end mark.
    out.push_back('\0');
    return out;
}

std::optional<SlotContents> DecodeSlotFile(std::span<const uint8_t> bytes) {
    if (bytes.size() > kSlotFileMaxBytes) return std::nullopt;
    SlotReader reader(bytes);
    const uint8_t* header = reader.Take(kSaveHeaderBytes);
    // The comment must end inside its own field, or reading it as a string would run on into the
    // bytes after it.
    if (!header || !std::memchr(header + kSlotCommentOffset, 0, kSlotCommentBytes)) return std::nullopt;
    SlotContents contents;
    contents.page = static_cast<int32_t>(LoadLe32(header + kSlotPageOffset));
    for (int i = 0; i < kScreenStateCount; ++i) {
        const uint8_t* record = reader.Take(kStateRecordBytes);
        if (!record) return std::nullopt;
        contents.states[i].state = record[0];
        std::memcpy(contents.states[i].name, record + 1, kStateNameBytes);
        if (!IsValidState(contents.states[i], i)) return std::nullopt;
    }
    // Texts come before variables, as they were written. Bytes left over after the second end mark
    // make the file invalid.
    if (!ReadTexts(reader, contents.texts) || !ReadVariables(reader, contents.variables) || !reader.AtEnd())
        return std::nullopt;
    return contents;
}
