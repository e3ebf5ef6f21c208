/*
 * Builds a panel's components from its data and searches them by name. The constructor first links
 * an empty container node below the panel, then runs the "panelcomponents" vector through
 * addComponents, which hands each finished node to addComponent. findComponent later walks the
 * container's sibling chain. Removal only marks a node, so a search has to step over marked ones.
 */
#include "framework/gui/Panel.h"

#include "framework/core/ObjectFactory.h"
#include "framework/core/Platform.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyVector.h"

namespace QZ2 {

namespace {

const CreatorRegistration registration("Panel", &createFromNode<Panel>);

} // namespace

Panel::Panel(const PropertyNode* node) : Sprite(node)
{
    componentContainer = new GameNode();
    componentContainer->addRef();
    GameNode::addChild(componentContainer, this);
    const PropertyNode& keys = node ? *node : emptyPropertyNode();
    AbstractProperty* components = keys.getProperty("panelcomponents");
    // While this constructor runs, the virtual addComponent resolves to Panel's own version, even
    // when a derived class is being built.
    if (components)
        addComponents(components->vectorOrEmpty(), this);
}

Panel::~Panel()
{
    if (componentContainer)
        componentContainer->release();
    componentContainer = nullptr;
}

void Panel::addComponents(PropertyVector* vector, Panel* panel)
{
    if (!vector || !panel)
        return;
    ObjectFactory& factory = ObjectFactory::get();
    for (const SmartPtr<AbstractProperty>& element : vector->items()) {
        BaseObject* object = factory.createObject(element.get());
        if (!object)
            continue;
        if (!object->isKindOf(types::GameNode)) {
            Platform::debugLog(std::string(), "Component '" + element->name() + "' of class '" + element->typeName() +
                                                  "' is no node; skipped.\n");
            // The temporary smart pointer takes the unwanted object and lets go of it at the end
            // of the scope, so it does not leak.
            SmartPtr<BaseObject> discard(object);
            continue;
        }
        panel->addComponent(static_cast<GameNode*>(object), true);
    }
}

Sprite* Panel::findComponent(const std::string& componentName)
{
    for (GameNode* child = componentContainer ? componentContainer->firstChild : nullptr; child;
         child = child->nextSibling) {
        if (child->obsolete)
            continue;
        // A nested panel is compared by its own name before its contents are searched. A node that
        // is no sprite never matches, whatever its name.
        if (child->name == componentName && child->isKindOf(types::Sprite))
            return static_cast<Sprite*>(child);
        if (child->isKindOf(types::Panel))
            if (Sprite* found = static_cast<Panel*>(child)->findComponent(componentName))
                return found;
    }
    return nullptr;
}

void Panel::addComponent(GameNode* node, bool)
{
    if (!node)
        return;
    GameNode::addChild(node, componentContainer);
    needsRedraw = true;
}

void Panel::removeComponent(GameNode* node)
{
    if (node)
        node->setObsolete(true);
    needsRedraw = true;
}

} // namespace QZ2
