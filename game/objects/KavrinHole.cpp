/*
 * Runs one dig site from survey to roped-off end. The ground is a string of letters, dirt 'D',
 * rock 'R' and finds 'B', 'S' and 'G'; stepIndex and the meter's depth mark the current one, which
 * decides what the hole asks for. Workers in two places clear dirt and rock; when the last leaves
 * at a find, the artifact is revealed and Lucy treats it with tools, timed by modifier chains that
 * end in onToolWorkDone. Construct first, then call generateDigSequence, which lays the letters
 * and links the balloon. Hole and workers hold each other, so a worker leaves through
 * removeWorker.
 */
#include "game/objects/KavrinHole.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/scene/ModifierDelegate.h"
#include "framework/scene/ModifierFrame.h"
#include "framework/scene/ModifierLocation.h"
#include "framework/scene/Sprite.h"
#include "framework/scenes/Scene.h"
#include "game/common/KVUpgradeHandler.h"
#include "game/common/KavrinGlobals.h"
#include "game/common/WorldTables.h"
#include "game/objects/Gneaugood.h"
#include "game/objects/Hannah.h"
#include "game/objects/KVClickHandler.h"
#include "game/objects/KavrinMeter.h"
#include "game/objects/KavrinReqBalloon.h"
#include "game/objects/KavrinWorker.h"
#include "game/objects/Lucy.h"
#include "game/objects/LevelSite.h"
#include "game/objects/SiteAssets.h"

namespace {
// Registers the class by name during static initialisation, so that the object factory can build a
// hole from a data node.
const QZ2::CreatorRegistration kCreator("KavrinHole", &QZ2::createFromNode<KavrinHole>);

// Dirt letters before one artifact at most, and picks one rock needs at most (the
// pick counter is a signed byte).
constexpr int kDeepestDig = 999;
// 127 is the largest value a signed char holds; picksLeft and the bytes of rockPicks are read back
// through that type, so a larger count would turn negative.
constexpr int kMostPicks = 127;
// Figures less than this share of a figure's width apart overlap by more than a
// quarter of it: one is drawn over the other.
constexpr float kClearDistance = 0.75f;
// The clear rows above a figure's hat and below its shoes in its picture.
constexpr float kBodyMargin = 8.0f;

// The area round a hole at (x, y) where its visitors stand.
QZ2::RectF standRectAt(float x, float y) { return {x - 33.0f, y, 123.0f, 70.0f}; }

// Bronze, silver and gold finds. Dirt, rock and the 0 that layerAt gives outside the sequence all
// answer false.
bool isArtifactLetter(char letter) { return letter == 'B' || letter == 'S' || letter == 'G'; }

// Reads a whole number from the node. A null node, a missing text and a text that does not start
// with a number all come out as 0, so the constructor needs no checks of its own.
int nodeInt(const QZ2::PropertyNode* node, const char* key)
{
    if (!node)
        return 0;
    const std::string text = node->getString(key);
    return text.empty() ? 0 : std::atoi(text.c_str());
}
// The names of one tool's pictures, places and sound. The two place fields are prefixes: constantX
// and constantY add "_X" and "_Y" to them.
struct ToolLook {
    const char* image;
    int upgradeType; // 0: no upgraded look
    const char* place;
    const char* dust;
    const char* dustPlace;
    const char* sound;
};

// Indexed by the tool number that sift, brush and spray pass on as 0, 1 and 2, so the order of the
// rows matters. The upgrade types 8 and 9 are the same ones that siftTime and brushTime ask for.
constexpr ToolLook kTools[3] = {
    {"ITEM_SIFTER", 8, "HOLE_SIFTER", "DUST_SIFT", "HOLE_DUST_SIFT", "SOUND_LUCY_SIFTS"},
    {"ITEM_BRUSH", 9, "HOLE_BRUSH", "DUST_BRUSH", "HOLE_DUST_BRUSH", "SOUND_LUCY_BRUSHES"},
    {"ITEM_BOTTLE", 0, "HOLE_BOTTLE", "DUST_BOTTLE", "HOLE_DUST_BOTTLE", "SOUND_LUCY_SPRAYS"},
};

float constantX(const std::string& prefix) { return static_cast<float>(siteInt(prefix + "_X")); }
float constantY(const std::string& prefix) { return static_cast<float>(siteInt(prefix + "_Y")); }

} // namespace

KavrinHole::KavrinHole(const QZ2::PropertyNode* node) : ClickObject(node)
{
    // Must be settled before buildAt, which registers no path blocks for an inactive hole. Any
    // text other than the two known ones leaves startState at its default.
    if (node && node->hasProperty("startstate")) {
        const std::string text = node->getString("startstate");
        if (text == "inactive")
            startState = Inactive;
        else if (text == "survey")
            startState = Survey;
    }
    buildAt(static_cast<float>(nodeInt(node, "x")), static_cast<float>(nodeInt(node, "y")));
}

KavrinHole::~KavrinHole()
{
    // The balloon lives in the scene's balloon layer, away from the hole: retire it
    // with the hole. The meter is a child and goes with the hole's subtree.
    if (balloon)
        balloon->setObsolete(true);
    // Comes after the balloon is retired, because it clears the balloon pointer.
    dropParts();
}

bool KavrinHole::hitTest(float px, float py)
{
    // The left and top edges belong to the hole, the right and bottom ones do not, so a point on
    // the border of two touching areas hits one of them, not both.
    const QZ2::RectF r = hitRect();
    return px >= r.x && px < r.x + r.width && py >= r.y && py < r.y + r.height;
}

bool KavrinHole::isHoverable() { return true; }

bool KavrinHole::glowsOnHover() { return true; }

QZ2::Point_t<float> KavrinHole::getStandPoint(int visitorKind) { return standPointFor(visitorKind); }

QZ2::Point_t<float> KavrinHole::standPointFor(int visitorKind) const { return standPointAt(x, y, visitorKind); }

// Gives the spot where a visitor of the given kind stands. Kinds 0 and 1 are also the numbers of
// the two worker places, and standBlockRect and isPlaceCrowded rely on that. For a hole at (100,
// 200) the area is 123 by 70 from (67, 200): kind 0 stands at (64, 240) and kind 1 at (193, 238).
QZ2::Point_t<float> KavrinHole::standPointAt(float holeX, float holeY, int visitorKind)
{
    const QZ2::RectF r = standRectAt(holeX, holeY);
    switch (visitorKind) {
    case 0:
    case 5:
        return {r.x - 3.0f, r.y + 40.0f};
    case 1:
        return {r.x + r.width + 3.0f, r.y + r.height * 0.75f - 14.5f};
    case 6:
        // Hannah handing Lucy a tool: behind the pit's right part, her feet right of
        // the find and a figure's width from Lucy and from a digger at the next
        // hole's left place (holes 190 apart, his stroke 16 px towards her).
        return {r.x + 101.0f, r.y + 14.0f};
    case 2:
        return {r.x + r.width * 0.5f, r.y + 14.0f};
    case 3:
        return {r.x + r.width * 0.5f, r.y};
    case 4:
        return {r.x + r.width / 3.0f, r.y + r.height + 5.0f};
    // An unknown kind gets the origin, not an error, so a new kind of visitor needs its own case
    // here.
    default:
        return {0.0f, 0.0f};
    }
}

