#pragma once
#include <memory>

class XmlNode;

// "config.xml" of the ScriptArchive as a tree, or null when the pack has none.
std::unique_ptr<XmlNode> LoadConfigDocument();
