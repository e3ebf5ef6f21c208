#pragma once
// Small look-ups shared by the dig-site objects: images and sounds of the game's
// resource sections, the integer, float and Boolean constants, the scene's modifier
// container, and frame animations whose numbers come from data.
//
// Everything answers a harmless default when the service is missing (no resource
// manager, no constants, no scene), so objects built in tests or outside a level do
// nothing instead of failing. Main thread only.
#include <string>

#include "framework/core/SmartPtr.h"
#include "game/common/SectionNames.h"

namespace QZ2 {
class Image;
class Modifier;
class ModifierContainer;
class ModifierFrame;
class GameNode;
class Sprite;
} // namespace QZ2


// The first image of the resource, or null.
[[nodiscard]] QZ2::Image* siteImage(const std::string& name, const std::string& section = kKavrinSection);
// Plays the sound resource once at volume 1.0; the channel, or -1.
int playSiteSound(const std::string& name, const std::string& section = kKavrinSection);

// The shared generator's draw in [min, max) (min when the range is empty: the
// generator still steps); min without a generator.
int siteRandomInt(int min, int max);
// A float draw in [0, 1); 0 without a generator.
float siteRandomFloat();

[[nodiscard]] int siteInt(const std::string& key);
[[nodiscard]] float siteFloat(const std::string& key);
[[nodiscard]] bool siteBool(const std::string& key);

// A new container appended to the active scene's modifier container, or null
// without a scene. The container is removed when it becomes empty unless told.
QZ2::ModifierContainer* newSiteContainer(bool removeWhenEmpty = true, const std::string& name = std::string());

// A frame animation played `loops` times from data: at least one loop and 1 ms per
// frame, so a count or time that data or upgrades bring to 0 or below still ends.
[[nodiscard]] QZ2::ModifierFrame* newDataFrameAnimation(int loops, int frameTime, int direction);
// The same for an animation that loops for ever: only the frame time is bounded.
[[nodiscard]] QZ2::ModifierFrame* newEndlessFrameAnimation(int frameTime, int direction);

// One twinkle of a sparkle under `container`: a delay (client `owner`), then the
// sparkle shown and one loop of its frames at 45 ms in that direction. Answers the
// frame animation, under which the caller hangs what follows.
QZ2::Modifier* queueTwinkle(QZ2::Modifier* container, QZ2::GameNode* owner, QZ2::Sprite* sparkle, int delayMs,
                            int direction);

// Ends a held animation (marks it removed) and drops the reference.
void endHeldAnimation(QZ2::SmartPtr<QZ2::Modifier>& animation);
// Marks a held sprite obsolete, for the purge to unlink, and drops the reference.
void retireSprite(QZ2::SmartPtr<QZ2::Sprite>& sprite);

// Upper-left to lower-left: a sprite's y at the bottom edge (anchor kind 6).
inline constexpr int kAnchorBottomLeft = 6;
inline constexpr int kAnchorCentre = 4;
