/*
 * Gives the site objects a level to talk to without running the game. TestLevel, Figure and Prop
 * answer from plain fields that a test sets, and write down the requests that matter in lists and
 * counters that the test reads afterwards. SiteTest publishes such a level through the shared
 * instances and the current scene name, hangs objects under a camp node and moves time on by hand;
 * its TearDown must undo all of that, because the instances outlive a single test. SiteResources
 * is independent of the fixture and works through the process's current directory. The functions
 * at the end read figures out of the source tree's data, with zero standing for a missing entry.
 */
#pragma once
// Fixtures of the dig-site object tests: a level that answers the exact level record
// and records what the objects ask of it, figures and props that answer the real
// game records, and a fixture that makes the level the current scene with the
// constants, the shared generator and a "kavrin" section of small pictures and
// sounds written on the spot.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "framework/app/ApplicationServices.h"
#include "framework/core/BasicProperties.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/Rand.h"
#include "framework/core/SmartPtr.h"
#include "framework/files/PropertyStore.h"
#include "framework/resources/ResourceImage.h"
#include "framework/resources/ResourceManagerWin32.h"
#include "framework/resources/ResourceSection.h"
#include "framework/resources/ResourceSound.h"
#include "framework/scene/GameNode.h"
#include "framework/scene/Modifier.h"
#include "framework/scenes/SceneManager.h"
#include "game/common/KavrinGlobals.h"
#include "game/common/SceneKavrin.h"
#include "game/objects/ClickObject.h"
#include "game/objects/KVClickHandler.h"
#include "game/objects/KavrinCharacter.h"
#include "game/objects/KavrinWorker.h"
#include "game/objects/LevelSite.h"
#include "tests/framework/render/RenderTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/framework/sound/SoundFixture.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/SoundFixtures.h"

namespace sitetest {

// A level scene as the objects see it: the exact record, every service recorded.
class TestLevel : public SceneKavrin, public LevelSite {
    // Kind-of tests for the SceneGame record pass on this class although it derives from
    // SceneKavrin and LevelSite, not from SceneGame. Code that has made such a test may therefore
    // reach it only through those two bases; a cast to SceneGame would be invalid.
    QZ2_OBJECT(kv::types::SceneGame)

public:
    explicit TestLevel(const QZ2::PropertyNode* node) : SceneKavrin(node) {}

    KavrinCharacter* lucyCharacter() override { return lucyFigure; }
    KavrinCharacter* hannahCharacter() override { return hannahFigure; }
    KavrinCharacter* gneaugoodCharacter() override { return thief; }
    KavrinCharacter* heldCharacter() override { return held; }
    ClickObject* lucysCurrentHole() override { return lucyHole; }
    int holeState(ClickObject* hole) override
    {
        // Looked up with find, so that asking about a hole adds no entry to the map. A hole the
        // test has not listed answers -1, and so does null unless null was listed.
        const auto it = holeStates.find(hole);
        return it == holeStates.end() ? -1 : it->second;
    }
    ClickObject* workerHole(ClickObject* worker) override
    {
        // A worker without an entry stands at no hole, which is told as null.
        const auto it = workerHoles.find(worker);
        return it == workerHoles.end() ? nullptr : it->second;
    }
    bool holeAcceptsWorker(ClickObject*, ClickObject*) override { return holesAcceptWorkers; }
    bool placeHeldWorkerAt(ClickObject* hole) override
    {
        // The request is noted and granted whatever the hole, null included; the held worker is
        // not moved and held keeps its value.
        placedAt.push_back(hole);
        return true;
    }
    // While tutorialRefuses is null, real objects are allowed and a null one is refused. Once it
    // is set, that single object is refused both as a click and as a target.
    bool tutorialAllowsClick(ClickObject* object) override { return object != tutorialRefuses; }
    bool tutorialAllowsTarget(ClickObject* object) override { return object != tutorialRefuses; }
    void sendCharacterTo(KavrinCharacter* character, ClickObject* target) override
    {
        // Kept in the order of the calls. Nothing walks here, so a test that needs the arrival
        // must bring it about itself.
        sent.emplace_back(character, target);
    }
    void setHeldWorker(KavrinWorker* worker) override
    {
        // Worker and null share this one entry: a worker counts as picked up, null as put back.
        // Both counters follow the calls, not the change, so passing null twice raises heldPutBack
        // by two. The stored pointer is what heldCharacter answers next.
        held = worker;
        if (worker)
            ++pickedUp;
        else
            ++heldPutBack;
    }
    bool isTimeUp() override { return timeUp; }
    // Stores the number and does nothing else, so no dialog opens and nothing pauses when an
    // object under test changes the state.
    void setState(int newState) override { state = newState; }
    // Requests to switch the hover cursor off leave the count alone, so it cannot tell whether the
    // cursor is on at the moment.
    void setHoverCursor(bool hover) override { hoverRequests += hover ? 1 : 0; }

