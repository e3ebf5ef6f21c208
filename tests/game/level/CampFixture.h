/*
 * Builds a complete level from data made in memory, so that a test can run it without the game's
 * own resource files. SetUp turns the picture table into PNG files and registered resources, and
 * the constant table into properties. makeCamp turns CampOptions into a property tree, constructs
 * the level from it and shows it. From then on frames() and runUntil() move time forward by
 * ticking the level directly. Constants, extra pictures and a different random generator belong
 * between SetUp and makeCamp, because construction and the first show already use them.
 */
#pragma once
// A small working camp for the level and dig-site tests: the level's services (see
// LevelTestSupport.h), tiny pictures in the game's resource sections with the
// frame counts the objects rely on, the constants they read, a seeded shared
// random generator, and a level blueprint with the camp's components (tables,
// items, makers, crates, clock, labels, holes). A test builds the camp with
// makeCamp (the level's first show) and runs it with frames().
//
// Headless: the recording renderer, no sound output unless a test adds one. Each
// test leaves the process as it found it (instances, globals, working folder).
#include <gtest/gtest.h>
#include <png.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "LevelTestSupport.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"
#include "framework/core/Rand.h"
#include "framework/resources/ResourceImage.h"
#include "framework/resources/ResourceManagerWin32.h"
#include "framework/resources/ResourceSection.h"
#include "framework/resources/ResourceSound.h"
#include "framework/scene/GameNode.h"
#include "game/common/KVUpgradeHandler.h"
#include "game/common/KavrinGlobals.h"
#include "game/common/KavrinUpgrade.h"
#include "game/level/SceneGame.h"
#include "game/objects/KavrinBoss.h"
#include "game/objects/KavrinItem.h"
#include "tests/framework/render/RenderTestSupport.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TestEnvironment.h"