// Builds the pictures, path blocks, balloon and meter. The node itself carries the back picture,
// which is moved by (dx, dy) from the given place, so x and y of the hole include that shift from
// here on.
void KavrinHole::buildAt(float px, float py)
{
    std::string backName;
    std::string tileName;
    pickGroundImages(backName, tileName);
    std::string section;
    getWorldSection(section, currentWorld);
    const int dx = siteInt("HOLE_BACK_DELTA_X");
    const int dy = siteInt("HOLE_BACK_DELTA_Y");
    setImage(siteImage(backName, section));
    setPosition(px + static_cast<float>(dx), py + static_cast<float>(dy));

    // The child takes the shift back, since its position counts from the parent: px + dx - dx puts
    // the pit itself exactly at px.
    holeSprite = new QZ2::Sprite(static_cast<float>(-dx), static_cast<float>(-dy), siteImage("HOLES_HOLE1"));
    QZ2::GameNode::addChild(holeSprite.get(), this);
    tileSprite = new QZ2::Sprite(0.0f, 0.0f, siteImage(tileName, section));
    QZ2::GameNode::addChild(tileSprite.get(), this);

    // The rectangles are worked out from x and y, so this has to follow setPosition. The index of
    // each stand block is kept so that enableStandBlock can switch it as workers come and go.
    if (startState != Inactive) {
        if (LevelSite* level = activeLevel()) {
            const QZ2::RectF block = pathBlockRect();
            level->pathFinder.appendBlock(block.x, block.y, block.width, block.height, true);
            for (int place = 0; place < 2; ++place) {
                const QZ2::RectF stand = standBlockRect(place);
                standBlocks[place] = level->pathFinder.appendBlock(stand.x, stand.y, stand.width, stand.height, false);
            }
        }
    }

    // Unlike the meter, the balloon is not linked to the hole here. generateDigSequence puts it
    // into the scene's balloon layer once the marker can be found.
    balloon = new KavrinReqBalloon(static_cast<float>(siteInt("DIGGER_REQBALLOON_LEFT_ONEP_X")),
                                   static_cast<float>(siteInt("DIGGER_REQBALLOON_LEFT_ONEP_Y")),
                                   siteImage("REQ_SPEECH_LEFT_1P"));
    balloon->setHole(this);
    balloon->setVisible(false);
    meter = new KavrinMeter(static_cast<float>(siteInt("HOLE_METER_X")), static_cast<float>(siteInt("HOLE_METER_Y")),
                            siteImage("METER_BACKGROUND"));
    meter->setHole(this);
    meter->setVisible(false);
    QZ2::GameNode::addChild(meter.get(), this);

    setFrame(0);
    updateLook();
    servedThisRound[0] = servedThisRound[1] = false;
}

// Picks one of three back pictures and one of three tiles for the current world. The upper bound
// of siteRandomInt is not drawn, so (1, 4) gives 1, 2 or 3.
void KavrinHole::pickGroundImages(std::string& backName, std::string& tileName)
{
    std::string world;
    getWorldName(currentWorld, world);
    const int n = siteRandomInt(1, 4);
    const int m = siteRandomInt(1, 4);
    backName = "HOLES_" + world + "_BACK" + std::to_string(n);
    tileName = "HOLES_" + world + "_TILE" + std::to_string(m);
}

// Lays out a fresh sequence with one segment per artifact, each a run of dirt that ends in the
// artifact's letter, then resets the progress, the workers and the look. Negative counts are taken
// as 0; with no artifacts the sequence is empty and the layer tests all answer no.
void KavrinHole::generateDigSequence(int bronze, int silver, int gold)
{
    LevelSite* level = activeLevel();
    // The level's depths are data: a negative one would give a segment without its
    // artifact's letter, a huge one a buffer of gigabytes.
    const int minDepth = std::clamp(level ? level->minExcavationDepth : 0, 0, kDeepestDig);
    const int maxDepth = std::clamp(level ? level->maxExcavationDepth : 0, 0, kDeepestDig);
    bronze = std::max(bronze, 0);
    silver = std::max(silver, 0);
    gold = std::max(gold, 0);
    std::vector<int> lengths(static_cast<size_t>(bronze + silver + gold));
    int total = 0;
    for (int& length : lengths) {
        // The draw adds to the least depth, and the last 1 is the artifact's own letter. With
        // depths 3 to 5 the draw is 0, 1 or 2, giving a segment of 4 to 6 letters, so 3 to 5 of
        // dirt.
        length = siteRandomInt(0, maxDepth - minDepth + 1) + minDepth + 1;
        total += length;
    }
    // Everything starts as dirt; the loop below overwrites the last letter of each segment. With
    // lengths 4 and 3 the artifacts land at indexes 3 and 6.
    digSequence.assign(static_cast<size_t>(total), 'D');
    sequenceLength = total;
    int end = 0;
    for (int length : lengths) {
        end += length;
        // Gold is the fallback, so it turns up only when bronze and silver are used up and lies
        // deepest. While both others remain, bronze comes in 6 draws of 10. Each choice lowers its
        // own count, so the totals asked for are met exactly.
        char letter = 'G';
        if (bronze > 0 && silver > 0)
            letter = siteRandomInt(0, 10) < 6 ? 'B' : 'S';
        else if (bronze > 0)
            letter = 'B';
        else if (silver > 0)
            letter = 'S';
        (letter == 'B' ? bronze : letter == 'S' ? silver : gold) -= 1;
        digSequence[static_cast<size_t>(end - 1)] = letter;
    }
    // The rock counters are cleared before placeRocks, which may return early and would otherwise
    // leave the rocks of a former sequence in force.
    stepIndex = 0;
    rockIndex = 0;
    picksLeft = 0;
    rockCount = 0;
    rockPicks.clear();
    placeRocks();
    stepsDone = 0;
    celebrationsDone = 0;
    if (meter)
        meter->depth = 0.0f;
    // The letters and stepIndex are already in place, because a change to Active picks its request
    // sound from the current layer.
    setHoleState(startState);
    for (QZ2::SmartPtr<KavrinWorker>& place : workerPlaces) {
        if (place)
            removeWorker(place.get());
    }
    setFrame(0);
    updateLook();

    auto* scene = dynamic_cast<QZ2::Scene*>(level);
    QZ2::Sprite* marker = scene ? scene->findComponent("BALLOON_Z_ORDER_START") : nullptr;
    // Linking moves a linked balloon and keeps the tree's one reference.
    if (balloon && marker)
        QZ2::GameNode::insertAfter(balloon.get(), marker);
}

// Turns some dirt letters into rocks and draws the number of picks for each. rockPicks is filled
// in the order of placing and used up in the order of digging, so an entry does not belong to a
// fixed position.
void KavrinHole::placeRocks()
{
    LevelSite* level = activeLevel();
    if (!level || level->maxRocksPerHole <= 0)
        return;
    const float chance = siteRandomFloat();
    // A least count above 0 forces rocks whatever the draw says. With a least count of 0 and a
    // chance of 0.3, a draw of 0.3 or more leaves the hole without any.
    if (level->rockChancePerHole <= chance && level->minRocksPerHole == 0)
        return;
    // A rock takes a dirt letter: more than the sequence's letters never find a place.
    const int minRocks = std::clamp(level->minRocksPerHole, 1, std::max(sequenceLength, 1));
    const int maxRocks = std::clamp(level->maxRocksPerHole, 1, std::max(sequenceLength, 1));
    // The 1 makes the greatest count possible, as the upper bound is not drawn. Both limits were
    // raised to at least 1, so past this point there is a rock to try for.
    rockCount = siteRandomInt(minRocks, maxRocks + 1);
    // Rocks that find no place keep a zero count of picks.
    rockPicks.assign(static_cast<size_t>(rockCount) + 1, '\0');
    int placed = 0;
    for (int i = 0; i < rockCount; ++i) {
        int found = -1;
        // Random tries instead of a search: three per letter of the sequence, then the rock counts
        // as having no place. The limit keeps a crowded sequence from looping for ever.
        for (int attempt = 0; attempt < 3 * sequenceLength && found < 0; ++attempt) {
            const int position = siteRandomInt(0, sequenceLength);
            if (layerAt(position) == 'D' && rockFits(position))
                found = position;
        }
        // One failure ends the placing for all rocks still to come. The entries they would have
        // used stay 0.
        if (found < 0)
            break;
        digSequence[static_cast<size_t>(found)] = 'R';
        const int picks = siteRandomInt(std::clamp(level->minPicksPerRock, 0, kMostPicks),
                                        std::clamp(level->maxPicksPerRock, 0, kMostPicks) + 1);
        rockPicks[static_cast<size_t>(i)] = static_cast<char>(picks);
        ++placed;
    }
    // Loads the count for the first rock to be reached; pickStroke loads each later one as it
    // clears the rock before it.
    if (placed > 0) {
        rockIndex = 0;
        picksLeft = static_cast<signed char>(rockPicks[0]);
    }
}

