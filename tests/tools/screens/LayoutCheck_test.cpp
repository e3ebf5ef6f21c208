// The screen tour's checks on pictures and boxes made here: each passes what a
// player can read and fails what the tour must catch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/screens/LayoutCheck.h"

namespace {

using kvtools::Picture;
using kvtools::ScreenBox;

Picture filled(int width, int height, int rgb)
{
    Picture p(width, height, 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* px = p.at(x, y);
            px[0] = std::uint8_t(rgb >> 16);
            px[1] = std::uint8_t(rgb >> 8);
            px[2] = std::uint8_t(rgb);
            px[3] = 255;
        }
    return p;
}

void fill(Picture& p, int left, int top, int right, int bottom, int rgb)
{
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            std::uint8_t* px = p.at(x, y);
            px[0] = std::uint8_t(rgb >> 16);
            px[1] = std::uint8_t(rgb >> 8);
            px[2] = std::uint8_t(rgb);
        }
}

// A word of strokes: bars 2 px wide and 12 high every 6 px inside (20,20)-(80,32),
// each wrapped in an outline `outline` px thick when it has one.
constexpr ScreenBox kWord{20, 20, 80, 32};
Picture word(int background, int letters, int outlineColour = -1, int outline = 0)
{
    Picture p = filled(100, 50, background);
    for (int x = 20; x + 2 <= 80; x += 6) {
        if (outline > 0)
            fill(p, x - outline, 20 - outline, x + 2 + outline, 32 + outline, outlineColour);
        fill(p, x, 20, x + 2, 32, letters);
    }
    return p;
}

TEST(LayoutCheck, APieceIsFoundOnlyWhenItPassesAnEdgeOfTheScreen)
{
    struct Case {
        ScreenBox box;
        bool passes;
    };
    const Case cases[] = {
        {{0, 0, 800, 600}, false},     // the whole screen, edge to edge
        {{660, 8, 792, 40}, false},    // a button inside
        {{660, 8, 828, 40}, true},     // 28 px past the right edge
        {{-4, 100, 60, 140}, true},    // past the left
        {{100, -1, 160, 30}, true},    // past the top
        {{100, 570, 160, 601}, true},  // past the bottom
    };
    for (const Case& c : cases) {
        const auto found = kvtools::edgeFinding("Menu_Button", c.box);
        EXPECT_EQ(found.has_value(), c.passes) << c.box.text();
        if (found) {
            EXPECT_EQ(*found, "Menu_Button " + c.box.text() + " passes the screen's edge");
        }
    }
}

TEST(LayoutCheck, LinesOfTwoPopupsOverEachOtherAreFoundButAPopupsOwnLinesMayTouch)
{
    const ScreenBox amount{100, 100, 140, 130};
    const ScreenBox caption{96, 126, 150, 146}; // under its amount, touching it
    const ScreenBox sameSpot{110, 110, 150, 140};
    const ScreenBox grazing{139.5f, 100, 180, 130}; // less than a pixel into the first
    const ScreenBox apart{300, 100, 340, 130};

    EXPECT_TRUE(kvtools::overlapFindings({{amount, "$15", 0}, {caption, "Dug", 0}}).empty());
    EXPECT_TRUE(kvtools::overlapFindings({{amount, "$15", 0}, {apart, "$20", 1}}).empty());
    EXPECT_TRUE(kvtools::overlapFindings({{amount, "$15", 0}, {grazing, "$20", 1}}).empty());

    const std::vector<std::string> one = kvtools::overlapFindings({{amount, "$15", 0}, {sameSpot, "$20", 1}});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], "the pop-ups \"$15\" (100,100)-(140,130) and \"$20\" (110,110)-(150,140) print over each other");
    // A second pop-up on the first's spot meets both of its lines.
    EXPECT_EQ(kvtools::overlapFindings({{amount, "$15", 0}, {caption, "Dug", 0}, {{100, 110, 150, 140}, "$20", 1}}).size(),
              2u);
}

TEST(LayoutCheck, APopupOverANoteBalloonArrowRibbonHudOrDialogTextIsFound)
{
    // A pop-up's two lines: "$15" over "Worker fed".
    const std::vector<kvtools::PopupLine> popup{{{300, 280, 375, 305}, "$15", 0}, {{290, 305, 385, 330}, "Worker fed", 0}};
    struct Case {
        kvtools::Piece piece;
        int lines; // how many of the pop-up's lines it prints over
    };
    const Case cases[] = {
        {{{280, 184, 520, 304}, "the note"}, 1},                // the amount on the note's last line
        {{{300, 310, 360, 360}, "the balloon of HOLE3"}, 1},   // the caption on a balloon
        {{{370, 240, 434, 300}, "the arrow"}, 1},               // the arrow's square by the amount's end
        {{{240, 300, 420, 340}, "the meter of HOLE3"}, 2},     // the ribbon under a hole, both lines
        {{{96, 8, 316, 42}, "the HUD's DAY_TEXT"}, 0},          // far above: clear
        {{{275, 290, 525, 340}, "the dialog's text \"You earned 220\""}, 2},
        {{{384.5f, 280, 420, 330}, "the balloon of HOLE4"}, 0}, // grazing by less than a pixel
        {{{290, 329.5f, 385, 360}, "the meter of HOLE4"}, 0},   // touching the caption's bottom
    };
    for (const Case& c : cases) {
        const std::vector<std::string> found = kvtools::coverFindings(popup, {c.piece});
        EXPECT_EQ(static_cast<int>(found.size()), c.lines) << c.piece.what;
    }
    EXPECT_EQ(kvtools::coverFindings({popup[0]}, {cases[0].piece}).front(),
              "the pop-up \"$15\" (300,280)-(375,305) prints over the note (280,184)-(520,304)");
    // Several pieces at once: each one met is its own finding.
    EXPECT_EQ(kvtools::coverFindings(popup, {cases[0].piece, cases[1].piece, cases[4].piece}).size(), 2u);
}

// The day's last hole done: the "Every hole finished!" banner is a piece no pop-up
// prints over, its bonus's lines or another's.
TEST(LayoutCheck, APopupOverTheEveryHoleFinishedBannerIsFound)
{
    const kvtools::Piece banner{{240, 240, 560, 320}, "the banner \"Every hole finished!\""};
    const std::vector<kvtools::PopupLine> over{{{400, 300, 500, 325}, "$150", 0},
                                               {{360, 325, 540, 350}, "Every hole finished!", 0}};
    const std::vector<kvtools::PopupLine> above{{{400, 165, 500, 190}, "$150", 0},
                                                {{360, 190, 540, 215}, "Every hole finished!", 0}};
    const std::vector<std::string> found = kvtools::coverFindings(over, {banner});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], "the pop-up \"$150\" (400,300)-(500,325) prints over the banner \"Every hole finished!\" "
                        "(240,240)-(560,320)");
    EXPECT_TRUE(kvtools::coverFindings(above, {banner}).empty());
}

// Today's faults: "Tool delivered" over a find and its badge at a hole (Peru), "$20"
// over a laid card's picture under the card game's end board (Greece), "$5" under
// the thief's cloud (Tahiti). Each piece met is found; the same words beside them
// are not.
TEST(LayoutCheck, APopupOverAFindABadgeALaidCardOrTheThiefsCloudIsFound)
{
    const std::vector<kvtools::Piece> pieces{{{518, 392, 560, 440}, "the find at HOLE6"},
                                             {{556, 398, 580, 424}, "a badge at a hole"},
                                             {{230, 392, 300, 488}, "a laid card's picture"},
                                             {{330, 85, 385, 135}, "the thief's cloud"}};
    const std::vector<kvtools::PopupLine> over{{{498, 400, 594, 418}, "Tool delivered", 0},
                                               {{296, 418, 348, 444}, "$20", 1},
                                               {{318, 108, 360, 136}, "$5", 2}};
    const std::vector<std::string> found = kvtools::coverFindings(over, pieces);
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0], "the pop-up \"Tool delivered\" (498,400)-(594,418) prints over the find at HOLE6 "
                        "(518,392)-(560,440)");
    EXPECT_EQ(found[1], "the pop-up \"Tool delivered\" (498,400)-(594,418) prints over a badge at a hole "
                        "(556,398)-(580,424)");
    EXPECT_EQ(found[2], "the pop-up \"$20\" (296,418)-(348,444) prints over a laid card's picture (230,392)-(300,488)");
    EXPECT_EQ(found[3], "the pop-up \"$5\" (318,108)-(360,136) prints over the thief's cloud (330,85)-(385,135)");
    std::vector<kvtools::PopupLine> beside = over;
    for (kvtools::PopupLine& line : beside)
        line.box = {line.box.left, line.box.top - 70, line.box.right, line.box.bottom - 70};
    beside[2].box = {200, 108, 242, 136};
    EXPECT_TRUE(kvtools::coverFindings(beside, pieces).empty());
}

