#include "game/level/SceneGame.h"

#include <cstdio>
#include "framework/core/BasicProperties.h"
#include "framework/core/ObjectFactory.h"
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
// reads as the empty value, so as 0.
void readInt(const QZ2::PropertyVector& variables, const std::string& key, int& member)
{
    if (const QZ2::AbstractProperty* item = variables.findItem(key))
        member = item->getInt();
}

void readIntOr(const QZ2::PropertyVector& variables, const std::string& key, int& member,
               const std::string& constant)
{
    const QZ2::AbstractProperty* item = variables.findItem(key);
    member = item ? item->getInt() : constantInt(constant);
}

void readIntOrZero(const QZ2::PropertyVector& variables, const std::string& key, int& member)
{
    const QZ2::AbstractProperty* item = variables.findItem(key);
    member = item ? item->getInt() : 0;
}

void readFloat(const QZ2::PropertyVector& variables, const std::string& key, float& member)
{
    if (const QZ2::AbstractProperty* item = variables.findItem(key))
        member = item->getFloat();
}

struct ScoreKeys {
    const char* name;
    bool ownPenalty;
    const char* text;
};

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

SceneGame::SceneGame(const QZ2::PropertyNode* node) : SceneKavrin(node)
{
    if (node) {
        if (const QZ2::AbstractProperty* found = node->getProperty("variables")) {
            // A "variables" entry that is not a vector counts as one with no items.
            const QZ2::PropertyVector& variables =
                *const_cast<QZ2::AbstractProperty*>(found)->vectorOrEmpty();
            readInt(variables, "points_win", goal);
            readInt(variables, "points_expert", expertMark);
            readInt(variables, "total_seconds", totalSeconds);
            readInt(variables, "num_diggers_male", numDiggersMale);
            readInt(variables, "num_diggers_female", numDiggersFemale);
            readIntOr(variables, "num_digger_colors", numDiggerColors, "NUM_DIGGER_COLORS");
            readInt(variables, "num_pickers", numPickers);
            if (const QZ2::AbstractProperty* item = variables.findItem("has_gneaugood"))
                hasGneaugood = item->getBool();
            readInt(variables, "spray_bottle", sprayBottle);
            readFloat(variables, "chance_lucy_wants_two_items", chanceLucyWantsTwoItems);
            readFloat(variables, "chance_bottle_multi_color", chanceBottleMultiColor);
            for (int count = 1; count <= 8; ++count) {
                char key[48];
                std::snprintf(key, sizeof key, "num_holes_with_%d_artifacts", count);
                readIntOrZero(variables, key, numHolesWithArtifacts[count - 1]);
            }
            readIntOrZero(variables, "num_artifacts_gold", numArtifactsGold);
            readIntOrZero(variables, "num_artifacts_silver", numArtifactsSilver);
            readIntOr(variables, "lucy_time_to_survey_hole", lucyTimeToSurveyHole, "TIME_SURVEY");
            readFloat(variables, "rock_chance_per_hole", rockChancePerHole);
            readInt(variables, "min_rocks_per_hole", minRocksPerHole);
            readInt(variables, "max_rocks_per_hole", maxRocksPerHole);
            readInt(variables, "min_picks_per_rock", minPicksPerRock);
            readInt(variables, "max_picks_per_rock", maxPicksPerRock);
            readInt(variables, "min_excavation_depth", minExcavationDepth);
            readInt(variables, "max_excavation_depth", maxExcavationDepth);
            readFloat(variables, "digger_hunger_chance", diggerHungerChance);
            readInt(variables, "digger_hunger_variation", diggerHungerVariation);
            readInt(variables, "digger_thirst_variation", diggerThirstVariation);
            readInt(variables, "digger_dizzy_variation", diggerDizzyVariation);
            readInt(variables, "time_until_digger_impatient", timeUntilDiggerImpatient);
            readIntOr(variables, "minigame_num_tries", minigameNumTries, "MINIGAME_NUM_MISSES");
            readIntOr(variables, "minigame_preview_time", minigamePreviewTime, "TIME_MINIGAME_PREVIEW_DELAY");
            readIntOr(variables, "minigame_cards_of_each_type", minigameCardsOfEachType,
                      "MINIGAME_CARDS_OF_EACH_TYPE");
            if (hasGneaugood)
                readGneaugoodSettings(variables);
        }
    }
    loadScoreTables();
    pathFinder.clear();
    // The level's one click handler: the site's clicks reach it through the level.
    clickHandler = new KVClickHandler();
    clickHandler->addRef();

    int parsedWorld = 0;
    int parsedDay = 0;
    if (parseLevelName(name, parsedWorld, parsedDay)) {
        world = parsedWorld;
        day = parsedDay;
    }
}