    // The rest answers "nothing".
    KavrinHole* getHole(int, bool) override { return nullptr; }
    int standKind(ClickObject*, ClickObject*) override { return 0; }
    bool isLucysHole(ClickObject*) override { return false; }
    bool isLucysCurrentHole(ClickObject*) override { return false; }
    int addScore(int kind, bool penalty, ClickObject* object, int) override
    {
        // The last argument is dropped, and the answer of 0 means that callers see no points
        // gained, whatever the kind.
        scores.push_back({kind, penalty, object});
        return 0;
    }
    void getCratePoint(int, int& x, int& y) override { x = y = 0; }
    bool placeHeldWorkerAtHole(KavrinHole*) override { return false; }
    int reserveWaitSlot(KavrinWorker*) override { return -1; }
    void waitSlotPosition(int slot, int& x, int& y) override
    {
        // Slots lie in one row ten pixels apart: slot 0 is at (100, 420) and slot 3 at (130, 420),
        // so x alone tells a test which slot was used.
        x = 100 + 10 * slot;
        y = 420;
    }
    void walkWorkerToWaitArea(KavrinWorker* worker) override { walkedToWaitArea.push_back(worker); }
    void sendWorkerOffHole(KavrinWorker*) override {}
    void recallWorkers(int) override {}
    // Shares its flag with holeAcceptsWorker, so the two answers cannot contradict each other.
    bool anyHoleAccepts(KavrinWorker*) override { return holesAcceptWorkers; }
    void announceWork() override {}
    void openStageStartDialog() override {}
    bool pickItemToSteal(int&, int&, int&) override { return false; }
    void takeItemsOfKind(int) override {}
    bool pickArtifactToSteal(int&, int&, int&) override { return false; }
    bool pickWorkerToHypnotize(int&, int&, KavrinHole*&) override { return false; }
    void hypnotizeAllWorkers() override {}
    void hideHypnoSpirals() override {}
    void checkEndOfDay() override {}
    void checkAllHolesFinished() override {}
    void addFoundArtifact(int) override {}
    void updateHourglassButton() override {}
    bool isTutorialGating() override { return tutorialGating; }
    bool tutorialAllowsPickUp() override { return true; }
    void offerTutorial(int, ClickObject*) override {}
    void advanceIntroTutorial(KavrinWorker* worker) override { introAdvances.push_back(worker); }
    bool anyHoleAtArtifact() override { return false; }
    std::string hannahsSingleItemName() override { return {}; }
    bool readClock(int& elapsedMs, int& limitMs) override
    {
        // Both outputs are written even without a clock. A caller that ignores the result then
        // reads zeros, not leftovers of its own variables.
        elapsedMs = hasClock ? clockElapsed : 0;
        limitMs = hasClock ? clockLimit : 0;
        return hasClock;
    }
    void freeWaitSlot(int slot, char letter) override { freedSlots.emplace_back(slot, letter); }
    void countStartArrival() override { ++startArrivals; }

