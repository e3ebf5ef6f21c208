/*
 * Fills the day's opening dialog and starts the level once it is answered; the helpers in
 * daydialog also serve the other day dialogs. A click on the button and a release elsewhere both
 * end in onPlay(), whose closing guard keeps a second call from acting. onPlay() brings the sound
 * back, picks the close callback and closes; either the level is set playing or the first-day
 * callback takes over.
 */
#include "game/shell/DialogStageStart.h"

#include "framework/core/BasicProperties.h"
#include "framework/core/ObjectFactory.h"
#include "framework/gui/Label.h"
#include "framework/scene/ModifierDelay.h"
#include "framework/scene/ModifierFunction.h"
#include "game/common/DataTextFormat.h"
#include "game/common/GameSound.h"
#include "game/common/KavrinGlobals.h"
#include "game/common/KavrinPlayer.h"
#include "game/common/SectionNames.h"
#include "game/common/WorldTables.h"
#include "game/shell/DialogCalls.h"

namespace {

const QZ2::CreatorRegistration kCreator("DialogStageStart", &QZ2::createFromNode<DialogStageStart>);

constexpr int kMusicFadeMs = 200;

std::string text(const std::string& key)
{
    return QZ2::BasicProperties::instance ? QZ2::BasicProperties::instance->getString(key) : std::string();
}

void nothing(void*, void*) {}

} // namespace

namespace daydialog {

std::string headerText(int world, int day)
{
    QZ2::UTF8String country;
    getCountryText(country, world);
    return country.text + " " + text("TEXT_DAY_NO_NUMBER") + " " + std::to_string(day);
}

void setLabel(QZ2::Dialog& dialog, const char* name, const std::string& value)
{
    QZ2::Sprite* found = dialog.findComponent(name);
    if (found && found->isKindOf(QZ2::types::Label))
        static_cast<QZ2::Label*>(found)->setText(value);
}

// A null scene gives an empty string, so setLabel() then blanks the label rather than leave old
// text in it.
std::string levelText(void (SceneGame::*format)(QZ2::UTF8String&), SceneGame* scene)
{
    QZ2::UTF8String out;
    if (scene)
        (scene->*format)(out);
    return out.text;
}

std::string levelText(void (*format)(QZ2::UTF8String&))
{
    QZ2::UTF8String out;
    format(out);
    return out.text;
}

void queueSettle(QZ2::Dialog& dialog)
{
    // Blocking holds back what is queued on the dialog after it for 100 ms. The function that
    // follows does nothing.
    auto* delay = new QZ2::ModifierDelay(DialogStageStart::kSettleMs);
    delay->options |= QZ2::Modifier::Blocking;
    QZ2::GameNode::queueModifier(&dialog, delay);
    QZ2::GameNode::queueModifier(&dialog, new QZ2::ModifierFunction(&dialog, &nothing));
}

void resumeDay(QZ2::Dialog& dialog, SceneGame* scene)
{
    musicBack();
    playGameSound("SOUND_UI_RESUME", "scenegame");
    setAllSoundMuted(false);
    // Hidden only for a given scene; a caller that wants the shade to stay passes null.
    if (scene)
        scene->showDialogShade(&dialog, false);
}

} // namespace daydialog

DialogStageStart::DialogStageStart(const QZ2::PropertyNode* node) : DialogKavrin(node)
{
    setComponentCallback("BUTTON_PLAY", this, &DialogStageStart::onPlayClicked);
    playSounds = false;
}

bool DialogStageStart::show()
{
    SceneGame* scene = shell::activeLevelScene();
    const bool shown = DialogKavrin::show();
    if (scene)
        scene->showDialogShade(this, true);
    burstIn();
    playGameSound("SOUND_UI_PAUSE", "scenegame");
    fadeMusicStream(0.0f, kMusicFadeMs);
    daydialog::queueSettle(*this);
    daydialog::setLabel(*this, "STAGE_GOAL", daydialog::levelText(&SceneGame::formatGoalText, scene));
    daydialog::setLabel(*this, "STAGE_EXPERT", daydialog::levelText(&SceneGame::formatExpertText, scene));
    // The key comes from the day globals, so world 2, day 5 reads TEXT_DAY_START_2_5, while the
    // header below takes the scene's own world and day.
    daydialog::setLabel(*this, "STAGE_DESC",
                        text("TEXT_DAY_START_" + std::to_string(currentWorld) + "_" + std::to_string(currentDay)));
    if (scene)
        daydialog::setLabel(*this, "HEADER", daydialog::headerText(scene->world, scene->day));
    playGameSound("SOUND_LEVEL_START_DIALOG", kKavrinSection);
    return shown;
}

bool DialogStageStart::onMouseUp(QZ2::MouseMessageData*)
{
    // A release that takeStrayRelease() claims is swallowed without starting the day.
    if (!takeStrayRelease())
        onPlay();
    return true;
}

void DialogStageStart::onPlayClicked(void* dialog, void*)
{
    auto* object = static_cast<QZ2::BaseObject*>(dialog);
    if (object && object->isKindOf(kv::types::DialogStageStart))
        static_cast<DialogStageStart*>(object)->onPlay();
}

void DialogStageStart::onPlay()
{
    // The release that starts the day must not start it twice.
    if (closing)
        return;
    SceneGame* scene = shell::activeLevelScene();
    daydialog::resumeDay(*this, scene);
    const KavrinPlayer* player = KavrinPlayer::current();
    // Can be true only on world 1, day 1. Without a player the question counts as not yet asked,
    // so it is due.
    const bool firstDayQuestionDue = currentWorld == 1 && currentDay == 1 && !(player && player->tutorialAsked);
    if (!firstDayQuestionDue) {
        // Set before close(), so that the callback is in place when the dialog closes.
        setCloseCallback(this, &shell::onActiveLevelScene<&SceneGame::onStageStartClosed>);
        close();
        if (scene) {
            scene->setState(SceneGame::StatePlaying);
            scene->updateHourglassButton();
        }
        return;
    }
    // On this path StatePlaying is not set here; what follows is left to the callback.
    setCloseCallback(this, &shell::onActiveLevelScene<&SceneGame::onFirstDayStartClosed>);
    close();
}
