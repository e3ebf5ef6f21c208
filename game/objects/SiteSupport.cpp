/*
 * Answers questions about the running level for the site's objects: its constants, the level
 * itself, and where figures stand and have their faces. The geometry rests on screenBox, which
 * turns a sprite's corners into an upright screen rectangle from which feet and head boxes are
 * cut. figureFaces joins both halves: it takes the figures that shownFigures lets through and
 * measures each head. The figures are handed out as raw pointers, so a caller should not keep the
 * list beyond the figures' life.
 */
#include "game/objects/SiteSupport.h"

#include <algorithm>
#include <cmath>

#include "framework/core/BasicProperties.h"
#include "framework/core/Rand.h"
#include "framework/resources/ResourceManager.h"
#include "framework/scene/Modifier.h"
#include "framework/scenes/Scene.h"
#include "framework/scenes/SceneManager.h"
#include "game/common/GameSound.h"
#include "game/common/SectionNames.h"
#include "game/objects/Gneaugood.h"
#include "game/objects/Hannah.h"
#include "game/objects/KavrinGenerator.h"
#include "game/objects/KavrinWorker.h"
#include "game/objects/LevelSite.h"
#include "game/objects/Lucy.h"

namespace site {

int constant(const std::string& key)
{
    return QZ2::BasicProperties::instance ? QZ2::BasicProperties::instance->getInt(key) : 0;
}

QZ2::Image* image(const std::string& name)
{
    if (name.empty() || !QZ2::ResourceManager::instance)
        return nullptr;
    return QZ2::ResourceManager::instance->getImage(name, kKavrinSection);
}

void playSound(const std::string& name) { playGameSound(name, kKavrinSection); }

LevelSite* inputLevel()
{
    // Goes by the scene manager's current scene, where newLevelContainer goes by activeLevel.
    QZ2::SceneManager* manager = QZ2::SceneManager::instance;
    return manager ? levelOf(manager->currentScene.get()) : nullptr;
}

int randomInt(int min, int max)
{
    if (!QZ2::Random::instance)
        return min;
    return QZ2::Random::instance->nextInt(min, max);
}

QZ2::ModifierContainer* newLevelContainer()
{
    // A null level, or one that is not a scene, gives null from this cast and so no container.
    auto* scene = dynamic_cast<QZ2::Scene*>(activeLevel());
    QZ2::ModifierContainer* parent = scene ? scene->getContainer() : nullptr;
    if (!parent)
        return nullptr;
    auto* container = new QZ2::ModifierContainer(true);
    QZ2::Modifier::addChild(container, parent);
    return container;
}

QZ2::Modifier* hangUnder(QZ2::Modifier* parent, QZ2::Modifier* modifier, QZ2::GameNode* client)
{
    modifier->setClient(client);
    QZ2::Modifier::addChild(modifier, parent);
    return modifier;
}

QZ2::RectF screenBox(QZ2::Sprite& sprite)
{
    const auto a = sprite.localToGlobal(0, 0);
    const auto b = sprite.localToGlobal(sprite.getWidth(), sprite.getHeight());
    // A mirrored sprite has its corners swapped: a.x 300 and b.x 200 give x 200 and width 100, not
    // a negative width.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

QZ2::Point_t<float> feetOf(QZ2::Sprite& figure)
{
    const QZ2::RectF box = screenBox(figure);
    return {box.x + box.width * 0.5f, box.y + box.height};
}

QZ2::Point_t<float> figureFeetOf(QZ2::Sprite& figure)
{
    const QZ2::RectF box = screenBox(figure);
    // Held-out tools widen the picture, so the body is taken as at most two thirds of the height,
    // on the side where local x 0 lies. A box of 120 by 96 gives 64, with the feet 32 from the
    // box's left edge, or 88 when flipped.
    const float width = std::min(box.width, box.height * 2 / 3);
    const bool flipped = figure.localToGlobal(0, 0).x > figure.localToGlobal(figure.getWidth(), 0).x;
    const float left = flipped ? box.x + box.width - width : box.x;
    return {left + width * 0.5f, box.y + box.height};
}

// A picture 96 px high gives a head box of 38.4 px, just enough to cover a chin at 36.
QZ2::RectF headBox(QZ2::Sprite& figure)
{
    const QZ2::RectF box = screenBox(figure);
    const float left = box.x, top = box.y, width = box.width, height = box.height;
    // A figure's head takes about the middle half of its width and the top two
    // fifths of its height: measured on the pictures, the chin's outline comes down
    // to 36 of 96 px when a figure bobs (tools held out widen the picture, not the
    // head).
    return {left + width * 0.25f, top, width * 0.5f, height * 0.4f};
}

std::vector<std::pair<std::string, QZ2::Sprite*>> shownFigures(LevelSite& level, bool walkersToo)
{
    std::vector<std::pair<std::string, QZ2::Sprite*>> figures;
    const auto add = [&figures](QZ2::Sprite* figure, const std::string& name) {
        if (figure && figure->visible && !figure->obsolete && figure->alpha > 0 && figure->getWidth() > 0)
            figures.emplace_back(name, figure);
    };
    const auto counted = [walkersToo](const KavrinCharacter* c) {
        return c && (walkersToo || c->state != KavrinCharacter::StateWalking);
    };
    // The held worker is left out even when walkersToo is set.
    for (int i = 0; i < level.workers.size(); ++i)
        if (KavrinWorker* worker = level.workers[i]; counted(worker) && worker != level.heldWorker)
            add(worker, worker->name.empty() ? "a worker" : worker->name);
    if (counted(level.lucy))
        add(level.lucy, "Lucy");
    if (counted(level.hannah))
        add(level.hannah, "Hannah");
    if (level.hasGneaugood && counted(level.gneaugood))
        add(level.gneaugood, "the thief");
    // These two skip the walking test, so they are listed even when walkersToo is false; add still
    // drops them when null or hidden.
    add(level.cook, "the cook");
    add(level.toolmaker, "the toolmaker");
    return figures;
}

std::vector<std::pair<std::string, QZ2::RectF>> figureFaces(LevelSite& level)
{
    std::vector<std::pair<std::string, QZ2::RectF>> faces;
    for (const auto& [name, figure] : shownFigures(level, true))
        faces.emplace_back(name, headBox(*figure));
    return faces;
}

} // namespace site
