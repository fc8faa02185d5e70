/*
 * Reads characters one at a time and reports the markup they form through handlers, building no
 * tree. The main loop gathers text until a '<', delivers it, then calls the method for that kind
 * of markup, which returns kContinue or a final result. Entities and line numbers live in the
 * parser, where handlers can reach them; the rest of the state belongs to a Run made afresh for
 * each parse. Entity values go in as plain characters and are not scanned again, so a '<' from an
 * entity opens no tag.
 */
#include "xml/xml_parser.h"

namespace {

// Lies outside the Result values, so a markup method can say "carry on" through the same int.
constexpr int kContinue = -1;

bool IsBlank(int c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

bool IsNameChar(int c) {
    return c >= 256 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == ':';
}

void AppendChar(std::string& out, int c) {
    if (c >= 256) out.push_back(static_cast<char>(c >> 8));
    out.push_back(static_cast<char>(c & 0xFF));
}

// Testing single bytes is enough for Shift-JIS, because trail bytes start at 0x40 and cannot look
// like a blank.
bool IsTrimmed(char c) { return c == '\t' || c == '\n' || c == ' '; }

}  // namespace

// The state of one parse.
class XmlParser::Run {
public:
    // The handler table is copied, and a null one becomes a table of null handlers, so later code
    // need only test single handlers.
    Run(XmlParser& parser, CharSource* source, const XmlCallbacks* callbacks, void* user, int flags)
        : parser_(parser),
          source_(source),
          callbacks_(callbacks ? *callbacks : XmlCallbacks{}),
          user_(user),
          flags_(flags) {}

    int Go() {
        parser_.line_ = 1;
        parser_.markupLine_ = 1;
        if (callbacks_.start && !callbacks_.start(&parser_, user_)) return kStopped;
        for (;;) {
            int c = Get();
            if (c == 0) return depth_ == 0 ? kDone : kSyntaxError;
            if (c == '\n') {
                FlushLine(true);
            } else if (c == '&') {
                if (!AppendEntity(lineBuffer_)) return kSyntaxError;
            } else if (c == '<') {
                // Line() moves on while the tag is read, so the line of its '<' is kept apart for
                // the handlers.
                parser_.markupLine_ = parser_.line_;
                FlushLine(false);
                // Text is reported only when the next '<' arrives, and text before the first
                // element is discarded unreported.
                if (elementSeen_ && !text_.empty() && callbacks_.text && !callbacks_.text(&parser_, user_, text_))
                    return kStopped;
                text_.clear();
                // Each '<' counts one. Comments, declarations and empty elements take it back
                // themselves, a start tag leaves it standing, and an end tag takes off two: its
                // own and the start tag's. For <a><b/></a> the depth goes 1, 2, 1, 2, 0.
                ++depth_;
                if (int result = Markup(); result != kContinue) return result;
            } else {
                AppendChar(lineBuffer_, c);
            }
        }
    }

private:
    // From the source: CR LF becomes LF, a lone CR stays; every line end counts once.
    int Raw() {
        int c = lookahead_;
        lookahead_ = 0;
        if (c == 0) c = source_->GetChar();
        if (c == '\r') {
            // One more character is needed to tell CR LF from a lone CR; if it is not LF it waits
            // in lookahead_. Zero can mean an empty slot because a source goes on answering 0 at
            // its end.
            int next = source_->GetChar();
            // Counts the line for both CR LF and a lone CR; the LF returned below does not reach
            // the other count.
            ++parser_.line_;
            if (next == '\n') return '\n';
            lookahead_ = next;
            return '\r';
        }
        if (c == '\n') ++parser_.line_;
        return c;
    }

    int Get() {
        if (pushed_ == 0) return Raw();
        int c = pushed_;
        pushed_ = 0;
        return c;
    }

    // The CR lookahead has a slot of its own, so a pushed-back character never overwrites it.
    void Unget(int c) { pushed_ = c; }

    void SkipSpace() {
        int c;
        while (IsBlank(c = Get())) {
        }
        Unget(c);
    }

    std::string ReadName() {
        std::string name;
        int c;
        while (IsNameChar(c = Get())) AppendChar(name, c);
        Unget(c);
        return name;
    }

