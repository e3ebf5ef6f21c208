/*
 * Sets up a level from its data node and takes it down again. The constructor reads the level
 * variables through a small reader that settles what a missing or refused value becomes, then
 * fills the score tables, creates the click handler and takes world and day from the scene's name.
 * The villain's settings are read only when the level data turns him on. The destructor first lets
 * the camp's objects break their links to each other, and only then drops the scene's own
 * references, in an order that has to be kept.
 */
#include "game/level/SceneGame.h"

#include <cstdio>
#include <limits>
#include "framework/core/BasicProperties.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/Platform.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyVector.h"
#include "framework/scene/GameNode.h"
#include "game/common/KavrinGlobals.h"
#include "game/common/WorldTables.h"
#include "game/objects/KVClickHandler.h"
#include "game/objects/KavrinWorker.h"

namespace {

const QZ2::CreatorRegistration kCreator("SceneGame", &SceneGame::create);

int constantInt(const std::string& key)
{
    return QZ2::BasicProperties::instance ? QZ2::BasicProperties::instance->getInt(key) : 0;
}

// Level variables are looked up by exact name; an item that is not a plain value
// reads as the empty value, so as 0. A count or length the camp cannot take
// (a negative depth, thousands of workers) is refused with a line naming the level, its file,
// the key and the value, and the member keeps what a missing key gives it.
struct Range {
    // The defaults span every int, so a reader call without a range refuses nothing.
    int min = std::numeric_limits<int>::min();
    int max = std::numeric_limits<int>::max();
    bool even = false;
};

// Wraps the look-ups so that the three int readers differ only in the fallback they hand to read.
// It keeps references to the variables and the level name, so it must not outlive either; here it
// lives only as a local.
class VariableReader {
public:
    VariableReader(const QZ2::PropertyVector& variables, const std::string& level)
        : variables(variables), level(level)
    {
    }

    // A missing key keeps the member.
    void readInt(const std::string& key, int& member, Range range = {}) const
    {
        // The member is its own fallback: its old value is copied into the argument before read
        // writes to it, so it survives both a missing and a refused entry.
        read(key, member, member, range);
    }
    // A missing key gives the constant.
    void readIntOr(const std::string& key, int& member, const std::string& constant, Range range = {}) const
    {
        // The constant is fetched on each call, even when the level has the key, since a refused
        // value falls back to it as well. The range applies to the level's value, not to the
        // constant.
        read(key, member, constantInt(constant), range);
    }
    // A missing key gives 0.
    void readIntOrZero(const std::string& key, int& member, Range range = {}) const { read(key, member, 0, range); }
    // Floats have no range and no constant; whatever the entry holds is taken.
    void readFloat(const std::string& key, float& member) const
    {
        if (const QZ2::AbstractProperty* item = variables.findItem(key))
            member = item->getFloat();
    }

private:
    // The one place where an int variable is decided: found and allowed gives the value, anything
    // else gives `missing`. Only a refusal is logged, since an absent key is normal.
    void read(const std::string& key, int& member, int missing, Range range) const
    {
        const QZ2::AbstractProperty* item = variables.findItem(key);
        if (!item) {
            member = missing;
            return;
        }
        const int value = item->getInt();
        // Both ends are allowed values. For the cards of each type, 2 and 40 pass, while 7 is
        // refused for being odd and 42 for being too large.
        if (value >= range.min && value <= range.max && (!range.even || value % 2 == 0)) {
            member = value;
            return;
        }
        std::string text;
        item->getString(text);
        const std::string allowed = std::string(range.even ? "even, " : "") + std::to_string(range.min) + " to " +
                                    std::to_string(range.max);
        // Quotes the entry's own text, not the int made from it, so the line can be matched with
        // the data file. A card count of 7 reads as refused with "even, 2 to 40", followed by the
        // value used in its place.
        QZ2::Platform::debugLog("", "Level data: " + level + QZ2::inSourceFile(item, &variables) + ": \"" + key +
                                        "\" = \"" + text + "\" is refused (" + allowed + "); " +
                                        std::to_string(missing) + " is used\n");
        member = missing;
    }