// The card game's end board: a pop-up keeps a margin clear of the whole board, not
// only of its words, so one touching its edge is found as well as one over it.
TEST(LayoutCheck, APopupTouchingOrOverTheEndBoardIsFound)
{
    const kvtools::Piece board{{200, 244, 600, 356}, "the card game's end board"};
    struct Case {
        ScreenBox line;
        bool found;
    };
    const Case cases[] = {
        {{350, 300, 450, 325}, true},   // on the board
        {{350, 356, 450, 381}, true},   // its top on the board's lower edge
        {{350, 358, 450, 383}, true},   // 2 px under it
        {{600, 280, 700, 305}, true},   // touching its right side
        {{350, 219, 450, 244}, true},   // its bottom on the board's top edge
        {{350, 362, 450, 387}, false},  // 6 px under it
        {{350, 100, 450, 125}, false},  // far above
    };
    for (const Case& c : cases) {
        const std::vector<std::string> found =
            kvtools::marginFindings({{c.line, "$100", 0}}, {board}, kvtools::kBoardMargin);
        EXPECT_EQ(found.size(), c.found ? 1u : 0u) << c.line.text();
    }
    EXPECT_EQ(kvtools::marginFindings({{cases[1].line, "$100", 0}}, {board}, kvtools::kBoardMargin).front(),
              "the pop-up \"$100\" (350,356)-(450,381) comes within 4 px of the card game's end board (200,244)-(600,356)");
}

