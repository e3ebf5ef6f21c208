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
    static constexpr uint32_t kDragSoundIntervalMs = 500;

    explicit DialogSettings(const QZ2::PropertyNode* node);
    ~DialogSettings() override;

    void update(int32_t elapsedMs) override;
    bool show() override;

    // The settings accessors, over the widgets.
    [[nodiscard]] bool getFullscreen() const override;
    [[nodiscard]] float getSoundVolume() const override;
    [[nodiscard]] float getMusicVolume() const override;
    // Ignores the value: the switch shows the window's present mode.
    void setFullscreen(bool value) override;
    void setSoundVolume(float value) override;
    void setMusicVolume(float value) override;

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