    // Borrowed pointers that the test sets; the level does not own them, and null stands for a
    // figure that is absent.
    KavrinCharacter* lucyFigure = nullptr;
    KavrinCharacter* hannahFigure = nullptr;
    KavrinCharacter* thief = nullptr;
    KavrinCharacter* held = nullptr;
    ClickObject* lucyHole = nullptr;
    ClickObject* tutorialRefuses = nullptr;
    std::map<ClickObject*, int> holeStates;
    std::map<ClickObject*, ClickObject*> workerHoles;
    bool holesAcceptWorkers = true;
    bool timeUp = false;
    std::vector<std::pair<KavrinCharacter*, ClickObject*>> sent;
    std::vector<ClickObject*> placedAt;
    int heldPutBack = 0;
    int pickedUp = 0;
    int hoverRequests = 0;
    struct Score {
        int kind;
        bool penalty;
        ClickObject* object;
    };
    std::vector<Score> scores;
    std::vector<KavrinWorker*> walkedToWaitArea;
    std::vector<KavrinWorker*> introAdvances;
    std::vector<std::pair<int, char>> freedSlots;
    bool tutorialGating = false;
    bool hasClock = false;
    int clockElapsed = 0;
    int clockLimit = 0;
    int startArrivals = 0;
};

// A figure whose answers the test sets, logging its looks and arrivals.
class Figure : public KavrinCharacter {
public:
    Figure(float x = 0, float y = 0) : KavrinCharacter(x, y) {}

    // Logged without calling the base, so the figure's picture does not follow the looks asked
    // for.
    void setLook(int look) override { looks.push_back(look); }
    void setX(float value) override
    {
        // The base call comes first, so the trace holds the position as the getters tell it. A
        // move on both axes leaves two points: going from (0, 0) to (5, 7) by setX and then setY
        // logs (5, 0) and (5, 7). Checks of a route must expect such corners.
        KavrinCharacter::setX(value);
        trace.emplace_back(getX(), getY());
    }
    void setY(float value) override
    {
        KavrinCharacter::setY(value);
        trace.emplace_back(getX(), getY());
    }
    bool onArrival() override
    {
        ++arrivals;
        // Taken before the base runs, so the point is the one arrived at even if the base call
        // sends the figure on.
        arrivalPoints.emplace_back(getX(), getY());
        return KavrinCharacter::onArrival();
    }
    bool isBoss() override { return boss; }
    bool isAtHome() override { return atHome; }
    // A negative station means that the test has set none and the base decides; 0 is a real
    // answer.
    int getStation() override { return station >= 0 ? station : KavrinCharacter::getStation(); }
    bool canQueueHole(ClickObject*) override { return queuesHoles; }
    int getCarriedItemCount() override { return carried; }
    int getMaxCarriedItems() override { return maxItems; }
    int getFreeHandCount() override { return freeHands; }
    int getUpgradeBonus() override { return bonus; }
    // Noted only: the figure stays where it is and getStation does not change.
    void goToStation(int s) override { stationsAskedFor.push_back(s); }
    void getShadowName(std::string& out) override { out = shadowName; }
    bool skipsItemUse() override { return skipsUse; }
    bool interactWith(ClickObject* target) override
    {
        handedTo.push_back(target);
        return true;
    }
    int getActivity() override { return activity; }
    void refreshItemCheckmarks() override { ++itemMarkerRefreshes; }
    bool keepsDrawOrderWhenStill() override { return keepsOrder; }
    bool isStunnable() override { return stunnable; }
    // Counts without looking at stunnable, so a caller that skips isStunnable shows up as a count
    // on a figure that cannot be stunned.
    void stun() override { ++stuns; }

