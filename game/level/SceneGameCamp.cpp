// The camp's set-up on the level's first show, the start of every day, and the
// camp's part of the teardown.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "framework/core/QZVector.h"
#include "framework/gui/Button.h"
#include "framework/gui/Label.h"
#include "framework/core/Platform.h"
#include "framework/scene/Modifier.h"
#include "framework/scene/Sprite.h"
#include "game/common/DataTextFormat.h"
#include "game/common/KavrinGlobals.h"
#include "game/common/KavrinPlayer.h"
#include "game/level/KavrinClock.h"
#include "game/level/SceneGame.h"
#include "game/objects/Gneaugood.h"
#include "game/objects/Hannah.h"
#include "game/objects/KavrinDigger.h"
#include "game/objects/KavrinGenerator.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinItem.h"
#include "game/objects/KavrinPicker.h"
#include "game/objects/Lucy.h"
#include "game/objects/SiteAssets.h"

namespace {

// Builds the camp scene, starts each day in it and lets its cast go again. buildComponents makes
// the figures and the crew, finds the two makers and the crate lids, and adds the path blocks;
// resetDay then puts the figures home, clears the day's counts and deals the artifacts out to the
// holes. The raw figure and maker pointers and the entries of workers each own one reference,
// given back by releaseCast and releaseWorkers. The order of workers matters beyond the build,
// since the crush pair is drawn by index.
constexpr int kHoleCount = 8;
// How far the block round Lucy's table keeps above her feet at home.
constexpr float kHomeClearance = 4.0f;

// Retains the new object in the raw member, releasing what it held.
template <class T>
void hold(T*& member, T* object)
{
    // The new reference is taken before the old one is dropped: holding the same object again
    // would otherwise destroy it when the member had the last reference.
    if (object)
        object->addRef();
    if (member)
        member->release();
    member = object;
}

// Links `node` right after `sibling` unless it stands there already.
void placeAfter(QZ2::GameNode* node, QZ2::GameNode* sibling)
{
    if (!node || !sibling || !sibling->parent)
        return;
    if (sibling->nextSibling != node)
        QZ2::GameNode::insertAfter(node, sibling);
    // Cleared even when the node already stood in place, or the purge would still take a node
    // marked obsolete out of the tree.
    node->setObsolete(false);
}

// A maker listed among his table's things is drawn after it, standing on its top:
// he is moved right before the table, where he stood, so the table hides his legs.
// Under the table's top board there is open space between its legs: he is cut at
// the board's lower edge, or his feet would show there, hanging under the board.
void standBehindTable(QZ2::Sprite* maker, QZ2::Sprite* table)
{
    if (!maker || !table || maker->parent != table || !table->parent)
        return;
    // Both conversions come before the move: his coordinates count from the table only while he is
    // its child, and afterwards they count from the table's parent.
    const auto shown = table->localToGlobal(maker->getX(), maker->getY());
    const auto spot = table->parent->globalToLocal(shown.x, shown.y);
    if (!QZ2::GameNode::insertBefore(maker, table))
        return;
    maker->setPosition(spot.x, spot.y);
    const auto board = table->localToGlobal(0.0f, SceneGame::kTableTopDepth);
    const auto boardEnd = table->parent->globalToLocal(board.x, board.y);
    constexpr float kReach = 4000.0f; // far beyond the screen: only the bottom cuts
    // The rectangle starts at -kReach, so its height needs kReach added to end at the board: with
    // boardEnd.y at 300 it runs from -4000 for 4300 and cuts at 300.
    maker->setClipRect(-kReach, -kReach, 2 * kReach, boardEnd.y + kReach);
}

// Calls visit for the direct children whose type record is named KavrinItem, which is what makes
// the static_cast valid. The next sibling is read after the call, so visit must not unlink the
// item.
template <class Visit>
void forEachItemOn(QZ2::GameNode* table, Visit visit)
{
    if (!table)
        return;
    for (QZ2::GameNode* child = table->firstChild; child; child = child->nextSibling) {
        if (child->getTypeRecord()->name == "KavrinItem")
            visit(static_cast<KavrinItem*>(child));
    }
}

// With 0 as its last allowed position, rfind tests the start of the text only and doesn't search
// the rest.
bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

} // namespace

