// The dig site's layout on every day, as the game draws it from the built data
// folder: each level blueprint builds its level scene, and its open holes, their
// meters and balloons are measured where the game's own code puts them. A meter
// must stay readable: no balloon and no worker at a hole covers another hole's
// strip or arrow, no two meter plates (with the most extra stars the day can
// show) touch, every plate and balloon is on the screen, off the HUD and
// above the crew's wait line, a worker's one-item balloon leaves his face clear, and
// Hannah delivering to a hole never stands over another hole's plate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "framework/app/Application.h"
#include "framework/app/ApplicationServices.h"
#include "framework/core/BasicProperties.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyVector.h"
#include "framework/files/DataManager.h"
#include "framework/platform/iTask.h"
#include "framework/render/Image.h"
#include "framework/render/Renderer.h"
#include "framework/resources/ResourceImage.h"
#include "framework/resources/ResourceManager.h"
#include "framework/resources/ResourceSection.h"
#include "game/level/SceneGame.h"
#include "game/objects/KVPathFinder.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinMeter.h"
#include "game/objects/KavrinWorker.h"
#include "game/objects/KavrinReqBalloon.h"
#include "game/objects/KavrinRequest.h"
#include "tests/e2e/FirstFrameRun.h"
#include "tools/common/StrictNames.h"

namespace {

using namespace QZ2;
namespace fs = std::filesystem;


struct Box {
    float left = 0, top = 0, right = 0, bottom = 0;
    std::string what;

    [[nodiscard]] bool overlaps(const Box& o) const
    {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
    [[nodiscard]] Box joined(const Box& o) const
    {
        return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom), what};
    }
    [[nodiscard]] std::string text() const
    {
        return what + " (" + std::to_string(int(left)) + "," + std::to_string(int(top)) + ")-(" +
               std::to_string(int(right)) + "," + std::to_string(int(bottom)) + ")";
    }
};

// Where a sprite is drawn on the screen, through its parents' places and anchors.
Box drawnBox(Sprite* sprite, const std::string& what)
{
    const Point_t<float> a = sprite->localToGlobal(0, 0);
    const Point_t<float> b = sprite->localToGlobal(sprite->getWidth(), sprite->getHeight());
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), what};
}

// A box given in a sprite's own pixels (its top-left at 0, 0), on the screen.
Box boxIn(Sprite* sprite, float x, float y, float w, float h, const std::string& what)
{
    const Point_t<float> a = sprite->localToGlobal(x, y);
    return {a.x, a.y, a.x + w, a.y + h, what};
}

struct Frame {
    float width = 0, height = 0;
};

Frame frameOf(const std::string& name, std::vector<std::string>& problems)
{
    ResourceManager* manager = ResourceManager::instance;
    const SmartPtr<ResourceSection>* section = manager ? manager->sections.find("kavrin") : nullptr;
    ResourceObject* resource = section && *section ? (*section)->findResource(name) : nullptr;
    auto* image = dynamic_cast<ResourceImage*>(resource);
    Image* first = image ? image->getFirstImage() : nullptr;
    ImageFrame* frame = first ? first->getFirstFrame() : nullptr;
    if (!frame) {
        problems.push_back("no picture kavrin/" + name);
        return {};
    }
    return {float(frame->width), float(frame->height)};
}

// The balloons a hole can show, each by a pair of requests that chooses it.
struct BalloonCase {
    int first, second;
    const char* what;
};
const BalloonCase balloonCases[] = {
    {RequestDigger, 0, "the hole's balloon"},
    {RequestApple, RequestCanteen, "the workers' two-item balloon"},
    {RequestApple, 0, "the left worker's balloon"},
    {0, RequestCanteen, "the right worker's balloon"},
    {RequestSifter, RequestBrush, "Lucy's two-tool balloon"},
};

constexpr float kArrowPulsePeak = 2.0f;