namespace kv::test {

// One picture of the fixture: `frames` frames of width x height side by side.
struct CampPicture {
    // Serves as the resource id as it stands and, in lower case with ".png" added, as the file
    // name. Two entries whose names differ only in case would therefore share one file.
    const char* name;
    // Becomes the resource's "columncount" and also multiplies the width of the file, so the two
    // cannot disagree.
    int frames;
    int width;
    int height;
    // Entries that name no section land here. addPictures makes a section on its first use, so a
    // new name needs no other set-up.
    const char* section = "kavrin";
};

// The pictures every camp test finds. Frame counts are the ones the objects rely on
// (the item glow has two, the thief's poof eleven, the hole's depth several).
inline const std::vector<CampPicture>& campPictures()
{
    // Several variants differ in size on purpose of telling them apart: OBJ_SIFTER is 10 wide, its
    // UP1 picture 11 and its UP2 picture 12, and the six shimmer pictures run from 11 to 16. Keep
    // such widths distinct when adding entries, or a test that compares sizes can no longer see
    // which picture was chosen. The hole pictures exist for Greece and Egypt, with three backs and
    // three tiles each, matching a draw of nextInt(1, 4) that yields 1 to 3.
    static const std::vector<CampPicture> pictures = {
        {"OBJ_HIGHLIGHT", 2, 20, 20},
        {"OBJ_CHECKMARK", 1, 6, 6},
        {"OBJ_SIFTER", 1, 10, 10},
        {"OBJ_SIFTER_UP1", 1, 11, 10},
        {"OBJ_SIFTER_UP2", 1, 12, 10},
        {"OBJ_BRUSH", 1, 10, 10},
        {"OBJ_BRUSH_UP1", 1, 11, 10},
        {"OBJ_BOTTLE", 1, 10, 10},
        {"OBJ_MEDICINE", 1, 10, 10},
        {"OBJ_CANTEEN", 1, 10, 10},
        {"OBJ_SANDWICH", 1, 10, 10},
        {"OBJ_APPLE", 1, 10, 10},
        {"OBJ_APPLE_UP1", 1, 11, 10},
        {"SHADOW_LUCY", 1, 16, 4},
        {"SHADOW_DIGGER", 1, 16, 4},
        {"SHADOW_PICKER", 1, 16, 4},
        {"HANNAH_DEFAULT", 1, 20, 40},
        {"HANNAH_IDLE", 2, 20, 40},
        {"HANNAH_WALK_BACK", 2, 20, 40},
        {"HANNAH_WALK_BACK_CARRY", 2, 20, 40},
        {"HANNAH_WALK_FRONT", 2, 20, 40},
        {"HANNAH_WALK_FRONT_CARRY", 2, 20, 40},
        {"HANNAH_WALK_SIDE", 2, 20, 40},
        {"HANNAH_WALK_SIDE_CARRY", 2, 20, 40},
        {"HANNAH_WIN", 3, 20, 40},
        {"HANNAH_LOSE", 3, 20, 40},
        {"LUCY_DEFAULT", 1, 20, 44},
        {"LUCY_IDLE", 2, 20, 44},
        {"LUCY_IDLE_HOLE", 2, 20, 44},
        {"LUCY_IMPATIENT", 2, 20, 44},
        {"LUCY_WALK_BACK", 2, 20, 44},
        {"LUCY_WALK_FRONT", 2, 20, 44},
        {"LUCY_WALK_SIDE", 2, 20, 44},
        {"LUCY_ACTIVITY", 2, 20, 44},
        {"LUCY_SURVEY", 4, 20, 44},
        {"LUCY_NOTES", 4, 20, 44},
        {"LUCY_CAMERA", 6, 20, 44},
        {"LUCY_WIN", 3, 20, 44},
        {"LUCY_LOSE", 3, 20, 44},
        {"COOKIE_DEFAULT", 1, 30, 40},
        {"COOKIE_IDLE", 2, 30, 40},
        {"COOKIE_GENERATE_FOOD", 4, 30, 40},
        {"COOKIE_WIN", 3, 30, 40},
        {"COOKIE_LOSE", 3, 30, 40},
        {"COOKIE_DUST_CLOUD", 3, 16, 16},
        {"TOOLMAKER_DEFAULT", 1, 30, 36},
        {"TOOLMAKER_GENERATE_TOOLS", 4, 30, 36},
        {"TOOLMAKER_DUST_CLOUD", 3, 16, 16},
        {"GNEAUGOOD_DEFAULT", 1, 24, 40},
        {"GNEAUGOOD_POOF", 11, 24, 24},
        {"LID_IMAGE", 3, 16, 8},
        {"TABLE_IMAGE", 1, 100, 40},
        {"CRATE_IMAGE", 1, 30, 20},
        {"HOLES_HOLE1", 6, 60, 40},
        {"HOLES_SURVEY", 2, 60, 40},
        {"HOLES_FINISHED_ROPES", 1, 60, 10},
        {"METER_BACKGROUND", 1, 160, 12},
        {"METER_DIRT", 1, 160, 10},
        {"METER_ARROW", 1, 8, 8},
        {"METER_ROCK", 4, 10, 10},
        {"METER_SHADOW_ROCK", 4, 10, 10},
        {"METER_ARTIFACT_BRONZE", 1, 12, 10},
        {"METER_ARTIFACT_SILVER", 1, 12, 10},
        {"METER_ARTIFACT_GOLD", 1, 12, 10},
        {"METER_SHADOW_ARTIFACT_BRONZE", 1, 12, 10},
        {"METER_SHADOW_ARTIFACT_SILVER", 1, 12, 10},
        {"METER_SHADOW_ARTIFACT_GOLD", 1, 12, 10},
        {"METER_SHADOW_ARTIFACT_BACK", 1, 16, 12},
        {"METER_SPARKLE_01", 3, 6, 6},
        {"METER_SPARKLE_02", 3, 6, 6},
        {"METER_SPARKLE_03", 3, 6, 6},
        {"REQ_SPEECH_LEFT_1P", 1, 30, 20},
        {"REQ_SPEECH_RIGHT_1P", 1, 30, 20},
        {"REQ_SPEECH_2P", 1, 50, 20},
        {"REQ_SPEECH_HOLE", 1, 30, 22},
        {"REQ_SPEECH_LUCY_2ITEM", 1, 50, 24},
        {"REQ_SHOVEL", 1, 8, 8},
        {"REQ_SHOVEL_UP1", 1, 8, 8},
        {"REQ_SHOVEL_UP2", 1, 8, 8},
        {"REQ_PICK", 1, 8, 8},
        {"REQ_LUCY", 1, 8, 8},
        {"REQ_SIFTER", 1, 8, 8},
        {"REQ_BRUSH", 1, 8, 8},
        {"REQ_BOTTLE", 1, 8, 8},
        {"REQ_MEDICINE", 1, 8, 8},
        {"REQ_APPLE", 1, 8, 8},
        {"REQ_SANDWICH", 1, 8, 8},
        {"REQ_CANTEEN", 1, 8, 8},
        {"ITEM_SIFTER", 1, 10, 10},
        {"ITEM_BRUSH", 6, 10, 10},
        {"ITEM_BOTTLE", 3, 10, 10},
        {"DUST_SIFT", 3, 16, 8},
        {"DUST_BRUSH", 3, 16, 8},
        {"DUST_BOTTLE", 3, 16, 8},
        {"ARTIFACT_DIRTY1", 1, 20, 20},
        {"ARTIFACT_DIRTY2", 1, 20, 20},
        {"ARTIFACT_DIRTY3", 1, 20, 20},
        {"IMAGE_ANI_START_SPARKLE01", 4, 8, 8, "default"},
        {"IMAGE_ANI_START_SPARKLE02", 4, 8, 8, "default"},
        {"IMAGE_ANI_START_SPARKLE03", 4, 8, 8, "default"},
        {"ARTIFACT_EGYPT1", 1, 20, 24, "level_egypt"},
        {"ARTIFACT_EGYPT2", 1, 20, 24, "level_egypt"},
        {"ARTIFACT_EGYPT3", 1, 20, 24, "level_egypt"},
        {"WHISTLE_ANIM", 11, 12, 12},
        {"WHISTLE_STEAM_ANIM", 3, 12, 12},
        {"WHISTLE_STEAM_TEXT_BUBBLE", 2, 40, 20},
        {"END_GAME_TEXT", 1, 30, 10},
        {"END_GAME_TEXT_NOTASKS", 1, 34, 10},
        {"FINISH_HOLE_TEXT", 1, 100, 30},
        {"FINISH_HOLE_SHIMMER_1", 1, 11, 8},
        {"FINISH_HOLE_SHIMMER_2", 1, 12, 8},
        {"FINISH_HOLE_SHIMMER_3", 1, 13, 8},
        {"FINISH_HOLE_SHIMMER_4", 1, 14, 8},
        {"FINISH_HOLE_SHIMMER_5", 1, 15, 8},
        {"FINISH_HOLE_SHIMMER_6", 1, 16, 8},
        {"BLING_EXPERT_GOAL", 8, 320, 56},
        {"BLING_LOST_GAME", 1, 31, 17, "day_result"},
        {"BLING_WON_GAME", 3, 32, 18, "day_result"},
        {"BLING_WON_EXPERT", 3, 33, 19, "day_result"},
        {"GODRAYS_GLOW01", 1, 50, 50},
        {"GODRAYS_GLOW02", 1, 52, 52},
        {"TUTORIAL_BACKGROUND", 1, 120, 80},
        {"TUTORIAL_ARROW_N", 1, 10, 14},
        {"TUTORIAL_ARROW_E", 1, 14, 10},
        {"TROPHY_GAME_1", 1, 40, 60, "trophy_ingame"},
        // Taller than wide, as the room's lamp, brush and amphora are.
        {"TROPHY_GAME_2", 1, 40, 120, "trophy_ingame"},
        {"TROPHY_BANNER", 1, 80, 16, "trophy_ingame"},
        {"BACKGROUND", 1, 40, 30, "scenegame"},
        {"HOLES_GREECE_BACK1", 1, 60, 40, "level_greece"},
        {"HOLES_GREECE_BACK2", 1, 60, 40, "level_greece"},
        {"HOLES_GREECE_BACK3", 1, 60, 40, "level_greece"},
        {"HOLES_GREECE_TILE1", 1, 60, 40, "level_greece"},
        {"HOLES_GREECE_TILE2", 1, 60, 40, "level_greece"},
        {"HOLES_GREECE_TILE3", 1, 60, 40, "level_greece"},
        {"HOLES_EGYPT_BACK1", 1, 60, 40, "level_egypt"},
        {"HOLES_EGYPT_BACK2", 1, 60, 40, "level_egypt"},
        {"HOLES_EGYPT_BACK3", 1, 60, 40, "level_egypt"},
        {"HOLES_EGYPT_TILE1", 1, 60, 40, "level_egypt"},
        {"HOLES_EGYPT_TILE2", 1, 60, 40, "level_egypt"},
        {"HOLES_EGYPT_TILE3", 1, 60, 40, "level_egypt"},
    };
    return pictures;
}

// The integer constants of the camp; tests change single values as they need.
inline const std::vector<std::pair<const char*, int>>& campConstants()
{
    // The sixteen HANNAH hand offsets are all different numbers (2 to 5, 11 to 14, 20 to 27), so a
    // mixed-up direction, hand or axis gives a visibly wrong position. SetUp copies the table into
    // the shared properties for each test, and a change made there by a test does not alter the
    // table.
    static const std::vector<std::pair<const char*, int>> constants = {
        {"TOOL_TABLE_HOME_X", 200},
        {"TOOL_TABLE_HOME_Y", 300},
        {"FOOD_TABLE_HOME_X", 500},
        {"FOOD_TABLE_HOME_Y", 300},
        {"HANNAH_HOME_X", 350},
        {"HANNAH_HOME_Y", 320},
        {"HANNAH_TENT_X", 700},
        {"HANNAH_TENT_Y", 120},
        {"HANNAH_WALKSPEED", 100},
        {"HANNAH_WALK_PIXELS_PER_FRAME", 20},
        {"HANNAH_FRONTWALK_HAND1_X", 2},
        {"HANNAH_FRONTWALK_HAND1_Y", 20},
        {"HANNAH_FRONTWALK_HAND2_X", 14},
        {"HANNAH_FRONTWALK_HAND2_Y", 21},
        {"HANNAH_BACKWALK_HAND1_X", 3},
        {"HANNAH_BACKWALK_HAND1_Y", 22},
        {"HANNAH_BACKWALK_HAND2_X", 13},
        {"HANNAH_BACKWALK_HAND2_Y", 23},
        {"HANNAH_RIGHTWALK_HAND1_X", 4},
        {"HANNAH_RIGHTWALK_HAND1_Y", 24},
        {"HANNAH_RIGHTWALK_HAND2_X", 12},
        {"HANNAH_RIGHTWALK_HAND2_Y", 25},
        {"HANNAH_LEFTWALK_HAND1_X", 5},
        {"HANNAH_LEFTWALK_HAND1_Y", 26},
        {"HANNAH_LEFTWALK_HAND2_X", 11},
        {"HANNAH_LEFTWALK_HAND2_Y", 27},
        {"LUCY_HOME_X", 100},
        {"LUCY_HOME_Y", 330},
        {"LUCY_TENT_X", 720},
        {"LUCY_TENT_Y", 110},
        {"LUCY_WALKSPEED", 100},
        {"LUCY_WALK_PIXELS_PER_FRAME", 20},
        {"CHECKMARK_ITEM_X", 4},
        {"CHECKMARK_ITEM_Y", -6},
        {"CHECKMARK_ITEM_DELTA_X", 7},
        {"CHECKMARK_ITEM_DELTA_Y", 1},
        {"CHARACTER_WINLOSS_FRAMESPEED", 100},
        {"TIME_BOSS_USE_ITEM", 500},
        {"BOSS_START_STAGE_WALKSPEED", 200},
        {"IDLE_FRAMESPEED", 150},
        {"TIME_IDLE_ANIMATION_MIN", 2000},
        {"TIME_IDLE_ANIMATION_MAX", 4000},
        {"TIME_BLINK_ANIMATION_MIN", 2000},
        {"TIME_BLINK_ANIMATION_MAX", 4000},
        {"IDLE_IMPATIENT_NUM_LOOPS_MAX", 2},
        {"COOKIE_GENERATOR_FRAMESPEED", 50},
        {"TOOLMAKER_GENERATOR_FRAMESPEED", 40},
        {"COOKIE_GENERATOR_NUMLOOPS", 2},
        {"TOOLMAKER_GENERATOR_NUMLOOPS", 1},
        {"COOKIE_DUST_FRAMESPEED", 60},
        {"TOOLMAKER_DUST_FRAMESPEED", 60},
        {"TIME_ITEM_GENERATOR_FLIGHT", 300},
        {"TIME_COOKIE_IDLE_FRAMESPEED", 120},
        {"COOKIE_WINLOSS_FRAMESPEED", 80},
        {"DIGGER_HOLDAREA_X", 760},
        {"DIGGER_WAITAREA_DELTA_X", 40},
        {"BETWEEN_PICKER_DIGGER_WAITAREA_DELTA_X", 60},
        {"PICKER_WAITAREA_DELTA_X", 30},
        {"DIGGER_WAITAREA_Y", 420},
        {"PICKER_WAITAREA_Y", 420},
        {"WORKER_WAITAREA_X", 100},
        {"WORKER_WAITAREA_WIDTH", 400},
        {"NUM_DIGGER_TYPES_FEMALE", 4},
        {"NUM_PICKER_TYPES", 3},
        {"HOLE_BACK_DELTA_X", 0},
        {"HOLE_BACK_DELTA_Y", 0},
        {"HOLE_METER_X", 0},
        {"HOLE_METER_Y", 45},
        {"TIME_SLICE_METER_UPDATE", 500},
    };
    return constants;
}

// What the camp's blueprint holds.
struct CampOptions {
    // Used twice: as the name of the blueprint's root node, and by makeCamp, which parses the
    // world and day out of it. A name that does not follow the LEVEL pattern would leave those to
    // whatever parseLevelName makes of it.
    std::string levelName = "LEVEL2_1";
    // The three crew counts reach the level as text variables. CampDraws relies on the resulting
    // order in the level's workers: male diggers, then female diggers, then pickers.
    int diggersMale = 2;
    int diggersFemale = 0;
    int pickers = 0;
    // When false, the "has_gneaugood" variable is left out altogether rather than written as
    // "false", so the level sees its own default.
    bool gneaugood = false;
    // Holes HOLE1 .. HOLE<holes>; those listed in inactiveHoles start inactive.
    int holes = 2;
    // Numbers count from 1, like the hole names. A number above `holes` matches nothing and has no
    // effect.
    std::vector<int> inactiveHoles;
    // Crates on Lucy's table, each with one "LID_0…" lid.
    int crates = 2;
    // Further level variables (name, text).
    std::vector<std::pair<std::string, std::string>> variables;
};

// The default camp for the level of that name ("LEVEL<world>_<day>").
inline CampOptions dayOf(const std::string& levelName)
{
    CampOptions options;
    options.levelName = levelName;
    return options;
}

// Base for tests that need a camp. A derived fixture with its own SetUp must call CampTest::SetUp
// first and make its changes afterwards, as CampDraws does; the other way round, the constants and
// the generator set here would overwrite them.
class CampTest : public LevelTest {
protected:
    // The order matters: the base set-up comes first because the properties are written through
    // their shared instance, the working folder changes before any picture is written, and the
    // resource manager exists before anything is registered with it.
    void SetUp() override
    {
        LevelTest::SetUp();
        // Must be read before the next line changes the folder, as TearDown returns to it.
        previousDir = std::filesystem::current_path();
        // Picture and sound files are written under relative names, so from here on they land in
        // the temporary folder and not in the folder the test was started from.
        std::filesystem::current_path(makeTempDir("camp"));
        resources = QZ2::ResourceManagerWin32::createInstance();
        addPictures(campPictures());
        // Fetched after addPictures, which creates the section if it was missing. Asking earlier
        // could give null, and addSound uses this pointer without checking it.
        kavrinSection = resources->getSection("kavrin");
        // The sections are registered by hand: a wait for queued sections (the
        // mini-game's, the trophy's) has no index left to read.
        resources->indexLoaded = true;
        QZ2::BasicProperties& c = *QZ2::BasicProperties::instance;
        for (const auto& [key, value] : campConstants())
            c.setInt(key, value);
        // These two are not integers, so they cannot sit in the constant table.
        c.setFloat("HANNAH_ITEM_SCALE", 0.5f);
        c.setString("TEXT_DAY", "Day %d");
        // Fixed seeds make each test's draws repeatable. A test that wants other seeds must
        // replace both `random` and the shared instance, because the instance is set from a plain
        // pointer and does not follow the member.
        random = new QZ2::Random(20240601u, 7u);
        QZ2::Random::instance = random.get();
    }