    const QZ2::PropertyVector& variables;
    const std::string& level;
};

// What the camp can take: each worker is a walking sprite with a wait slot, so a
// crew of each kind stays small (the days use four at most); a hole holds at most
// eight artifacts; rocks and depths make the dig sequence, one letter per step.
constexpr Range kCrewRange{0, 10, false};
constexpr Range kHoleCountRange{0, 8, false};
constexpr Range kArtifactCountRange{0, 64, false};
constexpr Range kRockRange{0, 64, false};
constexpr Range kDepthRange{0, 999, false};
// The card game's board holds at most 40 cards and clears only pair by pair.
constexpr Range kCardsPerFaceRange{2, 40, true};

// What each score kind is looked up by. A null name means the kind has no amount constant, and a
// false ownPenalty means that its penalty equals its score; the text key is needed in either case.
struct ScoreKeys {
    const char* name;
    bool ownPenalty;
    const char* text;
};

// The position in this table is the score kind, and loadScoreTables copies it row by row into
// arrays with the same index. Moving or inserting a row would give the kinds after it the wrong
// amounts and texts.
constexpr ScoreKeys kScoreKeys[SceneGame::kScoreKinds] = {
    {"PLACE_DIGGER", true, "TEXT_SCORE_PLACE_DIGGER"},
    {"MATCH_DIGGER_COLOR", false, "TEXT_SCORE_MATCH_DIGGER_COLOR"},
    {"DIGGER_LOVE_MATCH", false, "TEXT_SCORE_MATCH_DIGGER_LOVE"},
    {"LUCY_SURVEYS_HOLE", false, "TEXT_SCORE_LUCY_SURVEYS_HOLE"},
    {"HANNAH_GIVES_TOOL", true, "TEXT_SCORE_HANNAH_GIVES_TOOL"},
    {"COOKIE_GIVES_FOOD", true, "TEXT_SCORE_COOKIE_GIVES_FOOD"},
    {"LUCY_DOCUMENT_ARTIFACT", true, "TEXT_SCORE_LUCY_DOCUMENT_ARTIFACT"},
    {"LUCY_HELPS_DIGGER", false, "TEXT_SCORE_LUCY_HELPS_DIGGER"},
    {"HIT_GNEAUGOOD", false, "TEXT_SCORE_HIT_GNEAUGOOD"},
    {"HANNAH_GIVES_TWO_TOOLS", false, "TEXT_SCORE_HANNAH_GIVES_TWO_TOOLS"},
    {"COOKIE_GIVES_TWO_MEALS", false, "TEXT_SCORE_COOKIE_GIVES_TWO_MEALS"},
    {nullptr, false, "TEXT_SCORE_ARTIFACT_IN_CRATE_BRONZE"},
    {nullptr, false, "TEXT_SCORE_ARTIFACT_IN_CRATE_SILVER"},
    {nullptr, false, "TEXT_SCORE_ARTIFACT_IN_CRATE_GOLD"},
    {"GNEAUGOOD_STEALS_ITEM", false, "TEXT_SCORE_GNEAUGOOD_STEALS_ITEM"},
    {"GNEAUGOOD_STEALS_ARTIFACT", false, "TEXT_SCORE_GNEAUGOOD_STEALS_ARTIFACT"},
    {"FINISHED_ALL_HOLES", false, "TEXT_SCORE_FINISHED_ALL_HOLES"},
    {"MINIGAME_MATCH", false, "TEXT_SCORE_MINIGAME_MATCH"},
    {"MINIGAME_WIN", false, "TEXT_SCORE_MINIGAME_WIN"},
};

} // namespace