    // After '&': the name runs to ';' or the end; its value is appended. False past the expansion cap.
    bool AppendEntity(std::string& out) {
        std::string name;
        for (int c = Get(); c != ';' && c != 0; c = Get()) AppendChar(name, c);
        // The reference points into the entity list, so it is used up before anything can define
        // another entity.
        const std::string& value = parser_.LookupEntity(name);
        // The total runs over the whole document, which bounds a subset whose entities repeat one
        // another, since each declaration expands the earlier ones in its value.
        expanded_ += value.size();
        if (expanded_ > kMaxExpansion) return false;
        out += value;
        return true;
    }

    // After the opening quote: to the same quote, a TAB, a line end or the end of input.
    bool ReadQuoted(int quote, std::string& out) {
        for (;;) {
            int c = Get();
            if (c == quote || c == '\t' || c == '\n' || c == '\r' || c == 0) return true;
            if (c == '&') {
                if (!AppendEntity(out)) return false;
            } else {
                AppendChar(out, c);
            }
        }
    }

    void FlushLine(bool lineEnd) {
        // With trimming, the lines "  a ", "" and " b" become "a", LF, "b": blank lines vanish and
        // a break is put only between lines that have text.
        if (flags_ & kTrimText) {
            size_t begin = 0;
            size_t end = lineBuffer_.size();
            while (begin < end && IsTrimmed(lineBuffer_[begin])) ++begin;
            while (end > begin && IsTrimmed(lineBuffer_[end - 1])) --end;
            if (end > begin) {
                if (!text_.empty()) text_.push_back('\n');
                text_.append(lineBuffer_, begin, end - begin);
            }
        } else {
            // Without trimming a line is kept whole, indentation and break included, if at least
            // one byte in it is not a blank; an all-blank line is dropped.
            if (lineEnd) lineBuffer_.push_back('\n');
            for (char c : lineBuffer_) {
                if (!IsTrimmed(c)) {
                    text_ += lineBuffer_;
                    break;
                }
            }
        }
        lineBuffer_.clear();
    }

    int Markup() {
        int c = Get();
        switch (c) {
            case 0:
                return kSyntaxError;
            case '!':
                return Declaration();
            case '/':
                return EndTag();
            case '?':
                return ProcessingInstruction();
            default:
                Unget(c);
                return StartTag();
        }
    }

    int Declaration() {
        int c = Get();
        if (c == '-') return Get() == '-' ? Comment() : kSyntaxError;
        if (c == '[') {
            if (ReadName() == "CDATA" && Get() == '[') return CData();
            return kSyntaxError;
        }
        Unget(c);
        if (ReadName() != "DOCTYPE") return kSyntaxError;
        SkipSpace();
        if (ReadName().empty()) return kSyntaxError;
        SkipSpace();
        // After the name only '[' or '>' is accepted, so a DOCTYPE with an external identifier is
        // a syntax error.
        c = Get();
        if (c == '[') return Subset();
        if (c != '>') return kSyntaxError;
        --depth_;
        return kContinue;
    }

    // After "<!--": to two '-' followed by '>'; false at the end of input.
    bool SkipComment(std::string* text) {
        // The count starts at 0 after the opening, so "<!-->" does not close itself; in "--->" it
        // reaches 3, which closes as well.
        int dashes = 0;
        for (;;) {
            int c = Get();
            if (c == 0) return false;
            if (text) AppendChar(*text, c);
            if (c == '>' && dashes >= 2) return true;
            dashes = c == '-' ? dashes + 1 : 0;
        }
    }

    int Comment() {
        std::string text = "<!--";
        if (!SkipComment(&text)) return kSyntaxError;
        if (callbacks_.markup && !callbacks_.markup(&parser_, user_, text)) return kStopped;
        --depth_;
        return kContinue;
    }

    int CData() {
        std::string text;
        // A ']' is held back until it is known whether it belongs to the end mark. For "a]]]>" the
        // count is 3 at the '>', so one ']' is text and the result is "a]".
        size_t brackets = 0;
        for (;;) {
            int c = Get();
            if (c == 0) return kSyntaxError;
            if (c == ']') {
                ++brackets;
                continue;
            }
            if (c == '>' && brackets >= 2) {
                text.append(brackets - 2, ']');
                break;
            }
            text.append(brackets, ']');
            brackets = 0;
            if (c == '&') {
                if (!AppendEntity(text)) return kSyntaxError;
            } else {
                AppendChar(text, c);
            }
        }
        // Reported at once as a text event of its own, untrimmed and even when empty, not merged
        // with the text around it.
        if (callbacks_.text && !callbacks_.text(&parser_, user_, text)) return kStopped;
        --depth_;
        return kContinue;
    }