    // Undoes SetUp. The shared generator pointer is cleared before the generator is released, so
    // nothing can reach it through the instance in between. The resource manager outlives the base
    // class's tear-down, and the working folder is restored last.
    void TearDown() override
    {
        QZ2::Random::instance = nullptr;
        random = nullptr;
        LevelTest::TearDown();
        QZ2::ResourceManagerWin32::destroyInstance();
        std::filesystem::current_path(previousDir);
    }

    // Writes the pictures and adds them to their sections (made when missing).
    void addPictures(const std::vector<CampPicture>& pictures)
    {
        // May be called again by a test with pictures of its own, which join the sections that
        // already exist.
        for (const CampPicture& p : pictures) {
            QZ2::ResourceSection* section = resources->getSection(p.section);
            if (!section) {
                section = new QZ2::ResourceSection(p.section, false);
                // Registered at once, so the next picture of the same section finds it through
                // getSection instead of making a second one.
                resources->registerSection(section);
            }
            // Resource file names are looked up in lower case.
            std::string file = std::string(p.name) + ".png";
            // The cast to unsigned char is needed because tolower is undefined for negative values
            // other than EOF, which a plain char can hold.
            for (char& ch : file)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            // The file is one strip holding all the frames: LUCY_CAMERA, with 6 frames of 20 x 44,
            // becomes a picture of 120 x 44, and a "columncount" of 6 divides it again.
            writePicture(file, p.frames * p.width, p.height);
            const QZ2::SmartPtr<QZ2::PropertyNode> node(new QZ2::PropertyNode(p.name, "Image"));
            node->add(new QZ2::PropertyValue("file", "", file));
            node->add(new QZ2::PropertyValue("columncount", "", std::to_string(p.frames)));
            section->addResource(p.name, new QZ2::ResourceImage(node.get()));
        }
    }

