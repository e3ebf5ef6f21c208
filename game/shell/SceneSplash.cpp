/*
 * Plays the start-up splash: the blueprint's animation, a fade to black under a cover sprite, then
 * numbered pictures one after another, and at last the switch to the loading scene. Modifiers
 * drive it: a delay starts startSplashImages, whose queue on the cover ends in
 * showNextSplashImage, and each picture's own queue calls that method again. When no further
 * picture can be shown, waitingForNext stays true, and update takes that as the sign to queue the
 * "preloading" section and then activate SCENE_LOAD. coverFaded set by the branding file skips the
 * animation.
 */
#include "game/shell/SceneSplash.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "framework/core/DataFaults.h"
#include "framework/core/Matrix3x3.h"
#include "framework/files/StoreFault.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/StringUtils.h"
#include "framework/files/Files.h"
#include "framework/files/PropertyStore.h"
#include "framework/render/Image.h"
#include "framework/resources/ResourceImage.h"
#include "framework/resources/ResourceManager.h"
#include "framework/scene/ModifierDelay.h"
#include "framework/scene/ModifierFunction.h"
#include "framework/scene/ModifierScale.h"
#include "framework/scenes/SceneManager.h"

namespace {

const QZ2::CreatorRegistration kCreator("SceneSplash", &QZ2::createFromNode<SceneSplash>);

// The regular-file test comes first because on some systems a directory can be opened as a stream.
// The error code form keeps a missing path from throwing.
bool canOpenForReading(const std::string& path)
{
    const std::string host = QZ2::toHostPath(path);
    std::error_code error;
    if (!std::filesystem::is_regular_file(host, error))
        return false;
    return std::ifstream(host, std::ios::binary).is_open();
}

void runStartSplashImages(void* scene, void*) { static_cast<SceneSplash*>(scene)->startSplashImages(); }
void runShowNextSplashImage(void* scene, void*) { static_cast<SceneSplash*>(scene)->showNextSplashImage(); }
void runHideUnderCover(void* scene, void*) { static_cast<SceneSplash*>(scene)->hideUnderCover(); }

} // namespace

SceneSplash::SceneSplash(const QZ2::PropertyNode* node) : Scene(node) {}

void SceneSplash::buildComponents()
{
    Scene::buildComponents();
    // Must precede the rest: it may set coverFaded, which skips the animation, and
    // splashDisplayTime, which the delay below uses.
    readBranding();
    if (coverFaded) {
        startSplashImages();
        return;
    }
    // The blueprint's own components (the animation) are seen for this long.
    auto* wait = new QZ2::ModifierDelay(splashDisplayTime);
    wait->setClient(componentContainer);
    QZ2::Modifier::addChild(wait, container.get());
    QZ2::Modifier::addChild(new QZ2::ModifierFunction(this, &runStartSplashImages), wait);
}

void SceneSplash::readBranding()
{
    QZ2::SmartPtr<QZ2::PropertyStore> store(new QZ2::PropertyStore());
    store->setMode(QZ2::FILEMODE_FILE);
    // When the file cannot be loaded, the times and the animation keep their defaults, and the
    // splash runs as usual.
    if (!store->canLoad(BRANDING_FILE)) {
        // The file is optional; one that is there but damaged is told.
        if (store->getFault() != QZ2::PropertyStore::Fault::Missing)
            QZ2::DataFaults::report(BRANDING_FILE, QZ2::describeFault(*store), QZ2::DataFaults::Need::Missable);
        return;
    }
    store->addFileName(BRANDING_FILE);
    store->loadAll();
    if (store->hasProperty("SPLASH_FADE_TIME"))
        splashFadeTime = QZ2::parseInt(store->getString("SPLASH_FADE_TIME"));
    if (store->hasProperty("SPLASH_DISPLAY_TIME"))
        splashDisplayTime = QZ2::parseInt(store->getString("SPLASH_DISPLAY_TIME"));
    if (store->hasProperty("SHOW_QUILLMOOR_ANIMATION")) {
        const std::string show = store->getString("SHOW_QUILLMOOR_ANIMATION");
        // Only an empty value or exactly "false" skips the animation; "False" or "0" still shows
        // it.
        if (show.empty() || show == "false")
            coverFaded = true;
    }
}

