// Screen tour: runs the game itself from the built data folder, headless on a
// manual clock, and plays through its screens as a player would, saving what the
// player sees into PNG files for people to look at: the opening, the title
// picture, the loading screen, the name entry, the menu and its dialogs (help
// pages, settings, credits, high scores, the player selection, the trophy room
// and a trophy pointed at), the introduction story, the world map, the first story, and
// a day of each country played through: the crew at work (diggers, a picker at a
// rock, Lucy surveying, cleaning and collecting, Hannah carrying, a worker's
// need, the thief as he shows), each picture taken when its moment first comes,
// then the day's end as the game plays it (the found artifacts, the card game
// played, the verdict, the end dialog); the last day also shows the pause dialog,
// and one day is pictured past its expert mark.
//
//   kv_screens <output folder> [--no-menu-dialogs] [--quick] [--tutorial-places] [--expert LEVELw_d]
//              [LEVELw_d ...]
//   (default: a day of each country, LEVEL1_1 LEVEL2_4 LEVEL3_5 LEVEL4_4 LEVEL5_6
//   LEVEL6_7 LEVEL7_10; LEVEL1_1 always leads in from the map; --quick plays each
//   day only briefly)
//
// Clicks and keys go in as host events, as the window would deliver them. Each day is
// played to its end by the day bot's good player (tools/common/GoodPlayer.h), so the
// pictures show what a good player sees; with --quick a day is only glanced at and
// its clock run out. On the first day the tutorial is taken and played as its popups
// ask (a worker clicked and then its hole), each step pictured when it shows.
// The exit status is non-zero when the tour gets stuck, a day played out is lost
// (not every hole finished, or the funds under the goal), the game logs a fault
// (every resource the index lacks is logged while the tour runs) or a day's
// picture fails the layout check (the HUD past the screen's edge, score pop-ups
// printed over each other or over a tutorial note, its arrow, a balloon, a dig
// meter, the HUD or an open dialog's text; a tutorial arrow whose tip misses what
// its step asks for or that covers a balloon; a note over the character its step
// asks the player to click; pop-up words crossing each other or a figure's face,
// walking or standing; two pop-ups' words within 10 px, read as one message; two figures' feet at a hole or a table nearer than a figure's width; a figure
// on a table's top; a label over a dig meter), a dialog with an empty band over its
// buttons of more than a third of its height, or any picture the text check (a label
// that does not stand out from the pixels behind it; text under a 16 px face).
// Run under SDL's
// offscreen video driver with a scratch home folder (scripts/render-screens.sh).
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <iostream>
#include <set>
#include <string>
#include <tuple>
#include <string_view>
#include <limits>
#include <unordered_map>
#include <vector>

#include "framework/app/Application.h"
#include "framework/app/ApplicationServices.h"
#include "framework/app/PlayerManager.h"
#include "framework/core/BasicProperties.h"
#include "framework/files/DataManager.h"
#include "framework/gui/Button.h"
#include "framework/gui/Label.h"
#include "framework/gui/Slider.h"
#include "framework/gui/Switch.h"
#include "framework/render/FontBitmap.h"
#include "framework/platform/GameWindowWin32.h"
#include "framework/platform/TaskManager.h"
#include "framework/platform/iTask.h"
#include "framework/scene/FrameTasks.h"
#include "framework/scene/ModifierFraction.h"
#include "framework/render/Graphics.h"
#include "framework/render/RendererD3D.h"
#include "framework/resources/ResourceManager.h"
#include "framework/scene/TaskRender.h"
#include "framework/scenes/SceneManager.h"
#include "framework/scenes/SceneTransition.h"
#include "game/common/WorldTables.h"
#include "game/common/KavrinGlobals.h"
#include "game/level/KavrinClock.h"
#include "game/level/SceneGame.h"
#include "game/level/Tutorial.h"
#include "game/shell/DialogMiniGame.h"
#include "game/shell/DialogStageEnd.h"
#include "game/shell/SceneAncientMap.h"
#include "game/shell/SceneMap.h"
#include "game/shell/SceneSplash.h"
#include "game/shell/SceneStory.h"
#include "game/shell/SceneTrophy.h"
#include "game/objects/KVClickHandler.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinMeter.h"
#include "game/objects/KavrinWorker.h"
#include "game/objects/Gneaugood.h"
#include "game/objects/Hannah.h"
#include "game/objects/KavrinItem.h"
#include "game/objects/KavrinMeter.h"
#include "game/objects/KavrinReqBalloon.h"
#include "game/objects/KavrinRequest.h"
#include "game/objects/Lucy.h"
#include "game/objects/KavrinGenerator.h"
#include "game/objects/SiteSupport.h"
#include "game/common/KavrinPlayer.h"
#include "framework/core/MissingNames.h"
#include "framework/core/Platform.h"
#include "framework/core/PolygonF.h"
#include "host/DebugOutput.h"
#include "game/shell/KavrinMain.h"
#include "game/shell/ShellScenes.h"
#include "host/Clock.h"
#include "host/Event.h"
#include "host/Keyboard.h"
#include "host/gpu/GpuDevice.h"
#include "tools/common/GameRun.h"
#include "tools/common/GoodPlayer.h"
#include "tools/common/ScreenShot.h"
#include "tools/common/StrictNames.h"
#include "tools/screens/DayOutcome.h"
#include "tools/screens/LayoutCheck.h"
#include "tools/screens/ShownBox.h"
#include "tools/daybot/TutorialPlayer.h"