    bool stunnable = false;
    int stuns = 0;
    bool boss = false;
    bool atHome = false;
    int station = -1;
    bool queuesHoles = true;
    int carried = 0;
    int maxItems = 2;
    int freeHands = 2;
    int bonus = 0;
    bool skipsUse = false;
    int activity = 0;
    bool keepsOrder = true;
    std::string shadowName;
    std::vector<int> looks;
    // Every point the figure was put at.
    std::vector<std::pair<float, float>> trace;
    std::vector<int> stationsAskedFor;
    std::vector<ClickObject*> handedTo;
    std::vector<std::pair<float, float>> arrivalPoints;
    int arrivals = 0;
    int itemMarkerRefreshes = 0;
};

// A figure or prop that answers the record `Record` (kind-of tests follow it).
template <const QZ2::TypeRecord& Record, class Base = Figure>
class As : public Base {
    // The record changes what kind-of tests say, not the C++ type. A WorkerFigure passes for a
    // KavrinWorker record but is built on Figure, so it has none of KavrinWorker's own members and
    // must not be cast to that class.
    QZ2_OBJECT(Record)

public:
    using Base::Base;
};

using LucyFigure = As<kv::types::Lucy>;
using HannahFigure = As<kv::types::Hannah>;
using WorkerFigure = As<kv::types::KavrinWorker>;
using DiggerFigure = As<kv::types::KavrinDigger>;
using ThiefFigure = As<kv::types::Gneaugood>;

// A plain site object whose answers the test sets.
class Prop : public ClickObject {
public:
    explicit Prop(float x = 0, float y = 0, QZ2::Image* image = nullptr) : ClickObject(x, y, image) {}

    bool isItem() override { return item; }
    bool isBinItem() override { return bin; }
    bool isRequestBalloon() override { return balloon; }
    bool isHoverable() override { return hoverable; }
    bool glowsOnHover() override { return glows; }
    bool glowsWithRim() override { return rim; }
    bool isStunnable() override { return stunnable; }
    void stun() override { ++stuns; }
    bool needsSurveyor() override { return surveyor; }
    int getItemCategory() override { return category; }
    ClickObject* getOwner() override { return owner; }
    KavrinCharacter* getHolder() override { return holder; }
    void discard() override { ++discards; }
    bool onPickUp() override
    {
        // The call does not say who picks up, so the test names the taker in pickedBy. That figure
        // then loses a free hand, never going below none: with 2 free hands, three pick-ups leave
        // 1, 0 and 0.
        ++pickUps;
        if (pickedBy)
            pickedBy->freeHands = std::max(0, pickedBy->freeHands - 1);
        return true;
    }
    void setHighlighted(bool on) override { highlights.push_back(on); }
    bool usesBlinkAnimation() override { return blinks; }
    void setIdleLook(bool idle) override { idleLooks.push_back(idle); }
    QZ2::Point_t<float> getStandPoint(int visitorKind) override
    {
        // The test's point answers visitor kind 2 alone; other kinds get the point the base works
        // out, so standPoint has no effect on them.
        return visitorKind == 2 ? standPoint : ClickObject::getStandPoint(visitorKind);
    }

    bool item = false;
    bool bin = false;
    bool balloon = false;
    bool hoverable = true;
    bool glows = false;
    bool rim = false;
    bool stunnable = false;
    bool surveyor = false;
    int category = -1;
    ClickObject* owner = nullptr;
    KavrinCharacter* holder = nullptr;
    Figure* pickedBy = nullptr;
    QZ2::Point_t<float> standPoint;
    int stuns = 0;
    int discards = 0;
    int pickUps = 0;
    std::vector<bool> highlights;
    bool blinks = false;
    std::vector<bool> idleLooks;
};

using HoleProp = As<kv::types::KavrinHole, Prop>;
using ItemProp = As<kv::types::KavrinItem, Prop>;

// The current level scene "LEVEL1_1" with a camp node, the constants, a seeded
// shared generator and a recording renderer (for pictures).
class SiteTest : public ::testing::Test {
public:
    void SetUp() override
    {
        QZ2::createInstance<QZ2::BasicProperties>();
        constants = QZ2::BasicProperties::instance;
        // The fixed seed makes the random choices repeat from run to run. The constants and the
        // generator are in place before the level is built, so its constructor can already use
        // them.
        random = new QZ2::Random(1234);
        QZ2::Random::instance = random.get();
        const QZ2::SmartPtr<QZ2::PropertyNode> node(new QZ2::PropertyNode("LEVEL1_1", "SceneGame"));
        // Called from SetUp and not from a constructor, so that an override in a derived fixture
        // is reached.
        level = createLevel(node.get());
        level->getContainer()->paused = false;
        level->state = LevelSite::StatePlaying;
        camp = new QZ2::GameNode("camp");
        // The child comes first and the parent second, here as in add; swapping them would hang
        // the level under the camp.
        QZ2::GameNode::addChild(camp.get(), level.get());
        manager = new QZ2::SceneManager(nullptr, nullptr);
        QZ2::SceneManager::instance = manager.get();
        // The level must be found the same way by name, as the current scene and through
        // currentSceneName, so these three are kept in step.
        manager->scenes["LEVEL1_1"] = level.get();
        manager->currentScene = level.get();
        currentSceneName = "LEVEL1_1";
        handler = new KVClickHandler();
        level->clickHandler = handler.get();
    }

