/*
 * Holds the current world, day and scene names, converts between level names and numbers, and
 * derives the day rules from the world, so a scene switch or day change starts by setting these
 * globals.
 */
#include "game/common/KavrinGlobals.h"

#include <cstdio>

#include "framework/scenes/SceneManager.h"

int currentWorld = 1;
int currentDay = 1;
int pendingWorld = -1;
int pendingDay = -1;
std::string currentSceneName;
std::string returnSceneName;
std::string levelSceneName = "LEVEL1_1";
QZ2::Scene* mapScene = nullptr;
bool replayDay = false;
bool expertStarShown = false;

bool makeLevelName(int world, std::string& name, int day)
{
    char buffer[48];
    // Two ints of at most 11 characters each fit the buffer with room to spare.
    std::snprintf(buffer, sizeof buffer, "LEVEL%d_%d", world, day);
    name = buffer;
    return true;
}

bool parseLevelName(const std::string& name, int& world, int& day)
{
    world = 0;
    day = 0;
    bool found = false;
    for (const char c : name) {
        if (c < '0' || c > '9')
            continue;
        if (!found) {
            world = c - '0';
            found = true;
        } else if (day < 100000) { // a longer run names no day; it must not overflow
            // For "LEVEL2_10" the day goes 0, 1, 10; the limit keeps it at 999999 or less.
            day = day * 10 + (c - '0');
        }
    }
    return found;
}

int daysInWorld(int world)
{
    if (world == -1)
        world = currentWorld;
    switch (world) {
    case 1: return 4;
    case 2: return 6;
    default: return 10;
    }
}

// Gives days 2 to 4 in world 1, days 2, 4 and 6 in world 2, and days 4, 7 and 10 elsewhere.
bool isUpgradeDay()
{
    switch (currentWorld) {
    case 1: return currentDay > 1;
    case 2: return currentDay % 2 == 0;
    default: return currentDay >= 2 && (currentDay - 1) % 3 == 0;
    }
}

void setReturnSceneName(const std::string& name) { returnSceneName = name; }

void switchToScene(const std::string& name)
{
    currentSceneName = name;
    if (QZ2::SceneManager* manager = QZ2::SceneManager::instance)
        manager->activateScene(name);
}
