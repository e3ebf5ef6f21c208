#pragma once
// Small helpers for the nodes that players and score rows write themselves into.
#include <string>

namespace QZ2 {

class PropertyNode;

// Adds an untyped value with the text.
void addStringField(PropertyNode& node, const std::string& name, const std::string& text);
// Adds an untyped value with the decimal text.
void addIntField(PropertyNode& node, const std::string& name, int value);
// Gives the node another type name (the factory name its object is rebuilt by),
// keeping its name and its children in order.
void setNodeTypeName(PropertyNode& node, const std::string& typeName);

} // namespace QZ2