// Tells whether a rock may stand at the position. In DDDDDDB only 0 and 5 pass: at 0 nothing lies
// to the left and five letters of dirt to the right, while at 1 a single letter would be left
// over.
bool KavrinHole::rockFits(int position) const
{
    // Each side must either end at once or offer five dirt letters: a rock never
    // leaves a run of one to four letters of dirt on either side.
    for (const int step : {-1, 1}) {
        // Counting stops at 5, since a longer run makes no difference. The ends of the sequence, a
        // rock and an artifact all end a run.
        int run = 0;
        for (int p = position + step; run < 5 && p >= 0 && p < sequenceLength && layerAt(p) == 'D'; p += step)
            ++run;
        if (run != 0 && run != 5)
            return false;
    }
    return true;
}

// Like its two neighbours, holds in Worked as well as Active, so a hole keeps its layer while
// somebody is busy there. Survey, Inactive and Finished have no layer in this sense.
bool KavrinHole::isDirtLayer() const
{
    return (holeState == Active || holeState == Worked) && sequenceLength > 0 && currentLayer() == 'D';
}

bool KavrinHole::isRockLayer() const
{
    return (holeState == Active || holeState == Worked) && sequenceLength > 0 && currentLayer() == 'R';
}

bool KavrinHole::isAtArtifact() const
{
    return (holeState == Active || holeState == Worked) && sequenceLength > 0 && isArtifactLetter(currentLayer());
}

bool KavrinHole::needsDigger() const { return workerCount() < 2 && isDirtLayer(); }

bool KavrinHole::needsPicker() const { return workerCount() < 2 && isRockLayer(); }

// What the empty hole itself asks for. A hole in state Worked asks for nothing, although it still
// has a current layer.
int KavrinHole::currentRequest() const
{
    if (holeState != Active)
        return RequestNothing;
    if (isAtArtifact())
        return RequestLucy;
    if (isRockLayer())
        return RequestPicker;
    if (isDirtLayer())
        return RequestDigger;
    return RequestNothing;
}

// The one checked way into the sequence: outside it the answer is 0, which matches no layer
// letter, so callers may look past either end.
char KavrinHole::layerAt(int index) const
{
    if (index < 0 || index >= sequenceLength || index >= static_cast<int>(digSequence.size()))
        return 0;
    return digSequence[static_cast<size_t>(index)];
}

// The layer at the bottom of the pit as it is now. Four units of meter depth make one letter: at
// depth 10 the product is 2.5, cut to 2, so the letter two after stepIndex counts.
char KavrinHole::currentLayer() const
{
    return layerAt(stepIndex + static_cast<int>(std::trunc(meterDepth() * 0.25f)));
}

// Copies at most 40 letters, starting offset letters from stepIndex, and returns how many there
// were. A start outside the sequence leaves out empty.
int KavrinHole::upcomingLayers(std::string& out, int offset) const
{
    out.clear();
    for (int i = stepIndex + offset; i >= 0 && i < sequenceLength && out.size() < 40; ++i)
        out.push_back(layerAt(i));
    return static_cast<int>(out.size());
}

// Looks strictly after the given index, so -1 searches the whole sequence. When nothing is found
// the result is -1 and letter keeps its old value.
int KavrinHole::nextArtifactAfter(int index, char& letter) const
{
    for (int i = std::max(index + 1, 0); i < sequenceLength; ++i) {
        if (isArtifactLetter(layerAt(i))) {
            letter = layerAt(i);
            return i;
        }
    }
    return -1;
}

// Turns dug depth into progress: stepIndex moves to the next letter that is not dirt and the depth
// goes back to 0. It passes the whole run whatever the depth says, so it is meant for a run that
// has been dug through.
void KavrinHole::clearDugDirt()
{
    const int dug = static_cast<int>(std::trunc(meterDepth() * 0.25f));
    while (stepIndex < sequenceLength && layerAt(stepIndex) == 'D')
        ++stepIndex;
    // currentLayer adds the depth to stepIndex. Left standing, it would count the same dirt twice
    // and point beyond the rock or artifact just reached.
    if (dug != 0 && meter)
        meter->depth = 0.0f;
    tellMeter();
    updateLook();
}

// One blow at a rock. With picksLeft at 3 the third blow clears it; a rock with a count of 0 goes
// at the first. The layer test includes the meter's depth but the step is taken from stepIndex, so
// clearDugDirt has to come first.
void KavrinHole::pickStroke()
{
    if (isRockLayer()) {
        picksLeft = static_cast<signed char>(picksLeft - 1);
        if (picksLeft <= 0) {
            ++rockIndex;
            // Past the last rock the count is 0, which also keeps the index inside rockPicks.
            picksLeft = rockIndex < rockCount ? static_cast<signed char>(rockPicks[static_cast<size_t>(rockIndex)]) : 0;
            ++stepIndex;
            tellMeter();
        }
    }
    updateLook();
}

// Ends the work on an artifact, passes its letter and either opens the next segment or finishes
// the hole.
void KavrinHole::completeStep()
{
    // Has to come before setHoleState, whose sound depends on the letter now current.
    ++stepIndex;
    tellMeter();
    LevelSite* level = activeLevel();
    if (stepIndex < sequenceLength) {
        setHoleState(Active);
        if (level)
            level->announceWork();
    } else {
        // Set before the level is asked, so that this hole counts among the finished ones. The
        // last hole then leaves out its own sound, as allHolesFinished is already true.
        setHoleState(Finished);
        if (!level || !level->allHolesFinished())
            playSiteSound("SOUND_HOLE_FINISHED");
        if (level)
            level->checkAllHolesFinished();
    }
    // holeFrame builds on this count, so it goes up before updateLook deepens the pit.
    ++stepsDone;
    removeArtifact();
    updateLook();
}

// Changes the state and, where a hole opens up again, plays the sound for what it needs. Nothing
// sounds when it was Inactive or already Active, so repeated calls with Active are silent, nor
// while Lucy is at this hole.
void KavrinHole::setHoleState(State newState)
{
    const State old = holeState;
    // Assigned before the request is looked up: currentRequest answers nothing in any state but
    // Active.
    holeState = newState;
    LevelSite* level = activeLevel();
    if (old == Inactive || old == Active || newState != Active || (level && level->isLucysCurrentHole(this)))
        return;
    switch (currentRequest()) {
    case RequestLucy:
        playSiteSound("SOUND_HOLE_REQUEST_LUCY");
        break;
    case RequestPicker:
        playSiteSound("SOUND_HOLE_REQUEST_PICKER");
        break;
    case RequestDigger:
        playSiteSound("SOUND_HOLE_REQUEST_DIGGER");
        break;
    default:
        break;
    }
}