QZ2::BaseObject* SceneGame::create(QZ2::AbstractProperty* property)
{
    return QZ2::createFromNode<SceneGame>(property);
}

// Without a node or a "variables" entry the members keep their initial values, but the score
// tables, the click handler and the parsed name are still set up below.
SceneGame::SceneGame(const QZ2::PropertyNode* node) : SceneKavrin(node)
{
    if (node) {
        if (const QZ2::AbstractProperty* found = node->getProperty("variables")) {
            // A "variables" entry that is not a vector counts as one with no items.
            const QZ2::PropertyVector& variables =
                *const_cast<QZ2::AbstractProperty*>(found)->vectorOrEmpty();
            const VariableReader v(variables, name);
            v.readInt("points_win", goal);
            v.readInt("points_expert", expertMark);
            v.readInt("total_seconds", totalSeconds);
            v.readInt("num_diggers_male", numDiggersMale, kCrewRange);
            v.readInt("num_diggers_female", numDiggersFemale, kCrewRange);
            v.readIntOr("num_digger_colors", numDiggerColors, "NUM_DIGGER_COLORS");
            v.readInt("num_pickers", numPickers, kCrewRange);
            // Read straight from the item because the reader offers only ints and floats; a
            // missing key keeps the member.
            if (const QZ2::AbstractProperty* item = variables.findItem("has_gneaugood"))
                hasGneaugood = item->getBool();
            v.readInt("spray_bottle", sprayBottle);
            v.readFloat("chance_lucy_wants_two_items", chanceLucyWantsTwoItems);
            v.readFloat("chance_bottle_multi_color", chanceBottleMultiColor);
            // The count in the key is one more than the index: "num_holes_with_3_artifacts" fills
            // entry 2. A key that is left out sets its entry to 0.
            for (int count = 1; count <= 8; ++count) {
                char key[48];
                std::snprintf(key, sizeof key, "num_holes_with_%d_artifacts", count);
                v.readIntOrZero(key, numHolesWithArtifacts[count - 1], kHoleCountRange);
            }
            v.readIntOrZero("num_artifacts_gold", numArtifactsGold, kArtifactCountRange);
            v.readIntOrZero("num_artifacts_silver", numArtifactsSilver, kArtifactCountRange);
            v.readIntOr("lucy_time_to_survey_hole", lucyTimeToSurveyHole, "TIME_SURVEY");
            v.readFloat("rock_chance_per_hole", rockChancePerHole);
            v.readInt("min_rocks_per_hole", minRocksPerHole, kRockRange);
            v.readInt("max_rocks_per_hole", maxRocksPerHole, kRockRange);
            v.readInt("min_picks_per_rock", minPicksPerRock);
            v.readInt("max_picks_per_rock", maxPicksPerRock);
            v.readInt("min_excavation_depth", minExcavationDepth, kDepthRange);
            v.readInt("max_excavation_depth", maxExcavationDepth, kDepthRange);
            v.readFloat("digger_hunger_chance", diggerHungerChance);
            v.readInt("digger_hunger_variation", diggerHungerVariation);
            v.readInt("digger_thirst_variation", diggerThirstVariation);
            v.readInt("digger_dizzy_variation", diggerDizzyVariation);
            v.readInt("time_until_digger_impatient", timeUntilDiggerImpatient);
            v.readIntOr("minigame_num_tries", minigameNumTries, "MINIGAME_NUM_MISSES");
            v.readIntOr("minigame_preview_time", minigamePreviewTime, "TIME_MINIGAME_PREVIEW_DELAY");
            v.readIntOr("minigame_cards_of_each_type", minigameCardsOfEachType, "MINIGAME_CARDS_OF_EACH_TYPE",
                        kCardsPerFaceRange);
            // Has to follow the reading of has_gneaugood. On a level without him these settings
            // keep their initial values and their keys are not looked at.
            if (hasGneaugood)
                readGneaugoodSettings(variables);
        }
    }
    loadScoreTables();
    pathFinder.clear();
    // The level's one click handler: the site's clicks reach it through the level.
    clickHandler = new KVClickHandler();
    // The scene holds the handler through a plain pointer, so it takes a reference by hand; the
    // destructor's release is the counterpart.
    clickHandler->addRef();

    int parsedWorld = 0;
    int parsedDay = 0;
    // Parsed into locals, so a scene name that is not a level name leaves world and day as they
    // were.
    if (parseLevelName(name, parsedWorld, parsedDay)) {
        world = parsedWorld;
        day = parsedDay;
    }
}

