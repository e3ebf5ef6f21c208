#include "tools/screens/LayoutCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace kvtools {

std::string ScreenBox::text() const
{
    return "(" + std::to_string(int(left)) + "," + std::to_string(int(top)) + ")-(" + std::to_string(int(right)) + "," +
           std::to_string(int(bottom)) + ")";
}

std::optional<std::string> edgeFinding(const std::string& piece, const ScreenBox& box, const ScreenBox& screen)
{
    if (box.left < screen.left || box.top < screen.top || box.right > screen.right || box.bottom > screen.bottom)
        return piece + " " + box.text() + " passes the screen's edge";
    return std::nullopt;
}

std::vector<std::string> meetingFindings(const std::vector<Piece>& pieces, const std::string& what,
                                         const std::string& verb)
{
    std::vector<std::string> findings;
    for (size_t a = 0; a < pieces.size(); ++a)
        for (size_t b = a + 1; b < pieces.size(); ++b)
            if (pieces[a].group != pieces[b].group && pieces[a].box.meets(pieces[b].box))
                findings.push_back(what + pieces[a].name + " " + pieces[a].box.text() + " and " + pieces[b].name + " " +
                                   pieces[b].box.text() + " " + verb);
    return findings;
}

std::vector<std::string> overlapFindings(const std::vector<PopupLine>& lines)
{
    std::vector<Piece> pieces;
    for (const PopupLine& line : lines)
        pieces.push_back({line.box, "\"" + line.text + "\"", line.popup});
    return meetingFindings(pieces, "the pop-ups ", "print over each other");
}

// The pixels right behind a label's letters: two and three pixels above and to the
// left of each pixel painted in the text's own colour, the one that stands out more
// (a shadow falls to the lower right; one pixel off is the letters' smoothed edge),
// where the letters themselves are not. An outlined face is so read against its
// outline, a shadowed or plain one against the picture under it.
double textContrast(const Picture& frame, const ScreenBox& box, int rgb)
{
    const int colour[3] = {(rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF};
    const auto near = [&colour](const std::uint8_t* p, int tolerance) {
        return std::abs(p[0] - colour[0]) <= tolerance && std::abs(p[1] - colour[1]) <= tolerance &&
               std::abs(p[2] - colour[2]) <= tolerance;
    };
    const int left = std::max(3, int(box.left) - 2), top = std::max(3, int(box.top) - 2);
    const int right = std::min(frame.width, int(box.right) + 2), bottom = std::min(frame.height, int(box.bottom) + 2);
    const double text = luminance(colour[0], colour[1], colour[2]);
    std::vector<double> ratios;
    int painted = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            if (!near(frame.at(x, y), 24))
                continue;
            ++painted;
            for (const auto& [dx, dy] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{-1, -1}}) {
                double best = 0;
                for (int k = 2; k <= 3; ++k) {
                    const std::uint8_t* behind = frame.at(x + dx * k, y + dy * k);
                    if (!near(behind, 60))
                        best = std::max(best, contrastRatio(text, luminance(behind[0], behind[1], behind[2])));
                }
                if (best > 0)
                    ratios.push_back(best);
            }
        }
    if (ratios.size() < 8)
        return painted < 8 ? 0 : 1; // text on its own colour stands out from nothing
    std::nth_element(ratios.begin(), ratios.begin() + std::ptrdiff_t(ratios.size() / 2), ratios.end());
    return ratios[ratios.size() / 2];
}

std::vector<std::string> textFindings(const Picture& frame, const ShownText& shown, bool playing)
{
    std::vector<std::string> findings;
    const bool blank = std::all_of(shown.text.begin(), shown.text.end(),
                                   [](char c) { return c == ' ' || c == '-' || c == '\n'; });
    if (blank)
        return findings; // empty rows of a table, drawn as dashes
    const std::string what = "\"" + shown.text + "\" " + shown.box.text();
    const double ratio = textContrast(frame, shown.box, shown.colour);
    if (ratio > 0 && ratio < kMinContrast) {
        char figure[32];
        std::snprintf(figure, sizeof figure, "%.1f:1", ratio);
        findings.push_back("the text " + what + " stands out only " + figure + " from what is behind it");
    }
    const float lineHeight = shown.lineSpacing * std::abs(shown.scale);
    if (playing && lineHeight < kMinPlayLineHeight)
        findings.push_back("the text " + what + " is read during play but its lines are " +
                           std::to_string(int(lineHeight)) + " px high");
    return findings;
}

} // namespace kvtools
