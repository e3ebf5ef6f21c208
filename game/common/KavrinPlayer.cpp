/*
 * Keeps a player's progress in 0-based arrays addressed by 1-based worlds and days, and moves it
 * to and from a tree of named nodes that the player manager stores. Both constructors reset first
 * and then read, since reading leaves levels, upgrades, tutorial, vignettes and cards alone where
 * the file has no entry. Saving and loading share the name helpers and rely on unbroken runs: days
 * end at the first locked one, upgrade records at the first empty id. While an upgrade handler
 * exists, it supplies the upgrades saved instead of the records held here.
 */
#include "game/common/KavrinPlayer.h"

#include <algorithm>
#include <limits>

#include "framework/app/PlayerManager.h"
#include "framework/app/PropertyFields.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/Platform.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/SmartPtr.h"
#include "framework/core/StringUtils.h"
#include "framework/files/DataManager.h"
#include "framework/files/PropertyStore.h"
#include "framework/resources/ResourceManager.h"
#include "framework/scenes/SceneManager.h"
#include "game/common/SectionNames.h"

namespace {

// writeListEntry stores the same type name, so the two must stay equal for a list entry to be
// rebuilt as this class.
const QZ2::CreatorRegistration kCreator("KavrinPlayer", &QZ2::createFromNode<KavrinPlayer>);

const char* const kSaveName = "kavrin";

bool isDay(int world, int day) { return isWorldNumber(world) && day >= 1 && day <= kMaxDaysInWorld; }

std::string levelName(int world, int day)
{
    std::string name;
    makeLevelName(world, name, day);
    return name;
}

std::string indexed(const char* prefix, int n) { return prefix + std::to_string(n); }

QZ2::PropertyNode* addNode(QZ2::PropertyNode& store, const std::string& name)
{
    auto* node = new QZ2::PropertyNode(name, "Node");
    store.add(node);
    return node;
}

// A flag of the file: true when the text is non-empty and not exactly "false".
bool flag(const QZ2::PropertyNode& node, const std::string& key) { return node.getValue(key)->getBool(); }

int integer(const QZ2::PropertyNode& node, const std::string& key) { return QZ2::parseInt(node.getString(key)); }

// The node of that name, or null when the store has none (or it is no node).
QZ2::PropertyNode* findNode(const QZ2::PropertyNode& store, const std::string& name)
{
    QZ2::AbstractProperty* entry = store.getProperty(name);
    return entry && entry->kind() == QZ2::PropertyKind::Node ? static_cast<QZ2::PropertyNode*>(entry) : nullptr;
}

// Row and column are 0-based: row 2, column 5 gives "Card2_5".
std::string cardKey(int row, int column) { return "Card" + std::to_string(row) + "_" + std::to_string(column); }

std::string cardNodeName(int world)
{
    std::string name;
    getWorldName(world, name);
    return "MG_" + name;
}

} // namespace

KavrinPlayer::KavrinPlayer(QZ2::PropertyNode& node) : AbstractPlayer(node)
{
    // A failed load leaves this fresh profile as it is; in the reverse order the reset would wipe
    // what was read.
    resetProgress();
    readFromNode(node);
}

KavrinPlayer::KavrinPlayer(const std::string& name_) : AbstractPlayer(name_)
{
    resetProgress();
    // Progress left under this name (its list entry lost with a damaged list) is
    // taken up, never written over with an empty one.
    QZ2::PropertyNode unused("", "");
    readFromNode(unused);
}

KavrinPlayer* KavrinPlayer::current()
{
    const QZ2::PlayerManager* manager = QZ2::PlayerManager::instance;
    QZ2::AbstractPlayer* player = manager ? manager->getCurrentPlayer() : nullptr;
    return player && player->isKindOf(kv::types::KavrinPlayer) ? static_cast<KavrinPlayer*>(player) : nullptr;
}

void KavrinPlayer::resetProgress()
{
    resetLevels();
    clearUpgradeRecords();
    tutorialSeen.fill(false);
    tutorialAsked = false;
    tutorialOn = true;
    vignetteSeen.fill(false);
    lastPlayedWorld = lastPlayedDay = 0;
    // -1 marks a cell without a stored face. The arrays start out as zeros, and saveCardGrids
    // would write those as real faces.
    for (auto& grid : cardGrids) {
        for (auto& row : grid)
            row.fill(-1);
    }
}

// Opens only world 1, day 1 (total 0); the other days start locked at -1. Upgrades, tutorial and
// cards are left alone.
void KavrinPlayer::resetLevels()
{
    for (int w = 1; w <= kWorldCount; ++w) {
        for (int d = 1; d <= daysInWorld(w); ++d)
            levels[w - 1][d - 1] = LevelRecord{w == 1 && d == 1 ? 0 : -1, kExpertAfterReset, 0};
    }
}