// Brings every picture into line with the state and can be called at any time. The meter is hidden
// first and comes back only for Active and Worked, so the other states need not deal with it.
void KavrinHole::updateLook()
{
    if (meter)
        meter->setVisible(false);
    switch (holeState) {
    case Inactive:
        setVisible(false);
        return;
    case Finished:
        setVisible(true);
        // Built once; later calls find the ropes in place and do not stack a second picture on the
        // hole.
        if (!ropesSprite) {
            ropesSprite = new QZ2::Sprite(static_cast<float>(siteInt("HOLE_ROPES_X")),
                                          static_cast<float>(siteInt("HOLE_ROPES_Y")), siteImage("HOLES_FINISHED_ROPES"));
            QZ2::GameNode::addChild(ropesSprite.get(), this);
        }
        if (holeSprite) {
            holeSprite->setImage(siteImage("HOLES_HOLE1"));
            holeSprite->setFrame(std::max(holeSprite->getFrameCount(), 1) - 1);
            holeSprite->setVisible(true);
        }
        if (balloon)
            balloon->setVisibleWithIcons(false);
        return;
    case Survey:
        setVisible(true);
        if (holeSprite) {
            holeSprite->setImage(siteImage("HOLES_SURVEY"));
            holeSprite->setFrame(0);
            holeSprite->setVisible(true);
        }
        return;
    case Active:
    case Worked: {
        const int frame = holeFrame();
        setVisible(true);
        if (holeSprite) {
            holeSprite->setImage(siteImage("HOLES_HOLE1"));
            holeSprite->setFrame(frame);
            holeSprite->setVisible(true);
        }
        refreshRequest();
        if (meter) {
            meter->rebuildStrip();
            meter->setVisible(true);
        }
        return;
    }
    }
}

// An untouched hole shows frame 0, or 1 once somebody works there; after that it is one frame more
// than the finished steps. The last frame is the limit: with 6 frames, 7 finished steps would ask
// for 8 and get 5.
int KavrinHole::holeFrame() const
{
    const int frame = stepsDone == 0 && stepIndex == 0 ? (workerCount() > 0 ? 1 : 0) : stepsDone + 1;
    const int frames = holeSprite ? std::max(holeSprite->getFrameCount(), 1) : 1;
    return std::min(frame, frames - 1);
}

// Plays the survey flag without end. An earlier flap is ended first, so that two animations never
// drive the same sprite.
void KavrinHole::flapSurveyFlag()
{
    endHeldAnimation(flagAnimation);
    QZ2::ModifierContainer* container = newSiteContainer();
    if (!container || !holeSprite)
        return;
    flagAnimation = container;
    QZ2::Modifier* flap = newEndlessFrameAnimation(siteInt("TIME_HOLE_FLAG_FLAP_FRAMERATE"), QZ2::ModifierFrame::Forward);
    flap->setClient(holeSprite.get());
    QZ2::Modifier::addChild(flap, container);
}

void KavrinHole::onSurveyed()
{
    // Opens the hole after the survey. The flap must end before updateLook, because both set
    // frames of holeSprite and the flag's would go on changing the pit's picture.
    setHoleState(Active);
    endHeldAnimation(flagAnimation);
    updateLook();
    LevelSite* level = activeLevel();
    if (!level)
        return;
    level->announceWork();
    if (level->pendingTutorialStep() == 4)
        level->showTutorial(5, true);
}

// The arrow pulses and the sparkles show only while the current layer is an artifact. Called
// whenever stepIndex has moved, so that they also stop in time.
void KavrinHole::tellMeter()
{
    if (!meter)
        return;
    const bool atArtifact = isAtArtifact();
    meter->pulseArrow(atArtifact);
    meter->showSparkles(atArtifact);
}

float KavrinHole::meterDepth() const { return meter ? meter->depth : 0.0f; }

// The obstacle for routes: as wide as the standing area but starting 14 px lower, so that visitor
// kinds 2 and 6 stand on its upper edge and kind 3 above it.
QZ2::RectF KavrinHole::pathBlockRect() const { return {x - 33.0f, y + 14.0f, 123.0f, 60.0f}; }

QZ2::RectF KavrinHole::standRect() const { return standRectAt(x, y); }

// The ground that a worker at the given place takes up for the path finder. For a hole at (100,
// 200), place 0 covers x from 34 to 104 and place 1 from 188 to 238.
QZ2::RectF KavrinHole::standBlockRect(int place)
{
    const QZ2::Point_t<float> p = getStandPoint(place);
    return place == 0 ? QZ2::RectF{p.x - 30.0f, p.y, 70.0f, 25.0f} : QZ2::RectF{p.x - 5.0f, p.y, 50.0f, 25.0f};
}

QZ2::RectF KavrinHole::hitRect() const { return {x - 10.0f, y - 10.0f, 130.0f, 70.0f}; }

int KavrinHole::workerCount() const { return (workerPlaces[0] ? 1 : 0) + (workerPlaces[1] ? 1 : 0); }

int KavrinHole::freeWorkerPlace() const { return freePlaceFor(nullptr); }

// Returns the place the newcomer would get, or -1 when both are taken or the free one is still
// crowded. The newcomer may be null, as in freeWorkerPlace; his stroke then counts as 0.
int KavrinHole::freePlaceFor(const KavrinWorker* newcomer) const
{
    // The first empty place, as ever; while its leaver still stands on it the hole
    // takes nobody (the other place would change who stands where, and the routes
    // round the holes with it).
    for (int i = 0; i < 2; ++i) {
        if (!workerPlaces[i])
            return isPlaceCrowded(i, newcomer) ? -1 : i;
    }
    return -1;
}

bool KavrinHole::isPlaceCrowded(int place, const KavrinWorker* newcomer) const
{
    // Without a running level there is nobody who could be in the way.
    const LevelSite* level = activeLevel();
    if (!level)
        return false;
    // A worker leaves a place as he starts walking off it: until he is clear of it,
    // one put there would be drawn over him, the newcomer's stroke as wide as drawn.
    const QZ2::Point_t<float> stand = standPointFor(place);
    const float reach = newcomer ? newcomer->strokeReach() : 0.0f;
    for (int i = 0; i < level->workers.size(); ++i) {
        const KavrinWorker* other = level->workers[i];
        if (!other || other == newcomer || other == level->heldWorker || placeOf(other) >= 0 || !other->visible ||
            other->state != KavrinCharacter::StateWalking)
            continue;
        // With a leaver 80 px wide and a reach of 16, the place stays closed until he is 0.75 * 80
        // + 16 = 76 px away sideways, or his own height away up or down.
        if (std::abs(other->getX() - stand.x) < kClearDistance * other->getWidth() + reach &&
            std::abs(other->getY() - stand.y) < other->getHeight())
            return true;
    }
    // Lucy stepping off the place after her survey, Hannah and the thief at the hole
    // or on their way there: a worker there would stand on them or be drawn over
    // their bodies (the middle half of the width, head to feet, less the pictures'
    // 8 px of clear margin). Where they wait (homes, tables) is clear of every place.
    const auto over = [&](const KavrinCharacter& boss, QZ2::Point_t<float> at) {
        // Two tests joined: closer than a body's width in a straight line, or overlapping in the
        // box of half the width to either side and the height less the margin. The second catches
        // somebody standing almost straight above or below.
        const float dx = std::abs(at.x - stand.x), dy = std::abs(at.y - stand.y);
        return std::hypot(dx, dy) < boss.getWidth() ||
               (dx < boss.getWidth() * 0.5f && dy < boss.getHeight() - kBodyMargin);
    };
    const Hannah* hannah = level->hannah;
    const Gneaugood* thief = level->hasGneaugood ? level->gneaugood : nullptr;
    for (const KavrinCharacter* boss : {static_cast<const KavrinCharacter*>(level->lucy),
                                        static_cast<const KavrinCharacter*>(hannah),
                                        static_cast<const KavrinCharacter*>(thief)}) {
        if (!boss || !boss->visible)
            continue;
        // For Hannah and the thief the end of a walk counts as well as the present spot, so nobody
        // is put where they are about to arrive. Lucy counts only where she is now; addWorker
        // calls off her trip instead.
        if (over(*boss, {boss->getX(), boss->getY()}) ||
            (boss != level->lucy && boss->state == KavrinCharacter::StateWalking && over(*boss, boss->walkEnd)))
            return true;
    }
    return false;
}

