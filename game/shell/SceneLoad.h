#pragma once
// The loading screen after the splash: starts the menu music, discards the splash
// scene and drops its resource section, shows the partner logos of
// "properties/partners.xml" and a bar that grows with the resource loading, asks
// for the wait cursor, and after at least 10 s of frame time, once every queued
// section is loaded, switches to the main menu.
//
// Made at start-up by the game's application and held by the scene manager; the
// main menu discards it on its first show. Main thread only; every frame before
// the hand-over sleeps so the loader thread gets the processor.
#include "framework/core/SmartPtr.h"
#include "framework/platform/MouseCursorCounter.h"
#include "framework/scene/Sprite.h"
#include "game/common/SceneKavrin.h"

class SceneLoad : public SceneKavrin {
    QZ2_OBJECT(kv::types::SceneLoad)

public:
    static constexpr const char* PARTNERS_FILE = "properties/partners.xml";
    static constexpr int kMinimumShowTime = 10000;
    static constexpr int kLoaderSleep = 100;

    explicit SceneLoad(const QZ2::PropertyNode* node);
    ~SceneLoad() override;

    // Adds up frame time, follows the loading on the bar and hands over when done.
    void update(int32_t elapsedMs) override;
    void buildComponents() override;

    // The transition "TRANSITION_DEFAULT" to the main menu.
    void goToMainMenu();

    // The share of the bar shown for progress `progress` since the first reading
    // `start`: 0..1; a first reading of 1 (nothing left to load) shows it whole.
    [[nodiscard]] static float barFraction(float start, float progress);

    int loadElapsed = 0;
    bool loadDone = false;
    float startProgress = -1.0f;
    QZ2::SmartPtr<QZ2::Sprite> progressBar;
    QZ2::MouseCursorCounter busyCursor{QZ2::MouseCursorCounter::Wait};

private:
    void clipBar(float fraction);
};

// Sets the transition "TRANSITION_DEFAULT" and activates "SCENE_SELECTION".
void goToMainMenu();
