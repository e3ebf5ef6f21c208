/*
 * Drives Lucy's camera image through five timed steps. The update collects elapsed time, and once
 * a step's duration is used up it shows the next step's frame; after the last step it resets the
 * image and finishes.
 */
#include "game/objects/ModifierLucyTakesPhoto.h"

#include <algorithm>

#include "game/objects/Lucy.h"
#include "game/objects/SiteAssets.h"

ModifierLucyTakesPhoto::ModifierLucyTakesPhoto(Lucy* photographer) : lucy(photographer)
{
    options = Blocking;
    durations[0] = siteInt("TIME_PHOTO_PAUSE_BEFORE_PIC");
    durations[1] = siteInt("TIME_PHOTO_PAUSE_DURING_PIC");
    durations[2] = siteInt("TIME_PHOTO_PAUSE_AFTER_PIC");
    durations[3] = siteInt("TIME_PHOTO_LOWER_CAMERA_FRAMERATE");
    durations[4] = durations[3];
}

ModifierLucyTakesPhoto::~ModifierLucyTakesPhoto() = default;

void ModifierLucyTakesPhoto::showFrame(int frame)
{
    if (lucy)
        lucy->setFrame(std::max(frame, 0));
}

void ModifierLucyTakesPhoto::update(int elapsedMs)
{
    if (!lucy) {
        finish();
        return;
    }
    if (!started) {
        started = true;
        lucy->setImage(siteImage("LUCY_CAMERA"));
        showFrame(0);
    }
    elapsed += elapsedMs;
    if (elapsed < durations[step])
        return;
    // Time beyond the step carries over, at one step per update: with 100 ms steps, an update of
    // 250 leaves 150 for the next call.
    elapsed -= durations[step];
    if (step >= 4) {
        lucy->setImage(siteImage("LUCY_CAMERA"));
        showFrame(0);
        finish();
        return;
    }
    ++step;
    const int frames = lucy->getFrameCount();
    switch (step) {
    case 1:
        playSiteSound("SOUND_LUCY_PHOTOGRAPHS");
        showFrame(1);
        break;
    case 2:
        showFrame(2);
        break;
    case 3:
        showFrame(frames - 2);
        break;
    default:
        // With 6 frames the lowering shows frame 4, then 3; showFrame turns a negative index into
        // 0.
        showFrame(frames - 3);
        break;
    }
}