    void TearDown() override
    {
        handler = nullptr;
        level->clickHandler = nullptr;
        // The name and the manager's instance, by which the level can be reached from outside, go
        // before the tree is taken apart.
        currentSceneName.clear();
        QZ2::SceneManager::instance = nullptr;
        manager = nullptr;
        // Detaching does not drop the count the tree held. Without the release that follows, the
        // camp and the objects under it would outlive the test.
        QZ2::GameNode::removeFromParent(camp.get());
        camp->release(); // the tree's reference, passed back
        camp = nullptr;
        level->getContainer()->removeChildren();
        // Modifiers are purged after the children have gone but while the level still exists,
        // since the purge needs its container.
        QZ2::purgeModifiers(level->getContainer());
        level = nullptr;
        QZ2::Random::instance = nullptr;
        random = nullptr;
        QZ2::releaseInstance<QZ2::BasicProperties>();
    }

    // The level the fixture makes current; a test may record more of its services.
    virtual TestLevel* createLevel(const QZ2::PropertyNode* node) { return new TestLevel(node); }

    // One frame of the level's modifiers, then the purges.
    void tick(int ms)
    {
        // The purge of obsolete nodes starts at the level and so reaches what add has hung under
        // the camp. A plain pointer to an object that became obsolete must not be used after this.
        QZ2::tickModifiers(level->getContainer(), ms);
        QZ2::purgeModifiers(level->getContainer());
        QZ2::GameNode::purgeObsolete(level.get());
    }

    template <class T, class... Args>
    T* add(Args&&... args)
    {
        // The object belongs to the node tree from here on. The returned pointer is for looking
        // and setting, not for deleting.
        auto* object = new T(std::forward<Args>(args)...);
        QZ2::GameNode::addChild(object, camp.get());
        return object;
    }

    QZ2::BasicProperties* constants = nullptr;
    QZ2::SmartPtr<QZ2::Random> random;
    QZ2::SmartPtr<TestLevel> level;
    QZ2::SmartPtr<QZ2::GameNode> camp;
    QZ2::SmartPtr<QZ2::SceneManager> manager;
    QZ2::SmartPtr<KVClickHandler> handler;
};

// A "kavrin" section of pictures and sounds written to a temporary folder, on a
// recording renderer and the mixer's null output.
class SiteResources {
public:
    SiteResources()
    {
        // Saved before the change, for the destructor. The current directory belongs to the whole
        // process, so two of these must be destroyed in the reverse order of their making.
        previous = std::filesystem::current_path();
        dir = kv::test::makeTempDir("site");
        std::filesystem::current_path(dir);
        resources = QZ2::ResourceManagerWin32::createInstance();
        section = new QZ2::ResourceSection("kavrin", false);
        resources->registerSection(section);
    }
    ~SiteResources()
    {
        // The manager goes while its relative file names still lead to the temporary folder; only
        // then is the old directory restored. The folder itself is left in place.
        QZ2::ResourceManagerWin32::destroyInstance();
        std::filesystem::current_path(previous);
    }