void SceneSplash::startSplashImages()
{
    splashCover = new QZ2::Sprite(0.0f, 0.0f, float(kScreenWidth), float(kScreenHeight));
    splashCover->setColor(0x000000);
    splashCover->setSolidFill(true);
    addComponent(splashCover, false);
    // With the animation skipped there is nothing to darken, so the cover is left as made and the
    // queue starts with hideUnderCover.
    if (!coverFaded) {
        splashCover->setAlpha(0);
        fitCoverToAnimation();
        auto* fade = new QZ2::ModifierAlpha(splashFadeTime, 0, 255);
        // Blocking holds back the rest of the queue until the fade is done. Without it
        // hideUnderCover would run while the cover is still translucent and return without hiding
        // anything.
        fade->options |= QZ2::Modifier::Blocking;
        QZ2::GameNode::queueModifier(splashCover, fade);
        // Set when the fade is queued, not when it ends; code that needs the real state, such as
        // update, looks at the cover's alpha.
        coverFaded = true;
    }
    QZ2::GameNode::queueModifier(splashCover, new QZ2::ModifierFunction(this, &runHideUnderCover));
    QZ2::GameNode::queueModifier(splashCover, new QZ2::ModifierDelay(kCoverPause));
    QZ2::GameNode::queueModifier(splashCover, new QZ2::ModifierFunction(this, &runShowNextSplashImage));
}

// Unites the bounds of what is drawn below the cover, that is, the siblings before it. False means
// the extent cannot be told and the caller must cover the whole screen; true with an empty box
// means nothing is drawn there.
bool SceneSplash::animationBox(QZ2::BoundingBox& box) const
{
    box = QZ2::BoundingBox::empty();
    // Anything the scene draws itself lies outside the components.
    if (!splashCover || !splashCover->parent || getImage())
        return false;
    const QZ2::Matrix3x3 identity;
    for (QZ2::GameNode* node = splashCover->parent->firstChild; node && node != splashCover.get();
         node = node->nextSibling) {
        if (!node->visible || node->obsolete)
            continue;
        // Only a sprite without children tells all it draws; a bare node draws nothing.
        if (!node->isKindOf(QZ2::types::Sprite)) {
            if (!node->firstChild && !node->drawParts().renderable)
                continue;
            return false;
        }
        if (node->firstChild)
            return false;
        QZ2::BoundingBox drawn;
        node->getBounds(drawn, identity);
        if (drawn.isEmpty())
            continue;
        box.left = std::min(box.left, drawn.left);
        box.top = std::min(box.top, drawn.top);
        box.right = std::max(box.right, drawn.right);
        box.bottom = std::max(box.bottom, drawn.bottom);
    }
    return true;
}

void SceneSplash::fitCoverToAnimation()
{
    if (!splashCover)
        return;
    QZ2::BoundingBox box;
    if (!animationBox(box)) {
        coverOverScreen();
        return;
    }
    if (box.isEmpty()) {
        splashCover->setPosition(0.0f, 0.0f);
        splashCover->setSize(0.0f, 0.0f);
        return;
    }
    // Around the screen the animation leaves black, which the cover's black only
    // keeps: it need only darken the animation's box (whole pixels and one more).
    const float left = std::clamp(std::floor(box.left) - 1.0f, 0.0f, float(kScreenWidth));
    const float top = std::clamp(std::floor(box.top) - 1.0f, 0.0f, float(kScreenHeight));
    const float right = std::clamp(std::ceil(box.right) + 1.0f, left, float(kScreenWidth));
    const float bottom = std::clamp(std::ceil(box.bottom) + 1.0f, top, float(kScreenHeight));
    splashCover->setPosition(left, top);
    splashCover->setSize(right - left, bottom - top);
}

void SceneSplash::coverOverScreen()
{
    splashCover->setPosition(0.0f, 0.0f);
    splashCover->setSize(float(kScreenWidth), float(kScreenHeight));
}

void SceneSplash::hideUnderCover()
{
    // The opaque cover fills the screen: what lies under it would only be drawn over.
    if (!splashCover || splashCover->alpha < 255 || !splashCover->parent)
        return;
    // Grown to full size before the nodes go, since until now it may have covered only the
    // animation's box. The loop stops at the cover, so pictures added above it are untouched.
    coverOverScreen();
    for (QZ2::GameNode* node = splashCover->parent->firstChild; node && node != splashCover.get();
         node = node->nextSibling)
        node->setVisible(false);
}