// Gives each setting the level's value or, when its key is missing, the game-wide constant. No
// ranges are passed, so no value is refused here.
void SceneGame::readGneaugoodSettings(const QZ2::PropertyVector& variables)
{
    GneaugoodSettings& g = gneaugoodSettings;
    const VariableReader v(variables, name);
    v.readIntOr("gneaugood_chance_steal_item", g.chanceStealItem, "GNEAUGOOD_DEED_CHANCE_STEALITEM");
    v.readIntOr("gneaugood_chance_steal_artifact", g.chanceStealArtifact,
              "GNEAUGOOD_DEED_CHANCE_STEALARTIFACT");
    v.readIntOr("gneaugood_chance_hypnotize", g.chanceHypnotize, "GNEAUGOOD_DEED_CHANCE_HYPNOTIZE");
    v.readIntOr("gneaugood_chance_mass_hypnotize", g.chanceMassHypnotize,
              "GNEAUGOOD_DEED_CHANCE_MASSHYPNOTIZE");
    v.readIntOr("gneaugood_initial_wait_min", g.initialWaitMin, "GNEAUGOOD_INITIALWAIT_MINIMUM");
    v.readIntOr("gneaugood_idle_wait_min", g.idleWaitMin, "GNEAUGOOD_IDLEWAIT_MINIMUM");
    v.readIntOr("gneaugood_idle_wait_range", g.idleWaitRange, "GNEAUGOOD_IDLEWAIT_RANGE");
    v.readIntOr("gneaugood_percent_chance_move", g.percentChanceMove, "GNEAUGOOD_IDLEWAIT_PERCENTTOMOVE");
    v.readIntOr("gneaugood_hypnotize_speed", g.hypnotizeSpeed, "GNEAUGOOD_HYPNO_SPEED");
    v.readIntOr("gneaugood_max_deeds_trip", g.maxDeedsTrip, "GNEAUGOOD_MAX_DEEDS_PERTRIP");
    v.readIntOr("gneaugood_max_deeds_total", g.maxDeedsTotal, "GNEAUGOOD_MAX_DEEDS_TOTAL");
    v.readIntOr("gneaugood_pre_deed_delay", g.preDeedDelay, "GNEAUGOOD_PRE_DEED_DELAY");
    v.readIntOr("gneaugood_pre_mass_hypno_delay", g.preMassHypnoDelay, "GNEAUGOOD_PRE_MASS_HYPNO_DELAY");
    v.readIntOr("gneaugood_mass_hypno_speed", g.massHypnoSpeed, "GNEAUGOOD_MASS_HYPNO_SPEED");
    v.readIntOr("gneaugood_steal_item_frame_speed", g.stealItemFrameSpeed,
              "GNEAUGOOD_STEAL_ITEM_FRAMESPEED");
    v.readIntOr("gneaugood_steal_artifact_frame_speed", g.stealArtifactFrameSpeed,
              "GNEAUGOOD_STEAL_ARTIFACT_FRAMESPEED");
    v.readIntOr("gneaugood_max_bonks", g.maxBonks, "GNEAUGOOD_MAX_BONKS_PER_DAY");
    // The level data names the time between deeds twice: presence under the short
    // key, the value under the long one.
    const auto readBetweenDeeds = [&variables](const char* shortKey, const char* valueKey, int& member,
                                               const char* constant) {
        // Both keys must be there: with the long key alone the constant is used, although the
        // level data holds a value.
        const QZ2::AbstractProperty* value = variables.hasItem(shortKey) ? variables.findItem(valueKey) : nullptr;
        member = value ? value->getInt() : constantInt(constant);
    };
    readBetweenDeeds("gneaugood_between_deeds_min", "gneaugood_time_between_deeds_min", g.timeBetweenDeedsMin,
                     "GNEAUGOOD_TIME_BETWEEN_DEEDS_MIN");
    readBetweenDeeds("gneaugood_between_deeds_max", "gneaugood_time_between_deeds_max", g.timeBetweenDeedsMax,
                     "GNEAUGOOD_TIME_BETWEEN_DEEDS_MAX");
    v.readIntOr("gneaugood_num_clicks_to_bonk", g.numClicksToBonk, "GNEAUGOOD_NUM_CLICKS_TO_BONK");
    v.readIntOr("gneaugood_bonk_delay", g.bonkDelay, "GNEAUGOOD_BONK_DELAY");
}