// Atlantis's card table (734 x 356 at (33, 162), its wooden rim 10 px): "Pair found"
// over the last column ended 4 px short of the rim's gold line, pressed against it.
TEST(LayoutCheck, PopupWordsPressedAgainstTheCardTablesRimAreFound)
{
    const std::vector<kvtools::Piece> rims = kvtools::rimPieces({33, 162, 767, 518}, kvtools::kCardTableRim, "the card table");
    ASSERT_EQ(rims.size(), 4u);
    struct Case {
        ScreenBox words;
        const char* side; // the rim found, or none
    };
    const Case cases[] = {
        {{681, 268, 753, 286}, "right"}, // today's "Pair found"
        {{669, 268, 741, 286}, nullptr}, // 16 px off the gold line
        {{45, 300, 117, 318}, "left"},
        {{60, 300, 132, 318}, nullptr},
        {{300, 170, 372, 188}, "top"},
        {{300, 492, 372, 508}, "bottom"},
        {{300, 300, 372, 318}, nullptr},  // on the baize's middle
    };
    for (const Case& c : cases) {
        const std::vector<std::string> found = kvtools::marginFindings({{c.words, "Pair found", 0}}, rims, kvtools::kRimMargin);
        if (!c.side) {
            EXPECT_TRUE(found.empty()) << c.words.text();
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << c.words.text();
        EXPECT_NE(found[0].find(std::string("the card table's ") + c.side + " rim"), std::string::npos) << found[0];
    }
}

// Atlantis's day end: each "xn" stood on its find's lower right corner, reaching
// to the next find; under each find, on the tray's lip, they touch nothing.
TEST(LayoutCheck, ShelfCountsTouchingTheirFindsOrEachOtherAreFound)
{
    const std::vector<kvtools::Piece> finds = {{{170, 352, 206, 388}, "a find"}, {{221, 352, 257, 388}, "a find"}};
    const std::vector<std::string> today =
        kvtools::shelfFindings(finds, {{{198, 376, 224, 392}, "the count \"x3\""}, {{249, 376, 267, 392}, "the count \"x2\""}});
    ASSERT_EQ(today.size(), 3u); // each on its own find, the first on the next find too
    EXPECT_EQ(today[0], "on the day end's shelf a find (170,352)-(206,388) and the count \"x3\" (198,376)-(224,392) touch");
    const std::vector<std::string> mended =
        kvtools::shelfFindings(finds, {{{179, 389, 197, 401}, "the count \"x3\""}, {{230, 389, 248, 401}, "the count \"x2\""}});
    EXPECT_TRUE(mended.empty()) << mended.front();
    // Two counts side by side, crossing.
    EXPECT_EQ(kvtools::shelfFindings({}, {{{179, 389, 200, 401}, "x3"}, {{195, 389, 215, 401}, "x2"}}).size(), 1u);
}

TEST(LayoutCheck, AnArrowsTipIsTheSideOrCornerOfTheNotesCellItPointsTo)
{
    const ScreenBox cell{216, 120, 584, 368}; // a note's 368 x 248 cell
    struct Case {
        const char* direction;
        float x, y;          // the tip
        ScreenBox square;    // the arrow's own 64 px square
    };
    const Case cases[] = {
        {"N", 400, 120, {368, 120, 432, 184}},  {"NE", 584, 120, {520, 120, 584, 184}},
        {"E", 584, 244, {520, 212, 584, 276}},  {"SE", 584, 368, {520, 304, 584, 368}},
        {"S", 400, 368, {368, 304, 432, 368}},  {"SW", 216, 368, {216, 304, 280, 368}},
        {"W", 216, 244, {216, 212, 280, 276}},  {"NW", 216, 120, {216, 120, 280, 184}},
    };
    for (const Case& c : cases) {
        const auto tip = kvtools::arrowTip(cell, c.direction);
        const auto square = kvtools::arrowBox(cell, c.direction);
        ASSERT_TRUE(tip && square) << c.direction;
        EXPECT_FLOAT_EQ(tip->x, c.x) << c.direction;
        EXPECT_FLOAT_EQ(tip->y, c.y) << c.direction;
        EXPECT_EQ(square->text(), c.square.text()) << c.direction;
    }
    EXPECT_FALSE(kvtools::arrowTip(cell, "X"));
    EXPECT_FALSE(kvtools::arrowBox(cell, ""));
}

TEST(LayoutCheck, AnArrowWhoseTipIsOnNoneOfItsTargetsIsFound)
{
    const kvtools::Piece hole3{{266, 377, 376, 447}, "HOLE3"};
    const kvtools::Piece hole4{{456, 377, 566, 447}, "HOLE4"};
    // On a target, on its edge, on the second of two: fine.
    EXPECT_FALSE(kvtools::arrowTipFinding("step 10", {300, 400}, {hole3}));
    EXPECT_FALSE(kvtools::arrowTipFinding("step 10", {266, 377}, {hole3}));
    EXPECT_FALSE(kvtools::arrowTipFinding("step 10", {500, 380}, {hole3, hole4}));
    // Nothing to point at (the step's target is gone): not judged.
    EXPECT_FALSE(kvtools::arrowTipFinding("step 10", {0, 0}, {}));
    // Bare ground between the two holes.
    const auto between = kvtools::arrowTipFinding("step 10", {416, 368}, {hole3, hole4});
    ASSERT_TRUE(between);
    EXPECT_EQ(*between, "the arrow of step 10 ends at (416,368), on none of its targets: HOLE3 (266,377)-(376,447), "
                        "HOLE4 (456,377)-(566,447)");
}

TEST(LayoutCheck, AnArrowOverABalloonOrANoteOverTheCharacterToClickIsFound)
{
    const kvtools::Piece balloon{{300, 308, 355, 362}, "the balloon of HOLE3"};
    const kvtools::Piece lucy{{240, 325, 285, 410}, "Lucy"};
    EXPECT_TRUE(kvtools::hidesFindings("the arrow", {368, 304, 432, 368}, {balloon, lucy}).empty());
    const std::vector<std::string> arrow = kvtools::hidesFindings("the arrow", {296, 304, 360, 368}, {balloon, lucy});
    ASSERT_EQ(arrow.size(), 1u);
    EXPECT_EQ(arrow[0], "the arrow (296,304)-(360,368) covers the balloon of HOLE3 (300,308)-(355,362)");
    EXPECT_EQ(kvtools::hidesFindings("the note", {200, 250, 440, 370}, {balloon, lucy}).size(), 2u);
}

// A note keeps what the player must still see in sight: the day's plate of the HUD
// and a worker's face under step 17's note in Atlantis' day 10, a balloon under step
// 20's note in Egypt's day 4 with its arrow on a digger's head; moved clear, nothing.
TEST(LayoutCheck, ANoteOverTheHudABalloonOrAFaceAndAnArrowOnAHeadAreFound)
{
    kvtools::NoteSurroundings atlantis;
    atlantis.hud = {{{10, 6, 225, 84}, "the HUD"}};
    atlantis.faces = {{{47, 159, 79, 190}, "the face of a worker"}};
    atlantis.targets = {{{150, 95, 290, 150}, "what step 17 names"}};
    const std::vector<std::string> step17 =
        kvtools::noteFindings("tutorial step 17", {32, 70, 272, 190}, std::nullopt, atlantis);
    ASSERT_EQ(step17.size(), 2u);
    EXPECT_EQ(step17[0], "the note of tutorial step 17 (32,70)-(272,190) covers the face of a worker (47,159)-(79,190)");
    EXPECT_EQ(step17[1], "the note of tutorial step 17 (32,70)-(272,190) covers the HUD (10,6)-(225,84)");
    // With its arrow, it also hides what it points at.
    EXPECT_EQ(kvtools::noteFindings("tutorial step 17", {32, 70, 272, 190}, kvtools::ScreenBox{240, 150, 304, 214},
                                    atlantis)
                  .size(),
              3u);
    EXPECT_TRUE(kvtools::noteFindings("tutorial step 17", {300, 214, 540, 334}, kvtools::ScreenBox{236, 150, 300, 214},
                                      atlantis)
                    .empty());

    kvtools::NoteSurroundings egypt;
    egypt.balloons = {{{533, 318, 582, 372}, "the balloon of HOLE4"}};
    egypt.faces = {{{401, 470, 421, 506}, "the face of DIGGER2"}};
    egypt.meters = {{{238, 432, 412, 457}, "the dig meter of HOLE3"}};
    egypt.targets = {{{391, 470, 431, 560}, "what step 20 names"}};
    const std::vector<std::string> step20 =
        kvtools::noteFindings("tutorial step 20", {304, 303, 536, 416}, kvtools::ScreenBox{388, 416, 452, 480}, egypt);
    ASSERT_EQ(step20.size(), 3u);
    EXPECT_EQ(step20[0], "the note of tutorial step 20 (304,303)-(536,416) covers the balloon of HOLE4 (533,318)-(582,372)");
    EXPECT_EQ(step20[1], "the arrow of tutorial step 20 (388,416)-(452,480) covers the face of DIGGER2 (401,470)-(421,506)");
    EXPECT_EQ(step20[2], "the arrow of tutorial step 20 (388,416)-(452,480) covers the dig meter of HOLE3 (238,432)-(412,457)");
    // Step 6's arrow at HOLE4 in Greece's first day may touch that hole's own balloon,
    // but not hide a quarter of it, nor touch another hole's; step 9's arrow lies on
    // the meter it points at.
    kvtools::NoteSurroundings greece;
    const kvtools::Piece hole4Balloon{{526, 317, 582, 377}, "the balloon of HOLE4"};
    greece.balloons = {hole4Balloon};
    greece.targets = {{{455, 380, 578, 452}, "what step 6 names"}};
    greece.ownBalloons = {{{526.4f, 317, 582, 377.2f}, "the balloon of a hole it points at"}};
    EXPECT_TRUE(kvtools::noteFindings("tutorial step 6", {539, 189, 779, 309}, kvtools::ScreenBox{475, 309, 539, 373},
                                      greece)
                    .empty());
    EXPECT_EQ(kvtools::noteFindings("tutorial step 6", {570, 189, 810, 309}, kvtools::ScreenBox{506, 309, 570, 373},
                                    greece)
                  .size(),
              1u);
    greece.ownBalloons.clear();
    EXPECT_EQ(kvtools::noteFindings("tutorial step 6", {539, 189, 779, 309}, kvtools::ScreenBox{475, 309, 539, 373},
                                    greece)
                  .size(),
              1u);
    kvtools::NoteSurroundings meterStep;
    meterStep.meters = {{{428, 433, 604, 457}, "the dig meter of HOLE4"}};
    meterStep.targets = {{{428.3f, 433, 604, 457}, "what step 9 names"}};
    EXPECT_TRUE(kvtools::noteFindings("tutorial step 9", {498, 255, 738, 375}, kvtools::ScreenBox{434, 375, 498, 439},
                                      meterStep)
                    .empty());
    // Egypt's band note on the bottom-left hole's rim is found; Greece's step 9 note
    // with its paper's foot on a sliver of a hole's ground is not; a hole the arrow
    // points at is its target's own finding.
    kvtools::NoteSurroundings ground;
    ground.ground = {{{262, 398, 382, 470}, "the ground of HOLE3"}, {{446, 390, 576, 460}, "the ground of HOLE4"}};
    const std::vector<std::string> onGround =
        kvtools::noteFindings("tutorial step 20", {92, 335, 325, 450}, std::nullopt, ground);
    ASSERT_EQ(onGround.size(), 1u);
    EXPECT_EQ(onGround[0], "the note of tutorial step 20 (92,335)-(325,450) covers the ground of HOLE3 (262,398)-(382,470)");
    EXPECT_TRUE(kvtools::noteFindings("tutorial step 9", {498, 278, 738, 398}, std::nullopt, ground).empty());
    EXPECT_EQ(kvtools::noteFindings("tutorial step 9", {498, 278, 738, 420}, std::nullopt, ground).size(), 1u);
    ground.targets = {{{262.2f, 398, 382, 470}, "what step 20 names"}};
    EXPECT_EQ(kvtools::noteFindings("tutorial step 20", {92, 335, 325, 450}, kvtools::ScreenBox{200, 450, 264, 514}, ground)
                  .size(),
              1u);
    // A note over a meter is found too; beside the digger's legs, from the side, nothing.
    EXPECT_EQ(kvtools::noteFindings("tutorial step 20", {200, 400, 430, 512}, std::nullopt, egypt).size(), 2u);
    EXPECT_TRUE(kvtools::noteFindings("tutorial step 20", {96, 462, 328, 574}, kvtools::ScreenBox{328, 486, 392, 550},
                                      egypt)
                    .empty());
}

// The map's expert star stands in its own place: a star over its plate, the next
// plate or the day circle is found; a plate with the circle round it is one group.
TEST(LayoutCheck, PiecesOfOtherGroupsMustNotMeet)
{
    const ScreenBox plate{456, 384, 504, 432};
    const ScreenBox circle{448, 376, 512, 440};
    const ScreenBox nextPlate{516, 384, 564, 432};
    const ScreenBox starAbove{464, 342, 496, 374};
    const ScreenBox starWedged{486, 374, 550, 438}; // the old place, over the next plate
    EXPECT_TRUE(kvtools::meetingFindings({{plate, "day 1", 1}, {circle, "the day circle", 1}, {nextPlate, "day 2", 2},
                                          {starAbove, "the star of day 1", 3}},
                                         "", "lie over each other")
                    .empty());
    const std::vector<std::string> found = kvtools::meetingFindings(
        {{plate, "day 1", 1}, {circle, "the day circle", 1}, {nextPlate, "day 2", 2}, {starWedged, "the star of day 1", 3}},
        "on the map ", "lie over each other");
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], "on the map day 1 (456,384)-(504,432) and the star of day 1 (486,374)-(550,438) lie over each other");
}

TEST(LayoutCheck, ContrastFollowsWcagRelativeLuminance)
{
    EXPECT_NEAR(kvtools::luminance(255, 255, 255), 1.0, 1e-9);
    EXPECT_NEAR(kvtools::luminance(0, 0, 0), 0.0, 1e-9);
    EXPECT_NEAR(kvtools::luminance(0, 255, 0), 0.7152, 1e-9); // green weighs most
    EXPECT_NEAR(kvtools::contrastRatio(1.0, 0.0), 21.0, 1e-9);
    EXPECT_NEAR(kvtools::contrastRatio(0.0, 1.0), 21.0, 1e-9); // either order
    // The greys either side of 4.5:1 on white.
    EXPECT_NEAR(kvtools::contrastRatio(kvtools::luminance(0x76, 0x76, 0x76), 1.0), 4.54, 0.01);
    EXPECT_NEAR(kvtools::contrastRatio(kvtools::luminance(0x77, 0x77, 0x77), 1.0), 4.48, 0.01);
}