    // The player achieves an upgrade of that type and effect in the current world.
    static void achieveUpgrade(const std::string& id, int type, int effect) { kv::test::achieveUpgrade(id, type, effect); }

    // The item of that name on a table of the camp, or null.
    static KavrinItem* item(SceneGame& level, const char* table, const char* itemName)
    {
        // Gives null in three cases: no such table, no such child, or a child that is not a
        // KavrinItem, since dynamic_cast passes null through and rejects other types.
        // ITEM_BIN_COOKIE stands directly among the scene's components, so it is not found through
        // TABLE_COOKIE.
        QZ2::Sprite* parent = level.findComponent(table);
        return parent ? dynamic_cast<KavrinItem*>(parent->findChild(itemName, false)) : nullptr;
    }

    // The boss standing still, at rest, at a station (2 tools, 3 food) or at home (1).
    static void standAt(KavrinBoss& boss, int station)
    {
        // Starting from the home point keeps x and y defined even if getStationPoint leaves them
        // alone for a station.
        float x = boss.homePoint.x;
        float y = boss.homePoint.y;
        boss.getStationPoint(station, x, y);
        boss.setPosition(x, y);
        // The ground point is kept apart from the sprite's position, so both are set; moving just
        // one would leave the boss drawn in one place and standing in another.
        boss.groundPoint = {x, y};
        boss.setState(0);
        boss.setMode(0);
    }

