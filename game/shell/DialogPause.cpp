/*
 * Silences the game in two stages and undoes both on resume. show starts the music fade at once
 * and queues a delay followed by a full mute; resume brings music and sound back, then closes with
 * a callback into the level scene. The two share the resumed flag, which show clears and resume
 * sets, so a late mute can tell that the pause is over.
 */
#include "game/shell/DialogPause.h"

#include "framework/core/ObjectFactory.h"
#include "framework/scene/ModifierDelay.h"
#include "framework/scene/ModifierFunction.h"
#include "framework/sound/SoundManager.h"
#include "game/common/GameSound.h"
#include "game/common/SceneKavrin.h"
#include "game/shell/DialogCalls.h"

namespace {

const QZ2::CreatorRegistration kCreator("DialogPause", &QZ2::createFromNode<DialogPause>);

// Null unless sound works and a music track is set, so one test covers all three conditions.
QZ2::SoundManager* musicPlaying()
{
    QZ2::SoundManager* manager = QZ2::SoundManager::instance;
    return QZ2::SoundManager::soundAvailable && manager && manager->currentMusic ? manager : nullptr;
}

void muteAllSound(void* pause, void*)
{
    if (!static_cast<DialogPause*>(pause)->resumed)
        setAllSoundMuted(true);
}

} // namespace

DialogPause::DialogPause(const QZ2::PropertyNode* node) : DialogKavrin(node)
{
    setComponentCallback("BUTTON_RESUME", this, &DialogPause::onResume);
    playSounds = false;
}

bool DialogPause::show()
{
    const bool shown = DialogKavrin::show();
    resumed = false;
    fadeIn();
    playGameSound("SOUND_UI_PAUSE", "scenegame");
    if (QZ2::SoundManager* manager = musicPlaying())
        manager->fadeMusicTo(0.0f);
    auto* delay = new QZ2::ModifierDelay(kMuteDelayMs);
    // Blocking makes the mute queued next wait for the delay.
    delay->options |= QZ2::Modifier::Blocking;
    QZ2::GameNode::queueModifier(this, delay);
    QZ2::GameNode::queueModifier(this, new QZ2::ModifierFunction(this, &muteAllSound));
    return shown;
}

bool DialogPause::onMouseUp(QZ2::MouseMessageData*)
{
    // A stray release is swallowed without resuming.
    if (!takeStrayRelease())
        resume();
    return true;
}

void DialogPause::onResume(void* pause, void*)
{
    auto* object = static_cast<QZ2::BaseObject*>(pause);
    if (object && object->isKindOf(kv::types::DialogPause))
        static_cast<DialogPause*>(object)->resume();
}

void DialogPause::resume()
{
    // A second release during closing must not replay the resume sound.
    if (closing)
        return;
    resumed = true;
    if (QZ2::SoundManager* manager = musicPlaying()) {
        manager->fadeMusicTo(1.0f);
        manager->resumeMusic();
    }
    playGameSound("SOUND_UI_RESUME", "scenegame");
    setAllSoundMuted(false);
    setCloseCallback(activeScene(), &shell::onLevelScene<&SceneGame::onDialogClosedResume>);
    close();
}