// The order of steps counts: the makers must be held before the table items are linked to them,
// Lucy must exist before the block round her table is cut to her home, and the old crew must be
// gone before the new one is listed.
void SceneGame::buildComponents()
{
    SceneKavrin::buildComponents();
    setComponentCallback("Menu_Button", this, &callback<&SceneGame::onMenuButton>);
    setupHourglassButton();
    clock = dynamic_cast<KavrinClock*>(findComponent("CLOCK"));

    QZ2::Sprite* lucysTable = findComponent("TABLE_LUCY");
    hold(lucy, new Lucy());
    lucy->loadSettings();
    placeAfter(lucy, lucysTable);

    hold(hannah, new Hannah());
    hannah->loadSettings();
    // Linked before the bin, Hannah is drawn behind it.
    if (QZ2::Sprite* bin = findComponent("ITEM_BIN_COOKIE"); bin && bin->parent)
        QZ2::GameNode::insertBefore(hannah, bin);

    if (hasGneaugood) {
        hold(gneaugood, new Gneaugood());
        gneaugood->resetToDefault();
        placeAfter(gneaugood, findComponent("BG_FRONT"));
    }

    hold(cook, dynamic_cast<KavrinGenerator*>(findComponent("COOKIE")));
    QZ2::Sprite* toolTable = findComponent("TABLE_HANNAH");
    // Looked up before standBehindTable, which takes him out of the table's children.
    hold(toolmaker, toolTable ? dynamic_cast<KavrinGenerator*>(toolTable->findChild("TOOLMAKER", false)) : nullptr);
    standBehindTable(toolmaker, toolTable);
    linkTableItemsToMakers();

    findCrateLids(lucysTable);

    // The crew, from the right end of the holding area leftwards.
    int x = siteInt("DIGGER_HOLDAREA_X");
    releaseWorkers();
    const int diggers = numDiggersMale + numDiggersFemale;
    resetWaitSlots(diggers, numPickers);
    QZ2::QZVector<int> colours;
    drawDiggerTypes(colours);
    KavrinWorker* previous = nullptr;
    // The reference added here is the one the workers list owns and releaseWorkers gives back.
    // Each worker goes right before the previous one, so those further left are drawn behind.
    const auto link = [&](KavrinWorker* worker) {
        worker->addRef();
        if (previous)
            QZ2::GameNode::insertBefore(worker, previous);
        else
            placeAfter(worker, lucysTable);
        previous = worker;
    };
    for (int i = 0; i < diggers; ++i) {
        // Male diggers come first, then female ones, then the pickers; chooseCrushPair counts on
        // this order.
        auto* digger = new KavrinDigger(i < numDiggersMale ? 1 : 2);
        link(digger);
        digger->setupDigger(x, digger->getWaitLineY(), this, colours[i]);
        // The step after the last digger is the gap to the pickers. With three diggers, a start of
        // 700, steps of 40 and a gap of 60, the diggers stand at 700, 660 and 620 and the first
        // picker at 560.
        x -= siteInt(i == diggers - 1 ? "BETWEEN_PICKER_DIGGER_WAITAREA_DELTA_X" : "DIGGER_WAITAREA_DELTA_X");
        workers.pushBack(digger);
    }
    for (int i = 0; i < numPickers; ++i) {
        auto* picker = new KavrinPicker();
        link(picker);
        picker->setupAt(x, picker->getWaitLineY(), this);
        x -= siteInt("PICKER_WAITAREA_DELTA_X");
        workers.pushBack(picker);
    }

    // The camp's fixed obstacles come after the holes' own blocks.
    if (lucysTable) {
        const float left = lucysTable->getX() - 35.0f;
        const float width = lucysTable->getWidth() + 100.0f;
        float height = lucysTable->getHeight() + 50.0f;
        // The block keeps walkers off the table's front, but never off Lucy's own
        // home there: it ends a little above her feet, or she could not walk home.
        const QZ2::Point_t<float> home = lucy->getHomePoint();
        // Cut only when her home overlaps the block sideways and lies below its top at 100. With
        // home.y at 200 the height is at most 200 - 100 - 4 = 96, so the block ends at 196.
        if (home.x + lucy->getWidth() > left && home.x < left + width && home.y > 100.0f)
            height = std::min(height, home.y - 100.0f - kHomeClearance);
        pathFinder.appendBlock(left, 100.0f, width, height, true);
    }
    pathFinder.appendBlock(0.0f, 95.0f, 120.0f, 30.0f, true);

    if (auto* goalLabel = dynamic_cast<QZ2::Label*>(findComponent("FUNDS_GOAL_TEXT"))) {
        QZ2::UTF8String text;
        formatGoalText(text);
        goalLabel->setText(text.text);
    }
    if (auto* dayLabel = dynamic_cast<QZ2::Label*>(findComponent("DAY_TEXT")))
        dayLabel->setText(formatConstant("TEXT_DAY", day));
    refreshFundsLabels();

    QZ2::Sprite* menuButton = findComponent("Menu_Button");
    const auto makeMarker = [menuButton](const char* markerName) {
        QZ2::SmartPtr<QZ2::Sprite> marker(new QZ2::Sprite(0.0f, 0.0f, nullptr));
        if (menuButton && menuButton->parent)
            QZ2::GameNode::insertBefore(marker, menuButton);
        marker->setVisible(false);
        marker->name = markerName;
        return marker;
    };
    // Each marker goes right before the menu button, so the order becomes balloon marker, artifact
    // marker, button. checkAllHolesFinished puts its shade before the artifact marker to keep what
    // follows it bright.
    balloonMarker = makeMarker("BALLOON_Z_ORDER_START");
    artifactMarker = makeMarker("ARTIFACT_Z_ORDER_START");

    // Stays hidden and outside the tree here; showFoundArtifacts sizes it, colours it and adds it
    // to the scene.
    dialogShade = new QZ2::Sprite(0.0f, 0.0f, siteImage("BACKGROUND", "scenegame"));
    dialogShade->setVisible(false);

    effectContainer = new QZ2::ModifierContainer(false, "Effect");
    if (getContainer())
        QZ2::Modifier::addChild(effectContainer, getContainer());
    setPivot(kAnchorCentre);
}

