/*
 * Keeps a player's name, read from and written to a node's "name" property, and leaves the
 * progress hooks empty for derived classes.
 */
#include "framework/app/AbstractPlayer.h"

#include "framework/app/PropertyFields.h"
#include "framework/core/PropertyNode.h"

namespace QZ2 {

AbstractPlayer::AbstractPlayer(PropertyNode& node)
{
    if (node.hasProperty("name")) {
        name = node.getString("name");
        hasName = true;
    }
}

// An empty name counts as none here, while a node's "name" sets hasName even when empty.
AbstractPlayer::AbstractPlayer(const std::string& name_) : name(name_), hasName(!name_.empty()) {}

void AbstractPlayer::writeListEntry(PropertyNode& node) { addStringField(node, "name", name); }

void AbstractPlayer::writeToNode(PropertyNode&) {}

void AbstractPlayer::readFromNode(PropertyNode&) {}

} // namespace QZ2
