#pragma once
// A sprite that holds named components (labels, buttons, images, other panels)
// under one container node, builds them from data and finds them again by name,
// looking into nested panels. Dialogs and scenes are panels.
//
// Ownership: the panel holds one reference on its container, which is also linked
// as the panel's child (so the tree holds another); the components belong to the
// tree below the container. Main thread only.
#include <string>

#include "framework/scene/Sprite.h"

namespace QZ2 {

class PropertyVector;

class Panel : public Sprite {
    QZ2_OBJECT(types::Panel)
public:
    // The sprite part, the container, then the "panelcomponents" vector.
    explicit Panel(const PropertyNode* node);
    ~Panel() override;

    // Depth-first among the container's children and inside nested panels;
    // obsolete children are skipped. Null when nothing matches.
    virtual Sprite* findComponent(const std::string& name);
    // Links the node as the container's last child. The flag matters to dialogs.
    virtual void addComponent(GameNode* node, bool hookCallbacks);
    // Marks the node obsolete: the purge takes it out.
    virtual void removeComponent(GameNode* node);

    // Builds each element of the vector through the object factory and hands it
    // to the panel's addComponent (hooking call-backs). Elements without a creator,
    // and objects that are not nodes, are skipped.
    static void addComponents(PropertyVector* vector, Panel* panel);

    GameNode* componentContainer = nullptr; // one reference held; also the panel's child
};

} // namespace QZ2