struct HoleLayout {
    std::string name;
    Box plate;  // with the row of extra stars
    Box strip;  // the dirt strip
    Box arrow;
    std::vector<Box> balloons;
    std::vector<Box> workers; // at the two places
    std::vector<Box> faces;   // the workers' heads, hat to chin
    Box carrier;              // Hannah handing over her items
    std::vector<Box> badges;  // Hannah's and Lucy's checks on a hole they are sent to
    std::vector<Box> bodies;  // the workers' bodies, head to feet, without the shovel
    Box find;                 // where a find shows, as wide and tall as the widest find
    Box feedBadge;            // Hannah's check where no find shows
};

// Finds fill their cell (64 px square) up to its edges; a badge keeps this much air
// from that cell, so it never reads as part of the find's picture.
constexpr float kFindCell = 64.0f;
constexpr float kBadgeAir = 3.0f;
// Two badges on one hole stand this near each other at most: one pair, not two
// marks scattered round the find.
constexpr float kPairGap = 4.0f;

// The most artifacts one hole of the day holds: at most that many extra stars.
int mostArtifactsInAHole(SceneGame& level)
{
    int most = 0;
    for (int n = 1; n <= 8; ++n)
        if (level.numHolesWithArtifacts[n - 1] > 0)
            most = n;
    return most;
}

HoleLayout measureHole(KavrinHole& hole, const std::string& name, int extraStars, std::vector<std::string>& problems)
{
    BasicProperties& k = *BasicProperties::instance;
    HoleLayout out;
    out.name = name;
    KavrinMeter* meter = hole.meter.get();
    if (!meter || !meter->arrow || !hole.balloon) {
        problems.push_back(name + ": no meter, arrow or balloon");
        return out;
    }
    out.plate = drawnBox(meter, name + "'s meter plate");
    if (extraStars > 0) {
        const Frame star = frameOf("METER_ARTIFACT_GOLD", problems);
        // The row runs from the origin by the step, which may lead leftwards.
        const float step = float((extraStars - 1) * k.getInt("METER_EXTRA_STARS_DELTA_X"));
        const float x = float(k.getInt("METER_EXTRA_STARS_ORIGIN_X")) + std::min(step, 0.0f);
        out.plate = out.plate.joined(boxIn(meter, x, float(k.getInt("METER_EXTRA_STARS_ORIGIN_Y")),
                                           star.width + std::abs(step), star.height, ""));
        out.plate.what += " with " + std::to_string(extraStars) + " extra stars";
    }
    out.strip = boxIn(meter, float(k.getInt("METER_DIRT_X")), float(k.getInt("METER_DIRT_Y")),
                      float(KavrinMeter::StripWidth), float(k.getInt("METER_DIRT_HEIGHT")), name + "'s meter strip");
    // The arrow pulses to twice its size around its centre.
    meter->arrow->setScale(kArrowPulsePeak);
    out.arrow = drawnBox(meter->arrow.get(), name + "'s meter arrow at its pulse's peak");
    meter->arrow->setScale(1.0f);

    // The balloon is placed as the hole places it: at the hole, then moved by its case.
    KavrinReqBalloon& balloon = *hole.balloon;
    for (const BalloonCase& c : balloonCases) {
        balloon.setPosition(hole.getX(), hole.getY());
        balloon.showRequests(c.first, c.second);
        out.balloons.push_back(drawnBox(&balloon, name + ": " + c.what));
    }
    balloon.setVisibleWithIcons(false);
    // A digging worker's picture stands on the place's point (its feet).
    const Frame worker = frameOf("DIGGER_MALE1_DIG", problems);
    for (int place = 0; place < 2; ++place) {
        const Point_t<float> feet = hole.getStandPoint(place);
        out.workers.push_back({feet.x, feet.y - worker.height, feet.x + worker.width, feet.y,
                             name + ": the worker at place " + std::to_string(place)});
        // The head: the middle half of the picture's width, its top 38 %.
        const float top = feet.y - worker.height;
        out.faces.push_back({feet.x + worker.width * 0.25f, top, feet.x + worker.width * 0.75f,
                             top + worker.height * 0.38f, name + ": the face at place " + std::to_string(place)});
        // The body: from a fifth to two thirds of the picture's width.
        out.bodies.push_back({feet.x + worker.width * 0.2f, top, feet.x + worker.width * 0.65f, feet.y,
                              name + ": the body of the worker at place " + std::to_string(place)});
    }
    // Hannah stands on her own point while she hands over what she carries.
    const Frame hannah = frameOf("HANNAH_DEFAULT", problems);
    const Point_t<float> feet = hole.getStandPoint(2);
    out.carrier = {feet.x, feet.y - hannah.height, feet.x + hannah.width, feet.y, name + ": Hannah delivering"};
    const float findSide = kFindCell * k.getFloat("HOLE_ARTIFACT_SCALE");
    out.find = boxIn(&hole, float(k.getInt("HOLE_ARTIFACT_X")) - findSide / 2,
                     float(k.getInt("HOLE_ARTIFACT_Y")) - findSide / 2, findSide, findSide, name + ": the find");
    // Beside a find: Lucy's and Hannah's (bringing Lucy's tools). Without one:
    // Hannah's, bringing a worker at either place his need.
    const auto badge = [&](const std::string& who, const std::string& where, const std::string& what) {
        const std::string id = "CHECKMARK_" + who + "_" + where + "_";
        const Frame picture = frameOf("OBJ_CHECKMARK_" + who, problems);
        return boxIn(&hole, float(k.getInt(id + "X")), float(k.getInt(id + "Y")), picture.width, picture.height,
                     name + ": " + what);
    };
    out.badges.push_back(badge("LUCY", "HOLE", "Lucy's check beside a find"));
    out.badges.push_back(badge("HANNAH", "FIND", "Hannah's check beside a find"));
    out.feedBadge = badge("HANNAH", "HOLE", "Hannah's check for a worker's need");
    return out;
}

