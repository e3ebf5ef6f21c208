#include "framework/scenes/Scene.h"

#include <algorithm>

#include "framework/core/MissingNames.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyVector.h"
#include "framework/files/DataManager.h"
#include "framework/gui/Label.h"
#include "framework/render/Renderer.h"
#include "framework/resources/ResourceImage.h"
#include "framework/resources/ResourceManager.h"
#include "framework/scene/InputHandler.h"
#include "framework/scene/IntrusiveTree.h"
#include "framework/scene/Modifier.h"
#include "framework/scene/SoundNode.h"

namespace QZ2 {

namespace {

const CreatorRegistration registration("Scene", &createFromNode<Scene>);

int indexOfDialog(const QZVector<SmartPtr<Dialog>>& list, const Dialog* dialog)
{
    for (int i = 0; i < list.count; ++i) {
        if (list.items[i].get() == dialog)
            return i;
    }
    return -1;
}

} // namespace

BaseObject* createDialogFromBlueprint(const std::string& id, DataManager* dataManager)
{
    PropertyNode* dialogs = dataManager ? dataManager->getDialogs() : nullptr;
    AbstractProperty* entry = dialogs ? dialogs->getProperty(id) : nullptr;
    if (!entry || entry->kind() != PropertyKind::Node) {
        MissingNames::note("blueprint", id);
        return nullptr;
    }
    return ObjectFactory::get().createObject(entry);
}

Scene::Scene(const PropertyNode* node) : Dialog(node), container(new ModifierContainer(false, "Scene"))
{
    exclusive = false;
    switchInputOff();
    if (node) {
        name = node->name();
        container->name = node->name();
    }
    setVisible(false);
    suspended = true;
    container->paused = true;
}

Scene::~Scene()
{
    container->setRemoved(true);
    container = nullptr;
    shownDialogs.clear();
    dialogCache.clear();
}

void Scene::switchInputOff()
{
    if (!enabled)
        return;
    enabled = false;
    resetInput();
}

template <class Act>
void Scene::forEachSoundNode(Act act)
{
    GameNode::findInSubtree(&act, this, [](GameNode* node, void* what) {
        if (node->isKindOf(types::SoundNode))
            (*static_cast<Act*>(what))(*static_cast<SoundNode*>(node));
        return false;
    });
}

void Scene::update(int32_t elapsedMs)
{
    Dialog::update(elapsedMs);
    // The game pauses a scene through its container (a menu over the day): its
    // loops hold with it rather than play on under the menu.
    if (container && container->paused != soundsHeld) {
        soundsHeld = container->paused;
        forEachSoundNode([held = soundsHeld](SoundNode& node) { node.hold(held); });
    }
    // Counts only until it fires, so a scene that stays up for weeks never wraps it.
    if (!startupPending)
        return;
    startupCountdown -= elapsedMs;
    if (startupCountdown >= 0)
        return;
    startupPending = false;
    GameNode* node = this;
    while (node) {
        if (node->obsolete && node != this) {
            node = tree::nextAfterSubtree<GameNode>(node, this);
            continue;
        }
        if (node->isKindOf(types::Label))
            static_cast<Label*>(node)->changed = true;
        node = tree::nextPreOrder<GameNode>(node, this);
    }
}

bool Scene::show()
{
    if (sceneState == NotBuilt) {
        buildComponents();
        sceneState = Inactive;
    }
    const bool shown = Dialog::show();
    switchInputOff();
    return shown;
}

void Scene::resume()
{
    setVisible(true);
    suspended = false;
    container->paused = false;
    enabled = true;
    recurseChildren = true;
}

void Scene::hide()
{
    if (Renderer::instance)
        Renderer::instance->evictManagedTextures();
    // Its sounds go with it: no loop of a scene left is heard in the next.
    forEachSoundNode([](SoundNode& node) { node.quiet(); });
    setVisible(false);
    suspended = true;
    container->paused = true;
    switchInputOff();
    recurseChildren = false;
    sceneState = Inactive;
}

void Scene::buildComponents()
{
    const PropertyNode* node = getDataNode();
    if (!node)
        return;
    if (AbstractProperty* components = node->getProperty("scenecomponents"))
        Panel::addComponents(components->vectorOrEmpty(), this);
    if (node->hasProperty("scenebackground") && node->hasProperty("section") && ResourceManager::instance) {
        ResourceObject* resource =
            ResourceManager::instance->getResource(node->getString("scenebackground"), node->getString("section"));
        if (resource && resource->isKindOf(types::ResourceImage)) {
            if (Image* picture = static_cast<ResourceImage*>(resource)->getFirstImage())
                setImage(picture);
        }
    }
}

Dialog* Scene::getDialog(const std::string& id, std::string cacheName)
{
    const std::string key = cacheName.empty() ? id : std::move(cacheName);
    if (const auto cached = dialogCache.find(key); cached != dialogCache.end()) {
        SmartPtr<Dialog> dialog = cached->second;
        if (indexOfDialog(shownDialogs, dialog) >= 0)
            hideDialog(dialog);
        return dialog;
    }
    SmartPtr<BaseObject> made(createDialogFromBlueprint(id, DataManager::instance));
    if (!made || !made->isKindOf(types::Dialog))
        return nullptr; // an entry that builds no dialog is dropped here
    auto* dialog = static_cast<Dialog*>(made.get());
    dialog->name = key;
    dialogCache[key] = dialog;
    return dialog;
}

void Scene::showDialog(Dialog* dialog)
{
    SmartPtr<Dialog> keep(dialog);
    GameNode::addChild(dialog, this);
    // One entry however often it is shown, so that one hide takes it down.
    if (const int at = indexOfDialog(shownDialogs, dialog); at >= 0)
        shownDialogs.remove(at);
    shownDialogs.insert(0, keep);
    dialog->show();
}

void Scene::hideDialog(Dialog* dialog)
{
    SmartPtr<Dialog> keep(dialog);
    // The purge takes it out of the tree before the input handler walks it again:
    // what was held on it lets go now, or it stays pressed for when it comes back.
    // First, as the end of a drag gives the components their input back.
    dialog->resetInput();
    InputHandler::resetSubtreeListeners(dialog);
    dialog->hide();
    dialog->setObsolete(true);
    const int at = indexOfDialog(shownDialogs, dialog);
    if (at >= 0)
        shownDialogs.remove(at);
}

bool Scene::isDialogShown(const std::string& dialogName) const
{
    const auto cached = dialogCache.find(dialogName);
    return cached != dialogCache.end() && indexOfDialog(shownDialogs, cached->second) >= 0;
}

void Scene::closeDialog(const std::string& dialogName)
{
    const auto cached = dialogCache.find(dialogName);
    if (cached == dialogCache.end())
        return;
    SmartPtr<Dialog> dialog = cached->second;
    hideDialog(dialog);
    dialogCache.erase(dialogName);
}

} // namespace QZ2
