/*
 * Runs small documents through the XML parser and checks three things: the result code, the tree
 * that comes out and the order of the callbacks. Tree tests go through ParseTree, which parses
 * into an XmlTreeBuilder, and Dump, which turns the tree into one comparable string. The event
 * tests hand the parser kRecording and a Recorder instead, so a callback can refuse at a chosen
 * point. Results seen here are 0 for an accepted document, 1 after a refusing callback and 2 for
 * input the parser rejects. Line counting, entities, node lookup, destruction of deep trees and
 * the character source have tests of their own.
 */
#include <gtest/gtest.h>

#include <string>

#include "xml/char_source.h"
#include "xml/xml_node.h"
#include "xml/xml_parser.h"

namespace {

// A tree as one line: name(attr=value ...){children}, text nodes quoted.
std::string Dump(const XmlNode* node) {
    // A missing root gets a word of its own, so a document that yields no element is compared like
    // the others.
    if (!node) return "null";
    if (node->kind == XmlNode::kText) return "'" + node->text + "'";
    std::string out = node->name;
    if (!node->attributes.empty()) {
        out += "(";
        for (size_t i = 0; i < node->attributes.size(); ++i)
            out += (i ? " " : "") + node->attributes[i].name + "=" + node->attributes[i].value;
        out += ")";
    }
    out += "{";
    // Children follow each other without a separator; the quotes around text show where one node
    // stops, so "x", a comment and "y" give 'x''y'. The recursion takes stack for each level,
    // which is why the deep nesting test walks its tree with a loop.
    for (const auto& child : node->children) out += Dump(child.get());
    return out + "}";
}

struct Parsed {
    int result;
    std::unique_ptr<XmlNode> root;
};

// The source reads from text's own buffer up to the first NUL, so a NUL inside the string ends the
// document early.
Parsed ParseTree(const std::string& text, int flags = XmlParser::kTrimText) {
    StringCharSource source(text.c_str());
    XmlParser parser;
    XmlTreeBuilder builder;
    int result = parser.Parse(&source, &XmlTreeBuilderCallbacks, &builder, flags);
    // The root is taken whatever the result was, so a rejected document still hands over the part
    // built before the error.
    return {result, builder.TakeRoot()};
}

struct Case {
    const char* what;
    std::string document;
    int result;
    // Expected even when result is 2: "<a><b></b>" leaves a{b{}}, while "<a v='1'" leaves null
    // because its start tag was never completed.
    std::string tree;
    int flags = XmlParser::kTrimText;
};

// Rows with result 0 also pin down what the parser tolerates. A quoted value, for example, stops
// at a line end or tab and the next attribute is still read, and any end tag closes the innermost
// open element, whatever its name.
TEST(XmlParser, Documents) {
    const Case cases[] = {
        {"attributes", "<system><name first=\"Taro\" last='Yamada'/></system>", 0,
         "system{name(first=Taro last=Yamada){}}"},
        {"trimmed lines joined by LF, blank line dropped", "<a>\n   one  \n\n\ttwo\n  three\n</a>", 0,
         "a{'one\ntwo\nthree'}"},
        {"untrimmed text keeps its lines, drops blank ones", "<a>\n x \n   \n y</a>", 0, "a{' x \n y'}", 0},
        {"predefined entities", "<a v=\"&lt;&gt;&amp;&quot;&apos;\">&lt;b&gt;</a>", 0, "a(v=<>&\"'){'<b>'}"},
        {"undefined entity and character reference", "<a>&nope; &#60;</a>", 0, "a{'? ?'}"},
        {"internal subset entity", "<!DOCTYPE d [ <!ENTITY who \"world\"> ]><a x='&who;'>hello &who;</a>", 0,
         "a(x=world){'hello world'}"},
        {"first definition wins", "<!DOCTYPE d [<!ENTITY lt \"x\"><!ENTITY e \"1\"><!ENTITY e \"2\">]><a>&lt;&e;</a>",
         0, "a{'<1'}"},
        {"comment with '>' inside", "<a>x<!-- a > b -- c -->y</a>", 0, "a{'x''y'}"},
        {"comment in the subset", "<!DOCTYPE d [ <!-- note > --> <!ENTITY e 'v'> ]><a>&e;</a>", 0, "a{'v'}"},
        {"processing instruction", "<?xml version=\"1.0\"?><a/>", 0, "a{}"},
        {"end tag of another name closes", "<a><b>t</c></a>", 0, "a{b{'t'}}"},
        {"value cut by a line end", "<a v=\"one\ntwo=\"2\" w='3'/>", 0, "a(v=one two=2 w=3){}"},
        {"value cut by a tab", "<a v=\"one\t\" w='3'/>", 0, "a(v=one w=3){}"},
        {"odd characters in a tag are skipped", "<a ! v='1' ? w='2'/>", 0, "a(v=1 w=2){}"},
        {"CDATA keeps markup and lone brackets", "<a><![CDATA[<b> ] ]] &lt;]]]></a>", 0, "a{'<b> ] ]] <]'}"},
        {"text before the first element is dropped", "before<a>in</a>after", 0, "a{'in'}"},
        {"double-byte names, values and text", "<名前 値=\"テスト\">本文です</名前>", 0, "名前(値=テスト){'本文です'}"},
        {"a blank after '<'", "<\n a>t</a>", 0, "a{'t'}"},
        {"CR LF and lone CR", "<a\rv='1'>x\r\ny</a>", 0, "a(v=1){'x\ny'}"},
        {"ends inside an element", "<a><b></b>", 2, "a{b{}}"},
        {"end tag with a blank before '>'", "<a></a >", 2, "a{}"},
        {"end tag without a name", "<a></>", 2, "a{}"},
        {"ends inside a start tag", "<a v='1'", 2, "null"},
        {"ends inside a comment", "<a><!-- open", 2, "a{}"},
        {"ends inside CDATA", "<a><![CDATA[open", 2, "a{}"},
        {"unknown declaration", "<!ELEMENT a><a/>", 2, "null"},
        {"DOCTYPE without a name", "<!DOCTYPE ><a/>", 2, "null"},
        {"attribute without '='", "<a v '1'/>", 2, "null"},
        {"attribute value without a quote", "<a v=1/>", 2, "null"},
        {"'/' not followed by '>'", "<a/ >", 2, "null"},
        {"empty document", "", 0, "null"},
        {"only text", "just text", 0, "null"},
        {"a second top-level element replaces the first", "<a>one</a><b>two</b>", 0, "b{'two'}"},
    };
    for (const Case& c : cases) {
        Parsed parsed = ParseTree(c.document, c.flags);
        // EXPECT lets the loop go on after a failure, so one run reports each broken row by its
        // description.
        EXPECT_EQ(parsed.result, c.result) << c.what;
        EXPECT_EQ(Dump(parsed.root.get()), c.tree) << c.what;
    }
}

TEST(XmlParser, CountsLines) {
    XmlParser parser;
    std::string text = "<a>\r\n\n\r</a>\n";
    StringCharSource source(text.c_str());
    EXPECT_EQ(parser.Parse(&source, nullptr, nullptr, 0), 0);
    EXPECT_EQ(parser.Line(), 5);
    EXPECT_EQ(parser.MarkupLine(), 4);
}

struct Recorder {
    std::string events;
    // Compared with the whole event string, prefix included, such as "text t" or "/b".
    std::string refuse;  // the event that answers false
};

// Logs the event before deciding, so a refused event is the last one in the record.
bool Record(void* user, const std::string& event) {
    auto& r = *static_cast<Recorder*>(user);
    r.events += event + ";";
    return event != r.refuse;
}

// The lambdas capture nothing; their state arrives through the user pointer, which must be a
// Recorder. Attributes are left out of the events.
const XmlCallbacks kRecording = {
    [](XmlParser*, void* user) { return Record(user, "start"); },
    [](XmlParser*, void* user, const std::string& text) { return Record(user, "text " + text); },
    [](XmlParser*, void* user, const std::string& name, const XmlAttributes&) { return Record(user, "<" + name); },
    [](XmlParser*, void* user, const std::string& name) { return Record(user, "/" + name); },
    [](XmlParser*, void* user, const std::string& text) { return Record(user, "markup " + text); },
};

TEST(XmlParser, EventsAndRefusingHandlers) {
    const std::string document = "<?pi x?><a>t<!--c--><b/></a>";
    struct Refusal {
        const char* refuse;
        int result;
        const char* events;
    };
    // Each record must stop at the refused event, which proves that no callback runs after it.
    // "<b/>" raises both "<b" and "/b", so the end of an empty element can be refused as well.
    const Refusal refusals[] = {
        {"", 0, "start;markup <?pi x?>;<a;text t;markup <!--c-->;<b;/b;/a;"},
        {"start", 1, "start;"},
        {"markup <?pi x?>", 1, "start;markup <?pi x?>;"},
        {"<a", 1, "start;markup <?pi x?>;<a;"},
        {"text t", 1, "start;markup <?pi x?>;<a;text t;"},
        {"/b", 1, "start;markup <?pi x?>;<a;text t;markup <!--c-->;<b;/b;"},
    };
    for (const Refusal& r : refusals) {
        Recorder recorder{"", r.refuse};
        StringCharSource source(document.c_str());
        XmlParser parser;
        EXPECT_EQ(parser.Parse(&source, &kRecording, &recorder, 1), r.result) << r.refuse;
        EXPECT_EQ(recorder.events, r.events) << r.refuse;
    }
}

TEST(XmlParser, NullHandlersCountAsTrue) {
    // Here the table exists but its handlers are null, unlike CountsLines, which passes no table
    // at all. A null handler taken as a refusal would give 1.
    XmlCallbacks none{};
    std::string text = "<a><b>x</b></a>";
    StringCharSource source(text.c_str());
    XmlParser parser;
    EXPECT_EQ(parser.Parse(&source, &none, nullptr, 1), 0);
}

TEST(XmlParser, EntityExpansionIsCapped) {
    // Each level holds ten of the one before: 10^7 bytes if it were expanded in full.
    std::string document = "<!DOCTYPE d [<!ENTITY e0 \"0123456789\">";
    for (int i = 1; i <= 6; ++i) {
        document += "<!ENTITY e" + std::to_string(i) + " \"";
        // Only references are written, so the document stays short while the text it stands for
        // grows tenfold per level: e1 is 100 bytes, e2 is 1000.
        for (int j = 0; j < 10; ++j) document += "&e" + std::to_string(i - 1) + ";";
        document += "\">";
    }
    document += "]><a>&e6;</a>";
    EXPECT_EQ(ParseTree(document).result, 2);
    // Below the cap the same kind of document parses.
    std::string small = "<!DOCTYPE d [<!ENTITY e0 \"0123456789\"><!ENTITY e1 \"&e0;&e0;\">]><a>&e1;&e1;</a>";
    // e0 is 10 bytes and e1 twice that, so two uses of e1 give the 40 digits expected below.
    Parsed parsed = ParseTree(small);
    EXPECT_EQ(parsed.result, 0);
    EXPECT_EQ(parsed.root->GetText(), "0123456789012345678901234567890123456789");
}

TEST(XmlParser, EntityTableLookups) {
    XmlParser parser;
    // A parser that has not parsed yet does not know even "lt" and answers "?", the same mark an
    // undefined entity leaves in text.
    EXPECT_EQ(parser.LookupEntity("lt"), "?");
    EXPECT_TRUE(parser.DefineEntity("x", "1"));
    // A second definition is refused and leaves the first value in place.
    EXPECT_FALSE(parser.DefineEntity("x", "2"));
    EXPECT_EQ(parser.LookupEntity("x"), "1");
}

TEST(XmlNode, DeepNestingIsDestroyedWithoutRecursion) {
    const int depth = 300000;
    std::string document;
    for (int i = 0; i < depth; ++i) document += "<a>";
    document += "leaf";
    for (int i = 0; i < depth; ++i) document += "</a>";
    Parsed parsed = ParseTree(document);
    ASSERT_EQ(parsed.result, 0);
    const XmlNode* node = parsed.root.get();
    // Starts at 1 for the root; the walk ends at the innermost element, whose only child is text.
    int levels = 1;
    while ((node = node->FindChild("a"))) ++levels;
    EXPECT_EQ(levels, depth);
    parsed.root.reset();  // a recursive destructor would run out of stack here
}

TEST(XmlNode, Accessors) {
    Parsed parsed = ParseTree("<cgalbum><cg name='a'/>text<cg name='b'/><x/>more<cg name='c'/></cgalbum>");
    ASSERT_EQ(parsed.result, 0);
    const XmlNode& root = *parsed.root;
    std::vector<const XmlNode*> cgs = root.FindChildren("cg");
    // Must stop the test on a wrong count, since cgs is indexed below.
    ASSERT_EQ(cgs.size(), 3u);
    EXPECT_EQ(cgs[2]->FindAttribute("name")->value, "c");
    // The same node, not an equal one: FindChild answers the first match in document order.
    EXPECT_EQ(root.FindChild("cg"), cgs[0]);
    EXPECT_EQ(root.FindChild("none"), nullptr);
    EXPECT_EQ(cgs[0]->FindAttribute("missing"), nullptr);
    // Text on both sides of an element is joined with nothing between.
    EXPECT_EQ(root.GetText(), "textmore");
    EXPECT_EQ(root.FindChildren("none").size(), 0u);
}

TEST(XmlParser, TruncatedAndMutatedDocumentsEndWithAResult) {
    const std::string config =
        "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<!DOCTYPE config [ <!ENTITY t \"タイトル\"> ]>\r\n"
        "<config>\r\n <system><name first=\"山田\" last='太郎'/></system>\r\n <!-- scenes -->\r\n"
        " <sceneplay><cg name=\"ev01\" label=\"S01\">&t;</cg><![CDATA[a]]b]]></sceneplay>\r\n</config>\r\n";
    // The intact document has to parse, or the damaged copies below would prove little.
    ASSERT_EQ(ParseTree(config).result, 0);
    for (size_t length = 0; length <= config.size(); ++length) {
        int result = ParseTree(config.substr(0, length)).result;
        // Both outcomes are legitimate: length 0 is an empty document with 0, a cut inside an
        // element gives 2. A 1 would mean that a callback refused.
        EXPECT_TRUE(result == 0 || result == 2) << length;
    }
    for (size_t at = 0; at < config.size(); ++at) {
        // The masks reach different cases: a space with 0x20 flipped becomes NUL and ends the
        // document there, and 'a' with 0x80 flipped becomes 0xE1, a Shift_JIS lead byte.
        for (char mask : {'\x01', '\x20', '\x80', '\xFF'}) {
            std::string mutated = config;
            mutated[at] = static_cast<char>(mutated[at] ^ mask);
            int result = ParseTree(mutated).result;
            EXPECT_TRUE(result == 0 || result == 2) << at;
        }
    }
}

TEST(StringCharSource, CharactersAndTheEnd) {
    std::string text = "aあ\x82";  // a lead byte right before the NUL
    StringCharSource source(text.c_str());
    EXPECT_EQ(source.GetChar(), 'a');
    // A double-byte character comes back as one value, lead byte high: 0x82 and 0xA0 give 0x82A0.
    EXPECT_EQ(source.GetChar(), 0x82A0);
    // A lead byte with no trail byte is returned alone and must not swallow the NUL, or the next
    // read would run past the buffer.
    EXPECT_EQ(source.GetChar(), 0x82);
    EXPECT_EQ(source.GetChar(), 0);
    EXPECT_EQ(source.GetChar(), 0);
    StringCharSource none(nullptr);
    EXPECT_EQ(none.GetChar(), 0);
}

}  // namespace
