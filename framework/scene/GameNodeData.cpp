// Game nodes built from data: the node keys, the "children" and "modifiers"
// vectors, and the factory's "GameNode" creator.
#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"
#include "framework/scene/GameNode.h"
#include "framework/scene/Modifier.h"

namespace QZ2 {

namespace {

const CreatorRegistration registration("GameNode", &createFromNode<GameNode>);

// Builds an entry with the factory; an object of another kind than `record` is
// dropped (it would otherwise be owned by nobody).
BaseObject* build(AbstractProperty* entry, const TypeRecord& record)
{
    BaseObject* object = ObjectFactory::get().createObject(entry);
    if (object && !object->isKindOf(record)) {
        object->addRef();
        object->release();
        return nullptr;
    }
    return object;
}

} // namespace

GameNode::GameNode(const PropertyNode* node)
{
    createScriptObject();
    if (!node)
        return;
    readProperties(*node);
    const PropertyVector* childList = node->getVector("children");
    for (int i = 0; i < childList->count(); ++i) {
        if (auto* child = static_cast<GameNode*>(build(childList->getItem(i), types::GameNode)))
            addChild(child, this);
    }
    const PropertyVector* modifierList = node->getVector("modifiers");
    for (int i = 0; i < modifierList->count(); ++i) {
        if (auto* modifier = static_cast<Modifier*>(build(modifierList->getItem(i), types::Modifier)))
            queueModifier(this, modifier);
    }
}

void GameNode::readProperties(const PropertyNode& node)
{
    if (node.hasProperty("name"))
        name = node.getString("name");
    if (node.hasProperty("tag"))
        setTag(node.getValue("tag")->getInt());
    if (node.hasProperty("x"))
        setX(node.getValue("x")->getFloat());
    if (node.hasProperty("y"))
        setY(node.getValue("y")->getFloat());
    if (node.hasProperty("suspended"))
        suspended = node.getValue("suspended")->getBool();
    if (node.hasProperty("visible"))
        setVisible(node.getValue("visible")->getBool());
}

} // namespace QZ2