// The place a worker holds at this hole, or -1 for a stranger or null. Being on the way off counts
// as holding none.
int KavrinHole::placeOf(const KavrinWorker* worker) const
{
    for (int i = 0; i < 2; ++i) {
        if (worker && workerPlaces[i].get() == worker)
            return i;
    }
    return -1;
}

// Null both for a worker who is not at this hole and for one who works alone.
KavrinWorker* KavrinHole::otherWorker(KavrinWorker* worker) const
{
    const int place = placeOf(worker);
    return place < 0 ? nullptr : workerPlaces[1 - place].get();
}

// Counts the workers who are neither dizzy nor hypnotized.
int KavrinHole::alertWorkerCount() const
{
    int count = 0;
    for (const QZ2::SmartPtr<KavrinWorker>& worker : workerPlaces) {
        if (worker && worker->activity != KavrinWorker::ActivityDizzy &&
            worker->activity != KavrinWorker::ActivityHypnotized)
            ++count;
    }
    return count;
}

bool KavrinHole::isMirroredPlace(const KavrinWorker* worker) const
{
    return worker && workerPlaces[1].get() == worker && worker->state != 1;
}

// A second worker must be of the same type as the first, so a digger and a picker never share a
// hole. A full hole refuses through freePlaceFor, which then gives -1.
bool KavrinHole::acceptsWorker(KavrinWorker* worker)
{
    if (!worker)
        return false;
    if (workerCount() == 1) {
        const KavrinWorker* other = workerPlaces[0] ? workerPlaces[0].get() : workerPlaces[1].get();
        if (other->getTypeRecord()->name != worker->getTypeRecord()->name)
            return false;
    }
    return worker->canWorkAt(this) && freePlaceFor(worker) >= 0;
}

void KavrinHole::enableStandBlock(int place, bool on)
{
    LevelSite* level = activeLevel();
    if (level && standBlocks[place] >= 0)
        level->pathFinder.enableBlock(standBlocks[place], on);
}

// Does nothing when no place is open, so acceptsWorker should be asked beforehand. From here on
// hole and worker hold each other, until removeWorker or dropParts cuts the link.
void KavrinHole::addWorker(KavrinWorker* worker)
{
    const int place = freePlaceFor(worker);
    if (!worker || place < 0)
        return;
    workerPlaces[place] = worker;
    worker->hole = this;
    enableStandBlock(place, true);
    // Lucy on her way here (the thief took the find she was coming for) would stand
    // on the worker's place: the hole is no longer hers.
    if (LevelSite* level = activeLevel(); level && level->lucy)
        level->lucy->giveUpHole(this);
}

// Cuts both links between hole and worker. A worker who is not at this hole is ignored, which
// makes a second call harmless.
void KavrinHole::removeWorker(KavrinWorker* worker)
{
    const int place = placeOf(worker);
    if (place < 0)
        return;
    // The worker may hold the last reference to this hole, and the place the last
    // one to the worker.
    const QZ2::SmartPtr<KavrinHole> self(this);
    const QZ2::SmartPtr<KavrinWorker> leaving(worker);
    workerPlaces[place] = nullptr;
    worker->hole = nullptr;
    // The place is already empty, so this is true for the last one out. Only then does the hole
    // open again and show a find, since revealArtifact would otherwise put it under the feet of a
    // partner.
    if (workerCount() == 0) {
        setHoleState(Active);
        if (isAtArtifact())
            revealArtifact();
    }
    enableStandBlock(place, false);
    // Needed even when a partner stays, as the leaver's request is still in the balloon.
    refreshRequest();
}

// Lets go of the workers who have nothing left to wait for. Request codes from RequestFood upwards
// are needs of the worker himself; the lower ones belong to the hole and do not keep him here.
void KavrinHole::releaseWorkersWithoutNeed()
{
    LevelSite* level = activeLevel();
    // Once the time is up nobody brings food or drink to a hole: an open need would
    // keep its worker there for good, so it is dropped and the worker goes too.
    const bool timeUp = level && level->isTimeUp();
    for (int i = 0; i < 2; ++i) {
        // A counted copy: the worker is still used after removeWorker has emptied his place.
        const QZ2::SmartPtr<KavrinWorker> worker = workerPlaces[i];
        if (!worker || (worker->request >= RequestFood && !timeUp))
            continue;
        // One still on his way here is let go by his own arrival: turned round in
        // mid-walk he stopped where he stood, off the hole and out of the wait area.
        if (worker->state == KavrinCharacter::StateWalking)
            continue;
        if (worker->request >= RequestFood) {
            worker->request = RequestNothing;
            worker->requestDetail = RequestNothing;
        }
        // Off the hole first: his place's stand block goes off, so the route away
        // does not start inside it (and wander the router's leg limit through).
        removeWorker(worker.get());
        if (level)
            level->sendWorkerOffHole(worker.get());
    }
}

// Clears the hole and opens it for whatever comes next. Each worker gets his walk before he loses
// his place.
void KavrinHole::sendAllWorkersAway()
{
    const QZ2::SmartPtr<KavrinHole> self(this);
    LevelSite* level = activeLevel();
    for (int i = 0; i < 2; ++i) {
        const QZ2::SmartPtr<KavrinWorker> worker = workerPlaces[i];
        if (!worker)
            continue;
        if (level)
            level->walkWorkerToWaitArea(worker.get());
        removeWorker(worker.get());
    }
    // The end of removeWorker covers this only if somebody was here. For an empty hole these calls
    // do the work; otherwise they change nothing, as setHoleState is silent from Active to Active
    // and revealArtifact keeps an existing find.
    celebrationsDone = 0;
    setHoleState(Active);
    if (level)
        level->announceWork();
    if (isAtArtifact())
        revealArtifact();
    updateLook();
}

// Sends off those who are held up at the hole, apart from the given worker: dizzy, eating,
// drinking, or asking for a particular item. Anyone still fit to work stays.
void KavrinHole::sendOtherWorkersAway(KavrinWorker* worker)
{
    const QZ2::SmartPtr<KavrinHole> self(this);
    LevelSite* level = activeLevel();
    for (int i = 0; i < 2; ++i) {
        const QZ2::SmartPtr<KavrinWorker> other = workerPlaces[i];
        if (!other || other.get() == worker)
            continue;
        const int activity = other->activity;
        const bool busy = activity == KavrinWorker::ActivityDizzy || activity == KavrinWorker::ActivityDrinking ||
                          activity == KavrinWorker::ActivityEating ||
                          (activity == KavrinWorker::ActivityAsking && other->requestDetail != 0);
        if (!busy)
            continue;
        other->endActivityAnimation();
        if (level)
            level->walkWorkerToWaitArea(other.get());
        removeWorker(other.get());
    }
}

// Waits until everyone at the hole has finished cheering. With two workers the first call makes 1
// of 2 and nothing happens; the second makes 2 and both leave together.
void KavrinHole::onCelebrationDone()
{
    ++celebrationsDone;
    if (celebrationsDone == workerCount())
        sendAllWorkersAway();
}

