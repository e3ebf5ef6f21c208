#pragma once
// The game-wide state that every game layer reads: which world (country) and day
// is played or shown, which scene was last asked for by name, and the level names
// and day rules that follow from the world numbering.
//
// Worlds are numbered 1 to 7 (GREECE, EGYPT, SIAM, TAHITI, USA, PERU, ATLANTIS);
// days from 1. The globals live for the whole process and are never saved (the
// player record keeps the progress). Main thread only.
#include <string>

namespace QZ2 {
class Scene;
}

// The world (country) number, 1..7.
using KavrinWorld = int;
inline constexpr int kWorldCount = 7;
inline constexpr int kMaxDaysInWorld = 10;

extern int currentWorld;          // the world being played or shown (1)
extern int currentDay;            // its day (1)
extern int pendingWorld;          // the world the map last showed, -1 none
extern int pendingDay;            // the day the map last showed, -1 none
extern std::string currentSceneName; // the scene last asked for through switchToScene
extern std::string returnSceneName;  // where leaving a day from the in-game menu goes
extern std::string levelSceneName;   // the level scene the map builds ("LEVEL1_1")
// The one world-map scene; held by the scene manager, set when the scenes are made.
extern QZ2::Scene* mapScene;
// The next showing of the map starts the current day again by itself (a lost day).
extern bool replayDay;
// The pending day's expert star needs no reveal on the map.
extern bool expertStarShown;

// True for a world number 1..7.
[[nodiscard]] constexpr bool isWorldNumber(int world) { return world >= 1 && world <= kWorldCount; }

// "LEVEL<world>_<day>"; always true.
bool makeLevelName(int world, std::string& name, int day);
// The first digit of the name is the world, every later digit is appended to the
// day; false (both 0) when the name has no digit. "STORY7_1A" gives 7 and 1.
bool parseLevelName(const std::string& name, int& world, int& day);
// 4 for world 1, 6 for world 2, 10 for any other; -1 stands for currentWorld.
[[nodiscard]] int daysInWorld(int world);
// Whether currentDay of currentWorld begins with the choice of an upgrade.
[[nodiscard]] bool isUpgradeDay();
void setReturnSceneName(const std::string& name);
// Remembers the name in currentSceneName and makes the scene of that name the
// scene manager's next scene (none for an unknown name); the switch happens in
// the next frame, through the transition the caller set.
void switchToScene(const std::string& name);