    // A short tone in section "kavrin" declared at that volume; tests that listen
    // tell the sounds apart by the volume the mixer is given.
    void addSound(const std::string& id, float volume)
    {
        // Needs kavrinSection, so it can be called only after SetUp. The file name is lowered for
        // the same reason as a picture's.
        std::string file = id + ".wav";
        for (char& ch : file)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        writeBytes(file, makeWav(sineWave(441, 44100, 441), 1, 44100));
        const QZ2::SmartPtr<QZ2::PropertyNode> node(new QZ2::PropertyNode(id, "Sound"));
        node->add(new QZ2::PropertyValue("file", "", file));
        // to_string writes six decimals, so 0.5 is stored as "0.500000"; volumes that differ by
        // less than that would become the same text.
        node->add(new QZ2::PropertyValue("volume", "", std::to_string(volume)));
        kavrinSection->addResource(id, new QZ2::ResourceSound(node.get()));
    }

    // Every byte is 255, which makes each pixel opaque white. All frames of a picture therefore
    // look alike, and a test has to tell them apart by frame number or source area, not by colour.
    static void writePicture(const std::string& file, int width, int height)
    {
        PngSpec spec;
        spec.width = width;
        spec.height = height;
        spec.colorType = PNG_COLOR_TYPE_RGBA;
        // The cast comes first so that the whole product is computed as size_t. The largest entry,
        // BLING_EXPERT_GOAL, is a strip of 2560 x 56 and takes 573440 bytes.
        spec.pixels.assign(static_cast<size_t>(width) * height * 4, 255);
        writeFile(file, encodePng(spec));
    }

