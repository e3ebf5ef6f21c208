#pragma once
// The base of a player profile: the name the player typed.
//
// The game's player class derives from it, registers its creator with the object
// factory and fills the nodes the player manager reads and writes: the list entry
// (whose type name it sets to its factory name, so the list rebuilds it) and the
// player file's node with its progress. Held by the player manager's list;
// main thread only.
#include <string>

#include "framework/core/BaseObject.h"
#include "framework/core/TypeRecords.h"

namespace QZ2 {

class PropertyNode;

class AbstractPlayer : public BaseObject {
    QZ2_OBJECT(types::AbstractPlayer)

public:
    // From a list entry: the name from "name" when present.
    explicit AbstractPlayer(PropertyNode& node);
    explicit AbstractPlayer(const std::string& name);
    ~AbstractPlayer() override = default;

    // Adds the untyped value "name".
    virtual void writeListEntry(PropertyNode& node);
    // The player's progress, both ways; nothing in the base.
    virtual void writeToNode(PropertyNode& node);
    virtual void readFromNode(PropertyNode& node);
    // Called when the player stops being the current player.
    virtual void onDeselect() {}

    std::string name; // as typed, UTF-8
    bool hasName = false;
};

} // namespace QZ2
