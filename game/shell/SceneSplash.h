#pragma once
// The first scene of the game: the opening animation of its blueprint for a while,
// then a black cover, then the numbered loose pictures "splash/splash<n>" one after
// another (fade in, stay, fade out), and, once no picture is left and the section
// "preloading" is loaded, the switch to the loading scene. "splash/branding.xml"
// (optional, loose) sets the timings and whether the animation shows.
//
// Made at start-up by the game's application and held by the scene manager; the
// loading scene discards it. Main thread only.
#include <string>

#include "framework/core/SmartPtr.h"
#include "framework/scene/Sprite.h"
#include "framework/scenes/Scene.h"
#include "game/common/GameTypeRecords.h"

class SceneSplash : public QZ2::Scene {
    QZ2_OBJECT(kv::types::SceneSplash)

public:
    static constexpr const char* BRANDING_FILE = "splash/branding.xml";
    static constexpr int kScreenWidth = 800;
    static constexpr int kScreenHeight = 600;
    static constexpr int kCoverPause = 200;

    explicit SceneSplash(const QZ2::PropertyNode* node);
    ~SceneSplash() override = default;

    // Hands over to the loading scene once no picture shows and "preloading" is in.
    void update(int32_t elapsedMs) override;
    // The blueprint's components, the branding file, then the animation's wait or
    // the cover at once.
    void buildComponents() override;

    // Once the pictures are over only the opaque cover shows.
    [[nodiscard]] bool showsOnlyColour(uint32_t rgb) const override;

    // Puts up the black cover (faded in unless it is opaque already), then the pictures.
    void startSplashImages();
    // Once the cover is opaque, spreads it over the whole screen and hides what lies
    // under it (the animation).
    void hideUnderCover();
    // While it fades in, the cover spans only the box of the animation under it
    // (the whole screen when something there does not tell its extent).
    void fitCoverToAnimation();
    // The box of what is drawn under the cover, in the cover's coordinates (empty
    // when nothing is); false when some of it does not tell its extent.
    [[nodiscard]] bool animationBox(QZ2::BoundingBox& box) const;
    // Shows the next numbered picture, or ends the sequence when there is none.
    void showNextSplashImage();

    // The loose picture "splash/splash<number>", JPEG before PNG; empty when neither exists.
    [[nodiscard]] static std::string findSplashPicture(int number);

    bool coverFaded = false;
    bool waitingForNext = false;
    // The loading scene was asked for (once).
    bool loadAsked = false;
    int splashDisplayTime = 1700;
    int splashFadeTime = 500;
    int splashIndex = 0;
    QZ2::SmartPtr<QZ2::Sprite> splashCover;

private:
    void readBranding();
    void coverOverScreen();
};