void KavrinPlayer::clearUpgradeRecords()
{
    for (UpgradeRecord& record : upgradeRecords) {
        record.upgradeId.clear();
        record.achievedCountry = 0;
        record.achievedDay = 0;
        record.used = false;
    }
}

KavrinPlayer::LevelRecord KavrinPlayer::level(int world, int day) const
{
    return isDay(world, day) ? levels[world - 1][day - 1] : LevelRecord{};
}

KavrinPlayer::LevelRecord* KavrinPlayer::findLevel(int world, int day)
{
    return isDay(world, day) ? &levels[world - 1][day - 1] : nullptr;
}

void KavrinPlayer::writeListEntry(QZ2::PropertyNode& node)
{
    AbstractPlayer::writeListEntry(node);
    QZ2::setNodeTypeName(node, "KavrinPlayer");
}

// Builds the whole file anew in a store of its own, so an entry not added here is absent from the
// result. The store is released when the function returns; without a manager nothing is saved.
void KavrinPlayer::writeToNode(QZ2::PropertyNode&)
{
    QZ2::SmartPtr<QZ2::PropertyStore> store(new QZ2::PropertyStore());
    // A break leaves only the day loop, so this flag stops the world loop as well. If world 1 day
    // 4 is the first locked day, just days 1 to 3 of world 1 are written.
    bool locked = false;
    for (int w = 1; w <= kWorldCount && !locked; ++w) {
        for (int d = 1; d <= daysInWorld(w); ++d) {
            const LevelRecord& record = levels[w - 1][d - 1];
            if (record.total < 0) {
                locked = true;
                break;
            }
            QZ2::PropertyNode* node = addNode(*store, levelName(w, d));
            QZ2::addIntField(*node, "total", record.total);
            QZ2::addIntField(*node, "expert", record.expert);
            QZ2::addIntField(*node, "artifacts", record.artifacts);
        }
    }

    // The live handler's state takes precedence. Without a handler the records last held here are
    // written back, so a save does not lose them.
    if (KVUpgradeHandler* upgrades = KVUpgradeHandler::instance)
        upgrades->saveToPlayer(*store);
    else
        writeUpgradeRecords(*store);

    QZ2::PropertyNode* tutorial = addNode(*store, "Tutorial");
    // Until the first step is seen, the question is asked again and the introduction waits for its answer.
    const bool askAgain = !tutorialSeen[0] && tutorialOn;
    tutorial->addBool("showed_tutorialYesNo", askAgain ? false : tutorialAsked, true);
    tutorial->addBool("do_tutorial", askAgain ? false : tutorialOn, true);
    for (int n = 0; n < kTutorialSteps; ++n)
        tutorial->addBool(indexed("tut_", n), tutorialSeen[n], true);

    QZ2::PropertyNode* vignettes = addNode(*store, "Vignettes");
    for (int n = 0; n < kStoryCount; ++n)
        vignettes->addBool(indexed("vig_", n), vignetteSeen[n], true);

    saveCardGrids(*store);

    QZ2::PropertyNode* trophies = addNode(*store, "Trophies");
    QZ2::addIntField(*trophies, "lasttrophy", lastTrophy);
    trophies->addBool("sawfinaltrophy", sawFinalTrophy, true);

    if (lastPlayedWorld > 0 && lastPlayedDay > 0) {
        QZ2::PropertyNode* lastPlayed = addNode(*store, "LastPlayed");
        QZ2::addIntField(*lastPlayed, "world", lastPlayedWorld);
        QZ2::addIntField(*lastPlayed, "day", lastPlayedDay);
    }

    if (QZ2::PlayerManager* manager = QZ2::PlayerManager::instance)
        manager->saveSaveGame(*store, kSaveName, name);
}

