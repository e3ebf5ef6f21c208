/*
 * Measures where things are drawn on a screen and puts each layout problem into a sentence. The
 * checks take boxes in pixels, compare them with each other, with a frame or with the picture's
 * own pixels, and return an empty list or none when nothing is wrong. Small geometry helpers
 * (feet, body, figure, arrow square) feed the checks on figures and notes, and several list checks
 * only build pieces and hand them to one shared pair comparison. MeterCrossings alone keeps state
 * from call to call, so it has to be fed frame after frame with the running time.
 */
#include "tools/screens/LayoutCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <utility>

namespace kvtools {

// Each side is cut to a whole number, not rounded, so 10.9 reads as 10. Two boxes a fraction of a
// pixel apart can therefore print the same while a check still tells them apart.
std::string ScreenBox::text() const
{
    return "(" + std::to_string(int(left)) + "," + std::to_string(int(top)) + ")-(" + std::to_string(int(right)) + "," +
           std::to_string(int(bottom)) + ")";
}

// A box flush with the screen's side passes, since only a side strictly beyond it counts. One
// finding covers the box however many sides it crosses.
std::optional<std::string> edgeFinding(const std::string& piece, const ScreenBox& box, const ScreenBox& screen)
{
    if (box.left < screen.left || box.top < screen.top || box.right > screen.right || box.bottom > screen.bottom)
        return piece + " " + box.text() + " passes the screen's edge";
    return std::nullopt;
}

// Compares each pair once, the later piece always second. Pieces with the same group number are
// never held against each other, so callers choose through the group what may overlap.
std::vector<std::string> meetingFindings(const std::vector<Piece>& pieces, const std::string& what,
                                         const std::string& verb)
{
    std::vector<std::string> findings;
    for (size_t a = 0; a < pieces.size(); ++a)
        for (size_t b = a + 1; b < pieces.size(); ++b)
            if (pieces[a].group != pieces[b].group && pieces[a].box.meets(pieces[b].box))
                findings.push_back(what + pieces[a].what + " " + pieces[a].box.text() + " and " + pieces[b].what + " " +
                                   pieces[b].box.text() + " " + verb);
    return findings;
}

// Unlike the pair comparison above, the groups play no part here: a line is held against all the
// pieces, and one line over three of them gives three findings.
std::vector<std::string> coverFindings(const std::vector<PopupLine>& lines, const std::vector<Piece>& pieces)
{
    std::vector<std::string> findings;
    for (const PopupLine& line : lines)
        for (const Piece& piece : pieces)
            if (line.box.meets(piece.box))
                findings.push_back("the pop-up \"" + line.text + "\" " + line.box.text() + " prints over " + piece.what +
                                   " " + piece.box.text());
    return findings;
}

std::vector<std::string> marginFindings(const std::vector<PopupLine>& lines, const std::vector<Piece>& pieces,
                                        float margin)
{
    std::vector<std::string> findings;
    for (const PopupLine& line : lines)
        for (const Piece& piece : pieces) {
            // With a margin of 8 and a line ending at 100, a piece starting at 107 is found (107 -
            // 8 = 99, under 100), while one starting at 108 is not. Overlapping boxes satisfy all
            // four conditions too, so they are reported here as well.
            const ScreenBox& b = piece.box;
            // Nearer than the margin on both axes: a gap of exactly the margin is clear.
            if (line.box.left < b.right + margin && b.left - margin < line.box.right &&
                line.box.top < b.bottom + margin && b.top - margin < line.box.bottom)
                findings.push_back("the pop-up \"" + line.text + "\" " + line.box.text() + " comes within " +
                                   std::to_string(int(margin)) + " px of " + piece.what + " " + b.text());
        }
    return findings;
}

// Finds and counts go into one list, so a find is checked against other finds as well as against
// the counts.
std::vector<std::string> shelfFindings(const std::vector<Piece>& finds, const std::vector<Piece>& counts)
{
    std::vector<Piece> pieces;
    for (const std::vector<Piece>* kind : {&finds, &counts})
        for (const Piece& piece : *kind) {
            pieces.push_back(piece);
            // The list's new length gives each copy a number of its own, from 1 up, replacing the
            // group it came with. Without this, two pieces sharing a group would be skipped by the
            // comparison.
            pieces.back().group = int(pieces.size());
        }
    return meetingFindings(pieces, "on the day end's shelf ", "touch");
}

// Turns a box's border into four strips lying inside it, so a check can tell a piece touching the
// border from one well within. The strips share the corners: a box over a corner meets two of them
// and gives two findings.
std::vector<Piece> rimPieces(const ScreenBox& box, float rim, const std::string& what)
{
    return {{{box.left, box.top, box.right, box.top + rim}, what + "'s top rim"},
            {{box.left, box.bottom - rim, box.right, box.bottom}, what + "'s bottom rim"},
            {{box.left, box.top, box.left + rim, box.bottom}, what + "'s left rim"},
            {{box.right - rim, box.top, box.right, box.bottom}, what + "'s right rim"}};
}

namespace {

// The arrow's side of the cell as fractions of its width and height (0, 0.5 or 1).
std::optional<std::pair<float, float>> arrowSide(const std::string& direction)
{
    static const std::pair<const char*, std::pair<float, float>> sides[] = {
        {"N", {0.5f, 0}}, {"NE", {1, 0}}, {"E", {1, 0.5f}}, {"SE", {1, 1}},
        {"S", {0.5f, 1}}, {"SW", {0, 1}}, {"W", {0, 0.5f}}, {"NW", {0, 0}},
    };
    // The name must match exactly, in capitals. An unknown direction gives none, which arrowTip
    // and arrowBox pass on to their callers instead of picking a side.
    for (const auto& [name, side] : sides)
        if (direction == name)
            return side;
    return std::nullopt;
}

// The arrow's own square: 64 px, its outer edge on the cell's side.
constexpr float kArrowSize = 64;

} // namespace

// The tip lies on the cell's own side or corner. For a cell from (100,50) to (300,150), "NE" gives
// (300,50) and "S" gives (200,150).
std::optional<ScreenPoint> arrowTip(const ScreenBox& box, const std::string& direction)
{
    const auto side = arrowSide(direction);
    if (!side)
        return std::nullopt;
    return ScreenPoint{box.left + (box.right - box.left) * side->first, box.top + (box.bottom - box.top) * side->second};
}

// Places the arrow's square inside the cell against the named side. For a cell from (100,50) to
// (300,150), "E" gives left 100 + (200 - 64) * 1 = 236 and top 50 + (100 - 64) * 0.5 = 68, so the
// square ends at 300, on the cell's right side. In a cell narrower than the square the difference
// turns negative and the square sticks out on the opposite side.
std::optional<ScreenBox> arrowBox(const ScreenBox& box, const std::string& direction)
{
    const auto side = arrowSide(direction);
    if (!side)
        return std::nullopt;
    // The square's left (top) runs from the cell's left (top) over to its right
    // (bottom) less the square, as the side's fraction does.
    const float left = box.left + (box.right - box.left - kArrowSize) * side->first;
    const float top = box.top + (box.bottom - box.top - kArrowSize) * side->second;
    return ScreenBox{left, top, left + kArrowSize, top + kArrowSize};
}

// One target under the tip is enough, and a tip exactly on a target's side counts as on it. With
// no targets there is nothing to miss, so the result is none.
std::optional<std::string> arrowTipFinding(const std::string& step, ScreenPoint tip, const std::vector<Piece>& targets)
{
    if (targets.empty())
        return std::nullopt;
    std::string names;
    for (const Piece& target : targets) {
        if (tip.x >= target.box.left && tip.x <= target.box.right && tip.y >= target.box.top && tip.y <= target.box.bottom)
            return std::nullopt;
        // The names gathered here are used only when the loop runs out without a hit, so the
        // finding can list all the targets the tip missed.
        names += (names.empty() ? "" : ", ") + target.what + " " + target.box.text();
    }
    return "the arrow of " + step + " ends at (" + std::to_string(int(tip.x)) + "," + std::to_string(int(tip.y)) +
           "), on none of its targets: " + names;
}

// One box against many pieces, with the covering box named first. The note, arrow and banner
// checks share it.
std::vector<std::string> hidesFindings(const std::string& what, const ScreenBox& box, const std::vector<Piece>& pieces)
{
    std::vector<std::string> findings;
    for (const Piece& piece : pieces)
        if (box.meets(piece.box))
            findings.push_back(what + " " + box.text() + " covers " + piece.what + " " + piece.box.text());
    return findings;
}

// Checks the note's paper first, then, if there is an arrow, the targets under the paper and the
// pieces under the arrow. The arrow is let over some things the paper is not, because it has to
// reach what it points at.
std::vector<std::string> noteFindings(const std::string& step, const ScreenBox& paper,
                                      const std::optional<ScreenBox>& arrow, const NoteSurroundings& around)
{
    std::vector<std::string> findings;
    const auto add = [&findings](std::vector<std::string> found) {
        findings.insert(findings.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    };
    // The same piece, as two ways of measuring it find it (within a pixel).
    const auto among = [](const Piece& piece, const std::vector<Piece>& pieces) {
        return std::any_of(pieces.begin(), pieces.end(), [&piece](const Piece& other) {
            return std::abs(piece.box.left - other.box.left) < 1 && std::abs(piece.box.top - other.box.top) < 1 &&
                   std::abs(piece.box.right - other.box.right) < 1 && std::abs(piece.box.bottom - other.box.bottom) < 1;
        });
    };
    // Reduces the ground to what the paper must not hide: targets are taken out, and so is ground
    // it barely touches.
    const std::vector<Piece> ground = [&] {
        std::vector<Piece> kept;
        // A sliver of a hole's ground under the paper's edge hides nothing of it.
        const auto coversMuch = [&paper](const ScreenBox& piece) {
            const float across = std::min(paper.right, piece.right) - std::max(paper.left, piece.left);
            const float down = std::min(paper.bottom, piece.bottom) - std::max(paper.top, piece.top);
            // Over a tenth of the piece's area has to be covered. For ground of 100 by 50 pixels,
            // a shared area of 500 is let pass (500 * 10 equals 5000) and anything larger is kept.
            // Both lengths must be positive first, since two negative ones would multiply to a
            // positive area.
            return across > 0 && down > 0 && across * down * 10 > (piece.right - piece.left) * (piece.bottom - piece.top);
        };
        std::copy_if(around.ground.begin(), around.ground.end(), std::back_inserter(kept),
                     [&](const Piece& piece) { return !among(piece, around.targets) && coversMuch(piece.box); });
        return kept;
    }();
    // The lists are reached through pointers, so nothing is copied. Ground is held against the
    // paper only, never against the arrow further down.
    for (const std::vector<Piece>* kept : {&around.faces, &around.hud, &around.balloons, &around.meters, &ground})
        add(hidesFindings("the note of " + step, paper, *kept));
    // Without an arrow the check ends here, so the paper is not held against the targets as such.
    // The code below reads the arrow's box and depends on this return.
    if (!arrow)
        return findings;
    add(hidesFindings("the note of " + step, paper, around.targets));
    // The same area test as for ground, but with a quarter of the piece as the limit and the
    // arrow's square as the cover.
    const auto hidesMuch = [&arrow](const ScreenBox& piece) {
        const float across = std::min(arrow->right, piece.right) - std::max(arrow->left, piece.left);
        const float down = std::min(arrow->bottom, piece.bottom) - std::max(arrow->top, piece.top);
        return across > 0 && down > 0 && across * down * 4 > (piece.right - piece.left) * (piece.bottom - piece.top);
    };
    std::vector<Piece> balloons;
    // A balloon listed as the note's own may be touched by the arrow, but not hidden by more than
    // a quarter. Any other balloon counts from the first overlap.
    for (const Piece& balloon : around.balloons)
        if (!among(balloon, around.ownBalloons) || hidesMuch(balloon.box))
            balloons.push_back(balloon);
    std::vector<Piece> meters;
    // A meter that is itself a target is left out, as the arrow has to come onto it.
    for (const Piece& meter : around.meters)
        if (!among(meter, around.targets))
            meters.push_back(meter);
    // Targets that also appear among the faces or the hud are not taken out here, so an arrow over
    // them is still reported.
    for (const std::vector<Piece>& kept : {around.faces, around.hud, balloons, meters})
        add(hidesFindings("the arrow of " + step, *arrow, kept));
    return findings;
}

std::vector<std::string> bannerFindings(const std::string& what, const ScreenBox& box, const std::vector<Piece>& faces,
                                        int shadeAlpha)
{
    // From this shade on, the faces behind the banner are not checked at all; the limit itself
    // already counts as dimmed.
    if (shadeAlpha >= kDimmedCampAlpha)
        return {};
    return hidesFindings(what, box, faces);
}

// Each line of a pop-up is judged by its own box, so one pop-up with two lines over the edge gives
// two findings.
std::vector<std::string> popupEdgeFindings(const std::vector<PopupLine>& lines, const ScreenBox& screen)
{
    std::vector<std::string> findings;
    for (const PopupLine& line : lines)
        if (auto found = edgeFinding("the pop-up \"" + line.text + "\"", line.box, screen))
            findings.push_back(*found);
    return findings;
}

std::vector<std::string> overlapFindings(const std::vector<PopupLine>& lines)
{
    std::vector<Piece> pieces;
    // The pop-up's number serves as the group, so lines of one pop-up never count as printing over
    // each other.
    for (const PopupLine& line : lines)
        pieces.push_back({line.box, "\"" + line.text + "\"", line.popup});
    return meetingFindings(pieces, "the pop-ups ", "print over each other");
}

std::vector<std::string> wordsOverlapFindings(const std::vector<PopupLine>& words)
{
    std::vector<Piece> pieces;
    int line = 0;
    // Here each entry gets a group of its own, so words of the same pop-up are compared too, which
    // overlapFindings leaves out.
    for (const PopupLine& word : words)
        pieces.push_back({word.box, "\"" + word.text + "\"", ++line});
    return meetingFindings(pieces, "the pop-ups' words ", "cross each other");
}

// Looks for words of different pop-ups that do not overlap but stand so close that they run
// together.
std::vector<std::string> nearWordsFindings(const std::vector<PopupLine>& words, float gap)
{
    std::vector<std::string> findings;
    for (size_t i = 0; i < words.size(); ++i)
        for (size_t j = i + 1; j < words.size(); ++j) {
            const PopupLine& a = words[i];
            const PopupLine& b = words[j];
            // Words that already meet are left to the overlap checks, so the room measured below
            // is never that of an overlap.
            if (a.popup == b.popup || a.box.meets(b.box))
                continue;
            // The room between them across and down; a side they share counts as 0.
            const float across = std::max({0.0f, a.box.left - b.box.right, b.box.left - a.box.right});
            const float down = std::max({0.0f, a.box.top - b.box.bottom, b.box.top - a.box.bottom});
            // Both distances must be under the gap. With a gap of 10, words side by side in one
            // row and 6 px apart (across 6, down 0) are found, but not if one also stands 10 px
            // lower. The larger distance is the one printed.
            if (across < gap && down < gap)
                findings.push_back("the pop-ups' words \"" + a.text + "\" " + a.box.text() + " and \"" + b.text + "\" " +
                                   b.box.text() + " stand " + std::to_string(int(std::max(across, down))) +
                                   " px apart and read as one message");
        }
    return findings;
}

// The pixels right behind a label's letters: two and three pixels above and to the
// left of each pixel painted in the text's own colour, the one that stands out more
// (a shadow falls to the lower right; one pixel off is the letters' smoothed edge),
// where the letters themselves are not. An outlined face is so read against its
// outline, a shadowed or plain one against the picture under it.
double textContrast(const Picture& frame, const ScreenBox& box, int rgb)
{
    const int colour[3] = {(rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF};
    // Compares channel by channel, so a pixel is near only if red, green and blue are each within
    // the tolerance.
    const auto near = [&colour](const std::uint8_t* p, int tolerance) {
        return std::abs(p[0] - colour[0]) <= tolerance && std::abs(p[1] - colour[1]) <= tolerance &&
               std::abs(p[2] - colour[2]) <= tolerance;
    };
    // The scan starts at 3 or later because each painted pixel looks up to three pixels left and
    // up; a smaller start would read before the picture's first row or column. The far sides need
    // only the picture's size as limit, since nothing is read to the right or below.
    const int left = std::max(3, int(box.left) - 2), top = std::max(3, int(box.top) - 2);
    const int right = std::min(frame.width, int(box.right) + 2), bottom = std::min(frame.height, int(box.bottom) + 2);
    const double text = luminance(colour[0], colour[1], colour[2]);
    std::vector<double> ratios;
    int painted = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            // The narrow tolerance picks pixels in the text's full colour. The wider one below
            // keeps the letters' blended edge pixels from being taken for background.
            if (!near(frame.at(x, y), 24))
                continue;
            ++painted;
            for (const auto& [dx, dy] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{-1, -1}}) {
                double best = 0;
                for (int k = 2; k <= 3; ++k) {
                    const std::uint8_t* behind = frame.at(x + dx * k, y + dy * k);
                    // If both pixels in a direction are near the text's colour, best stays 0 and
                    // that direction gives no sample.
                    if (!near(behind, 60))
                        best = std::max(best, contrastRatio(text, luminance(behind[0], behind[1], behind[2])));
                }
                if (best > 0)
                    ratios.push_back(best);
            }
        }
    // Fewer than eight samples are too few for a median. The result is then 0 when hardly any text
    // pixel was found, which textFindings takes as not measured, or 1 when there was text but
    // nothing different behind it, the lowest ratio two colours can have.
    if (ratios.size() < 8)
        return painted < 8 ? 0 : 1; // text on its own colour stands out from nothing
    // The median keeps a few stray pixels from deciding the result. Only the middle element needs
    // its place, so a full sort is not done; with an even count it is the upper of the two middle
    // ones, such as the fifth of eight.
    std::nth_element(ratios.begin(), ratios.begin() + std::ptrdiff_t(ratios.size() / 2), ratios.end());
    return ratios[ratios.size() / 2];
}

// Judges contrast at any time but line height only during play, so one text can give two findings.
std::vector<std::string> textFindings(const Picture& frame, const ShownText& shown, bool playing)
{
    std::vector<std::string> findings;
    // An empty text counts as blank too, since the test holds for no characters at all.
    const bool blank = std::all_of(shown.text.begin(), shown.text.end(),
                                   [](char c) { return c == ' ' || c == '-' || c == '\n'; });
    if (blank)
        return findings; // empty rows of a table, drawn as dashes
    const std::string what = "\"" + shown.text + "\" " + shown.box.text();
    const double ratio = textContrast(frame, shown.box, shown.colour);
    // A ratio of 0 means the text's colour was not found in the box, so nothing is claimed about
    // its contrast.
    if (ratio > 0 && ratio < kMinContrast) {
        char figure[32];
        // The figure is rounded to one decimal, so a ratio just under the limit can print as the
        // limit itself.
        std::snprintf(figure, sizeof figure, "%.1f:1", ratio);
        findings.push_back("the text " + what + " stands out only " + figure + " from what is behind it");
    }
    // The scale's sign is dropped, because a mirrored text has a negative scale but the same
    // height.
    const float lineHeight = shown.lineSpacing * std::abs(shown.scale);
    if (playing && lineHeight < kMinPlayLineHeight)
        findings.push_back("the text " + what + " is read during play but its lines are " +
                           std::to_string(int(lineHeight)) + " px high");
    return findings;
}

std::vector<std::string> outsideFindings(const std::string& frameName, const ScreenBox& frame,
                                         const std::vector<ShownPiece>& pieces, float slack)
{
    std::vector<std::string> findings;
    // The slack widens the frame on all four sides. With a slack of 2 and a frame ending at 400, a
    // piece ending at 402 passes and one ending at 403 is found.
    for (const ShownPiece& piece : pieces)
        if (piece.box.left < frame.left - slack || piece.box.top < frame.top - slack ||
            piece.box.right > frame.right + slack || piece.box.bottom > frame.bottom + slack)
            findings.push_back(piece.what + " " + piece.box.text() + " leaves " + frameName + " " + frame.text());
    return findings;
}

// Two pieces stand on top of each other when they share too much width and are on about the same
// level. Both shares are measured against the smaller piece, so a small figure wholly behind a
// large one still counts in full.
std::optional<std::string> apartFinding(const ShownPiece& a, const ShownPiece& b, float most, float mostHeight)
{
    const float shared = std::min(a.box.right, b.box.right) - std::max(a.box.left, b.box.left);
    const float narrower = std::min(a.box.right - a.box.left, b.box.right - b.box.left);
    const float sharedHeight = std::min(a.box.bottom, b.box.bottom) - std::max(a.box.top, b.box.top);
    const float shorter = std::min(a.box.bottom - a.box.top, b.box.bottom - b.box.top);
    // Pieces one above the other share a negative height and are never level, however much width
    // they share.
    const bool level = sharedHeight > 0 && sharedHeight > mostHeight * shorter;
    // With most at 0.25 and widths of 40 and 60, sharing 10 px is let pass and 11 is found. A
    // piece without width has no share to measure and gives none.
    if (!level || narrower <= 0 || shared <= most * narrower)
        return std::nullopt;
    return a.what + " " + a.box.text() + " and " + b.what + " " + b.box.text() + " stand on top of each other";
}

namespace {

// The rows two figures' bodies share, 0 when they stand side by side.
float sharedBodyRows(const ScreenBox& a, const ScreenBox& b)
{
    // Only the middle halves of the two figures are compared, so outer parts such as an
    // outstretched arm may overlap without any rows being counted.
    const ScreenBox ba = bodyOf(a), bb = bodyOf(b);
    if (std::min(ba.right, bb.right) <= std::max(ba.left, bb.left))
        return 0;
    return std::max(0.0f, std::min(ba.bottom, bb.bottom) - std::max(ba.top, bb.top));
}

std::string bodiesFinding(const ShownPiece& a, const ShownPiece& b, float sharedRows)
{
    return "the bodies of " + a.what + " " + a.box.text() + " and " + b.what + " " + b.box.text() + " overlap by " +
           std::to_string(int(sharedRows)) + " px, one drawn over the other";
}

} // namespace

// The placed pieces are checked against each other and against the others; the others are never
// compared among themselves.
std::vector<std::string> crowdFindings(const std::vector<ShownPiece>& placed, const std::vector<ShownPiece>& others)
{
    std::vector<std::string> findings;
    for (size_t i = 0; i < placed.size(); ++i) {
        for (size_t j = i + 1; j < placed.size(); ++j)
            if (auto found = apartFinding(placed[i], placed[j]))
                findings.push_back(*found);
        for (const ShownPiece& other : others) {
            // Against the others the limits are given outright: over a quarter of the narrower
            // width and over half of the shorter height. The body test is reached only when this
            // one finds nothing, so a pair gives one finding at most. It also asks that the placed
            // piece's bottom be the lower one, so a placed figure standing further up is not
            // reported for its body.
            if (auto found = apartFinding(placed[i], other, 0.25f, 0.5f))
                findings.push_back(*found);
            else if (const float rows = sharedBodyRows(placed[i].box, other.box);
                     rows > kBodySlack && placed[i].box.bottom > other.box.bottom)
                findings.push_back(bodiesFinding(placed[i], other, rows));
        }
    }
    return findings;
}

// Only the point between the feet counts, so a figure may cover a find with its body without a
// finding. The find's sides belong to it.
std::optional<std::string> onFindFinding(const ShownPiece& figure, const ShownPiece& find)
{
    const ScreenPoint feet = feetOf(figure.box);
    if (feet.x < find.box.left || feet.x > find.box.right || feet.y < find.box.top || feet.y > find.box.bottom)
        return std::nullopt;
    return "the feet of " + figure.what + " " + figure.box.text() + " are on " + find.what + " " + find.box.text();
}

// The mark's centre decides, not its whole box: a mark may hang over the hole's side as long as
// its middle is on it.
std::optional<std::string> onHoleFinding(const ShownPiece& mark, const ShownPiece& hole)
{
    const float x = (mark.box.left + mark.box.right) / 2, y = (mark.box.top + mark.box.bottom) / 2;
    if (x >= hole.box.left && x <= hole.box.right && y >= hole.box.top && y <= hole.box.bottom)
        return std::nullopt;
    return mark.what + " " + mark.box.text() + " is off " + hole.what + " " + hole.box.text();
}

std::optional<std::string> badgeAirFinding(const ShownPiece& mark, const ShownPiece& find)
{
    const ScreenBox& m = mark.box;
    const ScreenBox& f = find.box;
    // The mark is widened by the air on all sides before the two are compared. A distance of
    // exactly that air is enough, and they count as touching only if they are too near both across
    // and down.
    if (m.left - kBadgeAir >= f.right || f.left >= m.right + kBadgeAir || m.top - kBadgeAir >= f.bottom ||
        f.top >= m.bottom + kBadgeAir)
        return std::nullopt;
    return mark.what + " " + m.text() + " touches " + find.what + " " + find.box.text();
}

// The feet are taken as one point, the middle of the box's lower side. The find, table and
// distance checks all stand on this, so a box with empty space under the figure would shift them.
ScreenPoint feetOf(const ScreenBox& figure) { return {(figure.left + figure.right) / 2, figure.bottom}; }

// Cuts a wide picture down to the figure in it, at most two thirds as wide as it is high, and
// drops the front part. A picture 120 wide and 90 high keeps 60 px: the right half when the front
// is at the left, otherwise the left half. One that is already narrow enough stays whole.
ScreenBox figureOf(const ScreenBox& picture, bool frontAtLeft)
{
    const float width = std::min(picture.right - picture.left, (picture.bottom - picture.top) * 2 / 3);
    if (frontAtLeft)
        return {picture.right - width, picture.top, picture.right, picture.bottom};
    return {picture.left, picture.top, picture.left + width, picture.bottom};
}

// Takes a quarter off each side and keeps the full height, so a figure 80 px wide has a body of 40
// px in its middle.
ScreenBox bodyOf(const ScreenBox& figure)
{
    const float quarter = (figure.right - figure.left) / 4;
    return {figure.left + quarter, figure.top, figure.right - quarter, figure.bottom};
}

// Holds the stationed figures against each other and against the others. The others are not
// compared among themselves; a caller who wants that has to pass them as stationed.
std::vector<std::string> feetFindings(const std::vector<ShownPiece>& stationed, const std::vector<ShownPiece>& others)
{
    std::vector<std::string> findings;
    const auto near = [&findings](const ShownPiece& a, const ShownPiece& b) {
        const ScreenPoint fa = feetOf(a.box), fb = feetOf(b.box);
        const float narrower = std::min(a.box.right - a.box.left, b.box.right - b.box.left);
        const float distance = std::hypot(fa.x - fb.x, fa.y - fb.y);
        const float sharedRows = sharedBodyRows(a.box, b.box);
        // Feet must be at least the narrower figure's width apart, measured in a straight line.
        // For widths of 40 and 60, feet 30 across and 20 down are about 36 apart and are found.
        // Figures far enough apart in depth can still cover each other's bodies, which the second
        // test catches.
        if (distance < narrower)
            findings.push_back("the feet of " + a.what + " " + a.box.text() + " and " + b.what + " " + b.box.text() +
                               " are " + std::to_string(int(distance)) + " px apart, less than a figure's width (" +
                               std::to_string(int(narrower)) + ")");
        else if (sharedRows > kBodySlack)
            findings.push_back(bodiesFinding(a, b, sharedRows));
    };
    for (size_t i = 0; i < stationed.size(); ++i) {
        for (size_t j = i + 1; j < stationed.size(); ++j)
            near(stationed[i], stationed[j]);
        for (const ShownPiece& other : others)
            near(stationed[i], other);
    }
    return findings;
}

// Sorts the figures by how they stand and runs the feet check twice. Two figures that are both
// still are never compared, and waiting ones go into no list here, as waitingLineFindings handles
// them.
std::vector<std::string> crowdingFindings(const std::vector<ShownFigure>& figures)
{
    std::vector<ShownPiece> stationed;
    std::vector<ShownPiece> still;
    std::vector<ShownPiece> arriving;
    for (const ShownFigure& figure : figures) {
        if (figure.stand == ShownFigure::Stationed)
            stationed.push_back(figure.piece);
        else if (figure.stand == ShownFigure::Still)
            still.push_back(figure.piece);
        else if (figure.stand == ShownFigure::Arriving)
            arriving.push_back(figure.piece);
    }
    std::vector<std::string> findings = feetFindings(stationed, still);
    // Arriving figures are checked among themselves and against all that stand. The standing ones
    // go in as the others, so pairs already judged in the first run are not reported again.
    std::vector<ShownPiece> standing = stationed;
    standing.insert(standing.end(), still.begin(), still.end());
    for (std::string& found : feetFindings(arriving, standing))
        findings.push_back(std::move(found));
    return findings;
}

std::vector<std::string> waitingLineFindings(const std::vector<ShownFigure>& figures)
{
    // Holds pointers into the caller's figures, which stay in place during the call, so sorting
    // moves no pieces.
    std::vector<const ShownPiece*> line;
    for (const ShownFigure& figure : figures)
        if (figure.stand == ShownFigure::Waiting)
            line.push_back(&figure.piece);
    // The order from left to right is what makes b.left - a.right the air between two figures;
    // unsorted, a pair could give a large negative number although it stands well apart.
    std::sort(line.begin(), line.end(), [](const ShownPiece* a, const ShownPiece* b) { return a->box.left < b->box.left; });
    std::vector<std::string> findings;
    // All pairs are compared, not just neighbours, because the next figure to the right may stand
    // in another row.
    for (size_t i = 0; i < line.size(); ++i)
        for (size_t j = i + 1; j < line.size(); ++j) {
            const ScreenBox& a = line[i]->box;
            const ScreenBox& b = line[j]->box;
            const float shared = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
            const float lower = std::min(a.bottom - a.top, b.bottom - b.top);
            // Two figures are in one row when they share more than half of the lower one's height:
            // for heights of 100 and 80, sharing 40 px is not enough and 41 is. An overlap gives
            // negative air and is found too, while air of exactly kWaitingAir passes.
            if (shared * 2 <= lower || b.left - a.right >= kWaitingAir)
                continue;
            findings.push_back("the waiting " + line[i]->what + " " + a.text() + " and " + line[j]->what + " " +
                               b.text() + " stand shoulder to shoulder (" + std::to_string(int(kWaitingAir)) +
                               " px air at least)");
        }
    return findings;
}

// Takes one moment of the scene and reports a walker that stays over a meter too long. The
// crossings going on now are collected in a new list, with the start time carried over from the
// last call, and that list then replaces the old one. The times must therefore come from one clock
// that runs forward.
std::vector<std::string> MeterCrossings::update(int nowMs, const std::vector<ShownPiece>& walkers,
                                               const std::vector<Piece>& meters)
{
    std::vector<Crossing> still;
    std::vector<std::string> findings;
    for (const ShownPiece& walker : walkers) {
        ScreenBox body = bodyOf(figureOf(walker.box, false));
        body.top += kBodySlack; // the clear margin over the hat
        for (const Piece& meter : meters) {
            const float columns = std::min(body.right, meter.box.right) - std::max(body.left, meter.box.left);
            // A graze at the shoulder or bodies that merely touch the meter's upper or lower side
            // do not count, and such a pair is not carried on.
            if (columns <= kShoulderGraze || body.top >= meter.box.bottom || body.bottom <= meter.box.top)
                continue;
            // A pair seen for the first time starts at the current time. If it was already
            // crossing, the loop below puts the earlier record in its place, with its start and
            // its reported mark. Walker and meter are matched by name, so the names have to stay
            // the same between calls.
            Crossing now{walker.what, meter.what, nowMs, false};
            for (const Crossing& before : crossings)
                if (before.walker == now.walker && before.meter == now.meter)
                    now = before;
            // The time must be exceeded, not just reached: with a moment of 500 and a start at
            // 1000, nothing is said at 1500 but at 1501 it is. The mark keeps one long crossing
            // from being reported at each call.
            if (!now.reported && nowMs - now.since > moment) {
                now.reported = true;
                findings.push_back(walker.what + " " + walker.box.text() + " walks over " + meter.what + " " +
                                   meter.box.text() + " for more than " + std::to_string(moment) + " ms");
            }
            still.push_back(now);
        }
    }
    // Pairs that did not cross this time are dropped here, so a walker who steps off and comes
    // back starts again from zero and can be reported anew.
    crossings = std::move(still);
    return findings;
}

// Only a figure drawn over the table can seem to stand on it. Feet in the lowest kTableFooting
// pixels of the table's box are let pass, as they are for a figure standing in front of it.
std::optional<std::string> onTableFinding(const ShownPiece& figure, const ShownPiece& table, bool drawnOverTable)
{
    const ScreenPoint feet = feetOf(figure.box);
    if (!drawnOverTable || feet.x < table.box.left || feet.x > table.box.right || feet.y < table.box.top ||
        feet.y > table.box.bottom - kTableFooting)
        return std::nullopt;
    return figure.what + " " + figure.box.text() + " stands on top of " + table.what + " " + table.box.text();
}

// Measures the empty band between the content and the highest button. In a dialog 300 px high with
// its buttons at 250, content ending at 150 leaves 100 px, exactly a third, and passes; content
// ending at 149 is found.
std::optional<std::string> buttonGapFinding(const std::string& dialog, const ScreenBox& box,
                                            const std::vector<ScreenBox>& content, const std::vector<ScreenBox>& buttons)
{
    if (buttons.empty())
        return std::nullopt;
    float buttonsTop = box.bottom;
    for (const ScreenBox& button : buttons)
        buttonsTop = std::min(buttonsTop, button.top);
    // Starting from the dialog's top means that with no content above the buttons the whole space
    // over them counts as empty.
    float contentBottom = box.top;
    // Pieces reaching lower than the buttons' top stand beside or below them and must not shorten
    // the gap. The extra pixel allows for sides that meet only roughly.
    for (const ScreenBox& piece : content)
        if (piece.bottom <= buttonsTop + 1)
            contentBottom = std::max(contentBottom, piece.bottom);
    const float gap = buttonsTop - contentBottom;
    const float height = box.bottom - box.top;
    if (height <= 0 || gap <= height / 3)
        return std::nullopt;
    return dialog + " " + box.text() + " leaves " + std::to_string(int(gap)) + " px empty above its buttons, more than a third of its height (" +
           std::to_string(int(height)) + ")";
}

// Content here means whatever is drawn in the dialog, and the lowest piece ends the measuring. At
// 300 px of height, 60 px of empty foot pass and more is found. Content reaching past the foot
// gives a negative gap and no finding.
std::optional<std::string> footGapFinding(const std::string& dialog, const ScreenBox& box,
                                          const std::vector<ScreenBox>& content)
{
    if (content.empty())
        return std::nullopt;
    float contentBottom = box.top;
    for (const ScreenBox& piece : content)
        contentBottom = std::max(contentBottom, piece.bottom);
    const float gap = box.bottom - contentBottom;
    const float height = box.bottom - box.top;
    if (height <= 0 || gap <= height / 5)
        return std::nullopt;
    return dialog + " " + box.text() + " ends in " + std::to_string(int(gap)) +
           " px of empty band under its last piece, more than a fifth of its height (" + std::to_string(int(height)) +
           ")";
}

std::vector<std::string> buttonCrowdFindings(const std::string& dialog, const std::vector<ScreenBox>& lines,
                                             const std::vector<ScreenBox>& buttons, float room)
{
    std::vector<std::string> findings;
    for (const ScreenBox& button : buttons)
        for (const ScreenBox& piece : lines) {
            // Button and line must share more than a pixel of width, so a line in the next column
            // does not count as standing over the button.
            const bool across = piece.left + 1 < button.right && button.left + 1 < piece.right;
            const bool above = piece.bottom <= button.top + 1 && piece.top < button.top;
            // Exactly the asked room is enough. A line reaching at most a pixel into the button
            // still counts as above it and is found for any positive room.
            if (across && above && button.top - piece.bottom < room)
                findings.push_back(dialog + ": the button " + button.text() + " stands " +
                                   std::to_string(int(button.top - piece.bottom)) + " px under " + piece.text() +
                                   ", less than " + std::to_string(int(room)));
        }
    return findings;
}

// Catches a button placed level with a piece of the body, to its left or right.
std::vector<std::string> buttonInRowFindings(const std::string& dialog, const std::vector<ScreenBox>& body,
                                             const std::vector<ScreenBox>& buttons)
{
    std::vector<std::string> findings;
    for (const ScreenBox& button : buttons)
        for (const ScreenBox& piece : body) {
            const bool apart = piece.right <= button.left + 1 || button.right <= piece.left + 1;
            const float shared = std::min(piece.bottom, button.bottom) - std::max(piece.top, button.top);
            const float shorter = std::min(piece.bottom - piece.top, button.bottom - button.top);
            // Sharing half of the shorter one's height makes a row: beside a button 40 px high, a
            // text 20 px high needs 10 px in common. Pieces without height are passed over, since
            // half of nothing would always be reached.
            if (apart && shorter > 0 && shared >= shorter / 2)
                findings.push_back(dialog + ": the button " + button.text() + " stands beside " + piece.text() +
                                   ", in a row of the dialog's body instead of with its answers");
        }
    return findings;
}

// Holds whether or not the game is being played, with a limit of its own, unlike the line height
// in textFindings. Blank texts are let pass here too.
std::optional<std::string> bodySizeFinding(const ShownText& shown)
{
    const bool blank = std::all_of(shown.text.begin(), shown.text.end(),
                                   [](char c) { return c == ' ' || c == '-' || c == '\n'; });
    const float lineHeight = shown.lineSpacing * std::abs(shown.scale);
    if (blank || lineHeight >= kMinBodyLineHeight)
        return std::nullopt;
    return "the text \"" + shown.text + "\" " + shown.box.text() + " is under the body size: its lines are " +
           std::to_string(int(lineHeight)) + " px high";
}

// Looks at a ring of pixels around the piece and counts those too dark to be paper. The ring
// starts gap pixels outside the box, so the piece's own edge does not count, and is band pixels
// wide. A box of 10 by 10 with a gap of 2 and a band of 3 gives 20 * 20 - 14 * 14 = 204 pixels.
std::optional<std::string> onPageFinding(const Picture& frame, const std::string& piece, const ScreenBox& box,
                                         const PageBand& band)
{
    const int inner = band.gap;
    const int outer = band.gap + band.band;
    // Rounding outward to whole pixels keeps a partly covered pixel on the piece's side, so it
    // does not come into the ring through a fraction.
    const int left = int(std::floor(box.left));
    const int top = int(std::floor(box.top));
    const int right = int(std::ceil(box.right));
    const int bottom = int(std::ceil(box.bottom));
    long seen = 0;
    long dark = 0;
    for (int y = top - outer; y < bottom + outer; ++y)
        for (int x = left - outer; x < right + outer; ++x) {
            if (x >= left - inner && x < right + inner && y >= top - inner && y < bottom + inner)
                continue;
            ++seen;
            // What lies outside the picture cannot be paper and counts as dark, so a piece at the
            // picture's edge is found. The test also has to come before the pixel is read, and a
            // picture with fewer than three channels counts as dark throughout.
            if (x < 0 || y < 0 || x >= frame.width || y >= frame.height || frame.channels < 3) {
                ++dark;
                continue;
            }
            const std::uint8_t* px = frame.at(x, y);
            if (luminance(px[0], px[1], px[2]) < band.paper)
                ++dark;
        }
    // The allowance is a share of the ring: at 0.05 of 204 pixels, 10 dark ones pass and 11 are
    // found. A band of 0 sees no pixels and gives none, which also keeps the division below from
    // being by zero.
    if (seen > 0 && double(dark) > band.allowance * double(seen)) {
        char share[16];
        std::snprintf(share, sizeof share, "%.0f", 100.0 * double(dark) / double(seen));
        return piece + " " + box.text() + " is not inside its page (" + share + " % of the pixels around it are not paper)";
    }
    return std::nullopt;
}

namespace {

// The inset narrows the frame on all sides, so a piece has to keep that much room; a piece exactly
// on the narrowed side is inside.
bool inside(const ScreenBox& box, const ScreenBox& frame, float inset)
{
    return box.left >= frame.left + inset && box.top >= frame.top + inset && box.right <= frame.right - inset &&
           box.bottom <= frame.bottom - inset;
}

bool isLineSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The lines whose break falls inside a word of `message`: the lines are its pieces
// in order, each found after the one before.
std::vector<std::string> brokenWords(const std::string& message, const std::vector<ShownLine>& lines)
{
    std::vector<std::string> findings;
    size_t at = 0;
    // The last line is left out, as no break follows it.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        std::string line = lines[i].text;
        // Spaces left at the end of a line are cut off, so that the character after the match in
        // the message shows what the break fell on.
        while (!line.empty() && isLineSpace(line.back()))
            line.pop_back();
        if (line.empty())
            continue;
        const size_t found = message.find(line, at);
        // A line that is not in the rest of the message is passed over and the position stays, so
        // the lines after it can still be found.
        if (found == std::string::npos)
            continue;
        // Searching on from the end of this line keeps a repeated word from being matched at its
        // earlier place. For "Dig the treasure" broken after "trea", the match ends at 12, where
        // an "s" follows, so the break is inside a word.
        at = found + line.size();
        const char last = line.back();
        // A break is in order at the message's end, before a space, or after a hyphen or slash,
        // where a long word or path may be parted.
        const bool ends = at >= message.size() || isLineSpace(message[at]) || last == '-' || last == '/' || last == '\\';
        if (!ends) {
            // Up to 12 bytes from each side of the break are quoted, and the limit keeps the cut
            // within the message.
            const size_t next = std::min(message.size(), at + 12);
            findings.push_back("the line \"" + line + "\" breaks inside a word (\"..." +
                               line.substr(line.size() > 12 ? line.size() - 12 : 0) + "|" +
                               message.substr(at, next - at) + "...\")");
        }
    }
    return findings;
}

} // namespace

