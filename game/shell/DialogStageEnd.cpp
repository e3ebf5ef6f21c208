/*
 * Turns the finished level into the dialog's texts, ribbon frames and tray of finds, then carries
 * out the player's answer. show() fills the widgets from the active scene. Both buttons arrive
 * through static callbacks that go on only when takeAnswer() agrees. Continuing runs advanceDay(),
 * which copies the day globals to pendingWorld and pendingDay before moving them, and the choice
 * between story and map afterwards reads those copies. Leaving for the menu does not call
 * advanceDay().
 */
#include "game/shell/DialogStageEnd.h"

#include <algorithm>
#include <cstdio>

#include "framework/core/BasicProperties.h"
#include "framework/core/ObjectFactory.h"
#include "framework/gui/Button.h"
#include "framework/gui/StyleParser.h"
#include "framework/resources/ResourceManager.h"
#include "framework/scene/Sprite.h"
#include "framework/scenes/SceneManager.h"
#include "framework/sound/SoundManager.h"
#include "game/common/DataTextFormat.h"
#include "game/common/GameSound.h"
#include "game/common/KavrinGlobals.h"
#include "game/common/KavrinPlayer.h"
#include "game/common/SectionNames.h"
#include "game/common/WorldTables.h"
#include "game/shell/DialogCalls.h"
#include "game/shell/DialogStageStart.h"

namespace {

const QZ2::CreatorRegistration kCreator("DialogStageEnd", &QZ2::createFromNode<DialogStageEnd>);

constexpr int kMusicFadeMs = 200;
// The day's finds on their tray: the artifact pictures' size, at most this scale and
// step apart, their feet on the tray's floor.
constexpr float kFindSize = 64.0f;
constexpr float kFindScale = 1.0f;
constexpr float kFindStep = 62.0f;
constexpr float kTrayMargin = 12.0f;
constexpr float kTrayStandY = 56.0f;
// A kind's count under its picture, below the tray's lip in the dialog's body face:
// on the 12 px lip it read as a speck. From the picture's foot, clear of the lip's dark edge.
constexpr const char* kCountFont = "FONT_TEXT";
constexpr float kCountHeight = 22.0f;
constexpr float kTrayLipY = 50.0f;
constexpr float kTrayFootY = 72.0f;
constexpr float kTrayBackY = 12.0f;
constexpr const char* kEmptyShelfFont = "FONT_TEXT";


std::string text(const std::string& key)
{
    return QZ2::BasicProperties::instance ? QZ2::BasicProperties::instance->getString(key) : std::string();
}

DialogStageEnd* stageEndOf(void* object)
{
    // A callback hands over an untyped pointer, so the kind is checked before the downcast. Null
    // or another kind gives null, and the callers return without acting.
    auto* base = static_cast<QZ2::BaseObject*>(object);
    return base && base->isKindOf(kv::types::DialogStageEnd) ? static_cast<DialogStageEnd*>(base) : nullptr;
}

} // namespace

DialogStageEnd::DialogStageEnd(const QZ2::PropertyNode* node) : DialogKavrin(node)
{
    setComponentCallback("BUTTON_MAINMENU", this, &DialogStageEnd::onMainMenu);
    setComponentCallback("BUTTON_TRYAGAIN", this, &DialogStageEnd::onContinue);
    playSounds = false;
}

bool DialogStageEnd::dayWon(const SceneGame& scene)
{
    return scene.dayWon();
}

DialogStageEnd::Look DialogStageEnd::resultLook(const SceneGame& scene)
{
    // Expert is asked first: a day that passes both tests gets the expert look, and LookGoal is
    // left for a won day short of that.
    return scene.dayWonAsExpert() ? LookExpert : scene.dayWon() ? LookGoal : LookLost;
}

const char* DialogStageEnd::resultKey(const SceneGame& scene)
{
    switch (resultLook(scene)) {
    case LookExpert:
        return "TEXT_DAY_END_EXCEED_EXPERT";
    case LookGoal:
        return "TEXT_DAY_END_EXCEED_GOAL";
    case LookLost:
        break;
    }
    return "TEXT_DAY_END_LOST";
}

void DialogStageEnd::showLook(Look look)
{
    // A piece with too few frames keeps the frame it has: the expert look is frame 2, so a sprite
    // with only frames 0 and 1 is left alone. A missing piece is skipped.
    for (const char* piece : {"STAGE_RIBBON", "STAGE_STARS", "STAGE_STAMP"})
        if (QZ2::Sprite* sprite = findComponent(piece); sprite && look < sprite->getFrameCount())
            sprite->setFrame(look);
}