// Every place at an open hole can be walked to from the crew's wait row and from every
// other place while the other places are free, with the place's own block as the game
// switches it: a worker is routed before his hole takes him (his place's block still
// off); Lucy goes to the left place and may find a worker standing there (its block on).
// A route the router cannot finish runs into its leg limit.
void checkRoutes(const std::string& name, const std::vector<KavrinHole*>& holes, float waitLine,
                 std::vector<std::string>& problems)
{
    SmartPtr<KVPathFinder> router(new KVPathFinder());
    struct Place {
        KVPathFinder::Point point;
        int block;
        std::string what;
    };
    std::vector<Place> places;
    for (KavrinHole* hole : holes) {
        const RectF body = hole->pathBlockRect();
        router->appendBlock(body.x, body.y, body.width, body.height, true);
        for (int place = 0; place < 2; ++place) {
            const RectF stand = hole->standBlockRect(place);
            const Point_t<float> p = hole->getStandPoint(place);
            places.push_back({{p.x, p.y}, router->appendBlock(stand.x, stand.y, stand.width, stand.height, false),
                              hole->name + "'s place " + std::to_string(place)});
        }
    }
    std::vector<KVPathFinder::Point> starts;
    for (const Place& place : places)
        starts.push_back(place.point);
    for (float x = 40; x < float(Renderer::instance->width); x += 80)
        starts.push_back({x, waitLine});
    const auto text = [](KVPathFinder::Point p) {
        return "(" + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + ")";
    };
    for (size_t to = 0; to < places.size(); ++to) {
        for (const bool taken : {false, true}) {
            if (taken && to % 2 != 0)
                continue; // only Lucy walks to a taken place, and only to the left one
            router->enableBlock(places[to].block, taken);
            for (const KVPathFinder::Point& from : starts) {
                const SmartPtr<KVNode> path = router->findPath(from, places[to].point, 1, 0);
                int legs = 0;
                for (KVNode* node = path.get(); node; node = node->next.get())
                    ++legs;
                if (legs > KVPathFinder::maxLegs)
                    problems.push_back(name + ": the walk from " + text(from) + " to " + places[to].what + " " +
                                       text(places[to].point) + (taken ? ", a worker standing there," : "") +
                                       " never gets there");
            }
            router->enableBlock(places[to].block, false);
        }
    }
}

