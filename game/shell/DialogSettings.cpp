/*
 * Lets the player try volumes live and then keep or drop them. The dialog is itself a settings
 * object: the constructor copies the current settings into it, and onOk copies them back and
 * saves. Moving a slider changes only the sound manager, so the stored settings still hold the old
 * volumes until OK. onOk ends in onCancel, which sets the volumes from the stored settings and
 * closes, and so serves both ways out.
 */
#include "game/shell/DialogSettings.h"

#include "framework/app/SettingsManager.h"
#include "framework/core/BasicProperties.h"
#include "framework/core/ObjectFactory.h"
#include "framework/gui/Label.h"
#include "framework/gui/Slider.h"
#include "framework/gui/Switch.h"
#include "framework/platform/GameWindow.h"
#include "framework/sound/SoundManager.h"
#include "game/common/GameSound.h"
#include "game/common/SceneKavrin.h"
#include "game/shell/ShellSupport.h"
#include "host/Clock.h"

namespace {

const QZ2::CreatorRegistration kCreator("DialogSettings", &QZ2::createFromNode<DialogSettings>);

// Callbacks receive an untyped pointer. Its kind is checked before the cast, and a null or foreign
// object gives null, on which the callbacks return without doing anything.
DialogSettings* settingsOf(void* object)
{
    auto* base = static_cast<QZ2::BaseObject*>(object);
    return base && base->isKindOf(kv::types::DialogSettings) ? static_cast<DialogSettings*>(base) : nullptr;
}

QZ2::GameSettings* currentSettings()
{
    QZ2::SettingsManager* manager = QZ2::SettingsManager::instance;
    return manager ? manager->getSettings() : nullptr;
}

} // namespace

DialogSettings::DialogSettings(const QZ2::PropertyNode* node) : DialogKavrin(node)
{
    // Without stored settings there is nothing to copy, but the switch can still show the window's
    // present mode.
    if (QZ2::GameSettings* current = currentSettings())
        KavrinGameSettings::copyFrom(*current);
    else
        showWindowMode();
    setComponentCallback("SLIDER_FXVOL", this, &DialogSettings::onFxVolume);
    setComponentCallback("BUTTON_OK", this, &DialogSettings::onOk);
    setComponentCallback("BUTTON_CANCEL", this, &DialogSettings::onCancel);
    setComponentCallback("SLIDER_MUSICVOL", this, &DialogSettings::onMusicVolume);
    setComponentCallback("BUTTON_CREDITS", this, &DialogSettings::onCredits);
    const QZ2::GameWindow* window = QZ2::GameWindow::instance;
    // With no window, or one that may not change its mode, the switch is shown but cannot be used.
    if (QZ2::Switch* modeSwitch = fullscreenSwitch(); modeSwitch && (!window || !window->isFullScreenAllowed())) {
        modeSwitch->setEnabled(false);
        // Its words fade with it: a bright "Full screen" beside a grey box reads as offered.
        if (QZ2::Sprite* label = findComponent("LABEL_FULLSCREEN"))
            label->setAlpha(kUnofferedAlpha);
        // A grey switch alone leaves the player guessing why. A display of exactly the
        // game's size holds it in full screen: there the window is what it cannot have.
        if (QZ2::Sprite* why = findComponent("LABEL_FULLSCREEN_WHY")) {
            why->setVisible(true);
            // A window that is full screen although switching is not allowed is held there, and
            // gets the other explanation.
            const bool held = window && window->isFullScreen();
            if (why->isKindOf(QZ2::types::Label) && QZ2::BasicProperties::instance)
                static_cast<QZ2::Label*>(why)->setText(QZ2::BasicProperties::instance->getString(
                    held ? "TEXT_SETTINGS_ONLY_FULLSCREEN" : "TEXT_SETTINGS_NO_FULLSCREEN"));
        }
    }
}

DialogSettings::~DialogSettings() = default;

// The const getters need this lookup, hence the cast. A missing slider, or a component of another
// kind, gives null, which the value getters turn into 0.
QZ2::Slider* DialogSettings::slider(const char* sliderName) const
{
    QZ2::Sprite* found = const_cast<DialogSettings*>(this)->findComponent(sliderName);
    return found && found->isKindOf(QZ2::types::Slider) ? static_cast<QZ2::Slider*>(found) : nullptr;
}

QZ2::Switch* DialogSettings::fullscreenSwitch() const
{
    QZ2::Sprite* found = const_cast<DialogSettings*>(this)->findComponent("SWITCH_FULLSCREEN");
    return found && found->isKindOf(QZ2::types::Switch) ? static_cast<QZ2::Switch*>(found) : nullptr;
}