void SceneGame::readGneaugoodSettings(const QZ2::PropertyVector& variables)
{
    GneaugoodSettings& g = gneaugoodSettings;
    readIntOr(variables, "gneaugood_chance_steal_item", g.chanceStealItem, "GNEAUGOOD_DEED_CHANCE_STEALITEM");
    readIntOr(variables, "gneaugood_chance_steal_artifact", g.chanceStealArtifact,
              "GNEAUGOOD_DEED_CHANCE_STEALARTIFACT");
    readIntOr(variables, "gneaugood_chance_hypnotize", g.chanceHypnotize, "GNEAUGOOD_DEED_CHANCE_HYPNOTIZE");
    readIntOr(variables, "gneaugood_chance_mass_hypnotize", g.chanceMassHypnotize,
              "GNEAUGOOD_DEED_CHANCE_MASSHYPNOTIZE");
    readIntOr(variables, "gneaugood_initial_wait_min", g.initialWaitMin, "GNEAUGOOD_INITIALWAIT_MINIMUM");
    readIntOr(variables, "gneaugood_idle_wait_min", g.idleWaitMin, "GNEAUGOOD_IDLEWAIT_MINIMUM");
    readIntOr(variables, "gneaugood_idle_wait_range", g.idleWaitRange, "GNEAUGOOD_IDLEWAIT_RANGE");
    readIntOr(variables, "gneaugood_percent_chance_move", g.percentChanceMove, "GNEAUGOOD_IDLEWAIT_PERCENTTOMOVE");
    readIntOr(variables, "gneaugood_hypnotize_speed", g.hypnotizeSpeed, "GNEAUGOOD_HYPNO_SPEED");
    readIntOr(variables, "gneaugood_max_deeds_trip", g.maxDeedsTrip, "GNEAUGOOD_MAX_DEEDS_PERTRIP");
    readIntOr(variables, "gneaugood_max_deeds_total", g.maxDeedsTotal, "GNEAUGOOD_MAX_DEEDS_TOTAL");
    readIntOr(variables, "gneaugood_pre_deed_delay", g.preDeedDelay, "GNEAUGOOD_PRE_DEED_DELAY");
    readIntOr(variables, "gneaugood_pre_mass_hypno_delay", g.preMassHypnoDelay, "GNEAUGOOD_PRE_MASS_HYPNO_DELAY");
    readIntOr(variables, "gneaugood_mass_hypno_speed", g.massHypnoSpeed, "GNEAUGOOD_MASS_HYPNO_SPEED");
    readIntOr(variables, "gneaugood_steal_item_frame_speed", g.stealItemFrameSpeed,
              "GNEAUGOOD_STEAL_ITEM_FRAMESPEED");
    readIntOr(variables, "gneaugood_steal_artifact_frame_speed", g.stealArtifactFrameSpeed,
              "GNEAUGOOD_STEAL_ARTIFACT_FRAMESPEED");
    readIntOr(variables, "gneaugood_max_bonks", g.maxBonks, "GNEAUGOOD_MAX_BONKS_PER_DAY");
    // The level data names the time between deeds twice: presence under the short
    // key, the value under the long one.
    const auto readBetweenDeeds = [&variables](const char* shortKey, const char* valueKey, int& member,
                                               const char* constant) {
        const QZ2::AbstractProperty* value = variables.hasItem(shortKey) ? variables.findItem(valueKey) : nullptr;
        member = value ? value->getInt() : constantInt(constant);
    };
    readBetweenDeeds("gneaugood_between_deeds_min", "gneaugood_time_between_deeds_min", g.timeBetweenDeedsMin,
                     "GNEAUGOOD_TIME_BETWEEN_DEEDS_MIN");
    readBetweenDeeds("gneaugood_between_deeds_max", "gneaugood_time_between_deeds_max", g.timeBetweenDeedsMax,
                     "GNEAUGOOD_TIME_BETWEEN_DEEDS_MAX");
    readIntOr(variables, "gneaugood_num_clicks_to_bonk", g.numClicksToBonk, "GNEAUGOOD_NUM_CLICKS_TO_BONK");
    readIntOr(variables, "gneaugood_bonk_delay", g.bonkDelay, "GNEAUGOOD_BONK_DELAY");
}

void SceneGame::loadScoreTables()
{
    QZ2::BasicProperties* constants = QZ2::BasicProperties::instance;
    for (int kind = 0; kind < kScoreKinds; ++kind) {
        const ScoreKeys& keys = kScoreKeys[kind];
        if (!keys.name) {
            scoreAmounts[kind] = -1;
            penaltyAmounts[kind] = -1;
        } else {
            scoreAmounts[kind] = constantInt(std::string("SCORE_") + keys.name);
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
    heldWorker = nullptr;
    releaseWorkers();
    if (hourglassAnimation)
        hourglassAnimation->setRemoved(true);
    hourglassAnimation = nullptr;
    hourglassSprite = nullptr;
    hourglassButton = nullptr;
    clock = nullptr;
    tutorialQuestion = nullptr;
    dialogShade = nullptr;
    scorePopupLabels.clear();
    // Its markers are made obsolete; the holes drop them.
    if (clickHandler)
        clickHandler->release();
    clickHandler = nullptr;
    foundArtifacts.clear();
    crateLids[0] = nullptr;
    crateLids[1] = nullptr;
    waitSlots.clear();
    cursorRequest.setActive(false);
    cursorRequest.active = false;
    pathFinder.clear();
}