// Colours apart by more than a tint: L*a*b* distances of known colours.
TEST(LayoutCheck, ColourDistanceIsMeasuredInLab)
{
    const auto lab = [](int rgb) { return kvtools::toLab((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); };
    const kvtools::Lab white = lab(0xFFFFFF);
    EXPECT_NEAR(white.l, 100.0, 0.01);
    EXPECT_NEAR(white.a, 0.0, 0.05);
    EXPECT_NEAR(white.b, 0.0, 0.05);
    const kvtools::Lab red = lab(0xFF0000);
    EXPECT_NEAR(red.l, 53.24, 0.05);
    EXPECT_NEAR(red.a, 80.09, 0.1);
    EXPECT_NEAR(red.b, 67.20, 0.1);
    EXPECT_NEAR(kvtools::colourDistance(lab(0), lab(0xFFFFFF)), 100.0, 0.05);
    struct Case {
        int first, second;
        double least, most;
    };
    const Case cases[] = {
        {0x2AA6A0, 0x3FB8AF, 0, 10},  // two teals a shade apart
        {0x2F6DB5, 0x23408E, 15, 25}, // two blues, the darker one a tint of the other
        {0x2F6DB5, 0xD9A441, 90, 120}, // blue and ochre
        {0x3FB8AF, 0x3FB8AF, 0, 0},
    };
    for (const Case& c : cases) {
        const double d = kvtools::colourDistance(lab(c.first), lab(c.second));
        EXPECT_GE(d, c.least) << std::hex << c.first << " " << c.second;
        EXPECT_LE(d, c.most) << std::hex << c.first << " " << c.second;
        EXPECT_DOUBLE_EQ(d, kvtools::colourDistance(lab(c.second), lab(c.first)));
    }
}

TEST(LayoutCheck, TextIsReadAgainstThePixelsRightBehindItsLetters)
{
    struct Case {
        const char* what;
        Picture picture;
        int letters;
        double ratio;
    };
    const Case cases[] = {
        {"white on black", word(0x000000, 0xFFFFFF), 0xFFFFFF, 21.0},
        {"grey 76 on white", word(0xFFFFFF, 0x767676), 0x767676, 4.54},
        {"grey 77 on white", word(0xFFFFFF, 0x777777), 0x777777, 4.48},
        {"cream on sand", word(0xC8B080, 0xFFF4D8), 0xFFF4D8, 1.92},
        // The same cream wrapped in a dark outline reads against the outline.
        {"cream outlined on sand", word(0xC8B080, 0xFFF4D8, 0x3A2410, 3), 0xFFF4D8, 13.32},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(kvtools::textContrast(c.picture, kWord, c.letters), c.ratio, 0.05) << c.what;
    // Sand within reach of the letters' own colour is taken for more letters: nothing
    // else lies behind them.
    EXPECT_EQ(kvtools::textContrast(word(0xE8D8B0, 0xFFF4D8), kWord, 0xFFF4D8), 1.0);
    // Letters not found in their colour (covered, tinted) are not judged; letters on
    // a plate of their own colour stand out from nothing.
    EXPECT_EQ(kvtools::textContrast(filled(100, 50, 0x000000), kWord, 0xFFFFFF), 0.0);
    EXPECT_EQ(kvtools::textContrast(filled(100, 50, 0xFFFFFF), kWord, 0xFFFFFF), 1.0);
    // A box reaching the picture's edges is read without leaving it.
    EXPECT_NEAR(kvtools::textContrast(word(0x000000, 0xFFFFFF), {-10, -10, 120, 60}, 0xFFFFFF), 21.0, 0.05);
}

kvtools::ShownText shown(const std::string& text, int colour, float lineSpacing, float scale = 1)
{
    return {text, kWord, colour, lineSpacing, scale};
}

TEST(LayoutCheck, TextUnder4Point5To1FailsAndSoDoesSmallTextDuringPlay)
{
    const Picture dark = word(0xFFFFFF, 0x767676);
    const Picture pale = word(0xFFFFFF, 0x777777);
    EXPECT_TRUE(kvtools::textFindings(dark, shown("Goal: 230", 0x767676, 19), true).empty());
    const std::vector<std::string> faint = kvtools::textFindings(pale, shown("Goal: 230", 0x777777, 19), false);
    ASSERT_EQ(faint.size(), 1u);
    EXPECT_EQ(faint[0], "the text \"Goal: 230\" (20,20)-(80,32) stands out only 4.5:1 from what is behind it");
    // The empty rows of a table are dashes: not read.
    EXPECT_TRUE(kvtools::textFindings(pale, shown("- - -", 0x777777, 19), false).empty());

    struct Case {
        float lineSpacing;
        float scale;
        bool playing;
        int tooSmall; // the line height reported, 0 when none
    };
    const Case cases[] = {
        {19, 1, true, 0},       // a 16 px face
        {17, 1, true, 17},      // a 15 px face
        {15, 1, true, 15},      // a 13 px face
        {15, 1.25f, true, 0},   // shown larger: 18.75 px
        {19, 0.9f, true, 17},   // shown smaller
        {19, -1, true, 0},      // flipped, as large
        {15, 1, false, 0},      // not during play
    };
    for (const Case& c : cases) {
        const std::vector<std::string> found = kvtools::textFindings(dark, shown("Goal: 230", 0x767676, c.lineSpacing, c.scale), c.playing);
        if (c.tooSmall == 0) {
            EXPECT_TRUE(found.empty()) << c.lineSpacing << " x " << c.scale;
        } else {
            ASSERT_EQ(found.size(), 1u) << c.lineSpacing << " x " << c.scale;
            EXPECT_EQ(found[0], "the text \"Goal: 230\" (20,20)-(80,32) is read during play but its lines are " +
                                    std::to_string(c.tooSmall) + " px high");
        }
    }
}

// A meter's bar holds its stars and rocks; one that stands above the bar's end, or
// past it, is found (a pixel of smoothing is let pass).
TEST(LayoutCheck, APieceIsFoundWhenItLeavesItsBar)
{
    const ScreenBox bar{100, 200, 276, 224};
    struct Case {
        ScreenBox box;
        bool leaves;
    };
    const Case cases[] = {
        {{108, 200, 128, 220}, false}, {{248, 201, 268, 221}, false}, {{255, 199.5f, 275, 219.5f}, false},
        {{242, 184, 262, 204}, true},  {{262, 200, 282, 220}, true},  {{90, 204, 110, 224}, true},
        {{150, 210, 170, 230}, true},
    };
    for (const Case& c : cases) {
        const auto found = kvtools::outsideFindings("the bar", bar, {{"a star", c.box}});
        EXPECT_EQ(found.size(), c.leaves ? 1u : 0u) << c.box.text();
    }
    EXPECT_EQ(kvtools::outsideFindings("the bar", bar, {{"a", cases[3].box}, {"b", cases[4].box}}).size(), 2u);
}

// Two figures at one hole stand apart: boxes that touch at their edges pass, boxes
// that share most of a figure's width (or stand in different rows) are told apart.
TEST(LayoutCheck, TwoFiguresAtOneHoleAreFoundOnlyOnTopOfEachOther)
{
    const kvtools::ShownPiece left{"the left worker", {100, 300, 164, 396}};
    struct Case {
        ScreenBox other;
        bool onTop;
    };
    const Case cases[] = {
        {{229, 300, 293, 396}, false}, {{150, 300, 214, 396}, false}, {{130, 300, 194, 396}, true},
        {{104, 302, 168, 398}, true},  {{104, 400, 168, 496}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kvtools::apartFinding(left, {"the right worker", c.other}).has_value(), c.onTop) << c.other.text();
}

// The crew at one hole: a worker walking off a place is found when the worker now
// standing there is drawn over him, not once he is clear of it sideways or
// downwards, nor while his box only touches the placed one's; two workers at the
// hole's places as above.
TEST(LayoutCheck, AWorkerAtAHoleIsFoundUnderOneWalkingOffItsPlace)
{
    const std::vector<kvtools::ShownPiece> placed = {{"HOLE1's left worker", {100, 300, 164, 396}},
                                                     {"HOLE1's right worker", {229, 298, 293, 394}}};
    struct Case {
        const char* name;
        ScreenBox other;
        bool found;
    };
    const Case cases[] = {
        {"just left the left place", {116, 306, 180, 402}, true},
        {"walked down off it", {116, 330, 180, 426}, true},
        {"clear of it sideways", {150, 300, 214, 396}, false},
        {"clear of it downwards", {116, 360, 180, 456}, false},
        {"only touching it from above", {104, 210, 168, 306}, false},
        {"on the right place", {235, 298, 299, 394}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kvtools::crowdFindings(placed, {{"a leaving worker", c.other}}).size(), c.found ? 1u : 0u)
            << c.name;
    EXPECT_TRUE(kvtools::crowdFindings(placed, {}).empty());
    EXPECT_EQ(kvtools::crowdFindings({placed[0], {"HOLE1's right worker", {130, 300, 194, 396}}}, {}).size(), 1u)
        << "the two at its places on top of each other";
}

// Lucy walking off her place after the survey, a digger put there at once: his hat
// over her legs, though her feet are a figure's height above his. Found while she is
// behind him (USA's day 6), not once she is clear above him, nor when he is the one
// behind (she walks down in front of him).
TEST(LayoutCheck, ADiggerPutOverLucyWalkingOffHerPlaceIsFound)
{
    const std::vector<kvtools::ShownPiece> placed = {{"HOLE2's left worker", {226, 180, 290, 276}}};
    struct Case {
        const char* name;
        ScreenBox lucy;
        bool found;
    };
    const Case cases[] = {
        {"60 px up, behind him", {222, 120, 286, 216}, true},
        {"80 px up, behind him", {222, 100, 286, 196}, true},
        {"clear above his hat", {222, 86, 286, 182}, false},
        {"beside him", {290, 150, 354, 246}, false},
        {"in front of him", {222, 240, 286, 336}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kvtools::crowdFindings(placed, {{"Lucy walking off HOLE2", c.lucy}}).size(), c.found ? 1u : 0u)
            << c.name;
}

// Hannah handing over behind a pit stands with her feet on its find (Greece's day 1):
// found; beside the hole, or with her feet just above the find, she is not.
TEST(LayoutCheck, AFigureWithItsFeetOnAFindIsFound)
{
    const kvtools::ShownPiece find{"HOLE1's find", {300, 398, 350, 448}};
    struct Case {
        const char* name;
        ScreenBox hannah;
        bool found;
    };
    const Case cases[] = {
        {"behind the pit", {293, 314, 357, 410}, true},
        {"at its right side", {357, 337, 421, 433}, false},
        {"above the find", {293, 300, 357, 396}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kvtools::onFindFinding({"Hannah", c.hannah}, find).has_value(), c.found) << c.name;
}

// A hole's mark stands on the hole: its middle inside the hole's picture.
TEST(LayoutCheck, AHolesMarkIsFoundWhenItsMiddleIsOffTheHole)
{
    const kvtools::ShownPiece hole{"HOLE1", {224, 215, 347, 285}};
    struct Case {
        ScreenBox mark;
        bool off;
    };
    const Case cases[] = {
        {{240, 230, 264, 254}, false}, {{320, 260, 344, 284}, false}, {{337, 185, 377, 225}, true},
        {{267, 185, 307, 205}, true},  {{200, 240, 230, 260}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kvtools::onHoleFinding({"Lucy's mark", c.mark}, hole).has_value(), c.off) << c.mark.text();
}

// A mark on a hole keeps air from the find: today's red check at HOLE2 of Egypt's
// fourth day (475-499 x 410-434) sat on the sphinx's picture (493-547 x 398-452).
TEST(LayoutCheck, AMarkTouchingTheHolesFindIsFound)
{
    const kvtools::ShownPiece find{"HOLE2's find", {493, 398, 547, 452}};
    struct Case {
        const char* what;
        ScreenBox mark;
        bool found;
    };
    const Case cases[] = {
        {"on the find's left edge", {475, 410, 499, 434}, true},
        {"flush against its right edge", {547, 400, 571, 424}, true},
        {"two pixels off its right edge", {549, 400, 573, 424}, true},
        {"right of it with air", {551, 400, 575, 424}, false},
        {"stacked under that one, still right of it", {551, 426, 575, 450}, false},
        {"left of it with air", {460, 410, 484, 434}, false},
        {"above it", {505, 370, 529, 394}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kvtools::badgeAirFinding({"Hannah's mark", c.mark}, find).has_value(), c.found) << c.what;
}

// A parchment page (100,100)-(700,500) on a dark desk, ruled with thin ink lines every
// 40 px; the button itself is dark wood, which the check leaves out.
TEST(LayoutCheck, AButtonIsOnItsPageOnlyWhenPaperSurroundsIt)
{
    struct Case {
        const char* what;
        ScreenBox box;
        bool outside;
    };
    const Case cases[] = {
        {"well inside the page, across a ruled line", {300, 300, 460, 348}, false},
        {"just inside the page's edge", {560, 440, 690, 490}, false},
        {"over the page's corner", {600, 470, 760, 518}, true},
        {"across the page's left edge", {80, 200, 240, 248}, true},
        {"on the desk", {720, 540, 790, 590}, true},
        {"touching the picture's edge", {0, 0, 60, 40}, true},
    };
    Picture frame = filled(800, 600, 0x5E3410);
    fill(frame, 100, 100, 700, 500, 0xF6E7C4);
    for (int y = 140; y < 500; y += 40)
        fill(frame, 100, y, 700, y + 1, 0x3A2410);
    for (const Case& c : cases) {
        Picture shown = frame;
        fill(shown, int(c.box.left), int(c.box.top), int(c.box.right), int(c.box.bottom), 0x7A4A16);
        const auto found = kvtools::onPageFinding(shown, "BUTTON", c.box);
        EXPECT_EQ(found.has_value(), c.outside) << c.what << ": " << found.value_or("no finding");
        if (found) {
            EXPECT_NE(found->find("is not inside its page"), std::string::npos) << *found;
        }
    }
}

// The map's right page as the tour showed it: its top edge at y 293 under the desk,
// day 1's plate at (428,322) and its expert star's 32 px place 42 px above the
// plate, half on the desk; the same star on the page when the plates lie lower
// (the band keeps 3 px off the star, as close as it stands to its plate).
TEST(LayoutCheck, AnExpertStarAcrossTheMapPagesTopEdgeIsFound)
{
    Picture page = filled(800, 600, 0x6E4418);
    fill(page, 400, 293, 770, 590, 0xF6E7C4);
    fill(page, 400, 293, 770, 295, 0x3A2410);
    // The star's place from `top` down; its points leave the place's corners bare.
    const auto starAt = [&page](float top) {
        const ScreenBox star{436, top, 468, top + 32};
        Picture shown = page;
        fill(shown, 442, int(top) + 4, 462, int(top) + 28, 0xFFD36B);
        return kvtools::onPageFinding(shown, "the expert star of day 1", star, kvtools::kStarBand);
    };
    const auto across = starAt(280);
    ASSERT_TRUE(across.has_value()) << "over the page's top edge";
    EXPECT_NE(across->find("the expert star of day 1 (436,280)-(468,312) is not inside its page"), std::string::npos)
        << *across;
    EXPECT_EQ(starAt(308), std::nullopt) << "on the page above its plate";
}

} // namespace

namespace {

using kvtools::ShownBox;
using kvtools::ShownLine;

// A box of two lines at 19 px under its header, its OK button below them.
ShownBox wellLaidBox()
{
    ShownBox box;
    box.what = "the notice";
    box.frame = {160, 160, 640, 440};
    box.message = "The file '/home/ana/players.plrs' could not be read.";
    box.header = {{"Saved data could not be read", {220, 184, 580, 220}}};
    box.lines = {{"The file '/home/ana/", {240, 240, 560, 259}}, {"players.plrs' could not be read.", {240, 259, 560, 278}}};
    box.buttons = {{"OK", {316, 356, 484, 416}}};
    return box;
}

TEST(LayoutCheck, AWellLaidBoxHasNoFindings)
{
    EXPECT_EQ(kvtools::boxFindings(wellLaidBox()), std::vector<std::string>{});
}

TEST(LayoutCheck, ABoxsFaultsAreEachFound)
{
    struct Case {
        const char* what;
        void (*spoil)(ShownBox&);
        const char* finding;
    };
    const Case cases[] = {
        {"the frame leaves the screen", [](ShownBox& b) { b.frame.bottom = 610; }, "passes the screen's edge"},
        {"a line outside the frame (drawn at the screen's corner)",
         [](ShownBox& b) { b.lines[1].box = {0, 19, 320, 38}; }, "the line \"players.plrs' could not be read.\""},
        {"a line past the frame's side", [](ShownBox& b) { b.lines[0].box.right = 636; }, "is not inside its frame"},
        {"the header past the frame", [](ShownBox& b) { b.header[0].box.left = 150; }, "the header"},
        {"the button outside the frame", [](ShownBox& b) { b.buttons[0].box = {316, 400, 484, 460}; },
         "the button \"OK\" (316,400)-(484,460) is not inside"},
        {"the button over the last line",
         [](ShownBox& b) { b.lines.push_back({"and more", {240, 360, 560, 379}}); b.message += " and more"; },
         "is not below the message's last line (its bottom at 379)"},
        {"a break inside a word",
         [](ShownBox& b) {
             b.message = "kept in /home/ana/.local/share/Quillmoor/Games";
             b.lines = {{"kept in /home/ana/.local/share/Quillmoo", {240, 240, 560, 259}},
                        {"r/Games", {240, 259, 560, 278}}};
         },
         "breaks inside a word"},
    };
    for (const Case& c : cases) {
        ShownBox box = wellLaidBox();
        c.spoil(box);
        const std::vector<std::string> findings = kvtools::boxFindings(box);
        ASSERT_EQ(findings.size(), 1u) << c.what;
        EXPECT_NE(findings[0].find(c.finding), std::string::npos) << c.what << ": " << findings[0];
    }
    // Breaks at a space, after a hyphen or a separator, and at the text's own line ends pass.
    ShownBox breaks = wellLaidBox();
    breaks.message = "one well-known\nline /a/b";
    breaks.lines = {{"one well-", {240, 240, 560, 259}}, {"known", {240, 259, 560, 278}},
                    {"line /a/", {240, 278, 560, 297}}, {"b", {240, 297, 560, 316}}};
    EXPECT_EQ(kvtools::boxFindings(breaks), std::vector<std::string>{});
}

} // namespace

// Figures at a hole or a table: found when one stands on another's spot or right in
// front of him (feet nearer than the narrower one is wide), not two at a hole's two
// places, nor two of the waiting line, who stand at no hole or table.
TEST(LayoutCheck, TwoFiguresWhoseFeetAreNearerThanAFiguresWidthAreFound)
{
    const kvtools::ShownPiece digger{"DIGGER1 at HOLE2", {100, 300, 164, 396}};
    struct Case {
        const char* name;
        kvtools::ShownPiece other;
        bool stationed;
        bool found;
    };
    const Case cases[] = {
        {"a digger right behind him, at the next hole", {"DIGGER2 at HOLE4", {104, 270, 168, 366}}, true, true},
        {"Lucy with a picker in front of her", {"Lucy", {96, 330, 146, 420}}, false, true},
        {"the other place of his hole", {"DIGGER2 at HOLE2", {229, 298, 293, 394}}, true, false},
        {"Lucy at the hole's top", {"Lucy", {172, 260, 222, 350}}, false, false},
    };
    for (const Case& c : cases) {
        const auto found = c.stationed ? kvtools::feetFindings({digger, c.other}, {})
                                       : kvtools::feetFindings({digger}, {c.other});
        EXPECT_EQ(found.size(), c.found ? 1u : 0u) << c.name;
    }
    EXPECT_TRUE(kvtools::feetFindings({}, {{"DIGGER3", {400, 500, 464, 596}}, {"DIGGER4", {430, 500, 494, 596}}}).empty())
        << "the waiting line";
    EXPECT_EQ(kvtools::feetOf({100, 300, 164, 396}).x, 132);
    EXPECT_EQ(kvtools::feetOf({100, 300, 164, 396}).y, 396);
}

// The toolmaker as every camp drew him: over his table, his feet on its top edge.
// Drawn behind it (the table hiding his legs), or in front of or beside it, he is not
// on it.
TEST(LayoutCheck, AFigureDrawnOverATableWithItsFeetOnItsTopIsFound)
{
    const kvtools::ShownPiece table{"TABLE_HANNAH", {590, 100, 760, 157}};
    const kvtools::ShownPiece toolmaker{"the toolmaker", {582, 26, 640, 112}};
    const auto found = kvtools::onTableFinding(toolmaker, table, true);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, "the toolmaker (582,26)-(640,112) stands on top of TABLE_HANNAH (590,100)-(760,157)");
    EXPECT_FALSE(kvtools::onTableFinding(toolmaker, table, false)) << "behind it";
    EXPECT_FALSE(kvtools::onTableFinding({"Hannah", {620, 110, 668, 200}}, table, true)) << "in front of it";
    EXPECT_FALSE(kvtools::onTableFinding({"Hannah", {540, 40, 580, 130}}, table, true)) << "beside it";
}

// The thief on the food table's top as the tour pictured him: his feet a little below
// the table's middle, among its legs rather than on the ground before them. A figure
// whose feet reach the ground at the legs' ends stands in front of it.
TEST(LayoutCheck, AFigureWithItsFeetAmongATablesLegsIsOnIt)
{
    const kvtools::ShownPiece table{"TABLE_COOKIE", {330, 100, 470, 157}};
    struct Case {
        const char* name;
        kvtools::ScreenBox figure;
        bool found;
    };
    const Case cases[] = {
        {"feet just under the table's middle", {345, 45, 395, 130}, true},
        {"feet among the legs", {345, 55, 395, 150}, true},
        {"feet at the legs' ends", {345, 63, 395, 157}, false},
        {"in front of it", {345, 90, 395, 185}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kvtools::onTableFinding({"the thief", c.figure}, table, true).has_value(), c.found) << c.name;
}

// The crew's waiting line as the tour pictured it: 64 px pictures at 56 px slots, a
// shovel at one's side against the next man's legs. Eight pixels of air between the
// pictures read as a line of people; figures of another row, or not waiting, are
// the crowding check's.
TEST(LayoutCheck, WaitingWorkersShoulderToShoulderAreFound)
{
    using Figure = kvtools::ShownFigure;
    const auto waiting = [](const char* who, float x) { return Figure{{who, {x, 486, x + 64, 582}}, Figure::Waiting}; };
    struct Case {
        const char* name;
        std::vector<Figure> figures;
        size_t found;
    };
    const Case cases[] = {
        {"56 px slots", {waiting("worker 1", 253), waiting("worker 2", 309)}, 1},
        {"three at 56 px", {waiting("worker 1", 253), waiting("worker 2", 309), waiting("worker 3", 365)}, 2},
        {"72 px slots", {waiting("worker 1", 253), waiting("worker 2", 325)}, 0},
        {"one walking by", {waiting("worker 1", 253), {{"worker 2", {280, 486, 344, 582}}, Figure::Still}}, 0},
        {"another row", {waiting("worker 1", 253), {{"worker 2", {280, 300, 344, 396}}, Figure::Waiting}}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kvtools::waitingLineFindings(c.figures).size(), c.found) << c.name;
    const auto found = kvtools::waitingLineFindings(cases[0].figures);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], "the waiting worker 1 (253,486)-(317,582) and worker 2 (309,486)-(373,582) stand shoulder to "
                        "shoulder (8 px air at least)");
}

// A pop-up's amount in the money face is taller than the caption's line under it:
// its drawn words crossed the caption ("$15" over "Tool delivered"), which the
// lines' areas alone did not show; words a pixel apart are clear.
TEST(LayoutCheck, PopupWordsCrossingEachOtherAreFoundAPopupsOwnLinesToo)
{
    const kvtools::PopupLine amount{{110, 304, 150, 338}, "$15", 0};
    const kvtools::PopupLine caption{{74, 328, 186, 344}, "Tool delivered", 0};
    const auto found = kvtools::wordsOverlapFindings({amount, caption});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0].find("\"$15\""), std::string::npos);
    EXPECT_TRUE(kvtools::overlapFindings({amount, caption}).empty()) << "the old check let its own lines cross";
    EXPECT_TRUE(kvtools::wordsOverlapFindings({amount, {{74, 338, 186, 354}, "Tool delivered", 0}}).empty());
}

// Pop-ups keep off the faces of the figures standing still (Hannah's in the first
// day's introduction) and labels off the dig meters (a find's name under the find).
TEST(LayoutCheck, APopupOverAFaceAndALabelOverADigMeterAreFound)
{
    const std::vector<kvtools::Piece> faces = {{{400, 116, 420, 146}, "the face of Hannah"}};
    EXPECT_EQ(kvtools::coverFindings({{{385, 120, 435, 150}, "$10", 0}}, faces).size(), 1u);
    EXPECT_TRUE(kvtools::coverFindings({{{385, 60, 435, 100}, "$10", 0}}, faces).empty());
    const std::vector<kvtools::Piece> meters = {{{238, 433, 414, 457}, "the dig meter of HOLE3"}};
    EXPECT_EQ(kvtools::hidesFindings("the label \"Owl coin\"", {292, 447, 368, 465}, meters).size(), 1u);
    EXPECT_TRUE(kvtools::hidesFindings("the label \"Owl coin\"", {292, 345, 368, 363}, meters).empty());
}

// The every-hole-finished banner over Lucy walking home under it, the camp bright
// around it, read as a sign dropped on her; over the dimmed camp it is a title.
TEST(LayoutCheck, ABannerOverAFaceIsFoundUnlessTheCampIsDimmed)
{
    const ScreenBox banner{240, 240, 560, 320};
    const std::vector<kvtools::Piece> faces = {{{373, 232, 401, 262}, "the face of Lucy"},
                                               {{120, 150, 148, 180}, "the face of Hannah"}};
    const std::vector<std::string> found = kvtools::bannerFindings("the banner", banner, faces, 0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], "the banner (240,240)-(560,320) covers the face of Lucy (373,232)-(401,262)");
    EXPECT_EQ(kvtools::bannerFindings("the banner", banner, faces, 40).size(), 1u) << "a hint of a shade";
    EXPECT_TRUE(kvtools::bannerFindings("the banner", banner, faces, 128).empty());
    EXPECT_TRUE(kvtools::bannerFindings("the banner", {240, 270, 560, 350}, {faces[1]}, 0).empty());
}

// The settings dialog's reason for no full screen stood right on OK and Cancel; a
// line beside a button (the full-screen row by Credits) or well above it is fine.
TEST(LayoutCheck, AButtonJammedUnderALineIsFound)
{
    const ScreenBox reason{184, 350, 445, 363};
    const std::vector<ScreenBox> buttons = {{220, 374, 378, 418}, {428, 374, 586, 418}, {463, 310, 622, 354}};
    const std::vector<std::string> jammed = kvtools::buttonCrowdFindings("DIALOG_SETTINGS", {reason}, buttons);
    ASSERT_EQ(jammed.size(), 2u);
    EXPECT_EQ(jammed[0], "DIALOG_SETTINGS: the button (220,374)-(378,418) stands 11 px under (184,350)-(445,363), "
                         "less than 12");
    EXPECT_TRUE(kvtools::buttonCrowdFindings("DIALOG_SETTINGS", {{184, 340, 445, 353}}, buttons).empty());
    EXPECT_TRUE(kvtools::buttonCrowdFindings("DIALOG_SETTINGS", {{184, 320, 445, 345}}, {buttons[2]}).empty());
}

// Credits stood on the settings' full-screen row, beside its switch and words and
// right over OK and Cancel; in one row with them at the dialog's foot it is fine.
TEST(LayoutCheck, AButtonInARowOfTheDialogsBodyIsFound)
{
    const std::vector<ScreenBox> body = {{186, 311, 218, 343}, {229, 317, 301, 333}, {184, 346, 445, 359}};
    const ScreenBox ok{220, 378, 378, 422};
    const ScreenBox cancel{428, 378, 586, 422};
    const std::vector<std::string> found =
        kvtools::buttonInRowFindings("DIALOG_SETTINGS", body, {{463, 306, 622, 350}, ok, cancel});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[1], "DIALOG_SETTINGS: the button (463,306)-(622,350) stands beside (229,317)-(301,333), in a row "
                        "of the dialog's body instead of with its answers");
    const std::vector<ScreenBox> foot = {{116, 378, 274, 422}, {296, 378, 454, 422}, {476, 378, 634, 422}};
    EXPECT_TRUE(kvtools::buttonInRowFindings("DIALOG_SETTINGS", body, foot).empty());
    // A caption inside the button's width is its own.
    EXPECT_TRUE(kvtools::buttonInRowFindings("the player list", {{250, 140, 350, 160}}, {{240, 132, 558, 170}}).empty());
}

// The upgrade dialog (no buttons: a click on a picture chooses) kept 80 px empty
// under its one line of hint; fitted to its body it passes.
TEST(LayoutCheck, ADialogEndingInAnEmptyBandIsFound)
{
    const std::vector<ScreenBox> body = {{275, 165, 525, 195}, {207, 213, 593, 329}, {209, 357, 591, 373}};
    const auto found = kvtools::footGapFinding("DIALOG_UPGRADE", {112, 140, 688, 460}, body);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, "DIALOG_UPGRADE (112,140)-(688,460) ends in 87 px of empty band under its last piece, more than "
                      "a fifth of its height (320)");
    const std::vector<ScreenBox> fitted = {{275, 185, 525, 215}, {207, 233, 593, 349}, {209, 371, 591, 387}};
    EXPECT_FALSE(kvtools::footGapFinding("DIALOG_UPGRADE", {112, 160, 688, 440}, fitted));
    EXPECT_FALSE(kvtools::footGapFinding("DIALOG_UPGRADE", {112, 140, 688, 460}, {})) << "nothing to measure";
}

// A pop-up for a worker at the camp's back rose past the top edge, its caption cut
// off there (Siam's day 5, "Worker placed" at the top of the picture).
TEST(LayoutCheck, APopupPastTheScreensEdgeIsFound)
{
    const std::vector<std::string> cut = kvtools::popupEdgeFindings(
        {{{452, -22, 512, 2}, "$10", 0}, {{432, -1, 532, 12}, "Worker placed", 0}, {{380, 200, 440, 220}, "$5", 1}});
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[1], "the pop-up \"Worker placed\" (432,-1)-(532,12) passes the screen's edge");
    EXPECT_TRUE(kvtools::popupEdgeFindings({{{432, 0, 532, 13}, "Worker placed", 0}}).empty());
}