    // --- the blueprint ------------------------------------------------------------

    static QZ2::PropertyNode* addNode(QZ2::PropertyVector* into, const std::string& type, const std::string& name,
                                      float x, float y, const char* image = nullptr)
    {
        // The node's constructor takes name before type, the reverse of this helper's own
        // parameters.
        auto* node = new QZ2::PropertyNode(name, type);
        node->add(new QZ2::PropertyValue("name", "", name));
        // Coordinates are cut to whole numbers: 310.0 becomes "310", and a fraction would be lost.
        node->add(new QZ2::PropertyValue("x", "", std::to_string(static_cast<int>(x))));
        node->add(new QZ2::PropertyValue("y", "", std::to_string(static_cast<int>(y))));
        // Without a picture neither property is written. With one, the section is fixed, so the
        // picture must be registered in "kavrin".
        if (image) {
            node->add(new QZ2::PropertyValue("image", "", image));
            node->add(new QZ2::PropertyValue("section", "", "kavrin"));
        }
        into->add(node);
        // The node already hangs in the tree; the pointer is handed back so that callers can still
        // add properties or children to it, as is done for the inactive holes and the bin.
        return node;
    }

    static QZ2::PropertyVector* childrenOf(QZ2::PropertyNode* node)
    {
        // Reuses the vector made by an earlier call, so the second crate or item joins the first
        // instead of starting another "children" property.
        if (node->hasProperty("children"))
            return node->getVector("children");
        auto* children = new QZ2::PropertyVector("children");
        node->add(children);
        return children;
    }