// Tries .jpg before .png, so with both present for a number the .jpg wins. An empty result means
// there is no such picture.
std::string SceneSplash::findSplashPicture(int number)
{
    const std::string base = "splash/splash" + std::to_string(number);
    for (const char* extension : {".jpg", ".png"}) {
        if (canOpenForReading(base + extension))
            return base + extension;
    }
    return std::string();
}

void SceneSplash::showNextSplashImage()
{
    // Set first so that every early return below leaves it true, which ends the splash. It is
    // cleared only once a picture has really been added.
    waitingForNext = true;
    // The index counts pictures shown so far, and files are numbered from 1. The first gap ends
    // the row: with splash1 and splash3 present, only splash1 is seen.
    const std::string file = findSplashPicture(splashIndex + 1);
    if (file.empty())
        return;
    QZ2::SmartPtr<QZ2::ResourceImage> picture(new QZ2::ResourceImage(file, std::string(), 1));
    picture->storageMode = QZ2::FILEMODE_FILE;
    QZ2::DataFaults::markMissable(picture->fileName); // the splash just ends without it
    picture->load();
    QZ2::Image* image = picture->errorCode == QZ2::ResourceObject::kErrorNone ? picture->getFirstImage() : nullptr;
    if (!image)
        return;
    QZ2::SmartPtr<QZ2::Sprite> sprite(new QZ2::Sprite(0.0f, 0.0f, image));
    // Centred in floats: an odd size leaves the half pixel.
    sprite->setX((float(kScreenWidth) - sprite->getWidth()) / 2.0f);
    sprite->setY((float(kScreenHeight) - sprite->getHeight()) / 2.0f);

    auto blocking = [](QZ2::Modifier* modifier) {
        modifier->options |= QZ2::Modifier::Blocking;
        return modifier;
    };
    // The queue on the sprite is fade in, hold, fade out, then the next picture. The blocking
    // fades keep the steps apart, so that the hold does not run during the fade in.
    QZ2::GameNode::queueModifier(sprite, blocking(new QZ2::ModifierAlpha(splashFadeTime, 0, 255)));
    QZ2::GameNode::queueModifier(sprite, new QZ2::ModifierDelay(splashDisplayTime));
    QZ2::GameNode::queueModifier(sprite, blocking(new QZ2::ModifierAlpha(splashFadeTime, 255, 0)));
    auto* next = new QZ2::ModifierFunction(this, &runShowNextSplashImage);
    next->options |= QZ2::Modifier::ObsoleteClient;
    QZ2::GameNode::queueModifier(sprite, next);

    addComponent(sprite, false);
    ++splashIndex;
    waitingForNext = false;
}

// True only when the screen is known to be one plain colour: the splash is past its last picture,
// the cover is opaque and nothing above it is seen. The cover's top byte is masked off but rgb is
// not, so rgb must come without one.
bool SceneSplash::showsOnlyColour(uint32_t rgb) const
{
    if (!waitingForNext || !splashCover || splashCover->obsolete || !splashCover->visible ||
        splashCover->alpha < 255 || (splashCover->colour & 0xFFFFFFu) != rgb)
        return false;
    // The cover is the full screen; a picture above it shows while it is not faded out.
    for (const QZ2::GameNode* above = splashCover->nextSibling; above; above = above->nextSibling) {
        if (above->obsolete || !above->visible)
            continue;
        if (!above->isKindOf(QZ2::types::Sprite) || static_cast<const QZ2::Sprite*>(above)->alpha > 0)
            return false;
    }
    return true;
}

void SceneSplash::update(int32_t elapsedMs)
{
    Scene::update(elapsedMs);
    // The animation may move while the cover darkens it.
    if (splashCover && splashCover->alpha < 255 && !splashCover->obsolete)
        fitCoverToAnimation();
    if (!waitingForNext || loadAsked)
        return;
    // Without either manager nothing is marked as asked, so the next frame tries again.
    QZ2::ResourceManager* resources = QZ2::ResourceManager::instance;
    QZ2::SceneManager* scenes = QZ2::SceneManager::instance;
    if (!resources || !scenes)
        return;
    // The frame that queues the section stops here, and a later one, where the call returns false,
    // goes on to the switch.
    if (resources->queueSection("preloading"))
        return; // queued now: loading
    // Asked once: the switch runs over the next frames, and every new transition
    // asked meanwhile would stay behind as a scene of its own.
    loadAsked = true;
    scenes->setTransition("TRANSITION_SPLASH");
    scenes->activateScene("SCENE_LOAD");
}
