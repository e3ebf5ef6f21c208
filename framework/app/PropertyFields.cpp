#include "framework/app/PropertyFields.h"

#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/SmartPtr.h"

namespace QZ2 {

void addStringField(PropertyNode& node, const std::string& name, const std::string& text)
{
    node.add(new PropertyValue(name, text, true));
}

void addIntField(PropertyNode& node, const std::string& name, int value) { node.add(new PropertyValue(name, value)); }

void setNodeTypeName(PropertyNode& node, const std::string& typeName)
{
    if (node.typeName() == typeName)
        return;
    // A node takes its type name only by copying another node; the copy carries
    // the same children, so nothing is lost or reordered.
    SmartPtr<PropertyNode> renamed(new PropertyNode(node.name(), typeName));
    for (const SmartPtr<AbstractProperty>& child : node.children())
        renamed->add(child.get());
    node.copyFrom(*renamed);
}

} // namespace QZ2
