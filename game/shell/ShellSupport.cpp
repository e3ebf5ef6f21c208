/*
 * Small lookups and helpers for scene code, built on the framework's singletons. Each singleton is
 * checked before use, so a call made without one yields null, zero or no action. Numeric constants
 * pass through one reader, with a second layer that replaces values that are too low.
 */
#include "game/shell/ShellSupport.h"

#include "framework/core/BasicProperties.h"
#include "framework/core/Platform.h"
#include "framework/files/DataManager.h"
#include "framework/resources/ResourceManager.h"
#include "framework/resources/ResourceObject.h"
#include "framework/scene/ModifierDelay.h"
#include "framework/scene/ModifierFrame.h"
#include "framework/scenes/SceneManager.h"
#include "framework/sound/SoundStream.h"

namespace shell {

namespace {

QZ2::BaseObject* resourceData(const std::string& name, const std::string& section)
{
    QZ2::ResourceManager* resources = QZ2::ResourceManager::instance;
    QZ2::ResourceObject* resource = resources ? resources->getResource(name, section) : nullptr;
    return resource ? resource->getData() : nullptr;
}

} // namespace

QZ2::SoundStream* findStream(const std::string& name, const std::string& section)
{
    QZ2::BaseObject* data = resourceData(name, section);
    // A resource of another kind under this name counts as not found.
    return data && data->isKindOf(QZ2::types::SoundStream) ? static_cast<QZ2::SoundStream*>(data) : nullptr;
}

void discardScene(const std::string& name)
{
    QZ2::SceneManager* scenes = QZ2::SceneManager::instance;
    QZ2::Scene* scene = scenes ? scenes->getScene(name) : nullptr;
    if (!scene)
        return;
    scene->setObsolete(true);
    scenes->eraseScene(name);
}

QZ2::Dialog* showDialog(QZ2::Scene* scene, const std::string& name)
{
    QZ2::Dialog* dialog = scene ? scene->getDialog(name) : nullptr;
    if (dialog)
        scene->showDialog(dialog);
    // The dialog is returned even though it is already shown, so the caller can fill it in; null
    // means that nothing was shown.
    return dialog;
}

QZ2::Modifier* frameAnimation(int passes, int frameTime, int direction, QZ2::Sprite* sprite)
{
    QZ2::Modifier* made = nullptr;
    if (sprite && sprite->getFrameCount() > 0 && frameTime >= 1)
        made = new QZ2::ModifierFrame(passes, frameTime, direction);
    else
        made = new QZ2::ModifierDelay(0);
    made->options &= ~QZ2::Modifier::Blocking;
    return made;
}

int constant(const std::string& name)
{
    QZ2::BasicProperties* properties = QZ2::BasicProperties::instance;
    return properties ? properties->getInt(name) : 0;
}

// With least 1 and fallback 500, a value of 0 gives 500 and a value of 1 is kept. The fallback is
// returned unchecked, so it should itself satisfy the limit.
int constantAtLeast(const std::string& name, int least, int fallback, bool warn)
{
    const int value = constant(name);
    if (value >= least)
        return value;
    if (warn) {
        std::string files;
        if (const QZ2::DataManager* data = QZ2::DataManager::instance) {
            // Joins the data file names with commas, so the warning tells where to look for the
            // constant.
            for (const std::string& file : data->getFileNames())
                files += (files.empty() ? "" : ", ") + file;
        }
        QZ2::Platform::debugLog("", "Warning: " + (files.empty() ? std::string("the data files") : files) + ": \"" +
                                        name + "\" is missing or below " + std::to_string(least) + " (" +
                                        std::to_string(value) + "); " + std::to_string(fallback) + " is used\n");
    }
    return fallback;
}

} // namespace shell