namespace {

using namespace QZ2;
namespace fs = std::filesystem;

std::string g_out;
int g_saved = 0;
int g_failures = 0;
// What the game logged beyond its start-up notes: each line is a fault of the
// data set or the game (a resource that is missing or did not load, a class or
// scene unknown, a file unread), and fails the tour.
std::vector<std::string> g_logged;
kv::host::ManualClock* g_clock = nullptr;
// Frames a day is played for its moments before the tour moves on to its menu and
// pause pictures (--quick: a glance, after which its clock is run out).
int g_dayBudget = 3000;
// Whether each day is played to its end, as a good player plays it, and a lost one
// fails the tour (not with --quick).
bool g_playDaysOut = true;
// KAVRIN_TOUR_WATCH: the dig site's and the layout's checks run between the pictures
// too, told but not counted (faults that come and go between the day's moments).
bool g_watch = std::getenv("KAVRIN_TOUR_WATCH") != nullptr;
int g_watchFrames = 0;
int g_lastWatchPicture = -1000;
// --expert LEVELw_d: that day is given funds past its expert mark before its clock
// runs out (by default the second country's day).
std::set<std::string> g_expertDays;
// --tutorial-places: on the first day, each tutorial popup is shown in turn where its
// step puts it and pictured over the camp.
bool g_tutorialPlaces = false;

void collectLog(std::string_view text)
{
    std::cerr << text;
    for (const char* note : {"Selected working directory:", "First frame shown", "Main menu shown"})
        if (text.starts_with(note))
            return;
    std::string line(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (!line.empty())
        g_logged.push_back(line);
}

// Where a sprite shows on the screen, within its own clip (the toolmaker behind his
// table is cut at its top board); a label as wide as its area or its text,
// whichever is wider, about the same middle, and as high as its lines less the
// font's clear padding.
using kvtools::ScreenBox;

ScreenBox screenBox(Sprite& sprite)
{
    const Point_t<float> a = sprite.localToGlobal(0, 0);
    const Point_t<float> b = sprite.localToGlobal(sprite.getWidth(), sprite.getHeight());
    ScreenBox box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    if (QZ2::PolygonF* clip = sprite.getClipObject(); clip && sprite.parent) {
        const QZ2::RectF& kept = clip->updateBounds();
        const Point_t<float> c = sprite.parent->localToGlobal(kept.x, kept.y);
        const Point_t<float> d = sprite.parent->localToGlobal(kept.x + kept.width, kept.y + kept.height);
        box.left = std::max(box.left, std::min(c.x, d.x));
        box.top = std::max(box.top, std::min(c.y, d.y));
        box.right = std::min(box.right, std::max(c.x, d.x));
        box.bottom = std::min(box.bottom, std::max(c.y, d.y));
    }
    if (auto* label = dynamic_cast<Label*>(&sprite)) {
        const float middle = (box.left + box.right) / 2;
        const float half = std::max(box.right - box.left, label->measureText(UTF8String(label->getText()), -1)) / 2;
        box.left = middle - half;
        box.right = middle + half;
        // The font's padding around the letters is left clear (room for its outline).
        if (Font* font = label->getFont(); font && box.bottom - box.top > 2 * font->getMaxPadding()) {
            box.top += font->getMaxPadding();
            box.bottom -= font->getMaxPadding();
        }
    }
    return box;
}

bool shows(GameNode* node) { return node && node->visible && !node->obsolete; }

// Each node's place in the order the scene is drawn: a parent before its children,
// each child's subtree before the next child.
std::unordered_map<const GameNode*, int> drawRanks(GameNode& root)
{
    std::unordered_map<const GameNode*, int> ranks;
    std::vector<GameNode*> open{&root};
    while (!open.empty()) {
        GameNode* node = open.back();
        open.pop_back();
        ranks.emplace(node, static_cast<int>(ranks.size()));
        std::vector<GameNode*> children;
        for (GameNode* child = node->firstChild; child; child = child->nextSibling)
            children.push_back(child);
        open.insert(open.end(), children.rbegin(), children.rend());
    }
    return ranks;
}

// Where a label's letters are drawn: from its top as tall as its lines are in its
// font (a face taller than the label's area runs out of it), less the font's clear
// padding.
ScreenBox wordsBox(Label& label)
{
    ScreenBox box = screenBox(label);
    Font* font = label.getFont();
    if (!font)
        return box;
    const float scale = std::abs(label.localToGlobal(0, 1).y - label.localToGlobal(0, 0).y);
    const std::string text = label.getText();
    const float lines = float(std::count(text.begin(), text.end(), '\n') + 1);
    const float padding = font->getMaxPadding() * scale;
    const float top = std::min(box.top, screenBox(static_cast<Sprite&>(label)).top + padding);
    box.top = top;
    box.bottom = std::max(box.bottom, top + (font->getLineHeight() + (lines - 1) * font->getLineSpacing()) * scale - 2 * padding);
    return box;
}

// The faces of the figures, as the game keeps pop-ups, names and notes off them;
// walkers' too unless `walkersToo` is false: what stays over a walker's face while he
// passes under it hides it as much as a standing one's.
std::vector<kvtools::Piece> faces(SceneGame& level, bool walkersToo = true)
{
    std::vector<kvtools::Piece> pieces;
    for (const auto& [who, figure] : site::shownFigures(level, walkersToo)) {
        const RectF r = site::headBox(*figure);
        pieces.push_back({{r.x, r.y, r.x + r.width, r.y + r.height}, "the face of " + who});
    }
    return pieces;
}

// What a score pop-up must not print over. The banner of a day's holes all done
// and the funds' pass while they show; with a dialog open, its text (the camp lies under its shade);
// else the tutorial's note and arrow, the holes' balloons and meters (the ribbons
// under them) and the HUD's signs.
std::vector<kvtools::Piece> popupCovers(SceneGame& level)
{
    std::vector<kvtools::Piece> pieces;
    for (Sprite* banner : {level.finishText.get(), level.finishShimmer.get()})
        if (shows(banner) && banner->alpha > 0)
            pieces.push_back({screenBox(*banner), banner == level.finishText.get()
                                                      ? "the banner \"Every hole finished!\""
                                                      : "the banner's shimmer"});
    if (Sprite* pass = level.thresholdBling.get(); shows(pass) && pass->alpha > 0)
        pieces.push_back({screenBox(*pass), "the expert or goal pass"});
    bool dialogOpen = false;
    for (const auto& [dialogName, dialog] : level.dialogCache) {
        if (!level.isDialogShown(dialogName) || !dialog)
            continue;
        dialogOpen = true;
        const std::function<void(GameNode*)> visit = [&](GameNode* node) {
            if (!shows(node))
                return;
            if (auto* label = dynamic_cast<Label*>(node); label && !label->getText().empty()) {
                bool popup = false;
                for (int n = 0; n < static_cast<int>(level.scorePopupLabels.size()); ++n)
                    popup = popup || level.scorePopupLabels[n].get() == label;
                if (!popup && label->alpha > 0)
                    pieces.push_back({screenBox(*label), "the dialog's text \"" + label->getText() + "\""});
            }
            for (GameNode* child = node->firstChild; child; child = child->nextSibling)
                visit(child);
        };
        visit(dialog.get());
    }
    if (dialogOpen)
        return pieces;
    if (Tutorial* note = level.tutorial; shows(note) && note->popupStatus != Tutorial::Hidden) {
        const ScreenBox cell = screenBox(*note);
        const float m = Tutorial::kPaperMargin;
        pieces.push_back({{cell.left + m, cell.top + m, cell.right - m, cell.bottom - m}, "the tutorial's note"});
        const std::string direction = note->arrowDirection;
        if (shows(note->arrow.get()))
            if (const auto square = kvtools::arrowBox(cell, direction))
                pieces.push_back({*square, "the tutorial's arrow"});
    }
    for (int n = 1; n <= 8; ++n) {
        KavrinHole* hole = level.getHole(n, false);
        if (!hole)
            continue;
        if (shows(hole->balloon.get()))
            pieces.push_back({screenBox(*hole->balloon), "the balloon of " + hole->name});
        if (shows(hole->meter.get()))
            pieces.push_back({screenBox(*hole->meter), "the ribbon (dig meter) of " + hole->name});
    }
    for (const char* sign : {"HUD_PLATE", "CLOCK", "DAY_TEXT", "FUNDS_GOAL_TEXT", "FUNDS_EARNED_TEXT", "Menu_Button"})
        if (Sprite* sprite = level.findComponent(sign); shows(sprite))
            pieces.push_back({screenBox(*sprite), std::string("the HUD's ") + sign});
    return pieces;
}

// What a score pop-up keeps a margin clear of: the card game's end board while it shows.
std::vector<kvtools::Piece> popupBoards(SceneGame& level)
{
    std::vector<kvtools::Piece> boards;
    for (const auto& [dialogName, dialog] : level.dialogCache)
        if (auto* cards = dynamic_cast<DialogMiniGame*>(dialog.get()); cards && level.isDialogShown(dialogName))
            if (Sprite* board = cards->messagePlate.get(); shows(board) && board->alpha > 0)
                boards.push_back({screenBox(*board), "the card game's end board"});
    return boards;
}

// The pictures of the cleared pairs the shown card game lays under its end board.
std::vector<kvtools::Piece> laidCards(SceneGame& level)
{
    std::vector<kvtools::Piece> cards;
    for (const auto& [dialogName, dialog] : level.dialogCache)
        if (auto* game = dynamic_cast<DialogMiniGame*>(dialog.get()); game && level.isDialogShown(dialogName))
            for (size_t n = 0; n < game->tableFaces.size(); n += 2)
                if (Sprite* front = game->tableFaces[n].get(); shows(front) && front->alpha > 0)
                    cards.push_back({screenBox(*front), "a laid card's picture"});
    return cards;
}

// The rims of the shown card game's table.
std::vector<kvtools::Piece> cardTableRims(SceneGame& level)
{
    std::vector<kvtools::Piece> rims;
    for (const auto& [dialogName, dialog] : level.dialogCache)
        if (auto* cards = dynamic_cast<DialogMiniGame*>(dialog.get()); cards && level.isDialogShown(dialogName))
            if (Sprite* table = cards->findComponent("CARD_TABLE"); shows(table))
                for (kvtools::Piece& rim : kvtools::rimPieces(screenBox(*table), kvtools::kCardTableRim, "the card table"))
                    rims.push_back(std::move(rim));
    return rims;
}

// What a shown introduction note's arrow points at: the holes, items, tables or
// people its text names, as the level finds them.
std::vector<kvtools::Piece> arrowTargets(SceneGame& level, int step)
{
    std::vector<kvtools::Piece> targets;
    for (const RectF& r : level.tutorialTargets(step))
        targets.push_back({{r.x, r.y, r.x + r.width, r.y + r.height}, "what step " + std::to_string(step + 1) + " names"});
    return targets;
}

// The characters a note's step asks the player to click: a waiting digger, or Lucy.
std::vector<kvtools::Piece> askedCharacters(SceneGame& level, int step)
{
    std::vector<kvtools::Piece> asked;
    if (step == 3 || step == 5 || step == 14) {
        for (KavrinWorker* worker : level.workers)
            if (shows(worker) && !worker->hole && worker->isAtHome())
                asked.push_back({screenBox(*worker), "the waiting " + worker->name});
    } else if (step == 11 && shows(level.lucy)) {
        asked.push_back({screenBox(*level.lucy), "Lucy"});
    }
    return asked;
}

// A shown note: its paper off the faces of the figures standing still, the HUD, the
// balloons, the meters and what it points at; its arrow's tip on that and its square
// off the faces, the HUD and the balloons; an introduction note's paper off the
// character its step asks the player to click.
std::vector<std::string> tutorialFindings(SceneGame& level)
{
    std::vector<std::string> findings;
    Tutorial* note = level.tutorial;
    if (!shows(note) || note->popupStatus != Tutorial::Shown)
        return findings;
    const std::string stepName = "tutorial step " + std::to_string(note->step + 1);
    const ScreenBox cell = screenBox(*note);
    const float m = Tutorial::kPaperMargin;
    const ScreenBox paper{cell.left + m, cell.top + m, cell.right - m, cell.bottom - m};
    const std::string direction = note->arrowDirection;
    const bool pointing = shows(note->arrow.get()) && kvtools::arrowTip(cell, direction);
    // A note stays for many seconds while the crew walks on under it; it was laid off
    // the walkers' faces too as it came, so the faces judged are those standing still.
    kvtools::NoteSurroundings around;
    around.faces = faces(level, false);
    for (const RectF& sign : level.hudSignBoxes())
        around.hud.push_back({{sign.x, sign.y, sign.x + sign.width, sign.y + sign.height}, "the HUD"});
    for (int n = 1; n <= 8; ++n) {
        KavrinHole* hole = level.getHole(n, false);
        if (hole && shows(hole->balloon.get()))
            around.balloons.push_back({screenBox(*hole->balloon), "the balloon of " + hole->name});
        if (hole && shows(hole->meter.get()))
            around.meters.push_back({screenBox(*hole->meter), "the dig meter of " + hole->name});
    }
    // The holes' ground; the bin under the tool table is left to the note's cost, as a
    // note pointing at that table has no other place.
    for (int n = 1; n <= 8; ++n)
        if (KavrinHole* hole = level.getHole(n, false); shows(hole) && hole->parent) {
            const RectF r = hole->hitRect();
            const auto corner = hole->parent->localToGlobal(r.x, r.y);
            around.ground.push_back({{corner.x, corner.y, corner.x + r.width, corner.y + r.height}, "the ground of " + hole->name});
        }
    if (pointing) {
        around.targets = arrowTargets(level, note->step);
        std::vector<RectF> own;
        (void)level.tutorialTargets(note->step, &own);
        for (const RectF& r : own)
            around.ownBalloons.push_back({{r.x, r.y, r.x + r.width, r.y + r.height}, "the balloon of a hole it points at"});
    }
    findings = kvtools::noteFindings(stepName, paper, pointing ? kvtools::arrowBox(cell, direction) : std::nullopt, around);
    if (!Tutorial::isIntroStep(note->step))
        return findings;
    for (std::string& found : kvtools::hidesFindings("the note of " + stepName, paper, askedCharacters(level, note->step)))
        findings.push_back(std::move(found));
    if (!pointing)
        return findings;
    if (auto found = kvtools::arrowTipFinding(stepName, *kvtools::arrowTip(cell, direction), around.targets))
        findings.push_back(*found);
    return findings;
}

// The layout check of a day's pictures: the HUD, the funds' pass and the verdict
// stay on the screen, no two live score pop-ups print over each other or over what
// the player reads, and none comes near the card game's end board.
std::vector<std::string> layoutFindings(SceneGame* level)
{
    std::vector<std::string> problems;
    if (!level)
        return problems;
    for (const char* piece : {"CLOCK", "HUD_PLATE", "DAY_TEXT", "FUNDS_GOAL_TEXT", "FUNDS_EARNED_TEXT", "Menu_Button"}) {
        Sprite* sprite = level->findComponent(piece);
        if (!sprite || !sprite->visible)
            continue;
        if (auto found = kvtools::edgeFinding(piece, screenBox(*sprite)))
            problems.push_back(*found);
    }
    // The funds' pass and the day's verdict, while they show.
    for (const auto& [piece, sprite] : {std::pair{"the expert or goal pass", level->thresholdBling.get()},
                                        std::pair{"the verdict", level->resultBling.get()}})
        if (sprite && sprite->visible && !sprite->obsolete)
            if (auto found = kvtools::edgeFinding(piece, screenBox(*sprite)))
                problems.push_back(*found);
    // A pop-up is two labels in a row (its amount, then its caption).
    std::vector<kvtools::PopupLine> popups;
    std::vector<kvtools::PopupLine> words;
    std::vector<const Label*> shownLabels; // one for each of `popups`
    for (int n = 0; n < static_cast<int>(level->scorePopupLabels.size()); ++n) {
        Label* label = level->scorePopupLabels[n].get();
        if (label && label->visible && !label->obsolete && !label->getText().empty()) {
            popups.push_back({screenBox(*label), label->getText(), n / 2});
            words.push_back({wordsBox(*label), label->getText(), n / 2});
            shownLabels.push_back(label);
        }
    }
    std::vector<kvtools::PopupLine> showing;
    for (size_t n = 0; n < popups.size(); ++n)
        if (shownLabels[n]->alpha > 0)
            showing.push_back(popups[n]);
    for (std::string& found : kvtools::popupEdgeFindings(showing))
        problems.push_back(std::move(found));
    for (std::string& found : kvtools::overlapFindings(popups))
        problems.push_back(std::move(found));
    for (std::string& found : kvtools::wordsOverlapFindings(words))
        problems.push_back(std::move(found));
    // Two pop-ups a player reads as two messages: not stacked or set side by side
    // with their words touching.
    for (std::string& found : kvtools::nearWordsFindings(words))
        problems.push_back(std::move(found));
    // Off the figures' faces, walkers' too, unless a dialog lies over the camp.
    bool dialogOpen = false;
    for (const auto& [dialogName, dialog] : level->dialogCache)
        dialogOpen = dialogOpen || level->isDialogShown(dialogName);
    if (!dialogOpen && level->state < LevelSite::StateFoundArtifacts) {
        const std::vector<kvtools::Piece> standing = faces(*level);
        for (std::string& found : kvtools::coverFindings(words, standing))
            problems.push_back(std::move(found));
        // Nor over what else the player watches: the finds and badges at the holes, the
        // tables' items, the bin, what Hannah carries, the thief's cloud.
        std::vector<kvtools::Piece> watched;
        for (const auto& [what, r] : level->popupWatchedThings())
            watched.push_back({{r.x, r.y, r.x + r.width, r.y + r.height}, what});
        for (std::string& found : kvtools::coverFindings(words, watched))
            problems.push_back(std::move(found));
        // The banner of a day's holes all done over a face reads as a sign dropped
        // on the crew, unless the camp is dimmed under it.
        if (Sprite* banner = level->finishText.get(); shows(banner) && banner->alpha > 0) {
            Sprite* shade = level->finishShade.get();
            const int dimmed = shows(shade) ? shade->alpha : 0;
            for (std::string& found : kvtools::bannerFindings("the banner \"Every hole finished!\"",
                                                              screenBox(*banner), standing, dimmed))
                problems.push_back(std::move(found));
        }
        // A find's name shows over the find while Lucy, beside it, holds it up.
        if (Lucy* lucy = level->lucy; lucy && shows(lucy->artifactText.get()) && lucy->artifactText->alpha > 0)
            for (std::string& found : kvtools::hidesFindings("the find's name \"" + lucy->artifactText->getText() + "\"",
                                                             wordsBox(*lucy->artifactText), standing))
                problems.push_back(std::move(found));
    }
    // A pop-up drawn before an open dialog lies under its panel, hidden, not over its
    // words: the pause dialog opened over a rising pop-up shows none of it.
    std::vector<kvtools::PopupLine> above = popups;
    if (dialogOpen) {
        const std::unordered_map<const GameNode*, int> ranks = drawRanks(*level);
        int firstDialog = std::numeric_limits<int>::max();
        for (const auto& [dialogName, dialog] : level->dialogCache)
            if (dialog && level->isDialogShown(dialogName) && ranks.count(dialog.get()))
                firstDialog = std::min(firstDialog, ranks.at(dialog.get()));
        above.clear();
        for (size_t n = 0; n < popups.size(); ++n)
            if (ranks.count(shownLabels[n]) && ranks.at(shownLabels[n]) > firstDialog)
                above.push_back(popups[n]);
    }
    for (std::string& found : kvtools::coverFindings(above, popupCovers(*level)))
        problems.push_back(std::move(found));
    for (std::string& found : kvtools::marginFindings(popups, popupBoards(*level), kvtools::kBoardMargin))
        problems.push_back(std::move(found));
    // Nor over the pictures of a cleared table's pairs laid under the end board.
    for (std::string& found : kvtools::coverFindings(words, laidCards(*level)))
        problems.push_back(std::move(found));
    // The card table's words rise on its baize, not pressed against its wooden rim.
    for (std::string& found : kvtools::marginFindings(words, cardTableRims(*level), kvtools::kRimMargin))
        problems.push_back(std::move(found));
    for (std::string& found : tutorialFindings(*level))
        problems.push_back(std::move(found));
    return problems;
}

// The layout check of a picture: each finding fails the tour.
void checkLayout(const std::string& name)
{
    SceneManager* manager = SceneManager::instance;
    const std::vector<std::string> problems =
        layoutFindings(manager ? dynamic_cast<SceneGame*>(manager->currentScene.get()) : nullptr);
    for (const std::string& problem : problems)
        std::cerr << name << ": " << problem << "\n";
    g_failures += static_cast<int>(problems.size());
}

// The day end's finds and their counts each keep their own place on the shelf.
void checkShelf(const std::string& name)
{
    auto* end = dynamic_cast<DialogStageEnd*>(kv::daybot::readyDialog(kvtools::liveScene(), "DIALOG_STAGEEND"));
    if (!end)
        return;
    std::vector<kvtools::Piece> finds;
    std::vector<kvtools::Piece> counts;
    for (const SmartPtr<Sprite>& picture : end->findPictures)
        if (shows(picture.get()))
            finds.push_back({screenBox(*picture), "a find"});
    for (const SmartPtr<Label>& count : end->findCounts)
        if (shows(count.get()))
            counts.push_back({wordsBox(*count), "the count \"" + count->getText() + "\""});
    const std::vector<std::string> problems = kvtools::shelfFindings(finds, counts);
    for (const std::string& problem : problems)
        std::cerr << name << ": " << problem << "\n";
    g_failures += static_cast<int>(problems.size());
}

// The buttons of the book and map screens stand inside their page: paper all round
// each of them, never the desk or the page's edge; so does each expert star shown on
// the map's page.
void checkButtonsOnPages(const std::string& name, const kvtools::Picture& frame)
{
    Scene* scene = kvtools::liveScene();
    if (!scene)
        return;
    std::vector<std::tuple<std::string, Sprite*, kvtools::PageBand>> pieces;
    std::vector<const char*> buttons;
    if (kvtools::sceneIs("SCENE_MAP"))
        buttons = {"BUTTON_BACK", "BUTTON_PLAY"};
    else if (kvtools::sceneIs("SCENE_ANCIENT_MAP"))
        buttons = {"BUTTON_CONTINUE"};
    else if (dynamic_cast<SceneStory*>(scene))
        buttons = {"BUTTON_SKIP", "BUTTON_NEXT"};
    for (const char* piece : buttons)
        pieces.emplace_back(piece, scene->findComponent(piece), kvtools::PageBand{});
    if (auto* map = dynamic_cast<SceneMap*>(scene))
        for (size_t i = 0; i < map->expertStars.size(); ++i)
            if (Sprite* star = map->expertStars[i].get(); star && star->parent && star->parent->visible)
                pieces.emplace_back("the expert star of day " + std::to_string(i + 1), star, kvtools::kStarBand);
    int found = 0;
    for (const auto& [piece, sprite, band] : pieces) {
        if (!sprite || !sprite->visible)
            continue;
        if (auto problem = kvtools::onPageFinding(frame, piece, screenBox(*sprite), band)) {
            std::cerr << name << ": " << *problem << "\n";
            ++found;
        }
    }
    g_failures += found;
}

// The map's pieces keep their own places: each shown expert star clear of every day
// plate, of the other stars and of the day circle.
void checkMap(const std::string& name)
{
    SceneManager* manager = SceneManager::instance;
    auto* map = manager ? dynamic_cast<SceneMap*>(manager->currentScene.get()) : nullptr;
    if (!map)
        return;
    std::vector<kvtools::Piece> pieces;
    for (size_t i = 0; i < map->dayButtons.size(); ++i) {
        const int group = int(i) + 1;
        const std::string day = "day " + std::to_string(group);
        if (Sprite* plate = map->dayButtons[i].get(); plate && plate->visible)
            pieces.push_back({screenBox(*plate), day, group});
        if (Sprite* star = map->expertStars[i].get(); star && star->visible && star->parent && star->parent->visible)
            pieces.push_back({screenBox(*star), "the expert star of " + day, -group});
        if (Sprite* circle = map->dayCircle.get(); circle && circle->visible && circle->parent == map->dayButtons[i].get())
            pieces.push_back({screenBox(*circle), "the day circle", group});
    }
    const std::vector<std::string> problems = kvtools::meetingFindings(pieces, "on the map ", "lie over each other");
    for (const std::string& problem : problems)
        std::cerr << name << ": " << problem << "\n";
    g_failures += static_cast<int>(problems.size());
}

// The colour the letters themselves are painted in: the font's front layer, or the
// label's own colour for it.
int faceColour(const Label& label)
{
    auto* bitmap = dynamic_cast<FontBitmap*>(label.getFont());
    if (!bitmap || bitmap->layers.count == 0)
        return label.getTextColour();
    return label.textBlock.colours.count > 0 ? label.textBlock.colours[0] : bitmap->layers[0]->colour;
}

// The text check of a picture: every label drawn whole (not fading) reaches the
// contrast against the pixels behind it; while a day is played with no dialog over
// it, every label of the camp is at least a 16 px face.
void checkText(const std::string& name, const kvtools::Picture& frame, GameNode* root)
{
    SceneGame* level = SceneManager::instance ? dynamic_cast<SceneGame*>(SceneManager::instance->currentScene.get()) : nullptr;
    bool playing = level && level->state >= LevelSite::StatePlaying && level->state < LevelSite::StateTimeUp;
    if (playing)
        for (const auto& [dialogName, dialog] : level->dialogCache)
            playing = playing && !level->isDialogShown(dialogName);
    std::vector<std::string> problems;
    const std::function<void(GameNode*, int)> visit = [&](GameNode* node, int alpha) {
        if (!node->visible || node->obsolete)
            return;
        if (auto* sprite = dynamic_cast<Sprite*>(node))
            alpha = std::min(alpha, int(sprite->alpha));
        if (auto* label = dynamic_cast<Label*>(node); label && label->getFont() && alpha >= 250) {
            const float scale = label->localToGlobal(0, 1).y - label->localToGlobal(0, 0).y;
            const kvtools::ShownText shown{label->getText(), screenBox(*label), faceColour(*label),
                                           float(label->getFont()->getLineSpacing()), scale};
            for (std::string& found : kvtools::textFindings(frame, shown, playing))
                problems.push_back(std::move(found));
            if (!playing)
                if (auto found = kvtools::bodySizeFinding(shown))
                    problems.push_back(std::move(*found));
        }
        for (GameNode* child = node->firstChild; child; child = child->nextSibling)
            visit(child, alpha);
    };
    // A dialog covers what lies under it: only its own text is read then.
    std::vector<GameNode*> read;
    if (Scene* scene = kvtools::liveScene())
        for (const auto& [dialogName, dialog] : scene->dialogCache)
            if (scene->isDialogShown(dialogName))
                read.push_back(dialog.get());
    if (read.empty() && root)
        read.push_back(root);
    for (GameNode* node : read)
        visit(node, 255);
    for (const std::string& problem : problems)
        std::cerr << name << ": " << problem << "\n";
    g_failures += static_cast<int>(problems.size());
}

// Whether `a` is drawn after (over) `b`: later in the tree's walk from their scene.
bool drawnAfter(GameNode* a, GameNode* b, GameNode* root)
{
    int order = 0, atA = -1, atB = -1;
    const std::function<void(GameNode*)> walk = [&](GameNode* node) {
        if (node == a)
            atA = order;
        if (node == b)
            atB = order;
        ++order;
        for (GameNode* child = node->firstChild; child; child = child->nextSibling)
            walk(child);
    };
    walk(root);
    return atA > atB;
}

// The figures of the camp where they stand: no two at a hole, a table or a home
// with their feet nearer than a figure's width, the thief among them, none walking
// to a spot where another stands (or another is headed), none on a table's top,
// the waiting line with air between its figures, and, while the day is played with no dialog over it, no label over a hole's dig
// meter.
// A character's figure on the screen, without the tool a wider frame holds out.
kvtools::ScreenBox figureBox(Sprite& figure)
{
    const bool flipped = figure.localToGlobal(0, 0).x > figure.localToGlobal(figure.getWidth(), 0).x;
    return kvtools::figureOf(screenBox(figure), flipped);
}

// The crew walking about the camp (not the one held on the mouse), each named by
// his place in the crew.
std::vector<kvtools::ShownPiece> walkingWorkers(SceneGame& level)
{
    std::vector<kvtools::ShownPiece> walking;
    for (int i = 0; i < level.workers.size(); ++i) {
        KavrinWorker* worker = level.workers[i];
        if (worker && worker != level.heldWorker && worker->visible && worker->parent &&
            worker->state == KavrinCharacter::StateWalking)
            walking.push_back({"worker " + std::to_string(i + 1), figureBox(*worker)});
    }
    return walking;
}

// The holes' dig meters on show.
std::vector<kvtools::Piece> shownMeters(SceneGame& level)
{
    std::vector<kvtools::Piece> meters;
    for (int n = 1; n <= 8; ++n)
        if (KavrinHole* hole = level.getHole(n, false);
            hole && hole->meter && hole->meter->visible && !hole->meter->obsolete && hole->meter->alpha > 0)
            meters.push_back({screenBox(*hole->meter), "the dig meter of " + hole->name});
    return meters;
}

std::vector<std::string> figureFindings(SceneGame& level)
{
    const auto shows = [](Sprite* sprite) { return sprite && sprite->visible && !sprite->obsolete && sprite->alpha > 0; };
    const auto still = [&shows](KavrinCharacter* c) { return shows(c) && c->state != KavrinCharacter::StateWalking; };
    using Figure = kvtools::ShownFigure;
    std::vector<Figure> crowd;
    std::vector<std::pair<Sprite*, std::string>> figures;
    // Each figure shown: one standing still as it stands, a walker as he will stand
    // at his walk's end.
    const auto add = [&](KavrinCharacter* c, const std::string& who, Figure::Stand stand) {
        if (!shows(c) || !c->parent)
            return;
        if (!still(c)) {
            kvtools::ScreenBox box = figureBox(*c);
            const QZ2::Point_t<float> now = c->parent->localToGlobal(c->getX(), c->getY());
            const QZ2::Point_t<float> end = c->parent->localToGlobal(c->walkEnd.x, c->walkEnd.y);
            box.left += end.x - now.x;
            box.right += end.x - now.x;
            box.top += end.y - now.y;
            box.bottom += end.y - now.y;
            crowd.push_back({{who + " on his way", box}, Figure::Arriving});
            return;
        }
        figures.push_back({c, who});
        crowd.push_back({{who, figureBox(*c)}, stand});
    };
    for (int i = 0; i < level.workers.size(); ++i) {
        KavrinWorker* worker = level.workers[i];
        if (worker == level.heldWorker)
            continue;
        // A worker walks only to his slot of the waiting line (he is put at a hole
        // at once): walking off a place is the hole's crowd check's.
        if (!still(worker))
            continue;
        if (worker->isAtHome()) {
            crowd.push_back({{"worker " + std::to_string(i + 1), figureBox(*worker)}, Figure::Waiting});
            continue;
        }
        const std::string who = "worker " + std::to_string(i + 1);
        const bool placed = worker->hole && worker->hole->placeOf(worker) >= 0;
        add(worker, placed ? who + " at " + worker->hole->name : who, placed ? Figure::Stationed : Figure::Still);
    }
    // Lucy at her hole or at home, Hannah at a hole, a table or at home.
    if (Lucy* lucy = level.lucy) {
        if (lucy->currentHole)
            add(lucy, "Lucy at " + lucy->currentHole->name, Figure::Stationed);
        else
            add(lucy, lucy->isAtHome() ? "Lucy at home" : "Lucy", lucy->isAtHome() ? Figure::Stationed : Figure::Still);
    }
    if (Hannah* hannah = level.hannah)
        add(hannah, hannah->isAtHome() ? "Hannah at home" : "Hannah", Figure::Stationed);
    for (auto [maker, who] : {std::pair{level.cook, "the cook"}, std::pair{level.toolmaker, "the toolmaker"}})
        if (shows(maker)) {
            figures.push_back({maker, who});
            crowd.push_back({{who, figureBox(*maker)}, Figure::Stationed});
        }
    if (level.hasGneaugood)
        add(level.gneaugood, "the thief", Figure::Stationed);
    std::vector<std::string> findings = kvtools::crowdingFindings(crowd);
    for (std::string& found : kvtools::waitingLineFindings(crowd))
        findings.push_back(std::move(found));
    for (const char* tableName : {"TABLE_LUCY", "TABLE_COOKIE", "TABLE_HANNAH"}) {
        Sprite* table = level.findComponent(tableName);
        if (!shows(table))
            continue;
        for (const auto& [figure, who] : figures)
            if (auto found = kvtools::onTableFinding({who, screenBox(*figure)}, {tableName, screenBox(*table)},
                                                     drawnAfter(figure, table, &level)))
                findings.push_back(*found);
    }
    bool dialogOpen = false;
    for (const auto& [dialogName, dialog] : level.dialogCache)
        dialogOpen = dialogOpen || level.isDialogShown(dialogName);
    if (dialogOpen || level.state >= LevelSite::StateFoundArtifacts)
        return findings;
    const std::vector<kvtools::Piece> meters = shownMeters(level);
    std::set<GameNode*> popups;
    for (int n = 0; n < static_cast<int>(level.scorePopupLabels.size()); ++n)
        popups.insert(level.scorePopupLabels[n].get());
    // A tutorial note is read first and holds the camp still until it is clicked away:
    // like a dialog, it may lie over the meters; its arrow's aim places it.
    const std::function<void(GameNode*)> visit = [&](GameNode* node) {
        if (!node->visible || node->obsolete || dynamic_cast<KavrinMeter*>(node) || node == level.tutorial)
            return;
        if (auto* label = dynamic_cast<Label*>(node); label && !label->getText().empty() && label->alpha > 0 &&
                                                      !popups.contains(label))
            for (std::string& found :
                 kvtools::hidesFindings("the label \"" + label->getText() + "\"", wordsBox(*label), meters))
                findings.push_back(std::move(found));
        for (GameNode* child = node->firstChild; child; child = child->nextSibling)
            visit(child);
    };
    visit(&level);
    return findings;
}

// The dig site's objects as they show: each meter's stars, rocks and their shadows on
// its bar, the figures at a hole apart from each other and from a worker walking
// off one of its places, and the marks of who is sent to a hole on that hole. Each
// finding fails the tour.
std::vector<std::string> siteFindings(SceneGame* level)
{
    std::vector<std::string> problems;
    if (!level)
        return problems;
    const auto shows = [](Sprite* sprite) { return sprite && sprite->visible && !sprite->obsolete; };
    for (int n = 1; n <= 8; ++n) {
        KavrinHole* hole = level->getHole(n, false);
        if (!hole || !hole->visible || hole->holeState == KavrinHole::Inactive)
            continue;
        const std::string holeName = "HOLE" + std::to_string(n);
        if (KavrinMeter* meter = hole->meter.get(); shows(meter)) {
            std::vector<kvtools::ShownPiece> pieces;
            const auto add = [&](Sprite* sprite, const std::string& what) {
                if (shows(sprite))
                    pieces.push_back({holeName + "'s " + what, screenBox(*sprite)});
            };
            for (int i = 0; i < meter->rockPool.size(); ++i)
                add(meter->rockPool[i].get(), "meter rock");
            for (int i = 0; i < meter->shadowPool.size(); ++i)
                add(meter->shadowPool[i].get(), "meter shadow");
            for (const auto& marker : meter->markers)
                add(marker.get(), "meter star");
            add(meter->extraBack.get(), "meter's back of the extra stars");
            for (std::string& found : kvtools::outsideFindings(holeName + "'s meter bar", screenBox(*meter), pieces))
                problems.push_back(std::move(found));
        }
        // The workers standing at its places, and those walking off them: a walk
        // keeps its start as the walker's ground point until he arrives.
        // Lucy leaves the left place after her survey as a worker may be put there.
        const auto walksOff = [hole](KavrinCharacter& walker) {
            if (walker.state != KavrinCharacter::StateWalking)
                return false;
            for (int place = 0; place < 2; ++place) {
                const Point_t<float> stand = hole->getStandPoint(place);
                if (std::abs(walker.groundPoint.x - stand.x) < 1 && std::abs(walker.groundPoint.y - stand.y) < 1)
                    return true;
            }
            return false;
        };
        std::vector<kvtools::ShownPiece> placed;
        std::vector<kvtools::ShownPiece> leaving;
        for (int i = 0; i < level->workers.size(); ++i) {
            KavrinWorker* worker = level->workers[i];
            if (!shows(worker) || worker == level->heldWorker)
                continue;
            const int place = hole->placeOf(worker);
            if (place >= 0 && worker->state != KavrinCharacter::StateWalking)
                placed.push_back({holeName + (place == 0 ? "'s left worker" : "'s right worker"), screenBox(*worker)});
            else if (place < 0 && walksOff(*worker))
                leaving.push_back({"a worker walking off " + holeName, screenBox(*worker)});
        }
        for (auto [boss, who] : {std::pair<KavrinCharacter*, const char*>{level->lucy, "Lucy"},
                                 std::pair<KavrinCharacter*, const char*>{level->hannah, "Hannah"}})
            if (shows(boss) && walksOff(*boss))
                leaving.push_back({std::string(who) + " walking off " + holeName, figureBox(*boss)});
        // A find in its hole (not one carried off to a crate or by the thief).
        const auto inHole = [&](Sprite& find) {
            const ScreenBox box = screenBox(find), pit = screenBox(*hole->holeSprite);
            const float x = (box.left + box.right) / 2, y = (box.top + box.bottom) / 2;
            return x >= pit.left && x <= pit.right && y >= pit.top && y <= pit.bottom;
        };
        if (Sprite* find = hole->artifactSprite.get(); shows(find) && shows(hole->holeSprite.get()) && inHole(*find))
            for (const auto& [who, figure] : site::shownFigures(*level, false))
                if (auto found = kvtools::onFindFinding({who, figureBox(*figure)}, {holeName + "'s find", screenBox(*find)}))
                    problems.push_back(*found);
        for (std::string& found : kvtools::crowdFindings(placed, leaving))
            problems.push_back(std::move(found));
    }
    for (std::string& found : figureFindings(*level))
        problems.push_back(std::move(found));
    if (level->clickHandler)
        for (int i = 0; i < level->clickHandler->checkmarks.size(); ++i) {
            Sprite* mark = level->clickHandler->checkmarks[i].get();
            auto* hole = mark ? dynamic_cast<KavrinHole*>(mark->parent) : nullptr;
            if (shows(mark) && hole && shows(hole->holeSprite.get()))
            {
                if (auto found = kvtools::onHoleFinding({"a mark of who is sent", screenBox(*mark)},
                                                        {hole->name + "'s pit", screenBox(*hole->holeSprite)}))
                    problems.push_back(*found);
                if (Sprite* find = hole->artifactSprite.get(); shows(find))
                    if (auto found = kvtools::badgeAirFinding({"a mark of who is sent", screenBox(*mark)},
                                                              {hole->name + "'s find", screenBox(*find)}))
                        problems.push_back(*found);
            }
        }
    return problems;
}

void checkSiteObjects(const std::string& name)
{
    SceneManager* manager = SceneManager::instance;
    const std::vector<std::string> problems =
        siteFindings(manager ? dynamic_cast<SceneGame*>(manager->currentScene.get()) : nullptr);
    for (const std::string& problem : problems)
        std::cerr << name << ": " << problem << "\n";
    g_failures += static_cast<int>(problems.size());
}

// Every notice and question box shown keeps its words on its frame, wrapped at word
// boundaries, its buttons below them, and the screen round it.
void checkBoxes(const std::string& name)
{
    Scene* scene = kvtools::liveScene();
    if (!scene)
        return;
    std::vector<std::string> problems;
    for (const auto& [dialogName, dialog] : scene->dialogCache)
        if (auto* box = dynamic_cast<DialogYesNo*>(dialog.get()); box && scene->isDialogShown(dialogName))
            for (std::string& found : kvtools::boxFindings(kvtools::shownBox(*box, "the box " + dialogName)))
                problems.push_back(std::move(found));
    for (const std::string& problem : problems)
        std::cerr << name << ": " << problem << "\n";
    g_failures += static_cast<int>(problems.size());
}

// Each shown dialog's buttons sit under its text and pictures, with no empty band
// above them of more than a third of the dialog's height, and its answers stand
// apart from the rows of its body.
void checkDialogs(const std::string& name)
{
    Scene* scene = kvtools::liveScene();
    if (!scene)
        return;
    int found = 0;
    for (const auto& [dialogName, dialog] : scene->dialogCache) {
        if (!dialog || !scene->isDialogShown(dialogName) || !shows(dialog.get()))
            continue;
        std::vector<ScreenBox> content;
        std::vector<ScreenBox> lines; // the text among the content
        std::vector<ScreenBox> buttons;
        std::vector<ScreenBox> answers; // the buttons that are not a switch or a slider's thumb
        std::vector<ScreenBox> controls; // those that are
        const std::function<void(GameNode*)> visit = [&](GameNode* node) {
            if (!shows(node))
                return;
            if (dynamic_cast<Button*>(node)) {
                buttons.push_back(screenBox(*static_cast<Sprite*>(node)));
                bool control = dynamic_cast<Switch*>(node) != nullptr;
                for (GameNode* up = node->parent; up && !control; up = up->parent)
                    control = dynamic_cast<Slider*>(up) != nullptr;
                (control ? controls : answers).push_back(buttons.back());
                return;
            }
            if (auto* sprite = dynamic_cast<Sprite*>(node); sprite && sprite->alpha > 0 && sprite->getWidth() > 0 &&
                                                             sprite->getHeight() > 0) {
                auto* label = dynamic_cast<Label*>(sprite);
                if (!label || !label->getText().empty())
                    content.push_back(label ? wordsBox(*label) : screenBox(*sprite));
                if (label && !label->getText().empty())
                    lines.push_back(wordsBox(*label));
            }
            for (GameNode* child = node->firstChild; child; child = child->nextSibling)
                visit(child);
        };
        for (GameNode* child = dialog->firstChild; child; child = child->nextSibling)
            visit(child);
        for (const std::string& problem : kvtools::buttonCrowdFindings(dialogName, lines, buttons)) {
            std::cerr << name << ": " << problem << "\n";
            ++found;
        }
        auto* framed = dynamic_cast<DialogKavrin*>(dialog.get());
        const ScreenBox frame = framed ? kvtools::frameBox(*framed) : screenBox(*dialog);
        if (auto problem = kvtools::buttonGapFinding(dialogName, frame, content, buttons)) {
            std::cerr << name << ": " << *problem << "\n";
            ++found;
        }
        if (answers.empty())
            if (auto problem = kvtools::footGapFinding(dialogName, frame, content)) {
                std::cerr << name << ": " << *problem << "\n";
                ++found;
            }
        std::vector<ScreenBox> body = content;
        body.insert(body.end(), controls.begin(), controls.end());
        for (const std::string& problem : kvtools::buttonInRowFindings(dialogName, body, answers)) {
            std::cerr << name << ": " << problem << "\n";
            ++found;
        }
    }
    g_failures += found;
}

// The frame as the player sees it, numbered in the order of the tour; checked first.
void save(iTask* renderTask, const std::string& name)
{
    checkLayout(name);
    checkBoxes(name);
    checkSiteObjects(name);
    checkMap(name);
    checkDialogs(name);
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%02d_", ++g_saved);
    const std::string file = (fs::path(g_out) / (prefix + name + ".png")).string();
    kvtools::Picture frame;
    if (kvtools::grabScreen(renderTask, frame)) {
        if (renderTask->isKindOf(types::TaskRender))
            checkText(name, frame, static_cast<TaskRender*>(renderTask)->root);
        checkButtonsOnPages(name, frame);
        if (kvtools::writePng(file, frame)) {
            std::cout << file << "\n";
            return;
        }
    }
    std::cerr << name << ": the screen cannot be drawn, read back or written\n";
    ++g_failures;
}

kv::host::Window& window() { return static_cast<GameWindowWin32*>(GameWindow::instance)->hostWindow(); }

void clickAt(float x, float y)
{
    kv::host::Event move;
    move.type = kv::host::EventType::MouseMove;
    move.x = x;
    move.y = y;
    window().pushEvent(move);
    kv::host::Event down = move;
    down.type = kv::host::EventType::MouseDown;
    down.button = kv::host::MouseButton::Left;
    window().pushEvent(down);
    kv::host::Event up = down;
    up.type = kv::host::EventType::MouseUp;
    window().pushEvent(up);
}

void clickSprite(Sprite* sprite)
{
    if (!sprite)
        return;
    const auto centre = sprite->localToGlobal(sprite->getWidth() / 2, sprite->getHeight() / 2);
    clickAt(centre.x, centre.y);
}

using kvtools::liveLevel;
using kvtools::liveScene;
using kvtools::sceneIs;

// A shown dialog of the live scene that takes input (a fading one ignores it).
Dialog* readyDialog(const std::string& name) { return kv::daybot::readyDialog(liveScene(), name); }

// Whether a dialog of the live scene takes input.
bool anyDialogReady()
{
    Scene* scene = liveScene();
    if (!scene)
        return false;
    for (const auto& [name, dialog] : scene->dialogCache)
        if (readyDialog(name))
            return true;
    return false;
}

void clickIn(Panel* panel, const std::string& component)
{
    Sprite* found = panel ? panel->findComponent(component) : nullptr;
    if (!found) {
        std::cerr << "no component " << component << "\n";
        ++g_failures;
        return;
    }
    clickSprite(found);
}

// The animations below a modifier, one a line, indented by depth.
void describeModifiers(Modifier* modifier, int depth, int deepest = 100)
{
    if (depth > deepest)
        return;
    for (Modifier* m = modifier ? modifier->firstChild : nullptr; m; m = m->nextSibling) {
        std::string text;
        m->describe(text);
        if (auto* timed = dynamic_cast<ModifierFraction*>(m))
            text += " at " + std::to_string(timed->elapsed) + " ms";
        std::cerr << std::string(size_t(depth) * 2, ' ') << text << (m->paused ? " paused" : "")
                  << (m->removed ? " removed" : "") << (m->finishedBit() ? " finished" : "") << "\n";
        describeModifiers(m, depth + 1, deepest);
    }
}

// One step of the tour: waits until `ready` holds, then acts once.
struct Step {
    std::string title;
    std::function<bool()> ready;
    std::function<void()> act;
    int afterFrames = 0;
    int patience = 1500; // frames to wait for `ready` before the tour gives up
};



class Tour : public iTask {
public:
    void update(int elapsedMs) override
    {
        if (inner)
            inner->update(elapsedMs);
        lastElapsed = elapsedMs;
        ++waited;
        ++sinceProgress;
        // Frames spent while the loader still works do not use up a step's patience:
        // on a busy machine the sections take longer, in frames, than any fixed count.
        if (!ResourceManager::instance || ResourceManager::instance->isLoadingDone())
            ++idleWaited;
        paceDay();
        if (playing)
            play();
        if (ending)
            end();
        if (next < steps.size() && waited >= steps[next].afterFrames && steps[next].ready()) {
            std::cout << "- " << steps[next].title << "\n";
            steps[next].act();
            ++next;
            waited = 0;
            idleWaited = 0;
            if (next == steps.size())
                Application::running = false;
        } else if (stuckLook >= 0) {
            // The level's animations once more, a few frames after the stuck report.
            if (++stuckLook == 10) {
                if (SceneGame* level = liveLevel()) {
                    std::cerr << "10 frames later:\n";
                    describeModifiers(level->getContainer(), 1);
                    // Whether they move at all when ticked here, outside the frame's walk.
                    const auto count = [](Modifier* root) {
                        int n = 0;
                        for (Modifier* m = root ? root->firstChild : nullptr; m; m = m->nextSibling)
                            ++n;
                        return n;
                    };
                    if (TaskManager* manager = TaskManager::instance)
                        for (int i = 0; i < manager->tasks.count; ++i) {
                            iTask* task = manager->tasks[i].get();
                            std::cerr << "task " << task->getTypeRecord()->name << (task->enabled ? "" : " disabled")
                                      << (task->active ? "" : " inactive") << (task->removeRequested ? " leaving" : "");
                            if (task->isKindOf(types::TaskTickUpdate))
                                std::cerr << (static_cast<TaskTickUpdate*>(task)->animTree.get() == AnimTree::instance
                                                  ? " (the animation tree)"
                                                  : " (another animation tree)");
                            std::cerr << "\n";
                        }
                    const int whole = count(level->getContainer());
                    for (int k = 0; k < 300; ++k)
                        tickModifiers(AnimTree::instance, 16);
                    std::cerr << "the whole tree ticked here 300 times: " << whole << " -> " << count(level->getContainer())
                              << " groups of animations\n";
                    const int before = count(level->getContainer());
                    for (int k = 0; k < 300; ++k) {
                        tickModifiers(level->getContainer(), 16);
                        purgeModifiers(level->getContainer());
                    }
                    std::cerr << "ticked here 300 times: " << before << " -> " << count(level->getContainer())
                              << " groups of animations\n";
                }
                Application::running = false;
            }
        } else if (next < steps.size() && (dayEnding() ? sinceProgress : idleWaited) > steps[next].patience) {
            std::cerr << "stuck before \"" << (next < steps.size() ? steps[next].title : "") << "\" in "
                      << (liveScene() ? liveScene()->name : "no scene") << "; dialogs shown:";
            if (Scene* scene = liveScene())
                for (const auto& [name, dialog] : scene->dialogCache)
                    if (scene->isDialogShown(name))
                        std::cerr << " " << name << (readyDialog(name) ? " (ready)" : "");
            if (SceneGame* level = liveLevel()) {
                std::cerr << "; level state " << level->state;
                if (level->lucy)
                    std::cerr << ", Lucy's activity " << level->lucy->activity << " at hole "
                              << (level->lucy->currentHole ? level->lucy->currentHole->name : "none");
                if (level->hannah)
                    std::cerr << ", Hannah's state " << level->hannah->state << (level->hannah->carriedItems[0] ? " carrying" : "");
                // What holds a day that stands still: the scene's animations paused, or a popup.
                std::cerr << "; the frame's step " << lastElapsed << " ms, the clock at " << (g_clock ? g_clock->peek() : 0)
                          << "; scene " << (level->paused ? "paused" : "running") << ", animations "
                          << (level->getContainer() && level->getContainer()->paused ? "paused" : "running");
                std::cerr << ":\n";
                describeModifiers(level->getContainer(), 1);
                // Where the scene's animations hang in the tree the frame ticks.
                std::cerr << "the scene's animations under:";
                for (Modifier* m = level->getContainer(); m; m = m->parent) {
                    std::string text;
                    m->describe(text);
                    std::cerr << "\n  " << text << (m->paused ? " paused" : "") << (m->removed ? " removed" : "")
                              << (m->finishedBit() ? " finished" : "");
                }
                std::cerr << "\nthe tree's top:\n";
                describeModifiers(AnimTree::instance, 1, 2);
                if (Tutorial* popup = level->tutorial)
                    std::cerr << "; tutorial step " << popup->step << ", status " << popup->popupStatus
                              << (popup->visible ? ", visible" : ", hidden") << (popup->gating ? ", gating" : "");
                save(inner.get(), "stuck");
            }
            std::cerr << "\n";
            ++g_failures;
            if (liveLevel())
                stuckLook = 0; // a second look at the day a few frames on
            else
                Application::running = false;
        }
    }

    // A day played out goes at the day bot's pace (20 ms frames, the pace its player is
    // made for) up to its end, which runs at twice the speed; a glanced-at day runs at
    // twice the speed throughout: its moments come sooner, in as many pictures.
    void paceDay()
    {
        SceneGame* day = playing || ending ? liveLevel() : nullptr;
        if (g_playDaysOut && TaskManager::instance) {
            if (shellPeriod < 0)
                shellPeriod = TaskManager::instance->period;
            TaskManager::instance->period = day ? kDayFrameMs : shellPeriod;
        }
        if (day && g_clock && (!g_playDaysOut || day->state > LevelSite::StateAllHolesFinished))
            g_clock->advance(16);
    }

    // While a day is played the tour answers it as the day bot's good player does
    // (tools/common/GoodPlayer.h), through the pointer; a tutorial popup is read and
    // clicked away first. Each moment worth a picture is saved the first time it
    // happens.
    void play()
    {
        SceneGame* level = liveLevel();
        if (!level)
            return;
        ++dayFrames;
        reportClock(*level);
        if (level->state == LevelSite::StatePlaying && level->clock)
            for (const std::string& found :
                 meterCrossings.update(level->clock->elapsedTime, walkingWorkers(*level), shownMeters(*level))) {
                std::cerr << tag << ": " << found << "\n";
                ++g_failures;
            }
        if (g_watch && level->state == LevelSite::StatePlaying && ++g_watchFrames % 5 == 0) {
            // The words over the camp too: pop-ups, names and notes come and go
            // between the pictures.
            std::vector<std::string> found = siteFindings(level);
            for (std::string& more : layoutFindings(level))
                found.push_back(std::move(more));
            if (!found.empty() && g_watchFrames - g_lastWatchPicture > 250) {
                g_lastWatchPicture = g_watchFrames;
                for (const std::string& f : found)
                    std::cerr << "WATCH " << tag << " t=" << (level->clock ? level->clock->elapsedTime : 0) << ": " << f << "\n";
                const int keep = g_failures;
                save(inner.get(), tag + "_watch");
                g_failures = keep;
            }
        }
        for (const Moment& moment : moments) {
            if (!seen.contains(moment.name) && moment.holds(*level)) {
                seen.insert(moment.name);
                save(inner.get(), tag + "_" + moment.name);
            }
        }
        // The first day's introduction, answered as its popups ask: each step pictured
        // once when it shows; the camp's own answers wait until it is over.
        if (Tutorial* popup = level->tutorial; popup && popup->gating && Tutorial::isIntroStep(popup->step)) {
            if (popup->popupStatus == Tutorial::Shown && popup->visible) {
                char name[32];
                std::snprintf(name, sizeof name, "_tutorial_step_%02d", popup->step + 1);
                if (tutorialPictured.insert(name).second)
                    save(inner.get(), tag + name);
            }
            --dayFrames; // the introduction's frames do not count against the day's glance
            if (const std::string answer = tutorialPlayer.play(*level); !answer.empty())
                std::cout << "  (tutorial step " << popup->step + 1 << ": " << answer << ")\n";
            return;
        }
        // A tutorial popup is read and clicked away first, as a player would: a
        // context one holds the camp's animations until then.
        if (Tutorial* popup = level->tutorial;
            popup && popup->visible && popup->popupStatus == Tutorial::Shown && !anyDialogReady() && !player.handBusy()) {
            if (popupPause > 0) {
                --popupPause;
                return;
            }
            if (!popupSaved)
                save(inner.get(), tag + "_tutorial_popup");
            popupSaved = true;
            clickSprite(popup);
            popupPause = 8;
            return;
        }
        // The day's end (the card game) is played by end(), picture by picture.
        if (level->state > LevelSite::StateAllHolesFinished)
            return;
        player.act(level);
    }

    static void pointer(kv::host::EventType type, float x, float y)
    {
        kv::host::Event e;
        e.type = type;
        e.button = kv::host::MouseButton::Left;
        e.x = x;
        e.y = y;
        window().pushEvent(e);
    }
    static PointF centreOf(Sprite* sprite) { return kv::daybot::centreOf(sprite); }

    // A day played out runs its whole clock (minutes of game time, tens of thousands
    // of frames) and saves no picture after its moments: a line each game minute shows
    // a slow build still moving rather than stuck.
    void reportClock(SceneGame& level)
    {
        const KavrinClock* clock = level.clock;
        if (!g_playDaysOut || !clock || level.state != LevelSite::StatePlaying)
            return;
        const int minute = clock->elapsedTime / 60000;
        if (minute <= reportedMinute)
            return;
        reportedMinute = minute;
        std::cout << "  (" << tag << ": the clock at " << clock->elapsedTime / 1000 << " of " << clock->timeLimit / 1000
                  << " s, funds " << level.funds << " of the goal " << level.goal << ", " << seen.size() << " of "
                  << moments.size() << " moments seen)\n";
    }

    // The day's moments: each taken once, when it first holds.
    struct Moment {
        std::string name;
        std::function<bool(SceneGame&)> holds;
    };
    bool dayEnding() const { return ending && endState >= LevelSite::StateTimeUp && endState <= LevelSite::StateDayEndDialog; }
    void startDay(const std::string& dayTag, int world)
    {
        tag = dayTag;
        ending = true; // the day may end before the tour has seen all it wants
        endState = -1;
        seen.clear();
        dayFrames = 0;
        reportedMinute = 0;
        player.reset();
        popupPause = 0;
        popupSaved = false;
        moments.clear();
        const auto anyWorker = [](SceneGame& level, const std::function<bool(KavrinWorker&)>& test) {
            for (KavrinWorker* worker : level.workers)
                if (test(*worker))
                    return true;
            return false;
        };
        moments.push_back({"diggers_dig", [anyWorker](SceneGame& l) {
                               return anyWorker(l, [](KavrinWorker& w) { return w.activity == KavrinWorker::ActivityDigging; });
                           }});
        if (world >= 2)
            moments.push_back({"picker_at_rock", [anyWorker](SceneGame& l) {
                                   return anyWorker(l, [](KavrinWorker& w) { return w.activity == KavrinWorker::ActivityPicking; });
                               }});
        // A worker picked up and carried to his hole, on the first day.
        if (world == 1)
            moments.push_back({"worker_held", [](SceneGame& l) { return l.heldWorker != nullptr; }});
        moments.push_back({"lucy_surveys", [](SceneGame& l) { return l.lucy && l.lucy->activity == Lucy::ActivitySurveying; }});
        moments.push_back({"artifact_in_hole", [](SceneGame& l) {
                               for (int n = 1; n <= 8; ++n)
                                   if (KavrinHole* hole = l.getHole(n, false); hole && hole->artifactSprite &&
                                                                              hole->artifactDirtSprite && hole->balloon &&
                                                                              hole->balloon->visible)
                                       return true;
                               return false;
                           }});
        moments.push_back({"lucy_uses_tool", [](SceneGame& l) {
                               for (int n = 1; n <= 8; ++n)
                                   if (KavrinHole* hole = l.getHole(n, false); hole && hole->toolSprite && hole->toolSprite->visible)
                                       return true;
                               return false;
                           }});
        moments.push_back({"lucy_collects", [](SceneGame& l) { return l.lucy && l.lucy->activity == Lucy::ActivityCollecting && l.lucy->artifactText; }});
        moments.push_back({"hannah_carries", [](SceneGame& l) {
                               return l.hannah && l.hannah->carriedItems[0] && l.hannah->state == KavrinCharacter::StateWalking;
                           }});
        // Two pop-ups up at once, as they first show: apart, each its own message.
        moments.push_back({"two_popups", [](SceneGame& l) {
                               int shown = 0;
                               for (int n = 0; n < static_cast<int>(l.scorePopupLabels.size()); ++n)
                                   if (Label* label = l.scorePopupLabels[n].get();
                                       shows(label) && label->alpha == 255 && !label->getText().empty())
                                       ++shown;
                               return l.state == LevelSite::StatePlaying && shown >= 4;
                           }});
        moments.push_back({"need_balloon", [anyWorker](SceneGame& l) {
                               return anyWorker(l, [](KavrinWorker& w) {
                                   return w.hasOpenNeed() && w.hole && w.hole->balloon && w.hole->balloon->visible;
                               });
                           }});
        if (world >= 3)
            // A good player clicks him away before his deed: he is pictured as he shows.
            moments.push_back({"thief_shows", [](SceneGame& l) {
                                   const int b = l.hasGneaugood && l.gneaugood && l.gneaugood->visible
                                                     ? l.gneaugood->behaviour
                                                     : Gneaugood::StayingAway;
                                   return l.state == LevelSite::StatePlaying &&
                                          (b == Gneaugood::Snickering || b == Gneaugood::BetweenDeeds ||
                                           b == Gneaugood::StealingItems || b == Gneaugood::StealingArtifact ||
                                           b == Gneaugood::HypnotizingOne || b == Gneaugood::MassHypnosis);
                               }});
    }
    // The day's end as the game plays it: a picture of each stage, and the card
    // game played pair by pair.
    void end()
    {
        SceneGame* level = liveLevel();
        if (!level)
            return;
        if (level->state != endState) {
            // Where a long day end spends its frames: each state's entry, counted from the step.
            std::cerr << "  (day end: state " << level->state << " after " << waited << " frames)\n";
            endState = level->state;
            inState = 0;
        }
        ++inState;
        // After the whistle Lucy still works off every hole queued for her during the
        // day (each may want tools fetched): a day end is stuck only when neither the
        // state nor her work moves on.
        const Lucy* lucy = level->lucy;
        const std::array<int, 3> progress{level->state, lucy ? lucy->activity : -1,
                                          lucy ? int(lucy->taskQueue.size()) : -1};
        if (progress != lastProgress)
            sinceProgress = 0;
        lastProgress = progress;
        const auto once = [this](const std::string& name) {
            if (seen.insert(name).second)
                save(inner.get(), tag + "_" + name);
        };
        // The banner of the day's holes all done once it has faded in whole, the day's
        // bonus rising by it.
        if (Sprite* banner = level->finishText.get(); banner && banner->visible && !banner->obsolete &&
                                                       banner->alpha >= 255)
            once("every_hole_finished");
        // The board of the day's finds once the last has landed and its name shows,
        // before they fade: the board as the player is left to look at it.
        if (endState == LevelSite::StateFoundArtifacts && !level->foundArtifacts.empty()) {
            const Sprite* last = level->foundArtifacts.back().get();
            const auto* name = dynamic_cast<const QZ2::Label*>(last->firstChild);
            if (last->visible && last->alpha >= 255 && last->scaleX >= level->foundArtifactScale &&
                (!name || name->alpha >= 255))
                once("found_artifacts");
        }
        // Once its words have faded in whole (the text check reads only those).
        if (endState == LevelSite::StateNewTrophy && inState == 100)
            once("trophy");
        // The crew's reaction while the stamp comes down, then the stamp whole.
        if (endState == LevelSite::StateWinLose && inState == 40)
            once("crew_reacts");
        if (endState == LevelSite::StateWinLose && inState == 90)
            once("verdict");
        auto* cards = dynamic_cast<DialogMiniGame*>(readyDialog("DIALOG_MINIGAME_" + std::to_string(currentWorld)));
        if (!cards)
            return;
        if (cards->mode == DialogMiniGame::Preview && inState > 30)
            once("card_game_preview");
        // The end's message once it has faded in whole, with the last pair's pop-ups.
        if (cards->mode == DialogMiniGame::Over && cards->messageLabel && cards->messageLabel->alpha >= 255)
            once("card_game_end");
        if (cards->mode != DialogMiniGame::Playing || cards->animating || ++cardPause % 30 != 0)
            return;
        if (cards->shownPicks == 1)
            once("card_game"); // one card turned up, its twin about to be picked
        // The cards still face down on the table, by face; a turned-up pick is never
        // clicked again (the next pick resolves the pair before it).
        const auto picked = [cards](int index) {
            return (cards->shownPicks > 0 && cards->picks[0] == index) ||
                   (cards->shownPicks > 1 && cards->picks[1] == index);
        };
        std::map<int, std::vector<Sprite*>> byFace;
        for (int r = 0; r < cards->numCardsY && r < DialogMiniGame::kMaxRows; ++r)
            for (int c = 0; c < cards->numCardsX && c < DialogMiniGame::kMaxColumns; ++c) {
                const int index = r * cards->numCardsX + c;
                Sprite* card = cards->cardSprites[size_t(r)][size_t(c)].get();
                if (card && card->visible && !picked(index))
                    byFace[cards->faceAt(index)].push_back(card);
            }
        if (byFace.empty())
            return;
        if (cards->shownPicks == 1) {
            // The twin of the card turned up, or (only odd ones left) any other: a miss.
            const auto twin = byFace.find(cards->faceAt(cards->picks[0]));
            clickSprite(twin != byFace.end() ? twin->second.front() : byFace.begin()->second.front());
            return;
        }
        // A card whose twin is still down, else any.
        for (const auto& [face, down] : byFace)
            if (face >= 0 && down.size() >= 2) {
                clickSprite(down.front());
                return;
            }
        clickSprite(byFace.begin()->second.front());
    }

    [[nodiscard]] bool dayShown() const { return seen.size() == moments.size(); }

    // A day played out must be won, as a good player wins it: a lost one fails the tour.
    void judgeDay(const std::string& day)
    {
        SceneGame* level = liveLevel();
        if (!level || !g_playDaysOut)
            return;
        reportUnseen();
        const kvtools::DayOutcome outcome{day, true, level->allHolesFinished(), level->funds, level->goal};
        std::cout << "  (" << day << ": funds " << outcome.funds << " of the goal " << outcome.goal << ", expert "
                  << level->expertMark << (outcome.allHolesFinished ? ", every hole finished" : "") << ")\n";
        if (const auto lost = kvtools::lostDayFinding(outcome)) {
            std::cerr << *lost << "\n";
            ++g_failures;
        }
    }
    void reportUnseen()
    {
        for (const Moment& moment : moments)
            if (!seen.contains(moment.name))
                std::cout << "  (" << tag << ": no " << moment.name << " within the day's budget)\n";
    }


    SmartPtr<iTask> inner;
    std::vector<Step> steps;
    size_t next = 0;
    int waited = 0;
    int idleWaited = 0; // frames waited with the loader idle
    bool playing = false;
    bool ending = false;
    bool menuAsked = false;
    int endState = -1;
    int inState = 0;
    std::array<int, 3> lastProgress{-1, -1, -1};
    int sinceProgress = 0;
    std::string tag;
    std::vector<Moment> moments;
    std::set<std::string> seen;
    int dayFrames = 0;
    kvtools::MeterCrossings meterCrossings;
    int reportedMinute = 0; // the last whole minute of the day's clock reported
    kvtools::GoodPlayer player;
    static constexpr int kDayFrameMs = 20;
    int64_t shellPeriod = -1; // the frame period outside the days
    bool popupSaved = false;
    int popupPause = 0;
    int cardPause = 0;
    int lastElapsed = 0;
    int stuckLook = -1;
    kv::daybot::TutorialPlayer tutorialPlayer;
    std::set<std::string> tutorialPictured;
};

SmartPtr<Tour> g_tour;

iTask* makeTour()
{
    g_tour->inner = kvtools::makeGameRenderTask();
    return g_tour.get();
}

// Every step's popup, one after the other, over the day as it stands (the camp's own
// play held meanwhile). A context step holds the camp until its popup is clicked; an
// introduction step is closed directly (its click would wait for the action it asks).
void addTutorialPlaces(Tour& t)
{
    const auto popup = [] {
        SceneGame* level = liveLevel();
        return level ? level->tutorial : nullptr;
    };
    t.steps.push_back({"tutorial places", [] { return liveLevel() != nullptr; }, [&t] { t.playing = false; }});
    for (int step = 0; step < Tutorial::kSteps; ++step) {
        t.steps.push_back({"tutorial step " + std::to_string(step),
                           [popup, step] {
                               Tutorial* shown = popup();
                               return !shown || shown->popupStatus == Tutorial::Hidden ||
                                      (shown->step == step && shown->popupStatus != Tutorial::FadingOut);
                           },
                           [popup, step] {
                               Tutorial* shown = popup();
                               if (shown && shown->step == step && shown->popupStatus != Tutorial::Hidden)
                                   return; // the step before led on to it
                               if (KavrinPlayer* player = KavrinPlayer::current()) {
                                   player->tutorialOn = true;
                                   player->tutorialSeen[size_t(step)] = false;
                               }
                               if (shown)
                                   shown->gating = false;
                               liveLevel()->showTutorial(step, true);
                           }});
        t.steps.push_back({"tutorial step " + std::to_string(step) + " shown",
                           [popup, step] {
                               Tutorial* shown = popup();
                               return shown && shown->step == step && shown->popupStatus == Tutorial::Shown;
                           },
                           [&t, popup, step] {
                               Tutorial* shown = popup();
                               save(t.inner.get(), "tutorial_" + std::to_string(step + 1));
                               if (Tutorial::isContextStep(step))
                                   clickSprite(shown);
                               else
                                   shown->hide();
                           },
                           5});
    }
    t.steps.push_back({"tutorial places done",
                       [popup] { return !popup() || popup()->popupStatus == Tutorial::Hidden; },
                       [&t] {
                           if (KavrinPlayer* player = KavrinPlayer::current()) {
                               player->tutorialOn = false;
                               player->tutorialSeen.fill(true);
                           }
                           if (Tutorial* shown = liveLevel()->tutorial)
                               shown->gating = false;
                           t.playing = true;
                       }});
}

// Sets the player's artifact total by the record of Greece's last day, which the
// tour never plays.
void stageArtifacts(int total)
{
    if (KavrinPlayer* player = KavrinPlayer::current()) {
        KavrinPlayer::LevelRecord& kept = player->levels[0][3];
        kept.artifacts += total - player->totalArtifacts();
    }
}

void addSteps(Tour& t, const std::vector<std::string>& levels, bool menuDialogs)
{
    const auto shot = [&t](const std::string& name, int afterFrames) {
        return Step{"picture " + name, [] { return true; }, [&t, name] { save(t.inner.get(), name); }, afterFrames};
    };
    const auto dialogStep = [&t](const std::string& title, const std::string& dialog, const std::string& picture,
                                 const std::string& button) {
        return Step{title, [dialog] { return readyDialog(dialog) != nullptr; },
                    [&t, dialog, picture, button] {
                        if (!picture.empty())
                            save(t.inner.get(), picture);
                        clickIn(readyDialog(dialog), button);
                    }};
    };
    const auto click = [](const std::string& title, const std::string& component, int afterFrames = 0) {
        return Step{title, [] { return liveScene() != nullptr && !anyDialogReady(); },
                    [component] { clickIn(liveScene(), component); }, afterFrames};
    };
    auto& s = t.steps;
    s.push_back({"splash", [] { return sceneIs("SCENE_SPLASH"); }, [] {}});
    s.push_back(shot("splash", 40));
    // The title picture, once the opening animation has given way to it and it has faded in.
    s.push_back({"title picture", [] {
                     auto* splash = dynamic_cast<SceneSplash*>(liveScene());
                     return splash && splash->splashIndex >= 1;
                 },
                 [] {}});
    s.push_back(shot("title", 50));
    s.push_back({"loading", [] { return sceneIs("SCENE_LOAD"); }, [] {}});
    s.push_back(shot("loading", 30));
    s.push_back({"name asked", [] { return sceneIs("SCENE_SELECTION") && readyDialog("DIALOG_NEWPLAYER"); },
                 [] {
                     for (char c : std::string("Ada Quill")) {
                         kv::host::Event text;
                         text.type = kv::host::EventType::Text;
                         text.character = char32_t(c);
                         window().pushEvent(text);
                     }
                 },
                 0,
                 // The loading screen waits for every section, longer on a busy machine.
                 6000});
    s.push_back(shot("name_entry", 5));
    s.push_back({"name confirmed", [] { return true; },
                 [] {
                     kv::host::Event key;
                     key.type = kv::host::EventType::KeyDown;
                     key.virtualKey = kv::host::vk::Return;
                     window().pushEvent(key);
                     key.type = kv::host::EventType::KeyUp;
                     window().pushEvent(key);
                 }});
    s.push_back({"menu", [] { return sceneIs("SCENE_SELECTION") && !liveScene()->isDialogShown("DIALOG_NEWPLAYER"); },
                 [] {}, 10});
    s.push_back(shot("menu", 40));
    // The menu's dialogs.
    if (menuDialogs) {
        s.push_back(click("help", "BUTTON_HELP"));
        for (int page = 1; page <= 4; ++page)
            s.push_back(dialogStep("help page " + std::to_string(page), "DIALOG_HELP", "help_" + std::to_string(page),
                                   page < 4 ? "BUTTON_NEXT" : "BUTTON_OK"));
        s.push_back(click("settings", "BUTTON_SETTINGS", 30));
        s.push_back(dialogStep("settings shown", "DIALOG_SETTINGS", "settings", "BUTTON_CREDITS"));
        s.push_back(dialogStep("credits shown", "DIALOG_CREDITS", "credits", "BUTTON_OK"));
        // The settings take clicks again once the credits have gone.
        s.push_back({"settings again",
                     [] { return !liveScene()->isDialogShown("DIALOG_CREDITS") && readyDialog("DIALOG_SETTINGS"); },
                     [] { clickIn(readyDialog("DIALOG_SETTINGS"), "BUTTON_CANCEL"); }, 20});
        s.push_back(click("high scores", "BUTTON_HIGHSCORES", 60));
        s.push_back(dialogStep("high scores shown", "DIALOG_HIGHSCORES", "high_scores", "BUTTON_OK"));
        s.push_back(click("quit", "BUTTON_QUIT", 30));
        s.push_back(dialogStep("quit asked", "CTEXT_QUESTION_QUIT", "quit_question", "BUTTON_NO"));
        s.push_back(click("player selection", "BUTTON_CHANGENAME", 30));
        s.push_back(dialogStep("players shown", "DIALOG_PLAYERSELECT", "player_selection", "BUTTON_OK"));
        s.push_back({"record of a later player", [] { return true; }, [] { stageArtifacts(60); }, 30});
        s.push_back(click("trophies", "BUTTON_TROPHIES"));
        // The room as a player sees it later in the game: the first four trophies
        // earned (a record of 60 artifacts, kept on a day the tour does not play).
        // Afterwards the record holds 4, so the first day's finds earn trophy 1.
        s.push_back({"trophy room", [] { return sceneIs("SCENE_TROPHY"); }, [] {}});
        s.push_back({"trophies presented",
                     [] {
                         auto* room = dynamic_cast<SceneTrophy*>(liveScene());
                         return room && room->interactive;
                     },
                     [] {}});
        s.push_back(shot("trophy_room", 10));
        s.push_back({"trophy pointed at", [] { return true; },
                     [] {
                         if (Sprite* trophy = liveScene()->findComponent("TROPHY_4")) {
                             const PointF at = Tour::centreOf(trophy);
                             Tour::pointer(kv::host::EventType::MouseMove, at.x, at.y);
                         }
                     }});
        s.push_back(shot("trophy_room_rollover", 10));
        s.push_back(click("trophy room left", "BUTTON_OK"));
        s.push_back({"record as before", [] { return true; }, [] { stageArtifacts(4); }});
        s.push_back({"menu again", [] { return sceneIs("SCENE_SELECTION"); }, [] {}, 10});
        // The ancient map, shown as the stories show it, after the first, the third and
        // the sixth country (its earlier pieces in place, the new one revealed), then
        // the story it leads to and the finale.
        for (const int finished : {1, 3, 6}) {
            const std::string picture = "ancient_map_" + std::to_string(finished);
            s.push_back({"ancient map after country " + std::to_string(finished), [] { return true; },
                         [finished] {
                             pendingWorld = finished;
                             queueSection("sceneancientmap");
                             ResourceManager::instance->waitForSections();
                             if (ensureScene("SCENE_ANCIENT_MAP"))
                                 switchToScene("SCENE_ANCIENT_MAP");
                         },
                         30});
            s.push_back({picture + " revealed",
                         [] {
                             auto* map = dynamic_cast<SceneAncientMap*>(liveScene());
                             return map && map->revealComplete;
                         },
                         [] {}});
            s.push_back(shot(picture, 30));
            s.push_back({"back to the menu", [] { return true; }, [] { switchToScene("SCENE_SELECTION"); }});
            s.push_back({"menu once more", [] { return sceneIs("SCENE_SELECTION"); }, [] {}, 10});
        }
        for (const std::string story : {"STORY7_1A", "STORY_FINISH"}) {
            std::string picture = story;
            for (char& c : picture)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            s.push_back({"the story " + story, [] { return true; },
                         [story] {
                             queueSection(story == "STORY_FINISH" ? "story" : "story_7");
                             ResourceManager::instance->waitForSections();
                             if (ensureScene(story))
                                 switchToScene(story);
                         },
                         30});
            s.push_back({story + " shown", [story] { return sceneIs(story); }, [] {}});
            s.push_back(shot(picture, 300));
            // The second page: the story before Atlantis ends on the shortest text. Next
            // turns the page once the first page's text stands whole (before, it would
            // only finish the typing).
            s.push_back({story + " turned",
                         [] {
                             auto* shown = dynamic_cast<SceneStory*>(liveScene());
                             return shown && !shown->isTyping() && !anyDialogReady();
                         },
                         [] { clickIn(liveScene(), "BUTTON_NEXT"); }});
            s.push_back({story + " on its second page", [] {
                             auto* shown = dynamic_cast<SceneStory*>(liveScene());
                             return shown && shown->currentPage == 2;
                         },
                         [] {}});
            s.push_back(shot(picture + "_page_2", 300));
            s.push_back({"back to the menu", [] { return true; }, [] { switchToScene("SCENE_SELECTION"); }});
            s.push_back({"menu once more", [] { return sceneIs("SCENE_SELECTION"); }, [] {}, 10});
        }
        s.push_back({"no country pending", [] { return true; }, [] { pendingWorld = -1; }});
        s.push_back({"menu once more", [] { return sceneIs("SCENE_SELECTION"); }, [] {}, 10});
    }
    // The introduction, the map, the first story.
    s.push_back(click("play", "BUTTON_PLAY", 30));
    s.push_back({"introduction", [] { return sceneIs("STORY_INTRO"); }, [] {}});
    s.push_back(shot("story_intro", 60));
    s.push_back(shot("story_intro_later", 250));
    s.push_back(click("introduction skipped", "BUTTON_SKIP"));
    s.push_back({"map", [] { return sceneIs("SCENE_MAP"); }, [] {}});
    s.push_back(shot("map", 60));
    // The book's page of a country of ten days (its days locked but the first), then
    // back to the first.
    const auto showCountry = [](int world) {
        return [world] {
            if (SceneMap* map = theMap()) {
                currentWorld = world;
                currentDay = 1;
                map->refreshMap();
            }
        };
    };
    s.push_back({"map of a country of ten days", [] { return true; }, showCountry(3)});
    s.push_back(shot("map_ten_days", 10));
    s.push_back({"map of the first country", [] { return true; }, showCountry(1), 10});
    s.push_back(click("day 1 chosen", "BUTTON_PLAY"));
    s.push_back({"story 1", [] { return sceneIs("STORY1_1"); }, [] {}});
    s.push_back(shot("story_1", 200));
    s.push_back(click("story 1 skipped", "BUTTON_SKIP"));

    for (size_t i = 0; i < levels.size(); ++i) {
        const std::string level = levels[i];
        const std::string tag = [&] {
            std::string lower = level;
            for (char& c : lower)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            return lower;
        }();
        int world = 1;
        int day = 1;
        parseLevelName(level, world, day);
        if (i > 0) {
            // A later day, built and entered the way the map does it.
            s.push_back({"build " + level, [] { return liveScene() != nullptr && !anyDialogReady(); },
                         [level] {
                             parseLevelName(level, currentWorld, currentDay);
                             queueDaySections(currentWorld);
                             ResourceManager::instance->waitForSections();
                             const SmartPtr<BaseObject> built(DataManager::instance->createFromBlueprint(level));
                             SceneManager::instance->addScene(level, static_cast<Scene*>(built.get()));
                             SceneManager::instance->setTransition("TRANSITION_DEFAULT");
                             switchToScene(level);
                         },
                         20});
        }
        s.push_back({level, [level] { return sceneIs(level); }, [] {}});
        if (i == 0) {
            s.push_back({tag + " crew walks in",
                         [] { return liveLevel() && liveLevel()->state == LevelSite::StateCrewWalksIn; }, [] {}});
            s.push_back(shot(tag + "_walk_in", 40));
        }
        s.push_back({tag + " upgrade or day start",
                     [] { return readyDialog("DIALOG_UPGRADE") || readyDialog("DIALOG_STAGESTART"); },
                     [&t, tag] {
                         if (Dialog* upgrade = readyDialog("DIALOG_UPGRADE")) {
                             save(t.inner.get(), tag + "_upgrade");
                             clickIn(upgrade, "UPGRADE_ITEM1");
                         }
                     }});
        s.push_back(dialogStep(tag + " day start", "DIALOG_STAGESTART", tag + "_day_start", "BUTTON_PLAY"));
        s.push_back({tag + " tutorial question or play",
                     [] { return readyDialog("TEXT_SHOW_TUTORIAL") || (liveLevel() && liveLevel()->state == LevelSite::StatePlaying); },
                     [&t, tag, world] {
                         // Asked once, on the first day: the tutorial is taken and played.
                         if (Dialog* question = readyDialog("TEXT_SHOW_TUTORIAL")) {
                             save(t.inner.get(), tag + "_tutorial_question");
                             clickIn(question, g_tutorialPlaces ? "BUTTON_NO" : "BUTTON_YES");
                         }
                         t.startDay(tag, world);
                         t.playing = true;
                     }});
        s.push_back(shot(tag + "_day_begins", 60));
        if (i == 0 && g_tutorialPlaces)
            addTutorialPlaces(t);
        // The camp at work: the moments of the day, as they come.
        s.push_back({tag + " the camp at work",
                     [&t] {
                         return t.dayShown() || t.dayFrames > g_dayBudget ||
                                (liveLevel() && liveLevel()->state > LevelSite::StatePlaying);
                     },
                     [&t] {
                         if (!g_playDaysOut)
                             t.reportUnseen();
                     },
                     0,
                     // The first day's introduction is played before its camp's glance.
                     g_dayBudget + 100 + (i == 0 && !g_tutorialPlaces ? 30000 : 0)});
        if (i == 0 || i + 1 == levels.size()) {
            // Only while the day runs: a day whose holes are all done has moved on.
            s.push_back({tag + " in-game menu", [&t] { return liveLevel() != nullptr && !t.player.handBusy(); },
                         [&t] {
                             t.menuAsked = liveLevel()->state == LevelSite::StatePlaying && !anyDialogReady();
                             if (t.menuAsked) {
                                 t.playing = false;
                                 clickIn(liveScene(), "Menu_Button");
                             }
                         }});
            s.push_back({tag + " menu shown", [&t] { return !t.menuAsked || readyDialog("DIALOG_MENU"); },
                         [&t, tag] {
                             if (Dialog* menu = readyDialog("DIALOG_MENU")) {
                                 save(t.inner.get(), tag + "_menu");
                                 clickIn(menu, "BUTTON_RESUME");
                             }
                         }});
            s.push_back({tag + " back at work", [] { return liveLevel() && !readyDialog("DIALOG_MENU"); },
                         [&t] { t.playing = true; }, 30});
        }
        if (i + 1 == levels.size()) {
            // The pause dialog, which the game's data offers and its code opens by no
            // name: opened here over the camp as a player would meet it.
            s.push_back({tag + " pause", [&t] { return liveLevel() != nullptr && !t.player.handBusy(); },
                         [&t] {
                             t.menuAsked = liveLevel()->state == LevelSite::StatePlaying && !anyDialogReady();
                             if (t.menuAsked) {
                                 t.playing = false;
                                 if (Dialog* pause = liveLevel()->getDialog("DIALOG_PAUSE"))
                                     liveLevel()->showDialog(pause);
                             }
                         }});
            s.push_back({tag + " pause shown", [&t] { return !t.menuAsked || readyDialog("DIALOG_PAUSE"); },
                         [&t, tag] {
                             if (Dialog* pause = readyDialog("DIALOG_PAUSE")) {
                                 save(t.inner.get(), tag + "_pause");
                                 clickIn(pause, "BUTTON_RESUME");
                             }
                         },
                         20});
            s.push_back({tag + " resumed", [] { return liveLevel() && !liveLevel()->isDialogShown("DIALOG_PAUSE"); },
                         [&t] { t.playing = true; }, 30});
        }
        if (g_expertDays.contains(level)) {
            // Funds past the expert mark: earned by the play of a day played out; given
            // (as a good day gives them) on a glanced-at day, or when the day's last hole
            // is done under the mark. The pass and, at the day's end, the expert stamp
            // are pictured.
            s.push_back({tag + " funds past the expert mark",
                         [] {
                             SceneGame* day = liveLevel();
                             return day && (!g_playDaysOut || day->funds >= day->expertMark ||
                                            day->state >= LevelSite::StateAllHolesFinished);
                         },
                         [tag] {
                             SceneGame* day = liveLevel();
                             if (day->funds >= day->expertMark || day->state > LevelSite::StateAllHolesFinished)
                                 return;
                             if (g_playDaysOut)
                                 std::cout << "  (" << tag << ": the expert mark not reached by play; funds given)\n";
                             day->funds = day->expertMark + 10;
                             day->refreshFundsLabels();
                             day->onScoreThresholdPassed();
                         },
                         0, 50 * 60 * 15});
            s.push_back(shot(tag + "_expert_pass", 20));
        }
        // The clock runs out: the whistle, the found artifacts, the card game, the
        // day's verdict and its end dialog, as the game plays them.
        // A glanced-at day has its clock run out; a day played out ends as its play ends it.
        if (!g_playDaysOut)
            s.push_back({tag + " time runs out", [] { return liveLevel() && liveLevel()->clock; },
                         [] {
                             KavrinClock* clock = liveLevel()->clock;
                             if (liveLevel()->state == LevelSite::StatePlaying)
                                 clock->elapsedTime = std::max(clock->elapsedTime, clock->timeLimit - 1500);
                         }});
        s.push_back({tag + " day end shown", [] { return readyDialog("DIALOG_STAGEEND") != nullptr; },
                     [&t, tag, level] {
                         t.ending = false;
                         t.playing = false;
                         save(t.inner.get(), tag + "_day_end");
                         checkShelf(tag + "_day_end");
                         t.judgeDay(level);
                         clickIn(readyDialog("DIALOG_STAGEEND"), "BUTTON_MAINMENU");
                     },
                     // A day played out takes as long as its clock and its end.
                     30, g_playDaysOut ? 50 * 60 * 15 : 6000});
    }
    // The map once more after the days, as a player comes back to it: the expert star
    // of the day beaten past its mark shows beside its plate.
    s.push_back({"map after the days", [] { return liveScene() != nullptr && !anyDialogReady(); },
                 [] {
                     pendingWorld = -1;
                     pendingDay = -1;
                     replayDay = false;
                     SceneManager::instance->setTransition("TRANSITION_DEFAULT");
                     switchToScene("SCENE_MAP");
                 },
                 20});
    s.push_back({"map shown again", [] { return sceneIs("SCENE_MAP"); }, [] {}});
    s.push_back(shot("map_after_the_days", 120));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: kv_screens <output folder> [--no-menu-dialogs] [--quick] [--tutorial-places] "
                     "[--expert LEVELw_d] [LEVELw_d ...]\n";
        return 1;
    }
    std::cout << std::unitbuf;
    g_out = fs::absolute(argv[1]).string();
    fs::create_directories(g_out);
    std::vector<std::string> levels;
    bool menuDialogs = true;
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "--no-menu-dialogs")
            menuDialogs = false;
        else if (std::string(argv[i]) == "--quick") {
            g_dayBudget = 300;
            g_playDaysOut = false;
        }
        else if (std::string(argv[i]) == "--tutorial-places")
            g_tutorialPlaces = true;
        else if (std::string(argv[i]) == "--expert" && i + 1 < argc)
            g_expertDays.insert(argv[++i]);
        else
            levels.push_back(argv[i]);
    }
    if (levels.empty()) {
        levels = {"LEVEL1_1", "LEVEL2_4", "LEVEL3_5", "LEVEL4_4", "LEVEL5_6", "LEVEL6_7", "LEVEL7_10"};
        if (g_expertDays.empty())
            g_expertDays.insert("LEVEL2_4");
    }
    if (levels.front() != "LEVEL1_1")
        levels.insert(levels.begin(), "LEVEL1_1"); // the map's first day leads in
    kv::host::setDebugSink(&collectLog);
    kvtools::StrictNames strict; // resources, constants, texts and blueprints
    kv::host::ManualClock clock;
    g_clock = &clock;
    g_tour = new Tour();
    addSteps(*g_tour, levels, menuDialogs);
    kvtools::runGame(clock, {kvtools::builtDataFolder().string()}, &makeTour);
    const bool finished = g_tour->next == g_tour->steps.size();
    g_tour = nullptr;
    const size_t missingNames = strict.missingCount();
    kv::host::setDebugSink({});
    std::cout << g_saved << " pictures in " << g_out << "\n";
    for (const std::string& line : g_logged)
        std::cerr << "logged: " << line << "\n";
    if (!g_logged.empty())
        std::cerr << g_logged.size() << " lines logged by the game, " << missingNames
                  << " of them naming what the data set lacks\n";
    return finished && g_failures == 0 && g_logged.empty() ? 0 : 1;
}
