#pragma once
// The screen tour's checks of a picture, apart from the game that draws it: what
// lies past the screen's edge, pop-ups printed over each other, text that does not
// stand out from the pixels behind its letters (WCAG's contrast ratio) and text too
// small to read at a glance during play. Each gives a finding to print, or none.
#include <optional>
#include <string>
#include <vector>

#include "tools/common/Contrast.h"
#include "tools/common/PngFile.h"

namespace kvtools {

// Where something shows on the screen, in pixels.
struct ScreenBox {
    float left = 0, top = 0, right = 0, bottom = 0;
    // Boxes that rise along fractions of a pixel may touch by less than one.
    [[nodiscard]] bool meets(const ScreenBox& o) const
    {
        return left + 1 < o.right && o.left + 1 < right && top + 1 < o.bottom && o.top + 1 < bottom;
    }
    [[nodiscard]] std::string text() const;
};

inline constexpr ScreenBox kScreen{0, 0, 800, 600};
// Text the player reads must reach this contrast with what lies right behind it.
inline constexpr double kMinContrast = 4.5;
// The line height of our 16 px faces, 19 (a 15 px face's is 17, a 13 px one's 15).
inline constexpr float kMinPlayLineHeight = 18.0f;

// "<piece> <box> passes the screen's edge" when any side of the box leaves `screen`.
std::optional<std::string> edgeFinding(const std::string& piece, const ScreenBox& box, const ScreenBox& screen = kScreen);

// One line of a score pop-up; a pop-up's own lines (same `popup`) may touch.
struct PopupLine {
    ScreenBox box;
    std::string text;
    int popup = 0;
};
// One finding for each two lines of different pop-ups that print over each other.
std::vector<std::string> overlapFindings(const std::vector<PopupLine>& lines);

// A piece of a screen that needs its own place; pieces of one group may touch.
struct Piece {
    ScreenBox box;
    std::string name;
    int group = 0;
};
// "<what> <a> <box> and <b> <box> <verb>" for each two pieces of different groups that
// meet (the map's expert stars, day plates and day circle).
std::vector<std::string> meetingFindings(const std::vector<Piece>& pieces, const std::string& what,
                                         const std::string& verb);

// How much text painted in `rgb` (0xRRGGBB) inside `box` stands out from the pixels
// right behind its letters: the median over its letter pixels; 0 when the text is
// not found in its colour (covered, or tinted by an animation), 1 when nothing but
// its own colour lies behind it.
double textContrast(const Picture& frame, const ScreenBox& box, int rgb);

// A label as the text check sees it.
struct ShownText {
    std::string text;
    ScreenBox box;
    int colour = 0;          // the letters' own colour, 0xRRGGBB
    float lineSpacing = 0;   // the font's, in its own pixels
    float scale = 1;         // on the screen, per font pixel (negative when flipped)
};
// The findings of one label: its contrast against `frame`, and, when `playing`, its
// line height on the screen.
std::vector<std::string> textFindings(const Picture& frame, const ShownText& shown, bool playing);

} // namespace kvtools
