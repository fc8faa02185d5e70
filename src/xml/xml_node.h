#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xml/xml_parser.h"

// An element or a text node of a parsed document; it owns its subtree. Names compare byte for byte.
class XmlNode {
public:
    enum Kind : int32_t { kElement = 0, kText = 1 };

    XmlNode() = default;
    // Destroys the subtree without recursion, however deep it is.
    ~XmlNode();
    XmlNode(const XmlNode&) = delete;
    XmlNode& operator=(const XmlNode&) = delete;

    const XmlNode* FindChild(const std::string& name) const;
    // The children with that name, in document order (the nodes stay this node's).
    std::vector<const XmlNode*> FindChildren(const std::string& name) const;
    const XmlAttribute* FindAttribute(const std::string& name) const;
    // The texts of the text children, joined in order.
    std::string GetText() const;

    int32_t kind = kElement;
    std::string name;
    XmlAttributes attributes;
    std::vector<std::unique_ptr<XmlNode>> children;
    std::string text;
};

// Builds a tree from the parser's events (the user data of XmlTreeBuilderCallbacks). End tags close the
// innermost open element whatever their name; a later top-level element replaces (and frees) the root.
class XmlTreeBuilder {
public:
    bool OnStartElement(const std::string& name, const XmlAttributes& attributes);
    bool OnText(const std::string& text);
    bool OnEndElement(const std::string& name);

    const XmlNode* Root() const { return root_.get(); }
    // The caller takes the tree.
    std::unique_ptr<XmlNode> TakeRoot();

private:
    std::unique_ptr<XmlNode> root_;
    std::vector<XmlNode*> open_;  // nodes inside root_
};

extern const XmlCallbacks XmlTreeBuilderCallbacks;