void SceneGame::findCrateLids(QZ2::GameNode* lucysTable)
{
    // Cleared first, so a lid that isn't found leaves a null pointer and a zero point.
    crateLids[0] = nullptr;
    crateLids[1] = nullptr;
    cratePoints[0] = {};
    cratePoints[1] = {};
    if (!lucysTable)
        return;
    const float tx = std::trunc(lucysTable->getX());
    const float ty = std::trunc(lucysTable->getY());
    int found = 0;
    for (QZ2::GameNode* crate = lucysTable->firstChild; crate && found < 2; crate = crate->nextSibling) {
        if (crate->name != "BG_ARTIFACT_CRATE")
            continue;
        // Both loops stop at two lids, as the arrays have no room for a third.
        for (QZ2::GameNode* child = crate->firstChild; child && found < 2; child = child->nextSibling) {
            auto* lid = dynamic_cast<QZ2::Sprite*>(child);
            if (!lid || !startsWith(lid->name, "LID_0"))
                continue;
            crateLids[found] = lid;
            // The lid's centre in the coordinates of the table's parent, summed up through lid,
            // crate and table. Table x 100.7 counts as 100; with the crate at 10 and a lid at 4
            // that is 20 wide, x is 100 + 10 + 4 + 10 = 124.
            cratePoints[found] = {tx + crate->getX() + lid->getX() + lid->getWidth() * 0.5f,
                                  ty + crate->getY() + lid->getY() + lid->getHeight() * 0.5f};
            ++found;
        }
    }
}

void SceneGame::linkTableItemsToMakers()
{
    for (const char* tableName : {"TABLE_COOKIE", "TABLE_HANNAH"}) {
        forEachItemOn(findComponent(tableName), [this](KavrinItem* item) {
            // The item's category decides its maker, not the table it lies on.
            item->setLinkedObject(item->getItemCategory() == KavrinBoss::StationFoodTable ? cook : toolmaker);
        });
    }
}

void SceneGame::unlinkTableItems()
{
    for (const char* tableName : {"TABLE_COOKIE", "TABLE_HANNAH"})
        forEachItemOn(findComponent(tableName), [](KavrinItem* item) { item->setLinkedObject(nullptr); });
}