void DialogStageEnd::layFinds(const SceneGame& scene)
{
    // The dialog is cached and can be shown again, so the sprites and labels of the last showing
    // come off the tray first; otherwise the new finds would lie on top of the old. The smart
    // pointers hold them until the lists are cleared below.
    for (QZ2::SmartPtr<QZ2::Sprite>& picture : findPictures) {
        picture->setObsolete(true);
        QZ2::GameNode::removeFromParent(picture.get());
    }
    for (QZ2::SmartPtr<QZ2::Label>& label : findCounts) {
        label->setObsolete(true);
        QZ2::GameNode::removeFromParent(label.get());
    }
    findPictures.clear();
    findCounts.clear();
    if (emptyShelf) {
        emptyShelf->setObsolete(true);
        QZ2::GameNode::removeFromParent(emptyShelf.get());
        emptyShelf = nullptr;
    }
    QZ2::Sprite* tray = findComponent("STAGE_FINDS");
    if (!tray || !QZ2::ResourceManager::instance)
        return;
    std::string worldName;
    scene.levelWorldName(worldName);
    std::string section;
    getWorldSection(section, scene.world);
    // A kind once, with its count: a good day finds twenty things of eight kinds, which
    // side by side would shrink to specks.
    std::vector<std::pair<int, int>> kinds; // number, times found
    // Finds numbered 5, 2, 5 give the pairs (5, 2) and (2, 1): a kind keeps the place of its first
    // find.
    for (const int number : scene.foundArtifactNumbers) {
        const auto known = std::find_if(kinds.begin(), kinds.end(), [number](const auto& k) { return k.first == number; });
        if (known != kinds.end())
            ++known->second;
        else
            kinds.emplace_back(number, 1);
    }
    if (kinds.empty()) {
        // In the middle of the tray's floor, between its back edge and its lip.
        emptyShelf = new QZ2::Label(QZ2::findFontResource(kEmptyShelfFont, "default"), tray->getWidth() / 2,
                                    (kTrayBackY + kTrayLipY) / 2, tray->getWidth() - 2 * kTrayMargin, kCountHeight,
                                    QZ2::Label::AutoWidth);
        emptyShelf->setAnchor(static_cast<int32_t>(QZ2::AnchorPoint::Center));
        emptyShelf->setAlignH(1);
        emptyShelf->setText(text("TEXT_DAY_END_NO_FINDS"));
        QZ2::GameNode::addChild(emptyShelf.get(), tray);
        return;
    }
    const auto count = static_cast<float>(kinds.size());
    const std::string countFormat = text("TEXT_DAY_END_FIND_COUNT");
    // An empty count text turns the counts off for every kind; the pictures are laid all the same.
    const bool counted = !countFormat.empty() &&
                         std::any_of(kinds.begin(), kinds.end(), [](const auto& k) { return k.second > 1; });
    // Side by side across the tray, as large as they fit, standing on its lip; the
    // counts under them, each within its kind's step, so they touch neither a find
    // nor each other.
    const float width = tray->getWidth() - 2 * kTrayMargin;
    // On a tray 400 wide the usable width is 376. Eight kinds get a step of 47, a scale of 47 *
    // 0.95 / 64, about 0.70, and start at x = (400 - 47 * 7) / 2 = 35.5. Three kinds keep the full
    // step of 62, which gives a scale of about 0.92. The factor 0.95 leaves a gap between
    // neighbours.
    const float step = std::min(kFindStep, width / std::max(count, 1.0f));
    const float scale = std::min(kFindScale, step * 0.95f / kFindSize);
    const float standY = kTrayStandY;
    float x = (tray->getWidth() - step * (count - 1)) / 2;
    for (const auto& [number, times] : kinds) {
        char name[64];
        std::snprintf(name, sizeof name, "ARTIFACT_%s%d", worldName.c_str(), number);
        if (QZ2::Image* image = QZ2::ResourceManager::instance->getImage(name, section)) {
            QZ2::SmartPtr<QZ2::Sprite> picture(new QZ2::Sprite(x, standY, image));
            picture->setAnchor(static_cast<int32_t>(QZ2::AnchorPoint::Bottom));
            picture->setScaleX(scale);
            picture->setScaleY(scale);
            QZ2::GameNode::addChild(picture.get(), tray);
            findPictures.push_back(picture);
            if (times > 1 && counted) {
                QZ2::SmartPtr<QZ2::Label> label(new QZ2::Label(QZ2::findFontResource(kCountFont, "default"), x,
                                                               kTrayFootY, step - 2, kCountHeight,
                                                               QZ2::Label::AutoWidth));
                label->setAnchor(static_cast<int32_t>(QZ2::AnchorPoint::Top));
                label->setAlignH(1);
                label->setText(formatDataText(countFormat, times, 32, "TEXT_DAY_END_FIND_COUNT"));
                QZ2::GameNode::addChild(label.get(), tray);
                findCounts.push_back(label);
            }
        }
        // Taken even when the picture was not found: that kind leaves a gap and the others keep
        // the places worked out for them.
        x += step;
    }
}