    // A picture of one colour, fully opaque or fully transparent in its left half.
    void picture(const std::string& id, int width, int height, bool clearLeftHalf = false)
    {
        kv::test::PngSpec spec;
        spec.width = width;
        spec.height = height;
        spec.colorType = PNG_COLOR_TYPE_RGBA;
        // Four bytes a pixel, all 200 at first; the loop then replaces the alpha byte alone. With
        // clearLeftHalf the halving rounds down: at width 5, columns 0 and 1 are transparent and 2
        // to 4 opaque.
        spec.pixels.assign(size_t(width * height * 4), 200);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                spec.pixels[size_t((y * width + x) * 4 + 3)] = clearLeftHalf && x < width / 2 ? 0 : 255;
        const std::string file = lower(id) + ".png";
        kv::test::writeFile(file, kv::test::encodePng(spec));
        // The file is written before the resource that names it is made. The node is a temporary
        // that lives until this statement ends, so its pointer is good for the constructor.
        section->addResource(id, new QZ2::ResourceImage(node("<Image file=\"" + file + "\"/>").get()));
    }
    // A short tone whose loudness tells it apart.
    void sound(const std::string& id, float amplitude)
    {
        const std::string file = lower(id) + ".wav";
        // 441 samples at 44100 a second last a hundredth of a second, and the amplitude is the
        // only thing that differs between two sounds.
        kv::test::writeBytes(file, kv::test::makeWav(kv::test::sineWave(441, 44100, 1000, 1, amplitude), 1, 44100));
        section->addResource(id, new QZ2::ResourceSound(node("<Sound file=\"" + file + "\"/>").get()));
    }

    // Resource files are looked up by their lower-case names.
    static std::string lower(std::string text)
    {
        // The argument is taken as unsigned because tolower is undefined for negative values,
        // which a plain char may hold.
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return text;
    }
    static QZ2::SmartPtr<QZ2::PropertyNode> node(const std::string& xml)
    {
        // The store is local, so the smart pointer returned is what keeps the node alive. Text
        // that does not parse, or has nothing under its root, gives null; of several elements the
        // first is taken.
        QZ2::PropertyStore store;
        if (!store.loadFromMemory("<root>" + xml + "</root>") || store.children().count == 0)
            return nullptr;
        return store.children()[0]->nodeOrEmpty();
    }

    std::filesystem::path previous;
    std::filesystem::path dir;
    QZ2::ResourceManagerWin32* resources = nullptr;
    QZ2::ResourceSection* section = nullptr;
};

// The text of one of the data set's source files (under data/ in the source tree).
inline std::string dataSource(const std::string& path)
{
    // A file that cannot be opened yields an empty text and no error, which the functions below
    // turn into their zero answers.
    std::ifstream file(kv::test::sourceDir() / "data" / path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// An integer constant as the game's own tuning file gives it; 0 when it is missing.
inline int tuningInt(const std::string& key)
{
    const std::string text = dataSource("properties/tuning.xml");
    std::smatch found;
    // The pattern wants id and value in this order with one space between, and the key goes in as
    // it is, so it should hold no characters special to a regular expression. A value of -5 is
    // read with its sign; a constant that really is 0 looks the same as a missing one.
    const std::regex entry("<Integer id=\"" + key + "\" value=\"(-?[0-9]+)\"");
    return std::regex_search(text, found, entry) ? std::stoi(found[1].str()) : 0;
}

// The cell size of a picture the picture maker makes: the first sheet after "output
// <output>" in the recipe `recipe` (under data/sources/pictures); 0 x 0 when missing.
struct Cell {
    int width = 0;
    int height = 0;
};
inline Cell recipeCell(const std::string& recipe, const std::string& output)
{
    const std::string text = dataSource("sources/pictures/" + recipe);
    std::smatch found;
    // Blank lines may stand between the output line and its sheet line, but nothing else, so an
    // output without a sheet does not pick up the next one's. The cell must be on the sheet line
    // itself: cell=64x48 gives 64 and 48.
    const std::regex sheet("output " + output + "\n+sheet [^\n]*cell=([0-9]+)x([0-9]+)");
    if (!std::regex_search(text, found, sheet))
        return {};
    return {std::stoi(found[1].str()), std::stoi(found[2].str())};
}

} // namespace sitetest