// Fills the amount, penalty and text of each score kind from the basic properties. Without them
// the named amounts are 0 and the texts empty.
void SceneGame::loadScoreTables()
{
    QZ2::BasicProperties* constants = QZ2::BasicProperties::instance;
    for (int kind = 0; kind < kScoreKinds; ++kind) {
        const ScoreKeys& keys = kScoreKeys[kind];
        if (!keys.name) {
            // -1 marks a kind whose amount is not a constant, which keeps it apart from a constant
            // that reads as 0.
            scoreAmounts[kind] = -1;
            penaltyAmounts[kind] = -1;
        } else {
            scoreAmounts[kind] = constantInt(std::string("SCORE_") + keys.name);
            // "PLACE_DIGGER" takes its penalty from "SCORE_PENALTY_PLACE_DIGGER", while
            // "HIT_GNEAUGOOD" has no such key and repeats the amount of "SCORE_HIT_GNEAUGOOD".
            penaltyAmounts[kind] =
                keys.ownPenalty ? constantInt(std::string("SCORE_PENALTY_") + keys.name) : scoreAmounts[kind];
        }
        scoreTexts[kind] = constants ? QZ2::UTF8String(constants->getString(keys.text)) : QZ2::UTF8String();
    }
}

SceneGame::~SceneGame()
{
    // Characters, makers, holes and workers hold each other; each breaks its links
    // here before the references go. Each object class adds its step in the
    // order the camp needs.
    releaseTutorial();
    releaseCast();
    releaseEffectSprites();
    dropHoleParts();
    unlinkTableItems();
    // The held worker carries the scene's own reference besides the crew's.
    if (heldWorker)
        heldWorker->release();
    // Cleared at once, because the scene's reference is given up and the pointer may no longer be
    // used.
    heldWorker = nullptr;
    releaseWorkers();
    if (hourglassAnimation)
        hourglassAnimation->setRemoved(true);
    // The animation is marked removed before this reference goes, so that it does not play on for
    // a scene that is being taken down.
    hourglassAnimation = nullptr;
    hourglassSprite = nullptr;
    hourglassButton = nullptr;
    clock = nullptr;
    tutorialQuestion = nullptr;
    dialogShade = nullptr;
    scorePopupLabels.clear();
    waitingPopups.clear();
    // Its markers are made obsolete; the holes drop them.
    if (clickHandler)
        clickHandler->release();
    // The release above balances the constructor's addRef; setting null keeps the plain pointer
    // from being used or released again.
    clickHandler = nullptr;
    foundArtifacts.clear();
    crateLids[0] = nullptr;
    crateLids[1] = nullptr;
    waitSlots.clear();
    cursorRequest.setActive(false);
    cursorRequest.active = false;
    pathFinder.clear();
}