// Starts or ends the panic of the workers. Hypnotized and dizzy ones are passed over at the start,
// and at the end only those who did panic recover, so the other conditions survive it.
void KavrinHole::panicWorkers(bool on)
{
    LevelSite* level = activeLevel();
    bool changed = false;
    for (const QZ2::SmartPtr<KavrinWorker>& worker : workerPlaces) {
        if (!worker)
            continue;
        const int former = worker->activity;
        if (on) {
            if (former == KavrinWorker::ActivityHypnotized || former == KavrinWorker::ActivityDizzy)
                continue;
            worker->activity = KavrinWorker::ActivityPanicking;
            if (level && level->state == LevelSite::StatePlaying) {
                worker->markWaitStart();
                worker->stopActions();
                worker->endActivityAnimation();
                worker->startIdleAnimation();
                // The panic broke off the meal, so the worker is given a new need instead of
                // counting as served.
                if (former == KavrinWorker::ActivityEating || former == KavrinWorker::ActivityDrinking)
                    worker->scheduleNeed(worker->getGender(), nullptr);
            } else {
                worker->endIdleModifier();
            }
        } else {
            if (former != KavrinWorker::ActivityPanicking)
                continue;
            worker->endIdleModifier();
            worker->recover();
        }
        changed = true;
    }
    // Panicking workers have no request in the balloon, so it has to be worked out again in both
    // directions.
    if (changed)
        refreshRequest();
}

// Decides what the balloon shows, in this order: the tools Lucy wants when she is at this hole,
// the hole's own request when nobody works here, or the request of each worker by place. Returns
// what the balloon reports back, false without one.
bool KavrinHole::refreshRequest()
{
    LevelSite* level = activeLevel();
    Lucy* lucy = level ? level->lucy : nullptr;
    int requests[2] = {RequestNothing, RequestNothing};
    if (lucy && lucy->currentHole.get() == this) {
        if (lucy->activity == Lucy::ActivityWaitingForTools || lucy->activity == Lucy::ActivityUsingTool) {
            requests[0] = lucy->wantedRequests[0];
            requests[1] = lucy->wantedRequests[1];
        }
    } else if (workerCount() == 0) {
        // After the time is up an idle hole asks only for Lucy, and only when she is
        // already on her way.
        if (!level || level->state < LevelSite::StateTimeUp ||
            (holeState == Active && isAtArtifact() && level->isLucysHole(this)))
            requests[0] = currentRequest();
    } else {
        const Gneaugood* thief = level && level->hasGneaugood ? level->gneaugood : nullptr;
        for (int i = 0; i < 2; ++i) {
            const KavrinWorker* worker = workerPlaces[i].get();
            // While the thief is after this hole its workers show nothing.
            if (!worker || (thief && thief->targetHole.get() == worker->hole.get()))
                continue;
            int value = RequestNothing;
            switch (worker->activity) {
            case KavrinWorker::ActivityNone:
            case KavrinWorker::ActivityDigging:
            case KavrinWorker::ActivityAsking:
            case KavrinWorker::ActivityDizzy:
                value = worker->request;
                break;
            case KavrinWorker::ActivityHypnotized:
                value = RequestMedicine;
                break;
            default:
                continue;
            }
            // Food and drink are only kinds of need; the detail names the very item wanted, and
            // that is what gets shown.
            requests[i] = (value == RequestFood || value == RequestDrink) ? worker->requestDetail : value;
        }
    }
    if (!balloon)
        return false;
    balloon->setPosition(x, y);
    return balloon->showRequests(requests[0], requests[1]);
}

// True for a hole to survey or a find to treat, as long as no worker is in the way.
bool KavrinHole::waitsForLucy() const
{
    if (workerCount() > 0)
        return false;
    return holeState == Survey || (holeState == Active && isAtArtifact());
}

// Tells whether the hole would take the object now, without changing it. For an item, which
// becomes the index of the request or worker it serves; for Lucy herself and on refusal at the
// worker loop it keeps its old value.
bool KavrinHole::acceptsDelivery(ClickObject* object, int& which)
{
    if (!object)
        return false;
    if (object->isKindOf(kv::types::Lucy))
        return waitsForLucy();
    LevelSite* level = activeLevel();
    Lucy* lucy = level ? level->lucy : nullptr;
    if (lucy && lucy->currentHole.get() == this)
        return lucy->findWantedRequest(object, which);
    for (int i = 0; i < 2; ++i) {
        KavrinWorker* worker = workerPlaces[i].get();
        // servedThisRound stops one worker from taking two items in the same hand-over. With two
        // workers wanting the same item, the first goes to place 0 and the second to place 1.
        if (worker && worker->activity != KavrinWorker::ActivityPanicking && worker->wantsItem(object) &&
            !servedThisRound[i]) {
            which = i;
            return true;
        }
    }
    return false;
}

// Hands the object over and tells whether it was taken. While Lucy is at the hole items go to her
// as tools; otherwise they go to the worker whom acceptsDelivery picked.
bool KavrinHole::interactWith(ClickObject* object)
{
    int which = -1;
    if (!acceptsDelivery(object, which))
        return false;
    LevelSite* level = activeLevel();
    Lucy* lucy = level ? level->lucy : nullptr;
    const bool lucyArrives = object->isKindOf(kv::types::Lucy);
    if (lucyArrives || (lucy && lucy->currentHole.get() == this)) {
        // Lucy's own arrival brings no tool: her activity machine does the rest.
        if (holeState == Survey || !lucy || lucy->activity != Lucy::ActivityWaitingForTools || lucyArrives)
            return true;
        const bool used = lucy->useTool(which);
        if (used) {
            setHoleState(Worked);
            if (balloon)
                balloon->setVisibleWithIcons(false);
        }
        return used;
    }
    KavrinWorker* worker = which >= 0 && which < 2 ? workerPlaces[which].get() : nullptr;
    if (!worker)
        return false;
    // Read before the worker changes below. A hypnotized worker counts as needing medicine
    // whatever his request says, just as refreshRequest shows it.
    const int need = worker->activity == KavrinWorker::ActivityHypnotized ? int(RequestMedicine) : worker->request;
    servedThisRound[which] = true;
    if (need == RequestLucy)
        return true;
    if (need == RequestFood || need == RequestDrink)
        worker->consumeDelivery();
    else if (need == RequestMedicine)
        worker->recover();
    // The worker's need has just changed, so the balloon is worked out again and hidden if nothing
    // is left to ask for.
    const bool asks = refreshRequest();
    if (balloon)
        balloon->setVisibleWithIcons(asks);
    return true;
}

// Answers 0 when the object has no business here, 1 when it fits but is not ready yet, and 2 when
// it can be used at once. A worker gets 0 or 2 and never 1, and a worker already at this hole gets
// 0.
int KavrinHole::getInteraction(ClickObject* object)
{
    if (!object)
        return 0;
    if (object->isKindOf(kv::types::KavrinWorker)) {
        auto* worker = static_cast<KavrinWorker*>(object);
        return worker->isReady() && acceptsWorker(worker) && worker->hole.get() != this ? 2 : 0;
    }
    if (object->isItem() || object->getTypeRecord()->name == "Lucy") {
        int which = -1;
        if (acceptsDelivery(object, which))
            return object->isReady() ? 2 : 1;
    }
    return 0;
}

// False as soon as Lucy is heading here, is here or has the hole in her queue, so that it is not
// offered to her twice. Nor is she called while workers are present or after the time is up.
bool KavrinHole::needsSurveyor()
{
    LevelSite* level = activeLevel();
    if (const Lucy* lucy = level ? level->lucy : nullptr) {
        if (lucy->currentTarget.get() == this || lucy->currentHole.get() == this ||
            const_cast<Lucy*>(lucy)->hasHoleQueued(this))
            return false;
    }
    if (workerCount() > 0 || (level && level->isTimeUp()))
        return false;
    return waitsForLucy();
}

// Brackets a round of deliveries: between the two calls servedThisRound remembers who already got
// something.
void KavrinHole::beginHandOver() { servedThisRound[0] = servedThisRound[1] = false; }

void KavrinHole::endHandOver() { servedThisRound[0] = servedThisRound[1] = false; }

