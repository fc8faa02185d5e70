#pragma once
#include <memory>

class XmlNode;

// "config.xml" of the ScriptArchive as a tree, or null when the pack has none. An entry that is empty,
// does not parse or holds no element raises "config.xml: ..." saying which.
std::unique_ptr<XmlNode> LoadConfigDocument();