    int Subset() {
        for (;;) {
            SkipSpace();
            int c = Get();
            if (c == ']') {
                SkipSpace();
                if (Get() != '>') return kSyntaxError;
                --depth_;
                return kContinue;
            }
            if (c != '<' || Get() != '!') return kSyntaxError;
            c = Get();
            if (c == '-') {
                if (Get() != '-' || !SkipComment(nullptr)) return kSyntaxError;
                continue;
            }
            Unget(c);
            if (ReadName() != "ENTITY" || !IsBlank(Get())) return kSyntaxError;
            SkipSpace();
            std::string name = ReadName();
            if (name.empty()) return kSyntaxError;
            SkipSpace();
            int quote = Get();
            // Entities inside the value are replaced now, so it can use only those defined
            // earlier; others become "?".
            std::string value;
            if ((quote != '"' && quote != '\'') || !ReadQuoted(quote, value)) return kSyntaxError;
            SkipSpace();
            if (Get() != '>') return kSyntaxError;
            // The answer is ignored: a repeated declaration, or one for lt, leaves the earlier
            // value in place without an error.
            parser_.DefineEntity(name, value);
        }
    }

    int EndTag() {
        SkipSpace();
        std::string name = ReadName();
        if (name.empty() || Get() != '>') return kSyntaxError;
        if (callbacks_.endElement && !callbacks_.endElement(&parser_, user_, name)) return kStopped;
        depth_ -= 2;
        return kContinue;
    }

    int ProcessingInstruction() {
        std::string text = "<?";
        for (;;) {
            int c = Get();
            if (c == 0) return kSyntaxError;
            AppendChar(text, c);
            if (c == '>') break;
        }
        if (callbacks_.markup && !callbacks_.markup(&parser_, user_, text)) return kStopped;
        --depth_;
        return kContinue;
    }

    int StartTag() {
        SkipSpace();
        std::string name = ReadName();
        if (name.empty()) return kSyntaxError;
        elementSeen_ = true;
        SkipSpace();
        XmlAttributes attributes;
        for (;;) {
            int c = Get();
            // The end of input inside a tag would otherwise be skipped for ever.
            if (c == 0) return kSyntaxError;
            if (c == '>') {
                if (callbacks_.startElement && !callbacks_.startElement(&parser_, user_, name, attributes))
                    return kStopped;
                return kContinue;
            }
            if (c == '/') {
                if (Get() != '>') return kSyntaxError;
                if (callbacks_.startElement && !callbacks_.startElement(&parser_, user_, name, attributes))
                    return kStopped;
                if (callbacks_.endElement && !callbacks_.endElement(&parser_, user_, name)) return kStopped;
                --depth_;
                return kContinue;
            }
            if (!IsNameChar(c)) {
                SkipSpace();
                continue;
            }
            Unget(c);
            XmlAttribute attribute;
            attribute.name = ReadName();
            SkipSpace();
            if (Get() != '=') return kSyntaxError;
            SkipSpace();
            int quote = Get();
            if ((quote != '"' && quote != '\'') || !ReadQuoted(quote, attribute.value)) return kSyntaxError;
            attributes.push_back(std::move(attribute));
            SkipSpace();
        }
    }

    XmlParser& parser_;
    CharSource* source_;
    XmlCallbacks callbacks_;
    void* user_;
    int flags_;
    int pushed_ = 0;
    int lookahead_ = 0;
    int depth_ = 0;
    bool elementSeen_ = false;
    size_t expanded_ = 0;
    std::string lineBuffer_;
    std::string text_;
};

int XmlParser::Parse(CharSource* source, const XmlCallbacks* callbacks, void* user, int flags) {
    // Defined before any input is read, so a subset cannot redefine them. On a reused parser they
    // are already there, and so are the entities of earlier documents.
    DefineEntity("lt", "<");
    DefineEntity("gt", ">");
    DefineEntity("amp", "&");
    DefineEntity("quot", "\"");
    DefineEntity("apos", "'");
    if (!source) return kSyntaxError;
    return Run(*this, source, callbacks, user, flags).Go();
}

bool XmlParser::DefineEntity(const std::string& name, const std::string& value) {
    for (const auto& entity : entities_)
        if (entity.first == name) return false;
    entities_.emplace_back(name, value);
    return true;
}

const std::string& XmlParser::LookupEntity(const std::string& name) const {
    // Static, because the caller gets a reference that must outlive the call.
    static const std::string kUnknown = "?";
    for (const auto& entity : entities_)
        if (entity.first == name) return entity.second;
    return kUnknown;
}
