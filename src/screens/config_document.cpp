/*
 * Loads config.xml in two passes over the archive, first for the entry's size and then for its
 * text, and parses the text into a tree that the caller owns.
 */
#include "screens/config_document.h"

#include "archive/archive.h"
#include "archive/title_archives.h"
#include "base/misc.h"
#include "xml/char_source.h"
#include "xml/xml_node.h"
#include "xml/xml_parser.h"

std::unique_ptr<XmlNode> LoadConfigDocument() {
    if (!ScriptArchive || !ArchiveEntryExists(ScriptArchive, "config.xml")) return nullptr;
    // The archive would call an empty entry missing.
    const uint32_t entrySize = ArchiveSelectEntry(ScriptArchive, "config.xml");
    // Only the size was wanted, so the entry is ended here; LoadArchiveText then looks it up again
    // by name.
    ArchiveEndEntry(ScriptArchive);
    if (entrySize == 0) RaiseError("screens/config_document", __LINE__, 0, "config.xml: the entry is empty.");
    uint32_t size = 0;
    // The source reads from this buffer, so it has to live until parsing is over; its own deleter
    // hands it back to the archive code.
    std::unique_ptr<char[], ArchiveBufferFree> text(LoadArchiveText(ScriptArchive, "config.xml", nullptr, &size));
    StringCharSource source(text.get());
    XmlParser parser;
    XmlTreeBuilder builder;
    if (parser.Parse(&source, &XmlTreeBuilderCallbacks, &builder, XmlParser::kTrimText) != XmlParser::kDone)
        RaiseError("screens/config_document", __LINE__, 0, "config.xml: syntax error in line %d.", parser.Line());
    std::unique_ptr<XmlNode> root = builder.TakeRoot();
    if (!root) RaiseError("screens/config_document", __LINE__, 0, "config.xml: the document has no element.");
    return root;
}