// Looks the file up by the player's name, so the base constructor must have set it. If no manager
// exists or loading fails, the members keep their values.
void KavrinPlayer::readFromNode(QZ2::PropertyNode&)
{
    QZ2::SmartPtr<QZ2::PropertyStore> store(new QZ2::PropertyStore());
    QZ2::PlayerManager* manager = QZ2::PlayerManager::instance;
    if (!manager || !manager->loadSaveGame(*store, kSaveName, name))
        return;

    // Mirrors writeToNode: the first missing day ends the reading, and the days behind it keep
    // what they held, which after a reset means locked.
    bool levelsEnd = false;
    for (int w = 1; w <= kWorldCount && !levelsEnd; ++w) {
        for (int d = 1; d <= daysInWorld(w); ++d) {
            const QZ2::PropertyNode* node = findNode(*store, levelName(w, d));
            if (!node) {
                levelsEnd = true;
                break;
            }
            LevelRecord& record = levels[w - 1][d - 1];
            record.total = integer(*node, "total");
            record.expert = integer(*node, "expert");
            record.artifacts = node->hasProperty("artifacts") ? integer(*node, "artifacts") : 0;
        }
    }

    // Numbers run from 1 in the file and from 0 in the array, so "Upgrade3" fills
    // upgradeRecords[2]. A gap in the numbering hides what follows it.
    for (int n = 1; n <= KVUpgradeHandler::kRecordCount; ++n) {
        const QZ2::PropertyNode* node = findNode(*store, indexed("Upgrade", n));
        if (!node)
            break;
        UpgradeRecord& record = upgradeRecords[n - 1];
        record.upgradeId = node->getString("upgrade_id");
        record.achievedCountry = integer(*node, "achieved_country");
        record.achievedDay = integer(*node, "achieved_day");
        record.used = flag(*node, "used");
        record.cheat = node->hasProperty("cheat") && flag(*node, "cheat");
    }

    if (const QZ2::PropertyNode* tutorial = findNode(*store, "Tutorial")) {
        tutorialAsked = flag(*tutorial, "showed_tutorialYesNo");
        tutorialOn = flag(*tutorial, "do_tutorial");
        for (int n = 0; n < kTutorialSteps; ++n)
            tutorialSeen[n] = flag(*tutorial, indexed("tut_", n));
    }
    if (const QZ2::PropertyNode* vignettes = findNode(*store, "Vignettes")) {
        for (int n = 0; n < kStoryCount; ++n)
            vignetteSeen[n] = flag(*vignettes, indexed("vig_", n));
    }

    loadCardGrids(*store);

    // Unlike the tutorial and vignettes, a missing node here sets the members to 0 and false
    // instead of leaving them as they are.
    const QZ2::PropertyNode* trophies = findNode(*store, "Trophies");
    lastTrophy = trophies ? integer(*trophies, "lasttrophy") : 0;
    sawFinalTrophy = trophies && trophies->hasProperty("sawfinaltrophy") && flag(*trophies, "sawfinaltrophy");
    // Older saves have no record: the map then opens where it always did.
    const QZ2::PropertyNode* lastPlayed = findNode(*store, "LastPlayed");
    const bool played = lastPlayed && lastPlayed->hasProperty("world") && lastPlayed->hasProperty("day");
    lastPlayedWorld = played ? integer(*lastPlayed, "world") : 0;
    lastPlayedDay = played ? integer(*lastPlayed, "day") : 0;
}

void KavrinPlayer::writeUpgradeRecords(QZ2::PropertyNode& store) const
{
    for (int n = 1; n <= KVUpgradeHandler::kRecordCount; ++n) {
        const UpgradeRecord& record = upgradeRecords[n - 1];
        if (record.upgradeId.empty())
            break;
        KVUpgradeHandler::writeUpgradeNode(store, n, record.upgradeId, record.achievedCountry, record.achievedDay,
                                           record.used, record.cheat);
    }
}

void KavrinPlayer::loadCardGrids(QZ2::PropertyNode& store)
{
    for (int w = 1; w <= kWorldCount; ++w) {
        const QZ2::PropertyNode* node = findNode(store, cardNodeName(w));
        // Worlds are independent here, so a missing grid skips just that world, and a missing key
        // leaves its cell unchanged.
        if (!node)
            continue;
        for (int row = 0; row < kCardRows; ++row) {
            for (int column = 0; column < kCardColumns; ++column) {
                const std::string key = cardKey(row, column);
                if (node->hasProperty(key))
                    cardGrids[w - 1][row][column] = integer(*node, key);
            }
        }
    }
}

void KavrinPlayer::saveCardGrids(QZ2::PropertyNode& store) const
{
    for (int w = 1; w <= kWorldCount; ++w) {
        const auto& grid = cardGrids[w - 1];
        // The top-left cell stands for the whole grid: at -1 the world gets no node, whatever the
        // other cells hold. Otherwise blank cells are left out and come back as -1 after a reset
        // and load.
        if (grid[0][0] == -1)
            continue;
        QZ2::PropertyNode* node = addNode(store, cardNodeName(w));
        for (int row = 0; row < kCardRows; ++row) {
            for (int column = 0; column < kCardColumns; ++column) {
                if (grid[row][column] != -1)
                    QZ2::addIntField(*node, cardKey(row, column), grid[row][column]);
            }
        }
    }
}

// The achieved list belongs to the handler, not to the profile, and writeToNode takes upgrades
// from the handler, so a save meant to keep them has to come before this.
void KavrinPlayer::onDeselect()
{
    if (KVUpgradeHandler* handler = KVUpgradeHandler::instance)
        handler->clearAchieved();
}