// A worker called off his hole walks to his slot in the wait row by the game's own
// route. His body (the middle half of the walking picture, hat to feet, less the
// picture's clear margin) may cross a dig meter on his way down where no way round
// is shorter, but never travels along one: no stretch of the route keeps it over a
// plate, by more than a shoulder's graze, for more than kLongestOverMeter px (half a
// second at a worker's pace).
void checkWalksToTheWaitRow(const std::string& name, SceneGame& level, const std::vector<KavrinHole*>& holes,
                            const std::vector<HoleLayout>& layouts, std::vector<std::string>& problems)
{
    constexpr float kLongestOverMeter = 50.0f;
    constexpr float kMargin = 8.0f;
    const Frame walker = frameOf("DIGGER_MALE1_WALK_FRONT", problems);
    const int crew = level.numDiggersMale + level.numDiggersFemale + level.numPickers;
    SmartPtr<KVPathFinder> router(new KVPathFinder());
    std::vector<KVPathFinder::Area> meters;
    for (KavrinHole* hole : holes) {
        const RectF body = hole->pathBlockRect();
        router->appendBlock(body.x, body.y, body.width, body.height, true);
        for (int place = 0; place < 2; ++place) {
            const RectF stand = hole->standBlockRect(place);
            router->appendBlock(stand.x, stand.y, stand.width, stand.height, false);
        }
        const Box meter = drawnBox(hole->meter.get(), "");
        meters.push_back({meter.left, meter.top, meter.right, meter.bottom});
    }
    const auto overMeter = [&](float x, float y) {
        const Box body{x + walker.width * 0.25f, y - walker.height + kMargin, x + walker.width * 0.75f, y, ""};
        for (const HoleLayout& h : layouts)
            if (body.overlaps(h.plate) &&
                std::min(body.right, h.plate.right) - std::max(body.left, h.plate.left) > kMeterGraze)
                return true;
        return false;
    };
    for (KavrinHole* hole : holes)
        for (int place = 0; place < 2; ++place)
            for (int slot = 0; slot < crew; ++slot) {
                int x = 0;
                int y = 0;
                level.waitSlotPosition(slot, x, y);
                const Point_t<float> from = hole->getStandPoint(place);
                const SmartPtr<KVNode> path = routeToWaitRow(*router, {from.x, from.y}, {float(x), float(y) + walker.height},
                                                             1, 0, walker.height, meters);
                float run = 0;
                float longest = 0;
                for (KVNode* node = path.get(); node && node->next; node = node->next.get()) {
                    const KVNode& next = *node->next;
                    const float length = std::hypot(next.x - node->x, next.y - node->y);
                    for (float s = 0; s < length; s += 1.0f) {
                        const float t = s / length;
                        run = overMeter(node->x + (next.x - node->x) * t, node->y + (next.y - node->y) * t) ? run + 1 : 0;
                        longest = std::max(longest, run);
                    }
                }
                if (longest > kLongestOverMeter) {
                    std::string route;
                    for (KVNode* node = path.get(); node; node = node->next.get())
                        route += " (" + std::to_string(int(node->x)) + "," + std::to_string(int(node->y)) + ")";
                    problems.push_back(name + ": the walk from " + hole->name + "'s place " + std::to_string(place) +
                                       " to wait slot " + std::to_string(slot) + " keeps a body over a dig meter for " +
                                       std::to_string(int(longest)) + " px:" + route);
                }
            }
}

