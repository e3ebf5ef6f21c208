#pragma once
// The settings dialog: full screen and the two volumes. It is itself a settings
// object whose full-screen and volume values live in its widgets, so copying the
// current settings in sets the widgets and copying it back reads them. Volumes
// are heard at once; OK keeps and saves them and sets the window's mode, Cancel
// restores the stored ones. Dragging the effects slider plays a sample sound at
// most every 500 ms.
//
// Built from "DIALOG_SETTINGS" by the scene that opens it. Main thread only.
#include <cstdint>

#include "game/common/DialogKavrin.h"
#include "game/shell/KavrinGameSettings.h"

namespace QZ2 {
class Slider;
class Switch;
} // namespace QZ2

class DialogSettings : public DialogKavrin, public KavrinGameSettings {
    QZ2_OBJECT(kv::types::DialogSettings)

public:
    // The alpha of the full-screen switch's words when the display offers no full screen.
    static constexpr int32_t kUnofferedAlpha = 110;
    static constexpr uint32_t kDragSoundIntervalMs = 500;

    explicit DialogSettings(const QZ2::PropertyNode* node);
    ~DialogSettings() override;

    void update(int32_t elapsedMs) override;
    bool show() override;

    // The settings accessors answer from the widgets: the base's slots, in
    // their order, each passed to the dialog's own operation below.
    [[nodiscard]] bool getFullscreen() const override { return isFullscreenSwitchOn(); }
    [[nodiscard]] float getSoundVolume() const override { return fxSliderValue(); }
    [[nodiscard]] float getMusicVolume() const override { return musicSliderValue(); }
    void setFullscreen(bool) override { showWindowMode(); }
    void setSoundVolume(float value) override { setFxSlider(value); }
    void setMusicVolume(float value) override { setMusicSlider(value); }

    // Whether SWITCH_FULLSCREEN is on.
    [[nodiscard]] bool isFullscreenSwitchOn() const;
    // The values of SLIDER_FXVOL and SLIDER_MUSICVOL (0 without the slider).
    [[nodiscard]] float fxSliderValue() const;
    [[nodiscard]] float musicSliderValue() const;
    // SWITCH_FULLSCREEN shows the game window's present mode (whatever a caller
    // asked for: the window decides).
    void showWindowMode();
    // The slider takes the value and its thumb moves to it.
    void setFxSlider(float value);
    void setMusicSlider(float value);

    static void onFxVolume(void* settings, void* sender);
    static void onMusicVolume(void* settings, void* sender);
    static void onOk(void* settings, void* sender);
    static void onCancel(void* settings, void* sender);
    static void onCredits(void* settings, void* sender);

    uint32_t lastDragSoundTime = 0;

private:
    [[nodiscard]] QZ2::Slider* slider(const char* name) const;
    [[nodiscard]] QZ2::Switch* fullscreenSwitch() const;
};