    // Builds a fresh tree on each call and reads nothing but the options. A test can thus get a
    // blueprint equal to the one makeCamp used by passing the same options, as CampDraws does for
    // its spare level.
    static QZ2::SmartPtr<QZ2::PropertyNode> campBlueprint(const CampOptions& o)
    {
        QZ2::SmartPtr<QZ2::PropertyNode> level(new QZ2::PropertyNode(o.levelName, "SceneGame"));
        auto* variables = new QZ2::PropertyVector("variables");
        const auto variable = [variables](const std::string& key, const std::string& text) {
            variables->add(new QZ2::PropertyValue(key, "String", text));
        };
        variable("points_win", "300");
        variable("total_seconds", "120");
        variable("num_diggers_male", std::to_string(o.diggersMale));
        variable("num_diggers_female", std::to_string(o.diggersFemale));
        variable("num_pickers", std::to_string(o.pickers));
        variable("min_excavation_depth", "1");
        variable("max_excavation_depth", "2");
        if (o.gneaugood)
            variable("has_gneaugood", "true");
        // Comes after the fixed variables and is meant for further names; the crew counts are set
        // through their own fields.
        for (const auto& [key, text] : o.variables)
            variable(key, text);
        level->add(variables);

        auto* c = new QZ2::PropertyVector("scenecomponents");
        addNode(c, "Sprite", "BG_BACK", 0, 0);
        // Holes are added in rising number, and CampDraws replays their picture draws in that
        // order, inactive ones included. They stand 160 apart: HOLE1 at x 150, HOLE2 at 310, HOLE4
        // at 630.
        for (int n = 1; n <= o.holes; ++n) {
            QZ2::PropertyNode* hole = addNode(c, "KavrinHole", "HOLE" + std::to_string(n), 150.0f + 160 * (n - 1), 160);
            for (int inactive : o.inactiveHoles) {
                if (inactive == n)
                    hole->add(new QZ2::PropertyValue("startstate", "", "inactive"));
            }
        }
        QZ2::PropertyNode* lucysTable = addNode(c, "Sprite", "TABLE_LUCY", 440, 360, "TABLE_IMAGE");
        for (int k = 0; k < o.crates; ++k) {
            // All crates share one name, and so do their lids, so a lookup by name cannot pick a
            // particular one; go through the table's children instead. Their x runs 10, 50, 90 and
            // so on.
            QZ2::PropertyNode* crate = addNode(childrenOf(lucysTable), "Sprite", "BG_ARTIFACT_CRATE", 10.0f + 40 * k,
                                               5, "CRATE_IMAGE");
            addNode(childrenOf(crate), "Sprite", "LID_01", 3, 2, "LID_IMAGE");
        }
        QZ2::PropertyNode* toolTable = addNode(c, "Sprite", "TABLE_HANNAH", 180, 250, "TABLE_IMAGE");
        addNode(childrenOf(toolTable), "KavrinGenerator", "TOOLMAKER", 60, 0, "TOOLMAKER_DEFAULT");
        float tx = 2;
        // Placed at x 2, 16, 30 and 44. All get the glow picture as their blueprint image, so that
        // image does not tell one item from another; the name does.
        for (const char* tool : {"ITEM_SIFTER", "ITEM_BRUSH", "ITEM_BOTTLE", "ITEM_MEDICINE"}) {
            addNode(childrenOf(toolTable), "KavrinItem", tool, tx, 4, "OBJ_HIGHLIGHT");
            tx += 14;
        }
        // A scene component of its own, unlike TOOLMAKER, which is a child of its table.
        addNode(c, "KavrinGenerator", "COOKIE", 600, 230, "COOKIE_DEFAULT");
        QZ2::PropertyNode* foodTable = addNode(c, "Sprite", "TABLE_COOKIE", 480, 250, "TABLE_IMAGE");
        float fx = 2;
        // The second apple needs a name of its own so that item() can reach both.
        for (const char* food : {"ITEM_APPLE", "ITEM_APPLE2", "ITEM_SANDWICH", "ITEM_CANTEEN"}) {
            addNode(childrenOf(foodTable), "KavrinItem", food, fx, 4, "OBJ_HIGHLIGHT");
            fx += 14;
        }
        QZ2::PropertyNode* bin = addNode(c, "KavrinItem", "ITEM_BIN_COOKIE", 640, 280, "OBJ_HIGHLIGHT");
        bin->add(new QZ2::PropertyValue("highlight", "", "false"));
        QZ2::PropertyNode* clock = addNode(c, "KavrinClock", "CLOCK", 720, 20);
        for (const char* part : {"CLOCK_HAND", "CLOCK_FRAME", "CLOCK_FRAME_BACK"})
            addNode(childrenOf(clock), "Sprite", part, 0, 0);
        addNode(c, "Sprite", "BG_FRONT", 0, 0);
        addNode(c, "Label", "FUNDS_GOAL_TEXT", 10, 10);
        addNode(c, "Label", "FUNDS_EARNED_TEXT", 10, 30);
        addNode(c, "Label", "DAY_TEXT", 10, 50);
        addNode(c, "Button", "Menu_Button", 760, 560);
        level->add(c);
        return level;
    }