// Checks a message box from the outside in: its frame on the screen, its pieces in the frame, its
// buttons under the text, and last the breaks in the text itself. No step stops the others, so one
// box can give findings of each kind.
std::vector<std::string> boxFindings(const ShownBox& box, const ScreenBox& screen)
{
    std::vector<std::string> findings;
    if (auto found = edgeFinding(box.what, box.frame, screen))
        findings.push_back(*found);
    const auto outside = [&](const std::vector<ShownLine>& pieces, const std::string& kind) {
        for (const ShownLine& piece : pieces)
            if (!inside(piece.box, box.frame, kBoxInset))
                findings.push_back(box.what + ": " + kind + " \"" + piece.text + "\" " + piece.box.text() +
                                   " is not inside its frame " + box.frame.text());
    };
    outside(box.header, "the header");
    outside(box.lines, "the line");
    outside(box.buttons, "the button");
    // With no lines this stays at the frame's top, so only a button above the frame would be
    // found. A button starting exactly where the last line ends is below it.
    float lastLine = box.frame.top;
    for (const ShownLine& line : box.lines)
        lastLine = std::max(lastLine, line.box.bottom);
    for (const ShownLine& button : box.buttons)
        if (button.box.top < lastLine)
            findings.push_back(box.what + ": the button \"" + button.text + "\" " + button.box.text() +
                               " is not below the message's last line (its bottom at " +
                               std::to_string(int(lastLine)) + ")");
    for (std::string& found : brokenWords(box.message, box.lines))
        findings.push_back(box.what + ": " + found);
    return findings;
}

} // namespace kvtools