// Gives each digger a colour from 1 to n, in the order the diggers are built. siteRandomInt leaves
// out its upper bound, hence the + 1.
void SceneGame::drawDiggerTypes(QZ2::QZVector<int>& colours)
{
    const int n = siteInt("NUM_DIGGER_TYPES_FEMALE");
    const int c = numDiggersMale + numDiggersFemale;
    colours.clear();
    colours.resize(c > 0 ? c : 0);
    const int f = siteRandomInt(0, n) + 1;
    if (currentWorld == 1 && currentDay < 3) {
        // The first days show two neighbouring colours; a larger crew takes f.
        for (int i = 0; i < c; ++i)
            colours[i] = f;
        // The neighbour wraps round: with n = 3 and f = 3 the second colour is 1.
        if (c > 1)
            colours[1] = f + 1 > n ? 1 : f + 1;
    } else {
        // The first two diggers share f, so a crew of two or more has a matching pair; the others
        // draw freely unless the day has a single colour.
        for (int i = 0; i < c; ++i)
            colours[i] = (numDiggerColors == 1 || i < 2) ? f : siteRandomInt(0, n) + 1;
    }
    // Shuffled because the colours were given by position: otherwise the pair would stay with the
    // first two diggers built.
    for (int pass = 0; pass < 3; ++pass) {
        for (int i = 0; i < c; ++i)
            std::swap(colours[i], colours[siteRandomInt(0, c)]);
    }
}

// Marks one male and one female digger, in crews of more than three diggers with both kinds. With
// two of each, the male index is 0 or 1 and the female index 2 or 3. placeHeldWorkerAtHole scores
// the pair when they share a hole and clears both marks.
void SceneGame::chooseCrushPair()
{
    if (!siteBool("CRUSH_MATCHING") || numDiggersMale <= 0 || numDiggersFemale <= 0 ||
        numDiggersMale + numDiggersFemale <= 3)
        return;
    const int male = siteRandomInt(0, numDiggersMale);
    const int female = siteRandomInt(numDiggersMale, numDiggersMale + numDiggersFemale);
    if (male < workers.size())
        workers[male]->inCrushPair = true;
    if (female < workers.size())
        workers[female]->inCrushPair = true;
}

// numHolesWithArtifacts[k - 1] is the number of holes that get k artifacts. These counts become a
// shuffled list, one entry for each hole, and the grades are then drawn artifact by artifact.
void SceneGame::distributeArtifacts()
{
    int h = 0;
    for (int count : numHolesWithArtifacts)
        h += count;
    if (h == 0) {
        for (int n = 1; n <= kHoleCount; ++n)
            h += getHole(n, false) ? 1 : 0;
        // With no counts given, every active hole gets three artifacts: five holes make fifteen.
        numHolesWithArtifacts[2] = h;
    }
    QZ2::QZVector<int> list;
    int total = 0;
    for (int k = 1; k <= kHoleCount; ++k) {
        for (int i = 0; i < numHolesWithArtifacts[k - 1]; ++i)
            list.pushBack(k);
        total += k * numHolesWithArtifacts[k - 1];
    }
    for (int i = 0; i < list.size(); ++i)
        std::swap(list[i], list[siteRandomInt(0, list.size())]);
    int gold = numArtifactsGold;
    int silver = numArtifactsSilver;
    int next = 0;
    for (int n = 1; n <= kHoleCount; ++n) {
        KavrinHole* hole = getHole(n, false);
        if (!hole)
            continue;
        int count = 0;
        if (next < list.size()) {
            count = list[next++];
        } else {
            QZ2::Platform::debugLog("", "Warning: " + name + ": HOLE" + std::to_string(n) +
                                            " is active but the artifact counts cover no more holes; it gets none\n");
        }
        int bronzeGiven = 0;
        int silverGiven = 0;
        int goldGiven = 0;
        for (int i = 0; i < count; ++i) {
            // Drawn without putting back. With total 10, gold 2 and silver 3, r of 0 or 1 is gold,
            // 2 to 4 silver and the rest bronze; after a gold, 9 remain with 1 gold. Hence gold
            // and silver never exceed their day's numbers.
            const int r = siteRandomInt(0, total);
            if (r < gold) {
                ++goldGiven;
                --gold;
            } else if (r < gold + silver) {
                ++silverGiven;
                --silver;
            } else {
                ++bronzeGiven;
            }
            --total;
        }
        hole->generateDigSequence(bronzeGiven, silverGiven, goldGiven);
    }
}

