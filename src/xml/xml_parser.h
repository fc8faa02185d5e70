#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "xml/char_source.h"

class XmlParser;

struct XmlAttribute {
    std::string name;
    std::string value;
};
using XmlAttributes = std::vector<XmlAttribute>;

// The parser's events. Each handler answers whether to go on (false stops the parse with result 1);
// a null handler counts as answering true.
struct XmlCallbacks {
    bool (*start)(XmlParser* parser, void* user);
    bool (*text)(XmlParser* parser, void* user, const std::string& text);
    bool (*startElement)(XmlParser* parser, void* user, const std::string& name, const XmlAttributes& attributes);
    bool (*endElement)(XmlParser* parser, void* user, const std::string& name);
    // A comment or processing instruction, whole from '<' to '>'.
    bool (*markup)(XmlParser* parser, void* user, const std::string& text);
};

// An event parser for the part of XML the configuration uses: elements and attributes, text, the five
// predefined entities and those of an internal subset, comments, processing instructions and CDATA.
// Text is Shift-JIS. It never raises: Parse answers a result code.
class XmlParser {
public:
    enum Result { kDone = 0, kStopped = 1, kSyntaxError = 2 };
    static constexpr int kTrimText = 1;
    // Entity values may add at most this many bytes to one document; more is a syntax error.
    static constexpr size_t kMaxExpansion = 1 << 20;

    // kDone when the document ended with every element closed.
    int Parse(CharSource* source, const XmlCallbacks* callbacks, void* user, int flags);
    // False when the name is already defined: the first definition wins.
    bool DefineEntity(const std::string& name, const std::string& value);
    // The value, or "?" for a name that is not defined.
    const std::string& LookupEntity(const std::string& name) const;

    int Line() const { return line_; }
    int MarkupLine() const { return markupLine_; }

private:
    class Run;
    friend class Run;

    std::vector<std::pair<std::string, std::string>> entities_;
    int line_ = 1;
    int markupLine_ = 1;
};