// The waiting crew stands as a line of people with air between them: no two
// neighbours' pictures (the shovel or pickaxe held at the side included) meet, and
// the whole row stays on the screen.
void checkWaitRow(const std::string& name, SceneGame& level, std::vector<std::string>& problems)
{
    constexpr float kAir = 4.0f;
    const Frame waiting = frameOf("DIGGER_MALE1_WAIT", problems);
    const int crew = level.numDiggersMale + level.numDiggersFemale + level.numPickers;
    if (crew <= 0)
        problems.push_back(name + ": no crew to stand in the wait row");
    std::vector<float> lefts;
    for (int slot = 0; slot < crew; ++slot) {
        int x = 0;
        int y = 0;
        level.waitSlotPosition(slot, x, y);
        lefts.push_back(float(x));
        if (x < 0 || float(x) + waiting.width > float(Renderer::instance->width))
            problems.push_back(name + ": wait slot " + std::to_string(slot) + " at x " + std::to_string(x) +
                               " leaves the screen");
    }
    std::sort(lefts.begin(), lefts.end());
    for (size_t i = 1; i < lefts.size(); ++i)
        if (lefts[i] - lefts[i - 1] < waiting.width + kAir)
            problems.push_back(name + ": waiting workers at x " + std::to_string(int(lefts[i - 1])) + " and " +
                               std::to_string(int(lefts[i])) + " stand shoulder to shoulder (pictures " +
                               std::to_string(int(waiting.width)) + " px wide)");
}

// The first day's tutorial asks the player to click its holes, workers and tables
// and to look at the meters, the crew and the HUD while its popup stands: no
// popup's paper may cover any of them, and each stays on the screen. The board
// picture holds its paper with clear room on each side for the arrows.
void checkTutorialPlaces(const std::string& name, const std::vector<HoleLayout>& holes,
                         const std::vector<KavrinHole*>& openHoles, const std::vector<Box>& hud,
                         const std::vector<Box>& tables, float waitLine, std::vector<std::string>& problems)
{
    constexpr float kArrowRoom = 64.0f;
    BasicProperties& k = *BasicProperties::instance;
    const Frame board = frameOf("TUTORIAL_BACKGROUND", problems);
    std::vector<Box> kept = hud;
    kept.insert(kept.end(), tables.begin(), tables.end());
    for (const HoleLayout& h : holes) {
        kept.push_back(h.plate);
        kept.insert(kept.end(), h.workers.begin(), h.workers.end());
    }
    for (KavrinHole* hole : openHoles) {
        const RectF r = hole->hitRect();
        kept.push_back({r.x, r.y, r.x + r.width, r.y + r.height, hole->name});
    }
    kept.push_back({0, waitLine, float(Renderer::instance->width), float(Renderer::instance->height),
                    "the crew's wait row"});
    for (int step = 1; step <= 16; ++step) {
        const std::string base = "TUTORIAL_INTRO_" + std::to_string(step);
        const float x = float(k.getInt(base + "_X")) + kArrowRoom;
        const float y = float(k.getInt(base + "_Y")) + kArrowRoom;
        const Box paper{x, y, x + board.width - 2 * kArrowRoom, y + board.height - 2 * kArrowRoom,
                        name + ": the popup of " + base};
        if (paper.left < 0 || paper.top < 0 || paper.right > float(Renderer::instance->width) ||
            paper.bottom > float(Renderer::instance->height))
            problems.push_back(paper.text() + " leaves the screen");
        for (const Box& b : kept)
            if (paper.overlaps(b))
                problems.push_back(paper.text() + " covers " + b.text());
    }
}

// The camp's components by name, as the level's blueprint lists them.
void collectComponents(AbstractProperty* entry, std::map<std::string, PropertyNode*>& out)
{
    if (!entry)
        return;
    if (entry->kind() == PropertyKind::Vector)
        for (const auto& item : static_cast<PropertyVector*>(entry)->items())
            collectComponents(item.get(), out);
    if (entry->kind() != PropertyKind::Node)
        return;
    auto* node = static_cast<PropertyNode*>(entry);
    if (node->hasProperty("name"))
        out.emplace(node->getString("name"), node);
    for (const auto& child : node->children())
        collectComponents(child.get(), out);
}

