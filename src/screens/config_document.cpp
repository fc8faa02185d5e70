#include "screens/config_document.h"

#include "archive/archive.h"
#include "archive/title_archives.h"
#include "xml/char_source.h"
#include "xml/xml_node.h"
#include "xml/xml_parser.h"

std::unique_ptr<XmlNode> LoadConfigDocument() {
    if (!ScriptArchive || !ArchiveEntryExists(ScriptArchive, "config.xml")) return nullptr;
    uint32_t size = 0;
    std::unique_ptr<char[], ArchiveBufferFree> text(LoadArchiveText(ScriptArchive, "config.xml", nullptr, &size));
    StringCharSource source(text.get());
    XmlParser parser;
    XmlTreeBuilder builder;
    parser.Parse(&source, &XmlTreeBuilderCallbacks, &builder, XmlParser::kTrimText);
    return builder.TakeRoot();
}
