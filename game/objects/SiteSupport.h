#pragma once
// Small look-ups shared by the dig-site objects: the game's integer constants, the
// "kavrin" section's images and sounds, the level as input sees it, and the site's
// shared random draws. Main thread only.
#include <string>
#include <utility>
#include <vector>

#include "framework/core/Geometry.h"

namespace QZ2 {
class Sprite;
class GameNode;
class Image;
class Modifier;
class ModifierContainer;
} // namespace QZ2

class LevelSite;

namespace site {

// The integer constant of that name; 0 without one.
[[nodiscard]] int constant(const std::string& key);
// The first image of a "kavrin" resource, or null (the resource manager logs it).
[[nodiscard]] QZ2::Image* image(const std::string& name);
// Plays a "kavrin" sound at full volume, centred, at its own pitch; nothing when it
// is missing.
void playSound(const std::string& name);
// The level when it is the scene manager's current scene itself (so not during a
// transition), else null.
[[nodiscard]] LevelSite* inputLevel();
// A whole number in [min, max) from the shared generator; min when max <= min (a draw
// is still taken) or without a generator.
[[nodiscard]] int randomInt(int min, int max);
// A new container (removed when empty) appended to the active level's modifier
// container; null outside a level.
[[nodiscard]] QZ2::ModifierContainer* newLevelContainer();
// Gives the modifier its client and appends it under `parent`; answers the modifier.
QZ2::Modifier* hangUnder(QZ2::Modifier* parent, QZ2::Modifier* modifier, QZ2::GameNode* client);

// The camp's screen, in logical pixels.
inline constexpr float kScreenWidth = 800.0f;
inline constexpr float kScreenHeight = 600.0f;

// A sprite's box on the screen, whichever way it is flipped.
[[nodiscard]] QZ2::RectF screenBox(QZ2::Sprite& sprite);
// Where a figure's feet are on the screen: the middle of its box's foot.
[[nodiscard]] QZ2::Point_t<float> feetOf(QZ2::Sprite& figure);
// The feet of the figure itself: figures are drawn 2 wide to 3 tall, and a wider
// picture holds a tool out in front (the picture's right part when it is flipped).
[[nodiscard]] QZ2::Point_t<float> figureFeetOf(QZ2::Sprite& figure);
// A figure's face on the screen, chin and hat too: the middle of the top of its
// picture, where a pop-up must not land.
[[nodiscard]] QZ2::RectF headBox(QZ2::Sprite& figure);
// The level's figures that show, each with its name: the crew (not one held in the
// hand), Lucy, Hannah, the thief, the cook and the toolmaker; walkers only when asked.
[[nodiscard]] std::vector<std::pair<std::string, QZ2::Sprite*>> shownFigures(LevelSite& level, bool walkersToo);
// The faces of the level's figures that show, each with the figure's name: the crew,
// Lucy, Hannah, the thief, the cook and the toolmaker. Walkers too: what stays in
// place over a walker's face (a rising pop-up, a find's name, a note) hides it as
// much as a standing one's.
[[nodiscard]] std::vector<std::pair<std::string, QZ2::RectF>> figureFaces(LevelSite& level);

} // namespace site