// Draws from a range that widens with the days. With 20 pictures in world 1, spread over 4 days,
// day 2 gives 20 / 4 * 2 = 10, so pictures 1 to 10. The range never falls below three, so early
// days still vary.
int KavrinHole::drawArtifactPicture()
{
    const int pictures = artifactsInWorld(currentWorld);
    const int days = currentWorld == 1 ? 4 : currentWorld == 2 ? 6 : 10;
    LevelSite* level = activeLevel();
    const int day = level ? level->day : currentDay;
    const int limit = std::max(static_cast<int>(static_cast<float>(pictures) / static_cast<float>(days) * day), 3);
    return siteRandomInt(1, limit + 1);
}

// Puts a random find, covered in dirt, into the pit. An existing find stays as it is, so several
// callers may ask without a second draw.
void KavrinHole::revealArtifact()
{
    if (artifactSprite)
        return;
    artifactPicture = drawArtifactPicture();
    std::string world;
    getWorldName(currentWorld, world);
    std::string section;
    getWorldSection(section, currentWorld);
    artifactSprite = new QZ2::Sprite(constantX("HOLE_ARTIFACT"), constantY("HOLE_ARTIFACT"),
                                     siteImage("ARTIFACT_" + world + std::to_string(artifactPicture), section));
    artifactSprite->setAnchor(kAnchorCentre);
    QZ2::GameNode::addChild(artifactSprite.get(), this);
    artifactSprite->setScale(siteFloat("HOLE_ARTIFACT_SCALE"));
    artifactSprite->setVisible(true);

    std::string dirt;
    pickDirtImage(dirt);
    artifactDirtSprite = new QZ2::Sprite(0.0f, 0.0f, siteImage(dirt));
    // The artifact is already linked, so the dirt can go right behind it in the tree and be drawn
    // over it, at the same centre.
    QZ2::GameNode::insertAfter(artifactDirtSprite.get(), artifactSprite.get());
    artifactDirtSprite->setPosition(artifactSprite->getX(), artifactSprite->getY());
    artifactDirtSprite->setAnchor(kAnchorCentre);
    artifactDirtSprite->setVisible(true);
    startSparkles(true);
    // A badge already on the hole makes room for the find.
    if (LevelSite* level = activeLevel(); level && level->clickHandler)
        level->clickHandler->refreshCheckmarks();
}

void KavrinHole::pickDirtImage(std::string& out) { out = "ARTIFACT_DIRTY" + std::to_string(siteRandomInt(1, 4)); }

// Lays the tool over the find. An upgraded tool has its own picture: the brush at level 2 uses
// ITEM_BRUSH_UP2, while the bottle has no upgrade type and looks the same at any level.
void KavrinHole::showTool(int tool)
{
    if (tool < 0 || tool > 2)
        return;
    const ToolLook& look = kTools[tool];
    std::string image = look.image;
    if (look.upgradeType != 0) {
        const int level = KVUpgradeHandler::get().upgradeLevel(look.upgradeType);
        if (level > 0)
            image += "_UP" + std::to_string(level);
    }
    toolSprite = new QZ2::Sprite(constantX(look.place), constantY(look.place), siteImage(image));
    // The tool goes above the topmost layer still showing: the dirt while it is visible, else the
    // bare artifact.
    QZ2::Sprite* below = artifactDirtSprite && artifactDirtSprite->visible ? artifactDirtSprite.get() : artifactSprite.get();
    // Without an artifact the tool goes on top of the hole.
    if (!below || !QZ2::GameNode::insertAfter(toolSprite.get(), below))
        QZ2::GameNode::addChild(toolSprite.get(), this);
    toolSprite->setVisible(true);
}

// Needs the tool sprite to be in place, so showTool comes first. The bottle's cloud goes behind
// the tool, that of the other two in front.
void KavrinHole::showDust(int tool)
{
    if (tool < 0 || tool > 2 || !toolSprite)
        return;
    const ToolLook& look = kTools[tool];
    dustSprite = new QZ2::Sprite(constantX(look.dustPlace), constantY(look.dustPlace), siteImage(look.dust));
    if (tool == 2)
        QZ2::GameNode::insertBefore(dustSprite.get(), toolSprite.get());
    else
        QZ2::GameNode::insertAfter(dustSprite.get(), toolSprite.get());
    dustSprite->setVisible(true);
}

void KavrinHole::removeDust()
{
    if (!dustSprite)
        return;
    // The dust animation runs without end, so it is taken off the sprite before the sprite itself
    // goes.
    QZ2::GameNode::removeModifiers(dustSprite.get());
    dustSprite->setVisible(false);
    retireSprite(dustSprite);
}

int KavrinHole::siftTime() const { return siteInt("TIME_SIFTING_ONEP") + KVUpgradeHandler::get().totalEffect(8); }

int KavrinHole::brushTime() const { return siteInt("TIME_BRUSHING_ONEP") + KVUpgradeHandler::get().totalEffect(9); }

// The common start of all three tools: shows tool and dust, strikes the request off Lucy's list
// and returns the container that the tool's own movement hangs on. Null means that no animation
// can be run.
QZ2::Modifier* KavrinHole::startToolWork(int tool, int code)
{
    showTool(tool);
    showDust(tool);
    LevelSite* level = activeLevel();
    if (Lucy* lucy = level ? level->lucy : nullptr) {
        lucy->showActivity(true);
        lucy->clearWantedRequest(code);
    }
    QZ2::ModifierContainer* container = newSiteContainer();
    if (!container)
        return nullptr;
    if (dustSprite) {
        QZ2::Modifier* dust = newEndlessFrameAnimation(100, QZ2::ModifierFrame::Forward);
        dust->setClient(dustSprite.get());
        QZ2::Modifier::addChild(dust, container);
    }
    return container;
}

// Hangs the closing call behind the last movement, so that onToolWorkDone comes when the tool is
// through. The container itself will not do as parent: its children start together, and the work
// would end at once.
void KavrinHole::finishToolWork(QZ2::Modifier* last, int tool)
{
    auto* done = new QZ2::ModifierMethod<KavrinHole>(this, &KavrinHole::onToolWorkDone);
    done->setClient(this);
    QZ2::Modifier::addChild(done, last);
    playSiteSound(kTools[tool].sound);
}

bool KavrinHole::sift()
{
    setHoleState(Worked);
    QZ2::Modifier* container = startToolWork(0, RequestSifter);
    if (!container || !toolSprite)
        return true;
    const float x0 = toolSprite->getX();
    const float y0 = toolSprite->getY();
    // Whole division: 1610 ms makes 16 legs of 100 ms and the last 10 ms are dropped.
    const int leg = siftTime() / 16;
    QZ2::Modifier* parent = container;
    // Each move is a child of the one before, so they play in turn. Each starts at the resting
    // place and goes 10 px left on even legs and right on odd ones, which gives the shaking.
    for (int i = 0; i < 16; ++i) {
        const float endX = i % 2 == 0 ? x0 - 10.0f : x0 + 10.0f;
        auto* move = new QZ2::ModifierLocationLine(leg, x0, y0, endX, y0, &QZ2::linearCurve);
        move->setClient(toolSprite.get());
        QZ2::Modifier::addChild(move, parent);
        parent = move;
    }
    finishToolWork(parent, 0);
    return true;
}

bool KavrinHole::brush()
{
    QZ2::Modifier* container = startToolWork(1, RequestBrush);
    if (!container || !toolSprite)
        return true;
    // Data or upgrades may bring the frame time or the loops to 0, which would play
    // for ever: at least one loop of 1 ms frames.
    const int perFrame = std::max(siteInt("TIME_BRUSHING_PERFRAME"), 1);
    const int frames = toolSprite->getImage() ? std::max(toolSprite->getFrameCount(), 1) : 1;
    // The brushing time sets only the number of loops, while the frames play at a fixed 100. With
    // 3000 ms, 100 per frame and 8 frames, 3000 / 100 / 8 gives 3 full loops.
    QZ2::Modifier* strokes = newDataFrameAnimation(brushTime() / perFrame / frames, 100, QZ2::ModifierFrame::Forward);
    strokes->setClient(toolSprite.get());
    QZ2::Modifier::addChild(strokes, container);
    finishToolWork(strokes, 1);
    return true;
}

