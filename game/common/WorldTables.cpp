/*
 * Builds the resource names, section names and property keys of a world or story from its number,
 * and turns a story's scene name back into that number. The world look-ups test the number before
 * indexing a table with world - 1, and the property readers also test that the basic properties
 * exist. nameOfStory and idOfStory are inverses, so a change to the naming pattern has to be made
 * in both.
 */
#include "game/common/WorldTables.h"

#include <array>
#include <string_view>

#include "framework/core/BasicProperties.h"
#include "framework/resources/ResourceManager.h"
#include "game/common/KavrinGlobals.h"
#include "game/common/SectionNames.h"

namespace {

constexpr std::array<std::string_view, kWorldCount> kUpperNames = {"GREECE", "EGYPT", "SIAM",    "TAHITI",
                                                                   "USA",    "PERU",  "ATLANTIS"};
constexpr std::array<std::string_view, kWorldCount> kLowerNames = {"greece", "egypt", "siam",    "tahiti",
                                                                   "usa",    "peru",  "atlantis"};

// The view points into the constant table, so it stays valid for good; an unknown world gives an
// empty view.
std::string_view upperName(int world) { return isWorldNumber(world) ? kUpperNames[world - 1] : std::string_view(); }

} // namespace

void getWorldName(int world, std::string& name) { name = upperName(world); }

std::string worldLowerName(int world)
{
    return isWorldNumber(world) ? std::string(kLowerNames[world - 1]) : std::string();
}

void getWorldSection(std::string& section, int world)
{
    section = isWorldNumber(world) ? "level_" + worldLowerName(world) : std::string();
}

void queueDaySections(int world)
{
    QZ2::ResourceManager* resources = QZ2::ResourceManager::instance;
    if (!resources)
        return;
    std::string section;
    getWorldSection(section, world);
    for (const std::string& name : {std::string("scenegame"), std::string(kKavrinSection), section})
        resources->queueSection(name);
}

void getCountryText(QZ2::UTF8String& text, int world)
{
    if (!isWorldNumber(world) || !QZ2::BasicProperties::instance) {
        text = QZ2::UTF8String();
        return;
    }
    text = QZ2::BasicProperties::instance->getString("TEXT_COUNTRY" + std::to_string(world));
}

int artifactsInWorld(int world)
{
    if (!isWorldNumber(world) || !QZ2::BasicProperties::instance)
        return 0;
    return QZ2::BasicProperties::instance->getInt("NUM_ARTIFACTS_" + std::string(upperName(world)));
}

int diggerImpatienceTime()
{
    return QZ2::BasicProperties::instance ? QZ2::BasicProperties::instance->getInt("TIME_UNTIL_DIGGER_IMPATIENT") : 0;
}

void nameOfStory(int story, std::string& name)
{
    // Story 3 gives (3 + 1) / 2 = 2 and is odd, so "STORY2_1"; story 4 gives 5 / 2 = 2 and is
    // even, so "STORY2_10". A number outside the range matches no branch.
    if (story == 0)
        name = "STORY_INTRO";
    else if (story == kStoryCount - 1)
        name = "STORY_FINISH";
    else if (story > 0 && story < kStoryCount - 1)
        name = "STORY" + std::to_string((story + 1) / 2) + "_" + (story % 2 == 1 ? "1" : "10");
}

std::string sectionOfStory(int story)
{
    if (story == 0)
        return "story_intro";
    if (story == kStoryCount - 1)
        return "story";
    // Both stories of a world share a section: story 3 gives 2 / 2 + 1 = 2 and story 4 gives 3 / 2
    // + 1 = 2, so both use "story_2".
    if (story > 0 && story < kStoryCount - 1)
        return "story_" + std::to_string((story - 1) / 2 + 1);
    return std::string();
}

int idOfStory(const std::string& sceneName)
{
    if (sceneName == "STORY_INTRO")
        return 0;
    if (sceneName == "STORY_FINISH")
        return kStoryCount - 1;
    if (!sceneName.starts_with("STORY"))
        return -1;
    // Runs of digits, each capped so that a long run cannot overflow.
    int runs[2] = {1, 1};
    int found = 0;
    for (std::size_t i = 0; i < sceneName.size();) {
        if (sceneName[i] < '0' || sceneName[i] > '9') {
            ++i;
            continue;
        }
        int value = 0;
        std::size_t start = i;
        // The whole run is consumed, but only its first six digits enter the value.
        while (i < sceneName.size() && sceneName[i] >= '0' && sceneName[i] <= '9') {
            if (i - start < 6)
                value = value * 10 + (sceneName[i] - '0');
            ++i;
        }
        // A run at the very end of the name is always the day.
        const int slot = i == sceneName.size() ? 1 : (found < 2 ? found : 2);
        // In "STORY2_1" the 2 fills the world and the 1, ending the name, fills the day. Slot 2
        // stands for a surplus run in mid-name, which is dropped.
        if (slot < 2)
            runs[slot] = value;
        ++found;
    }
    const int world = runs[0];
    const int day = runs[1];
    // "STORY2_1" gives 4 + 1 - 2 = 3 and "STORY2_10" gives 4, the numbers nameOfStory built them
    // from.
    return day == 10 ? 2 * world : 2 * world + day - 2;
}

void minigameCardBackName(int world, bool animated, std::string& name, std::string& section)
{
    if (!isWorldNumber(world)) {
        name.clear();
        section.clear();
        return;
    }
    name = std::string(animated ? "MINIGAME_CARD_BACK_ANI_" : "MINIGAME_CARD_BACK_") + std::string(upperName(world));
    section = "minigame_" + worldLowerName(world);
}