// A find's name keeps off the face of Lucy beside it ("Sun-disc pendant" in Egypt's
// day 4), and a note's paper off the faces under it (Lucy's under step 7's note in
// Greece's first day).
TEST(LayoutCheck, AFindsNameOverAFaceAndANoteOverAFigureAreFound)
{
    const std::vector<kvtools::Piece> lucy = {{{251, 325, 274, 355}, "the face of Lucy"}};
    EXPECT_EQ(kvtools::hidesFindings("the find's name", {270, 345, 390, 362}, lucy).size(), 1u);
    EXPECT_TRUE(kvtools::hidesFindings("the find's name", {278, 345, 398, 362}, lucy).empty());
    const std::vector<kvtools::Piece> walker = {{{376, 282, 404, 311}, "the face of Lucy"}};
    EXPECT_EQ(kvtools::hidesFindings("the note of tutorial step 7", {256, 182, 488, 292}, walker).size(), 1u);
    EXPECT_TRUE(kvtools::hidesFindings("the note of tutorial step 7", {256, 152, 488, 262}, walker).empty());
}

// Text of any screen is at least the body size: the 13 px headings of the high
// scores and a find's name caught mid-flight at half its size are found.
TEST(LayoutCheck, TextUnderTheBodySizeIsFoundOnAnyScreen)
{
    struct Case {
        float lineSpacing;
        float scale;
        bool found;
    };
    const Case cases[] = {{15, 1, true}, {19, 1, false}, {19, 0.45f, true}, {19, -1, false}, {30, 0.6f, false}};
    for (const Case& c : cases)
        EXPECT_EQ(kvtools::bodySizeFinding({"Canopic jar", {10, 10, 90, 30}, 0xFFFFFF, c.lineSpacing, c.scale}).has_value(),
                  c.found)
            << c.lineSpacing << " x " << c.scale;
    EXPECT_FALSE(kvtools::bodySizeFinding({"--", {10, 10, 90, 30}, 0xFFFFFF, 12, 1})) << "an empty row";
}