// The caller names the request that the bottle answers, as it is not fixed like the sifter's and
// the brush's. How long the spraying lasts comes from data alone, with no upgrade in it.
bool KavrinHole::spray(int servedCode)
{
    QZ2::Modifier* container = startToolWork(2, servedCode);
    if (!container || !toolSprite)
        return true;
    QZ2::Modifier* puffs = newDataFrameAnimation(siteInt("BOTTLE_NUM_LOOPS"), siteInt("TIME_BOTTLE_FRAMESPEED"),
                                                 QZ2::ModifierFrame::Forward);
    puffs->setClient(toolSprite.get());
    QZ2::Modifier::addChild(puffs, container);
    finishToolWork(puffs, 2);
    return true;
}

// Ends every tool's work: dust, tool and the dirt on the find go, leaving it bare. The hole is
// Active again before Lucy hears of it, so whatever she does next finds it in that state.
void KavrinHole::onToolWorkDone()
{
    removeDust();
    if (toolSprite) {
        toolSprite->setVisible(false);
        toolSprite->setObsolete(true);
    }
    if (artifactDirtSprite) {
        artifactDirtSprite->setVisible(false);
        retireSprite(artifactDirtSprite);
    }
    setHoleState(Active);
    LevelSite* level = activeLevel();
    if (Lucy* lucy = level ? level->lucy : nullptr)
        lucy->onToolWorkDone();
}

// Takes tool and dust away without finishing the work: the dirt stays on the find, the state is
// kept and Lucy is not told.
void KavrinHole::hideTool()
{
    removeDust();
    if (toolSprite) {
        toolSprite->setVisible(false);
        toolSprite->setObsolete(true);
    }
}

// Moves the find out of the hole into the scene's artifact layer, so that it is drawn over other
// things on the site.
void KavrinHole::liftArtifact()
{
    if (!artifactSprite)
        return;
    endHeldAnimation(sparkleAnimation);
    removeSparkles();
    auto* scene = dynamic_cast<QZ2::Scene*>(activeLevel());
    QZ2::Sprite* marker = scene ? scene->findComponent("ARTIFACT_Z_ORDER_START") : nullptr;
    // A find already lifted must not go through again: its position is no longer relative to the
    // hole, and adding x and y twice would throw it off.
    if (!marker || !marker->parent || marker->nextSibling == artifactSprite.get())
        return;
    // Worked out before relinking, since the new parent does not add the hole's position. With the
    // hole at 200 and the find at 45 in it, the find has to stand at 245.
    const float sx = x + artifactSprite->getX();
    const float sy = y + artifactSprite->getY();
    QZ2::GameNode::insertAfter(artifactSprite.get(), marker);
    artifactSprite->setPosition(sx, sy);
}

void KavrinHole::removeArtifact()
{
    // Photographed or stolen, the artifact is gone from the site: out of the
    // scene too, or every theft would leave a hidden sprite under the hole.
    if (artifactSprite) {
        artifactSprite->setVisible(false);
        artifactSprite->setObsolete(true);
        // Clearing the pointer lets revealArtifact bring the next find; while it is set that
        // method returns at once.
        artifactSprite = nullptr;
    }
    retireSprite(artifactDirtSprite);
    endHeldAnimation(sparkleAnimation);
    removeSparkles();
}

// Makes the three sparkle sprites that are not there yet, hidden and off to the side until
// startSparkles places one. They go above the dirt, or above the artifact once the dirt is gone.
void KavrinHole::createSparkles()
{
    for (int i = 0; i < 3 && artifactSprite; ++i) {
        if (sparkleSprites[i])
            continue;
        char name[40];
        std::snprintf(name, sizeof name, "IMAGE_ANI_START_SPARKLE%02d", i + 1);
        sparkleSprites[i] = new QZ2::Sprite(-50.0f, -50.0f, siteImage(name, "default"));
        sparkleSprites[i]->setScale(0.75f);
        sparkleSprites[i]->setVisible(false);
        sparkleSprites[i]->setAnchor(kAnchorCentre);
        QZ2::Sprite* after = artifactDirtSprite ? artifactDirtSprite.get() : artifactSprite.get();
        if (!QZ2::GameNode::insertAfter(sparkleSprites[i].get(), after))
            QZ2::GameNode::addChild(sparkleSprites[i].get(), this);
    }
}

// Plays one twinkle on the find and then calls itself again through restartSparkles, with a new
// sprite, spot and delay each time. The chain stops when the held container is ended or there is
// no artifact.
void KavrinHole::startSparkles(bool on)
{
    endHeldAnimation(sparkleAnimation);
    if (!on)
        return;
    createSparkles();
    QZ2::ModifierContainer* container = newSiteContainer();
    if (!container || !artifactSprite)
        return;
    sparkleAnimation = container;
    const int delay = siteRandomInt(siteInt("TIME_HOLE_SPARKLE_DELAY_MIN"), siteInt("TIME_HOLE_SPARKLE_DELAY_MAX"));
    const int s = siteRandomInt(0, 3);
    // A quarter of the drawn size to either side of the centre. An artifact 80 px wide at scale
    // 0.5 gives 10, so dx runs from -10 to 9 and the sparkle stays within the middle half.
    const int l = static_cast<int>(artifactSprite->getWidth() * 0.25f * artifactSprite->scaleX);
    const int m = static_cast<int>(artifactSprite->getHeight() * 0.25f * artifactSprite->scaleY);
    // One draw each; an empty range gives 0.
    const int dx = siteRandomInt(-l, l);
    const int dy = siteRandomInt(-m, m);
    QZ2::Sprite* sparkle = sparkleSprites[s].get();
    if (!sparkle)
        return;
    sparkle->setPosition(artifactSprite->getX() + static_cast<float>(dx), artifactSprite->getY() + static_cast<float>(dy));
    QZ2::Modifier* twinkle = queueTwinkle(container, this, sparkle, delay, QZ2::ModifierFrame::Switch);
    auto* again = new QZ2::ModifierMethod<KavrinHole>(this, &KavrinHole::restartSparkles);
    again->setClient(this);
    QZ2::Modifier::addChild(again, twinkle);
}

// Hides the sparkle just played before the next is drawn, which may well be another of the three.
void KavrinHole::restartSparkles()
{
    for (QZ2::SmartPtr<QZ2::Sprite>& sparkle : sparkleSprites) {
        if (sparkle && sparkle->visible)
            sparkle->setVisible(false);
    }
    startSparkles(true);
}

void KavrinHole::removeSparkles()
{
    for (QZ2::SmartPtr<QZ2::Sprite>& sparkle : sparkleSprites)
        retireSprite(sparkle);
}

// Cuts the links that run both ways between the hole and its workers, balloon and meter, so that
// none of them reaches for the hole afterwards.
void KavrinHole::dropParts()
{
    for (QZ2::SmartPtr<KavrinWorker>& place : workerPlaces) {
        // Only a worker who still belongs to this hole loses his link; one who has moved on keeps
        // his new hole.
        if (place && place->hole.get() == this)
            place->hole = nullptr;
        place = nullptr;
    }
    if (balloon) {
        balloon->hole = nullptr;
        balloon = nullptr;
    }
    if (meter) {
        meter->hole = nullptr;
        meter = nullptr;
    }
    endHeldAnimation(flagAnimation);
    endHeldAnimation(sparkleAnimation);
}