void KavrinPlayer::storeDayResult(int world, int day, int total, int expert, int artifacts)
{
    if (world < 1)
        world = currentWorld;
    if (day < 1)
        day = currentDay;
    LevelRecord* record = findLevel(world, day);
    if (!record)
        return;
    const LevelRecord old = *record;
    // Total and artifacts only go up. With 500 stored, a result of 300 changes nothing, while 0 on
    // a locked day (-1) opens it.
    if (total > old.total)
        record->total = total;
    // Expert is overwritten, not compared, except when a mere unlock arrives for a day already
    // won: total 0 with expert 10000 on a day with total 500 keeps the old expert value. On a
    // locked day the same call sets 10000.
    if (!(expert == kExpertWhenUnlocked && total == 0 && old.total > 0))
        record->expert = expert;
    if (artifacts > old.artifacts)
        record->artifacts = artifacts;
}

// Only the id changes; the record's other fields keep their values.
void KavrinPlayer::setUpgradeRecordId(int index, const std::string& id)
{
    if (index >= 0 && index < KVUpgradeHandler::kRecordCount)
        upgradeRecords[index].upgradeId = id;
}

namespace {

// Sums over the days' records, each counted only above 0; the file is the
// player's and may hold any numbers, so the sum is kept in the int range.
template <class Field>
int sumOfDays(const KavrinPlayer& player, Field field)
{
    // 64 bits hold 7 worlds of 10 days at the largest int, so only the final result needs
    // clamping.
    long long sum = 0;
    for (int w = 1; w <= kWorldCount; ++w) {
        for (int d = 1; d <= daysInWorld(w); ++d)
            sum += std::max(field(player.levels[w - 1][d - 1]), 0);
    }
    return static_cast<int>(std::min<long long>(sum, std::numeric_limits<int>::max()));
}

} // namespace

int KavrinPlayer::totalEarned() const
{
    return sumOfDays(*this, [](const LevelRecord& record) { return record.total; });
}

int KavrinPlayer::totalArtifacts() const
{
    return sumOfDays(*this, [](const LevelRecord& record) { return record.artifacts; });
}

void KavrinPlayer::lastReachedDay(int& world, int& day) const
{
    // Set first, so an early return with no day won leaves -1, -1. Totals 500, 300, 0, 400 give
    // day 2: the win behind the gap is not reached.
    world = -1;
    day = -1;
    for (int w = 1; w <= kWorldCount; ++w) {
        for (int d = 1; d <= daysInWorld(w); ++d) {
            if (levels[w - 1][d - 1].total <= 0)
                return;
            world = w;
            day = d;
        }
    }
}

bool KavrinPlayer::prepareStory(std::string& sceneName, int story)
{
    if (story < 0 || story >= kStoryCount || vignetteSeen[story])
        return false;
    // Only one prepared name is kept, so the former scene is dropped first; it stays dropped even
    // if this call fails later.
    releaseStory();
    if (QZ2::ResourceManager* resources = QZ2::ResourceManager::instance) {
        // The stories' light rays are the camp's pictures, which may still be loading behind the menu.
        for (const std::string& section :
             {std::string("story"), sectionOfStory(story), std::string("sceneancientmap"), std::string(kKavrinSection)})
            resources->queueSection(section);
    }
    // Filled before the checks below, so a false result can still leave a name in sceneName.
    nameOfStory(story, sceneName);
    QZ2::SceneManager* scenes = QZ2::SceneManager::instance;
    if (!scenes)
        return false;
    if (!scenes->getScene(sceneName)) {
        QZ2::DataManager* data = QZ2::DataManager::instance;
        // Held at once, so whatever else the blueprint builds is freed when it is refused.
        const QZ2::SmartPtr<QZ2::BaseObject> built(data ? data->createFromBlueprint(sceneName) : nullptr);
        if (!built || !built->isKindOf(QZ2::types::Scene)) {
            QZ2::Platform::debugLog("", "Warning: the story \"" + sceneName + "\" builds no scene\n");
            return false;
        }
        scenes->addScene(sceneName, static_cast<QZ2::Scene*>(built.get()));
    }
    // Recorded for a reused scene too, so releaseStory removes that one as well.
    preparedStoryScene = sceneName;
    return true;
}

void KavrinPlayer::releaseStory()
{
    QZ2::SceneManager* scenes = QZ2::SceneManager::instance;
    if (!preparedStoryScene.empty() && scenes) {
        if (QZ2::Scene* scene = scenes->getScene(preparedStoryScene)) {
            // Marked while the pointer is known to be valid; eraseScene may drop the last hold on
            // the scene.
            scene->setObsolete(true);
            scenes->eraseScene(preparedStoryScene);
        }
    }
    preparedStoryScene.clear();
}
