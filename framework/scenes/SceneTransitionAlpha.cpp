/*
 * Fades a still picture of the outgoing scene out over the live incoming one, all started from a
 * single update.
 */
#include "framework/scenes/SceneTransitionAlpha.h"

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/scene/Sprite.h"

namespace QZ2 {

namespace {

const CreatorRegistration registration("AlphaTransition", &createFromNode<SceneTransitionAlpha>);

} // namespace

SceneTransitionAlpha::SceneTransitionAlpha(const PropertyNode* node) : SceneTransition(node)
{
    if (!node)
        return;
    if (const AbstractProperty* value = node->getProperty("time"))
        time = value->getInt();
    if (const AbstractProperty* value = node->getProperty("wait"))
        wait = value->getBool();
}

void SceneTransitionAlpha::update(int32_t)
{
    // The picture doubles as the mark that the fade has already started.
    if (snapshot)
        return;
    if (wait && !isLoadingDone())
        return;
    // The picture comes first, because swapScenes hides the scene it is drawn from.
    snapshot = new Sprite(0.0f, 0.0f, renderNodeToImage(outgoing));
    GameNode::addChild(snapshot, this);

    addFade(snapshot, time, 255, 0, &SceneTransition::finishCallback);

    swapScenes();
    if (incoming)
        incoming->setVisible(true);
}

} // namespace QZ2