// A dialog's buttons under its words: an empty band above them of more than a third
// of the dialog's height is found (a one-line question over a tall panel), not one
// of a quarter.
TEST(LayoutCheck, ADialogWithATallEmptyBandAboveItsButtonsIsFound)
{
    const ScreenBox dialog{160, 160, 640, 440};
    const std::vector<ScreenBox> buttons = {{213, 355, 373, 400}, {425, 355, 585, 400}};
    const std::vector<ScreenBox> oneLine = {{290, 180, 510, 215}, {205, 237, 595, 255}, {160, 160, 640, 440}};
    const auto found = kvtools::buttonGapFinding("TEXT_QUIT", dialog, oneLine, buttons);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, "TEXT_QUIT (160,160)-(640,440) leaves 100 px empty above its buttons, more than a third of its "
                      "height (280)");
    const std::vector<ScreenBox> twoLines = {{290, 180, 510, 215}, {205, 237, 595, 285}};
    EXPECT_FALSE(kvtools::buttonGapFinding("TEXT_QUIT", dialog, twoLines, buttons));
    EXPECT_FALSE(kvtools::buttonGapFinding("TEXT_QUIT", dialog, oneLine, {})) << "no buttons";
}

// Two pop-ups stacked with no room between them read as one sentence ("Tool
// delivered" right over "$15 Two items, one trip!"); side by side the same. Words
// clearly apart, above each other or beside, and a pop-up's own lines pass.
TEST(LayoutCheck, PopupsWhoseWordsNearlyTouchAreFound)
{
    const kvtools::PopupLine caption{{74, 338, 186, 354}, "Tool delivered", 0};
    struct Case {
        kvtools::PopupLine other;
        bool found;
    };
    const Case cases[] = {
        {{{110, 354, 150, 388}, "$15", 1}, true},   // right under it, touching
        {{{110, 360, 150, 394}, "$15", 1}, true},   // 6 px under it
        {{{110, 366, 150, 400}, "$15", 1}, false},  // 12 px under it
        {{{190, 338, 300, 354}, "Pair found", 1}, true},  // 4 px beside it
        {{{202, 338, 300, 354}, "Pair found", 1}, false}, // 16 px beside it
        {{{190, 358, 300, 374}, "Pair found", 1}, true},  // a corner 4 px off both ways
        {{{110, 354, 150, 388}, "$15", 0}, false},  // its own pop-up's line
        {{{100, 340, 150, 370}, "$15", 1}, false},  // crossing: the words check's
    };
    for (const Case& c : cases)
        EXPECT_EQ(kvtools::nearWordsFindings({caption, c.other}).size(), c.found ? 1u : 0u) << c.other.box.text();
    EXPECT_EQ(kvtools::nearWordsFindings({caption, cases[1].other}).front(),
              "the pop-ups' words \"Tool delivered\" (74,338)-(186,354) and \"$15\" (110,360)-(150,394) stand 6 px "
              "apart and read as one message");
}