bool DialogStageEnd::show()
{
    SceneGame* scene = shell::activeLevelScene();
    const bool shown = DialogKavrin::show();
    if (scene)
        scene->showDialogShade(this, true);
    burstIn();
    playGameSound("SOUND_UI_PAUSE", "scenegame");
    if (fadeMusicStream(0.0f, kMusicFadeMs))
        QZ2::SoundManager::instance->stopMusic();
    daydialog::queueSettle(*this);
    if (!scene)
        return shown;
    daydialog::setLabel(*this, "STAGE_RESULT", text(resultKey(*scene)));
    daydialog::setLabel(*this, "STAGE_GOAL", daydialog::levelText(&SceneGame::formatGoalText, scene));
    daydialog::setLabel(*this, "STAGE_EXPERT", daydialog::levelText(&SceneGame::formatExpertText, scene));
    daydialog::setLabel(*this, "STAGE_ACHIEVED", daydialog::levelText(&SceneGame::formatEarnedText, scene));
    daydialog::setLabel(*this, "STAGE_ARTIFACTS_FOUND",
                        daydialog::levelText(&SceneGame::formatArtifactsFoundText, scene));
    daydialog::setLabel(*this, "TOTAL_ACHIEVED", daydialog::levelText(&formatTotalEarnedText));
    daydialog::setLabel(*this, "TOTAL_ARTIFACTS_FOUND", daydialog::levelText(&formatTotalArtifactsText));
    daydialog::setLabel(*this, "HEADER", daydialog::headerText(scene->world, scene->day));
    showLook(resultLook(*scene));
    layFinds(*scene);
    QZ2::Sprite* found = findComponent("BUTTON_TRYAGAIN");
    // The component is typed as a sprite, so its kind is checked before the cast. The result sound
    // belongs to this branch: without the button neither sound plays.
    if (found && found->isKindOf(QZ2::types::Button)) {
        auto* button = static_cast<QZ2::Button*>(found);
        button->setEnabled(true);
        const bool won = dayWon(*scene);
        if (QZ2::ResourceManager::instance) {
            if (QZ2::Image* image =
                    QZ2::ResourceManager::instance->getImage(won ? "BUTTON_CONTINUE" : "BUTTON_TRYAGAIN", "default"))
                button->setImage(image);
        }
        playGameSound(won ? "SOUND_LEVEL_DONE_WON" : "SOUND_LEVEL_DONE_LOST", kKavrinSection);
    }
    return shown;
}

bool DialogStageEnd::advanceDay(const SceneGame& scene)
{
    // Kept from before the move, because onContinue() needs to know which day was just finished.
    // If world 2 had 10 days, winning day 10 would give world 3, day 1, and winning day 4 would
    // give world 2, day 5. A lost day leaves both globals as they were.
    pendingWorld = currentWorld;
    pendingDay = currentDay;
    const bool won = dayWon(scene);
    if (won) {
        if (scene.day == daysInWorld(currentWorld)) {
            // The last world's last day stays current: there is no world after it.
            if (scene.world < kWorldCount) {
                currentWorld = scene.world + 1;
                currentDay = 1;
            } else {
                currentWorld = kWorldCount;
                currentDay = scene.day;
            }
        } else {
            currentWorld = scene.world;
            currentDay = scene.day + 1;
        }
    }
    replayDay = !won;
    return won;
}

void DialogStageEnd::onContinue(void* dialog, void*)
{
    DialogStageEnd* self = stageEndOf(dialog);
    SceneGame* scene = shell::activeLevelScene();
    // takeAnswer() stands last: without a dialog or a scene the test ends before it, and the
    // answer is not taken.
    if (!self || !scene || !self->takeAnswer())
        return;
    daydialog::resumeDay(*self, scene);
    // Must come before the story check, which reads the pendingWorld and pendingDay set in here.
    const bool won = advanceDay(*scene);
    self->close();
    // Halts the level through its own flags and its modifier container, so that it does not play
    // on while the next scene is brought in.
    scene->setState(SceneGame::StateLeaving);
    scene->suspended = true;
    scene->paused = true;
    if (QZ2::ModifierContainer* container = scene->getContainer())
        container->paused = true;

    std::string storyScene;
    KavrinPlayer* player = KavrinPlayer::current();
    QZ2::SceneManager* manager = QZ2::SceneManager::instance;
    // The globals may already name the next world, so the copies are used: after the last day of
    // world 3 the story number is 2 * 3 = 6. If prepareStory() answers false, the map follows as
    // after any other day.
    if (won && pendingDay == daysInWorld(pendingWorld) && player && manager &&
        player->prepareStory(storyScene, 2 * pendingWorld)) {
        manager->setTransition("TRANSITION_DEFAULT");
        manager->activateScene(storyScene);
        return;
    }
    if (manager)
        manager->setTransition("TRANSITION_DAWN");
    switchToScene("SCENE_MAP");
}

void DialogStageEnd::onMainMenu(void* dialog, void*)
{
    DialogStageEnd* self = stageEndOf(dialog);
    SceneGame* scene = shell::activeLevelScene();
    // The day is left, not the dialog: it stays up, answered, until the switch.
    if (!self || !scene || !self->takeAnswer())
        return;
    setReturnSceneName("SCENE_SELECTION");
    scene->leaveLevel();
    // Null instead of the scene: music and sound come back, but the shade is not hidden, since the
    // dialog is still up.
    daydialog::resumeDay(*self, nullptr);
}