// Every component is built from its own node, as the level builds its camp.
void checkLevel(const std::string& name, PropertyNode& blueprint, SceneGame& level,
                std::vector<std::string>& problems)
{
    BasicProperties& k = *BasicProperties::instance;
    std::map<std::string, PropertyNode*> components;
    collectComponents(blueprint.getProperty("scenecomponents"), components);
    const auto build = [&](const std::string& component) -> SmartPtr<BaseObject> {
        const auto found = components.find(component);
        if (found == components.end())
            return nullptr;
        return SmartPtr<BaseObject>(ObjectFactory::get().createObject(found->second));
    };

    const int extraStars = mostArtifactsInAHole(level);
    std::vector<SmartPtr<BaseObject>> built;
    std::vector<HoleLayout> holes;
    std::vector<KavrinHole*> openHoles;
    for (int n = 1; n <= 8; ++n) {
        const std::string holeName = "HOLE" + std::to_string(n);
        built.push_back(build(holeName));
        auto* hole = dynamic_cast<KavrinHole*>(built.back().get());
        if (!hole)
            problems.push_back(name + ": " + holeName + " does not build a hole");
        else if (hole->startState != KavrinHole::Inactive) {
            holes.push_back(measureHole(*hole, holeName, extraStars, problems));
            openHoles.push_back(hole);
        }
    }
    if (holes.empty())
        problems.push_back(name + ": no open hole to measure");
    std::vector<Box> hud;
    for (const char* piece : {"CLOCK", "HUD_PLATE", "DAY_TEXT", "FUNDS_GOAL_TEXT", "FUNDS_EARNED_TEXT", "Menu_Button"}) {
        built.push_back(build(piece));
        if (auto* sprite = dynamic_cast<Sprite*>(built.back().get()))
            hud.push_back(drawnBox(sprite, std::string("the HUD's ") + piece));
        else
            problems.push_back(name + ": the HUD lacks " + piece);
    }

    const Box screen{0, 0, float(Renderer::instance->width), float(Renderer::instance->height), "the screen"};
    for (const Box& piece : hud)
        if (piece.left < screen.left || piece.top < screen.top || piece.right > screen.right ||
            piece.bottom > screen.bottom)
            problems.push_back(name + ": " + piece.text() + " leaves " + screen.text());
    const float waitLine = float(std::min(k.getInt("DIGGER_WAITAREA_Y"), k.getInt("PICKER_WAITAREA_Y")));
    checkRoutes(name, openHoles, waitLine, problems);
    checkWalksToTheWaitRow(name, level, openHoles, holes, problems);
    checkWaitRow(name, level, problems);
    if (name == "LEVEL1_1") {
        std::vector<Box> tables;
        for (const char* table : {"TABLE_LUCY", "TABLE_COOKIE", "TABLE_HANNAH"}) {
            built.push_back(build(table));
            if (auto* sprite = dynamic_cast<Sprite*>(built.back().get())) {
                // The items and crates stand on the table top, up to 30 px above it.
                Box box = drawnBox(sprite, std::string("the table ") + table);
                box.top -= 30;
                tables.push_back(box);
            } else {
                problems.push_back(name + ": the camp lacks " + table);
            }
        }
        checkTutorialPlaces(name, holes, openHoles, hud, tables, waitLine, problems);
    }
    const auto fail = [&](const Box& a, const char* how, const Box& b) {
        problems.push_back(name + ": " + a.text() + " " + how + " " + b.text());
    };
    for (const HoleLayout& h : holes) {
        std::vector<Box> shown = h.balloons;
        shown.push_back(h.plate);
        for (const Box& b : shown) {
            if (b.left < screen.left || b.top < screen.top || b.right > screen.right || b.bottom > screen.bottom)
                fail(b, "leaves", screen);
            for (const Box& piece : hud)
                if (b.overlaps(piece))
                    fail(b, "covers", piece);
        }
        // A check on a hole marks the hole, not a figure. Beside a find, Hannah's and
        // Lucy's cover neither Lucy at the left place, nor a meter, nor each other;
        // they keep clear of the find and stand together as a pair. Hannah's check
        // for a worker's need covers neither place's worker nor a meter.
        for (size_t b = 0; b < h.badges.size(); ++b) {
            for (const Box& figure : {h.bodies.at(0), h.plate})
                if (h.badges[b].overlaps(figure))
                    fail(h.badges[b], "covers", figure);
            for (size_t other = b + 1; other < h.badges.size(); ++other) {
                const Box& o = h.badges[other];
                if (h.badges[b].overlaps(o))
                    fail(h.badges[b], "covers", o);
                const float gap = std::max({o.left - h.badges[b].right, h.badges[b].left - o.right,
                                            o.top - h.badges[b].bottom, h.badges[b].top - o.bottom});
                if (gap > kPairGap)
                    fail(h.badges[b], "stands apart, not as a pair, from", o);
            }
            const Box& badge = h.badges[b];
            const Box aired{badge.left - kBadgeAir, badge.top - kBadgeAir, badge.right + kBadgeAir,
                            badge.bottom + kBadgeAir, badge.what};
            if (aired.overlaps(h.find))
                fail(badge, "leaves no air from", h.find);
        }
        for (const Box& figure : {h.bodies.at(0), h.bodies.at(1), h.plate})
            if (h.feedBadge.overlaps(figure))
                fail(h.feedBadge, "covers", figure);
        // A worker's own one-item balloon leaves his face clear.
        for (int place = 0; place < 2 && h.faces.size() == 2 && h.balloons.size() >= 4; ++place)
            if (h.balloons[size_t(2 + place)].overlaps(h.faces[size_t(place)]))
                fail(h.balloons[size_t(2 + place)], "covers", h.faces[size_t(place)]);
        if (h.plate.bottom > waitLine)
            problems.push_back(name + ": " + h.plate.text() + " reaches the crew's wait line at y " +
                               std::to_string(int(waitLine)));
        for (const HoleLayout& other : holes) {
            if (&other == &h)
                continue;
            if (&other < &h && h.plate.overlaps(other.plate))
                fail(h.plate, "touches", other.plate);
            if (h.carrier.overlaps(other.plate))
                fail(h.carrier, "stands over", other.plate);
            for (const std::vector<Box>* cover : {&h.balloons, &h.workers})
                for (const Box& b : *cover)
                    for (const Box* part : {&other.strip, &other.arrow})
                        if (b.overlaps(*part))
                            fail(b, "covers", *part);
        }
    }
}