// A worker's digging frame holds the shovel out in front of him, 15 px past his
// figure: Hannah on her way to her spot behind the hole is a figure's width off his
// feet (69 px), though 62 px off the middle of his picture. Measured on the figure
// (the picture's left part, or its right part when he faces left), it is not found;
// a picture no wider than the figure is the figure.
TEST(LayoutCheck, CrowdingIsMeasuredOnTheFigureNotTheToolHeldOut)
{
    using Figure = kvtools::ShownFigure;
    const kvtools::ScreenBox picture{31, 182, 110, 278};
    const Figure hannah{{"Hannah on his way", {95, 156, 159, 252}}, Figure::Arriving};
    EXPECT_EQ(kvtools::crowdingFindings({{{"worker at HOLE5", picture}, Figure::Stationed}, hannah}).size(), 1u);
    const kvtools::ScreenBox figure = kvtools::figureOf(picture, false);
    EXPECT_EQ(figure.left, 31);
    EXPECT_EQ(figure.right, 95);
    EXPECT_TRUE(kvtools::crowdingFindings({{{"worker at HOLE5", figure}, Figure::Stationed}, hannah}).empty());
    // Facing left, at a hole's right place: the figure is the picture's right part.
    const kvtools::ScreenBox flipped = kvtools::figureOf({540, 182, 619, 278}, true);
    EXPECT_EQ(flipped.left, 555);
    EXPECT_EQ(flipped.right, 619);
    const kvtools::ScreenBox lucy = kvtools::figureOf({208, 92, 272, 188}, true);
    EXPECT_EQ(lucy.left, 208);
    EXPECT_EQ(lucy.right, 272);
}

