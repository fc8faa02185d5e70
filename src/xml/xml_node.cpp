/*
 * Turns parser events into an owned tree and answers lookups on it. The builder keeps a stack of
 * open elements: a start event hangs a node under the top one and pushes it, text goes under the
 * top, an end event pops. The callback table passes these events on, taking the parser's user
 * pointer as the builder.
 */
#include "xml/xml_node.h"

XmlNode::~XmlNode() {
    // Every descendant passes through this heap list and loses its children before it dies, so a
    // nested destructor call finds none and the call stack stays shallow.
    std::vector<std::unique_ptr<XmlNode>> pending = std::move(children);
    while (!pending.empty()) {
        std::unique_ptr<XmlNode> node = std::move(pending.back());
        pending.pop_back();
        for (auto& child : node->children) pending.push_back(std::move(child));
        node->children.clear();
    }
}

const XmlNode* XmlNode::FindChild(const std::string& childName) const {
    for (const auto& child : children)
        if (child->name == childName) return child.get();
    return nullptr;
}

std::vector<const XmlNode*> XmlNode::FindChildren(const std::string& childName) const {
    std::vector<const XmlNode*> found;
    for (const auto& child : children)
        if (child->name == childName) found.push_back(child.get());
    return found;
}

const XmlAttribute* XmlNode::FindAttribute(const std::string& attributeName) const {
    for (const XmlAttribute& attribute : attributes)
        if (attribute.name == attributeName) return &attribute;
    return nullptr;
}

std::string XmlNode::GetText() const {
    std::string all;
    for (const auto& child : children)
        if (child->kind == kText) all += child->text;
    return all;
}

bool XmlTreeBuilder::OnStartElement(const std::string& name, const XmlAttributes& attributes) {
    auto node = std::make_unique<XmlNode>();
    node->name = name;
    node->attributes = attributes;
    // Taken before the move empties node; it stays good because the node itself keeps its place on
    // the heap.
    XmlNode* added = node.get();
    if (open_.empty()) {
        root_ = std::move(node);
    } else {
        open_.back()->children.push_back(std::move(node));
    }
    open_.push_back(added);
    return true;
}

bool XmlTreeBuilder::OnText(const std::string& text) {
    // Text outside any open element has no parent and is dropped without stopping the parse.
    if (open_.empty()) return true;
    auto node = std::make_unique<XmlNode>();
    node->kind = XmlNode::kText;
    node->text = text;
    open_.back()->children.push_back(std::move(node));
    return true;
}

bool XmlTreeBuilder::OnEndElement(const std::string&) {
    if (!open_.empty()) open_.pop_back();
    return true;
}

std::unique_ptr<XmlNode> XmlTreeBuilder::TakeRoot() {
    // The stack points into the tree being given away, so it must not outlast it.
    open_.clear();
    return std::move(root_);
}

namespace {

XmlTreeBuilder& Builder(void* user) { return *static_cast<XmlTreeBuilder*>(user); }

}  // namespace

// The entries are positional and must follow the field order of XmlCallbacks.
const XmlCallbacks XmlTreeBuilderCallbacks = {
    [](XmlParser*, void*) { return true; },
    [](XmlParser*, void* user, const std::string& text) { return Builder(user).OnText(text); },
    [](XmlParser*, void* user, const std::string& name, const XmlAttributes& attributes) {
        return Builder(user).OnStartElement(name, attributes);
    },
    [](XmlParser*, void* user, const std::string& name) { return Builder(user).OnEndElement(name); },
    [](XmlParser*, void*, const std::string&) { return true; },
};