    // A camp built from the blueprint by the level's first show, the scene
    // manager's current scene, running.
    template <class Level = SceneGame>
    QZ2::SmartPtr<Level> makeCamp(const CampOptions& options = {})
    {
        int world = 0;
        int dayNumber = 0;
        parseLevelName(options.levelName, world, dayNumber);
        // Set before the level is built. achieveUpgrade works in the current world, so a test that
        // calls it before makeCamp must have set the world itself.
        currentWorld = world;
        currentDay = dayNumber;
        const QZ2::SmartPtr<QZ2::PropertyNode> node = campBlueprint(options);
        // `Level` may be a subclass of SceneGame that exposes more to a test, provided it can be
        // built from a property node alone.
        QZ2::SmartPtr<Level> level(new Level(node.get()));
        // A second makeCamp in the same test makes the newer level current, even while the first
        // is still held.
        manager->currentScene = level.get();
        level->getContainer()->paused = false;
        QZ2::Modifier::addChild(level->getContainer(), animRoot);
        // The container is unpaused and attached before this call. The day start draws random
        // numbers here, so a test's own generator must already be installed.
        level->show();
        return level;
    }

    // Runs the level's animations and its tree for that long, in frames of 16 ms.
    static void frames(SceneGame& level, int ms)
    {
        // The time is rounded up to whole frames: 100 ms runs 7 frames, which is 112 ms, and 0
        // runs none.
        for (int t = 0; t < ms; t += 16) {
            QZ2::GameNode::tickTree(&level, 16);
            // Only the level's own container is ticked, so modifiers attached elsewhere under
            // animRoot stand still. Both purges wait until both ticks are done, so nothing is
            // removed from a tree that is still being walked.
            QZ2::tickModifiers(level.getContainer(), 16);
            QZ2::GameNode::purgeObsolete(&level);
            QZ2::purgeModifiers(level.getContainer());
        }
    }

    // Runs frames of 16 ms until `done` holds; false when it never did within the limit.
    static bool runUntil(SceneGame& level, const std::function<bool()>& done, int limitMs)
    {
        // The condition is tested before each frame, so one that already holds runs no frame at
        // all. With a limit of 160 it is tested at 0, 16 and so on up to 160 ms, 11 times; after a
        // failure the level has run one more frame, 176 ms in all.
        for (int t = 0; t <= limitMs; t += 16) {
            if (done())
                return true;
            frames(level, 16);
        }
        return false;
    }

    // As a member it exists before SetUp starts and is destroyed after TearDown has ended. Being
    // declared first, it also outlives the members below it.
    RenderServices services{true};
    // Not owned here: the manager is a shared instance that TearDown destroys through its own
    // function.
    QZ2::ResourceManagerWin32* resources = nullptr;
    QZ2::ResourceSection* kavrinSection = nullptr;
    QZ2::SmartPtr<QZ2::Random> random;
    std::filesystem::path previousDir;
};

} // namespace kv::test