// The camp's crowding as the tour pictured it: Lucy waiting at home right behind the
// worker at the upper row's first left place (her feet near his, or apart with his
// head over her legs), the thief over the cook at the food table, and Lucy walking to
// a hole's left place where a worker still stands. Each is found; the crew's waiting
// line (56 px slots), figures a place apart and one just above another's hat are not.
TEST(LayoutCheck, FiguresAtHomeTheThiefAndFiguresArrivingOnATakenPlaceAreFound)
{
    using Figure = kvtools::ShownFigure;
    const Figure digger{{"worker 2 at HOLE1", {221, 159, 300, 255}}, Figure::Stationed};
    struct Case {
        const char* name;
        std::vector<Figure> figures;
        bool found;
    };
    const Case cases[] = {
        {"Lucy at home behind the worker", {digger, {{"Lucy at home", {250, 120, 314, 216}}, Figure::Stationed}}, true},
        {"the thief over the cook",
         {{{"the cook", {478, 62, 542, 158}}, Figure::Stationed}, {{"the thief", {452, 40, 516, 136}}, Figure::Stationed}},
         true},
        {"Lucy on her way to the worker's place",
         {digger, {{"Lucy on his way", {221, 159, 285, 255}}, Figure::Arriving}}, true},
        {"Hannah and Lucy headed for one spot",
         {{{"Lucy on his way", {411, 159, 475, 255}}, Figure::Arriving},
          {{"Hannah on his way", {400, 150, 464, 246}}, Figure::Arriving}},
         true},
        // Feet 67 px apart, but the worker's hat over her legs and Hannah's.
        {"Lucy at home, the worker's head over her legs",
         {digger, {{"Lucy at home", {208, 92, 272, 188}}, Figure::Stationed}},
         true},
        {"Hannah at home, the worker's head over her legs",
         {{{"worker 3 at HOLE2", {540, 159, 619, 255}}, Figure::Stationed},
          {{"Hannah at home", {540, 90, 604, 186}}, Figure::Stationed}},
         true},
        {"Lucy at home above the worker's hat",
         {{{"worker 2 at HOLE1", {221, 183, 300, 279}}, Figure::Stationed},
          {{"Lucy at home", {208, 92, 272, 188}}, Figure::Stationed}},
         false},
        {"Lucy at home beside the worker", {digger, {{"Lucy at home", {160, 92, 224, 188}}, Figure::Stationed}}, false},
        {"the thief along the table", {{{"the cook", {478, 62, 542, 158}}, Figure::Stationed},
                                       {{"the thief", {314, 42, 378, 138}}, Figure::Stationed}},
         false},
        {"the waiting line",
         {{{"worker 1", {400, 470, 464, 566}}, Figure::Waiting}, {{"worker 2", {456, 470, 520, 566}}, Figure::Waiting}},
         false},
        {"two walking home to the line", {{{"worker 1", {400, 470, 464, 566}}, Figure::Waiting}}, false},
        {"a hole's two places", {digger, {{"worker 3 at HOLE1", {350, 157, 414, 253}}, Figure::Stationed}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kvtools::crowdingFindings(c.figures).size(), c.found ? 1u : 0u) << c.name;
    // The finding names both figures where they stand.
    const auto found = kvtools::crowdingFindings(cases[0].figures);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0].find("Lucy at home (250,120)-(314,216)"), std::string::npos) << found[0];
    const auto overlap = kvtools::crowdingFindings(cases[4].figures);
    ASSERT_EQ(overlap.size(), 1u);
    EXPECT_NE(overlap[0].find("bodies of worker 2 at HOLE1 (221,159)-(300,255) and Lucy at home (208,92)-(272,188) "
                              "overlap by 29 px"),
              std::string::npos)
        << overlap[0];
}

// A digger walking home straight down his column, as the tour caught one in Peru's
// camp (the meter at 430-605,455-480): his body lies over the meter for about a
// second (111 px at 100 px a second) and is found once; one passing in the gap
// between two meters, a shoulder grazing a plate's end, and one crossing a corner
// within a moment are not.
TEST(LayoutCheck, AWalkerLongOverADigMeterIsFoundOnce)
{
    const std::vector<kvtools::Piece> meters = {{{430, 455, 605, 480}, "the dig meter of HOLE7"},
                                                {{238, 455, 414, 480}, "the dig meter of HOLE6"}};
    // His picture's left edge at x, his feet at y (a 64 x 96 picture).
    const auto walker = [](float x, float y) {
        return std::vector<kvtools::ShownPiece>{{"worker 3", {x, y - 96, x + 64, y}}};
    };
    kvtools::MeterCrossings down;
    std::vector<std::string> found;
    for (int ms = 0; ms <= 2000; ms += 80) {
        for (std::string& f : down.update(ms, walker(450, 440 + float(ms) / 10), meters))
            found.push_back(std::move(f));
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0].find("worker 3"), std::string::npos) << found[0];
    EXPECT_NE(found[0].find("the dig meter of HOLE7"), std::string::npos) << found[0];

    kvtools::MeterCrossings gap;
    size_t inGap = 0;
    for (int ms = 0; ms <= 2000; ms += 80)
        inGap += gap.update(ms, walker(390, 440 + float(ms) / 10), meters).size();
    EXPECT_EQ(inGap, 0u) << "a shoulder over the meters' ends";

    kvtools::MeterCrossings brief;
    size_t moment = 0;
    moment += brief.update(0, walker(450, 500), meters).size();
    moment += brief.update(400, walker(450, 540), meters).size();
    moment += brief.update(480, walker(450, 590), meters).size();
    moment += brief.update(560, walker(450, 500), meters).size(); // a new crossing
    EXPECT_EQ(moment, 0u);
}