bool DialogSettings::show()
{
    return showFaded();
}

bool DialogSettings::isFullscreenSwitchOn() const
{
    const QZ2::Switch* modeSwitch = fullscreenSwitch();
    return modeSwitch && modeSwitch->isChecked();
}

float DialogSettings::fxSliderValue() const
{
    const QZ2::Slider* fx = slider("SLIDER_FXVOL");
    return fx ? fx->value : 0.0f;
}

float DialogSettings::musicSliderValue() const
{
    const QZ2::Slider* music = slider("SLIDER_MUSICVOL");
    return music ? music->value : 0.0f;
}

void DialogSettings::showWindowMode()
{
    // Without a window the switch shows as off.
    if (QZ2::Switch* modeSwitch = fullscreenSwitch())
        modeSwitch->setChecked(QZ2::GameWindow::instance && QZ2::GameWindow::instance->isFullScreen());
}

void DialogSettings::setFxSlider(float volume)
{
    if (QZ2::Slider* fx = slider("SLIDER_FXVOL")) {
        // The value is written before placeThumb is called, so the thumb is placed for the new
        // volume.
        fx->value = volume;
        fx->placeThumb();
    }
}

void DialogSettings::setMusicSlider(float volume)
{
    if (QZ2::Slider* music = slider("SLIDER_MUSICVOL")) {
        music->value = volume;
        music->placeThumb();
    }
}

// Applies the volume while the slider moves, so it can be heard at once; nothing is stored here.
void DialogSettings::onFxVolume(void* settings, void*)
{
    DialogSettings* self = settingsOf(settings);
    if (self && QZ2::SoundManager::instance)
        QZ2::SoundManager::instance->setSoundVolume(self->fxSliderValue());
}

void DialogSettings::onMusicVolume(void* settings, void*)
{
    DialogSettings* self = settingsOf(settings);
    if (self && QZ2::SoundManager::instance)
        QZ2::SoundManager::instance->setMusicVolume(self->musicSliderValue());
}

void DialogSettings::onOk(void* settings, void*)
{
    DialogSettings* self = settingsOf(settings);
    if (!self)
        return;
    if (QZ2::GameSettings* current = currentSettings()) {
        // Must come before onCancel at the end. With 0.8 stored and the slider at 0.3, this line
        // stores 0.3 and onCancel then sets 0.3; without it onCancel would put 0.8 back.
        current->copyFrom(*self);
        QZ2::SettingsManager::instance->save();
    }
    QZ2::GameWindow* window = QZ2::GameWindow::instance;
    // The same condition that disables the switch in the constructor: where the mode cannot
    // change, the switch is not read.
    if (window && window->isFullScreenAllowed())
        window->setFullscreen(self->isFullscreenSwitchOn());
    onCancel(settings, nullptr);
}

void DialogSettings::onCancel(void* settings, void*)
{
    DialogSettings* self = settingsOf(settings);
    if (!self)
        return;
    QZ2::GameSettings* current = currentSettings();
    if (current && QZ2::SoundManager::instance) {
        // Undoes what the sliders did to the sound manager; after onOk the stored volumes are the
        // new ones, so nothing audible changes.
        QZ2::SoundManager::instance->setSoundVolume(current->getSoundVolume());
        QZ2::SoundManager::instance->setMusicVolume(current->getMusicVolume());
    }
    DialogKavrin::closeSelf(self, nullptr);
}

void DialogSettings::onCredits(void*, void*)
{
    // The settings stay open with their unsaved values, since nothing here closes them.
    shell::showDialog(activeScene(), "DIALOG_CREDITS");
}

void DialogSettings::update(int32_t elapsedMs)
{
    DialogKavrin::update(elapsedMs);
    const QZ2::Slider* fx = slider("SLIDER_FXVOL");
    // Goes on only while the effects slider's thumb is held down; the music slider makes no such
    // sound.
    if (!fx || !fx->thumb || !fx->thumb->isPressed())
        return;
    const uint32_t now = kv::host::milliseconds();
    // Spaces the drag sounds out, as update runs far more often than they should play. The
    // unsigned difference stays right when the clock wraps: from 4294967290 to 10 it is 16.
    if (now - lastDragSoundTime <= kDragSoundIntervalMs)
        return;
    lastDragSoundTime = now;
    playGameSound("SOUND_UI_SLIDER_DRAG", "default");
}