struct Report {
    std::vector<std::string> problems;
    int levels = 0;
    bool ran = false;
};

Report g_report;

void inspectLayouts(Report& report)
{
    report.ran = true;
    for (const char* section : {"kavrin", "default"})
        ResourceManager::instance->queueSection(section);
    ResourceManager::instance->waitForSections();
    for (const auto& entry : DataManager::instance->getScenes()->children()) {
        if (entry->typeName() != "SceneGame")
            continue;
        SmartPtr<BaseObject> made = ObjectFactory::get().createObject(entry.get());
        auto* level = dynamic_cast<SceneGame*>(made.get());
        if (!level) {
            report.problems.push_back(entry->name() + ": does not build a level scene");
            continue;
        }
        ++report.levels;
        checkLevel(entry->name(), *entry->nodeOrEmpty(), *level, report.problems);
    }
}

struct InspectOnFirstFrame : iTask {
    void update(int) override
    {
        if (!g_report.ran)
            inspectLayouts(g_report);
        Application::requestQuit();
    }
};

TEST(CampLayout, EveryDaysMetersStayClearOfBalloonsWorkersEachOtherAndTheHud)
{
    g_report = Report();
    kvtools::StrictNames strict;
    kv::test::runGameWithFirstFrameTask<InspectOnFirstFrame>();

    EXPECT_EQ(strict.missing(), "") << "names the game asked of the data set";
    ASSERT_TRUE(g_report.ran) << "the game never reached its first frame";
    std::string problems;
    for (const std::string& p : g_report.problems)
        problems += p + "\n";
    EXPECT_TRUE(g_report.problems.empty()) << problems;
    EXPECT_EQ(g_report.levels, 60);
}

} // namespace