void SceneGame::hideOptionalTools()
{
    forEachItemOn(findComponent("TABLE_HANNAH"), [this](KavrinItem* item) {
        // Hidden by visibility only: setShown (false) would have the maker fly it back.
        if ((item->name == "ITEM_BOTTLE" && sprayBottle <= 0) || (item->name == "ITEM_MEDICINE" && !canHypnotize()))
            item->setVisible(false);
    });
}

bool SceneGame::canHypnotize()
{
    // Either chance above zero is enough, but only on a level that has Gneaugood.
    return hasGneaugood && (gneaugoodSettings.chanceHypnotize > 0 || gneaugoodSettings.chanceMassHypnotize > 0);
}

void SceneGame::resetDay()
{
    dayScoreRow = nullptr; // a day played again earns a row of its own
    if (lucy)
        lucy->placeAtHome();
    if (hannah)
        hannah->placeAtHome();
    if (hourglassButton)
        hourglassButton->setEnabled(false);
    if (hasGneaugood && gneaugood) {
        gneaugood->behaviour = Gneaugood::StayingAway;
        gneaugood->resetToDefault();
        gneaugood->tripsMade = 0;
        gneaugood->deedsToday = 0;
        gneaugood->deedsThisTrip = 0;
        gneaugood->activeToday = true;
        gneaugood->setBonkCount(0);
        gneaugood->clicksThisTrip = 0;
        // Run last, so that his state starts from the values just set.
        gneaugood->runState();
    }
    // Slots reserved earlier are marked X; this makes them all free again.
    resetWaitSlots(numDiggersMale + numDiggersFemale, numPickers);
    chooseCrushPair();
    setState(StateDayReset);
    if (clock)
        clock->startDay(totalSeconds);
    // The normal cursor is not counted; the flag is kept by hand.
    cursorRequest.setActive(false);
    cursorRequest.kind = QZ2::MouseCursorCounter::Arrow;
    cursorRequest.setActive(true);
    cursorRequest.active = true;
    funds = 0;
    refreshFundsLabels();
    artifactsFoundToday = 0;
    const KavrinPlayer* player = KavrinPlayer::current();
    // checkNewTrophy compares the trophies for this total with those for the later one, so it must
    // be read before recordDayResult stores the day's finds.
    artifactsAtDayStart = player ? player->totalArtifacts() : 0;
    newTrophy = 0;
    distributeArtifacts();
    hideOptionalTools();
    updateHourglassButton();
}

// Answers null both for a hole that doesn't exist and, unless asked otherwise, for an inactive
// one, so callers can walk all eight numbers with one test.
KavrinHole* SceneGame::getHole(int n, bool includeInactive)
{
    auto* hole = dynamic_cast<KavrinHole*>(findComponent("HOLE" + std::to_string(n)));
    if (!hole || (!includeInactive && hole->startState == KavrinHole::Inactive))
        return nullptr;
    return hole;
}

void SceneGame::dropHoleParts()
{
    for (int n = 1; n <= kHoleCount; ++n) {
        if (KavrinHole* hole = getHole(n, true))
            hole->dropParts();
    }
}

void SceneGame::releaseCast()
{
    // Lucy and Gneaugood let go of their holes while the scene's references still keep them alive.
    if (lucy)
        lucy->setCurrentHole(nullptr, false);
    // The cast gives the template a typed pointer; from a bare nullptr it could not deduce T.
    hold(lucy, static_cast<Lucy*>(nullptr));
    hold(hannah, static_cast<Hannah*>(nullptr));
    if (gneaugood)
        gneaugood->setTargetHole(nullptr);
    hold(gneaugood, static_cast<Gneaugood*>(nullptr));
    hold(cook, static_cast<KavrinGenerator*>(nullptr));
    hold(toolmaker, static_cast<KavrinGenerator*>(nullptr));
}

// Marks each worker for the purge and cuts the links between worker and hole on both sides. The
// list's own reference goes last, so the worker stays alive while the hole's places are emptied.
void SceneGame::releaseWorkers()
{
    for (KavrinWorker* worker : workers) {
        worker->setObsolete(true);
        if (KavrinHole* place = worker->hole) {
            for (QZ2::SmartPtr<KavrinWorker>& slot : place->workerPlaces) {
                if (slot.get() == worker) {
                    worker->hole = nullptr;
                    slot = nullptr;
                }
            }
        }
        worker->release();
    }
    workers.clear();
}
