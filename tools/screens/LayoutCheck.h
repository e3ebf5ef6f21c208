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
// One finding for each pop-up line (still showing) that passes an edge of `screen`:
// one rising past the top shows cut off there.
std::vector<std::string> popupEdgeFindings(const std::vector<PopupLine>& lines, const ScreenBox& screen = kScreen);
// One finding for each two lines of different pop-ups that print over each other.
std::vector<std::string> overlapFindings(const std::vector<PopupLine>& lines);
// The same for the lines' drawn words (`box` as tall as the letters are drawn, not
// as the label's area): any two lines, a pop-up's own too, whose words cross.
std::vector<std::string> wordsOverlapFindings(const std::vector<PopupLine>& words);
// How far the words of two pop-ups keep apart, one above the other or side by side:
// nearer, they read as one message ("Tool delivered" over "Two items, one trip!").
inline constexpr float kPopupWordsGap = 10.0f;
// One finding for each two lines of different pop-ups whose drawn words come within
// `gap` px of each other without crossing (wordsOverlapFindings finds those).
std::vector<std::string> nearWordsFindings(const std::vector<PopupLine>& words, float gap = kPopupWordsGap);

// A piece of a screen, named for the findings ("the note", "the balloon of HOLE3"):
// something a pop-up must not print over (a tutorial note or its arrow, a request
// balloon, a hole's dig meter, a sign of the HUD, a dialog's text), or a piece that
// needs its own place (pieces of one group may touch).
struct Piece {
    ScreenBox box;
    std::string what;
    int group = 0;
};
// One finding for each pop-up line that prints over one of `pieces`.
std::vector<std::string> coverFindings(const std::vector<PopupLine>& lines, const std::vector<Piece>& pieces);
// How far a pop-up keeps off a board it must not crowd (the card game's end board).
inline constexpr float kBoardMargin = 4.0f;
// One finding for each pop-up line that comes within `margin` px of one of `pieces`:
// over it, touching it or too near.
std::vector<std::string> marginFindings(const std::vector<PopupLine>& lines, const std::vector<Piece>& pieces,
                                        float margin);

// A framed panel's rim as four strips `rim` px wide inside its box, each named
// "<what>'s <side> rim": words a pop-up prints within kRimMargin of one read as
// pressed against the frame (the card table's wooden rim, 10 px, its gold line
// the baize's edge).
inline constexpr float kCardTableRim = 10.0f;
inline constexpr float kRimMargin = 6.0f;
std::vector<Piece> rimPieces(const ScreenBox& box, float rim, const std::string& what);

// The day end's shelf: one finding for each two of its finds' pictures and their
// "xn" counts (a piece each) that meet; a count on its find's corner reads as part
// of the picture.
std::vector<std::string> shelfFindings(const std::vector<Piece>& finds, const std::vector<Piece>& counts);

// A point on the screen.
struct ScreenPoint {
    float x = 0, y = 0;
};
// Where a tutorial arrow points: its picture fills the note's whole cell and the
// arrow stands on the side it points to, so the tip is that side's middle (N, E,
// S, W) or that corner (NE, SE, SW, NW) of the cell `box`. Null for another name.
std::optional<ScreenPoint> arrowTip(const ScreenBox& box, const std::string& direction);
// The part of the note's cell the arrow itself paints (64 px square at its tip).
std::optional<ScreenBox> arrowBox(const ScreenBox& box, const std::string& direction);
// "the arrow of <step> ..." when the tip lies on none of `targets` (each as wide as
// it shows); none when there is no target to point at.
std::optional<std::string> arrowTipFinding(const std::string& step, ScreenPoint tip, const std::vector<Piece>& targets);
// One finding for each of `pieces` that `what` (at `box`) covers: an arrow over a
// balloon, a note over the character its step asks the player to click.
std::vector<std::string> hidesFindings(const std::string& what, const ScreenBox& box, const std::vector<Piece>& pieces);
// How strong a dark shade under a banner makes it a title laid over the dimmed camp.
inline constexpr int kDimmedCampAlpha = 96;
// One finding for each face that the banner `what` (at `box`) covers, unless the camp
// under it is dimmed: `shadeAlpha` is the alpha of the shade between them (0: none).
std::vector<std::string> bannerFindings(const std::string& what, const ScreenBox& box, const std::vector<Piece>& faces,
                                        int shadeAlpha);

// What a shown tutorial note must leave in sight around it.
struct NoteSurroundings {
    std::vector<Piece> faces;    // the faces of the figures standing still
    std::vector<Piece> hud;      // the HUD's plates and signs
    std::vector<Piece> balloons; // the holes' request balloons
    std::vector<Piece> meters;   // the holes' dig meters
    std::vector<Piece> ground;   // the holes' ground: the paper keeps off more than a tenth of one
    std::vector<Piece> targets;  // what its arrow points at
    std::vector<Piece> ownBalloons; // of `balloons`, those of the holes it points at
};
// One finding for each of `around` that the note's paper or its arrow's square
// (none without an arrow) covers: the paper off all of them (the ground but for what
// it points at, which is its own finding), the arrow off all but the ground and
// its targets, where it ends (never on a head); it may lie on a quarter at most of
// the balloon of a hole it points at, which says the same.
std::vector<std::string> noteFindings(const std::string& step, const ScreenBox& paper,
                                      const std::optional<ScreenBox>& arrow, const NoteSurroundings& around);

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

// A piece of a dig-site object (a meter's rock or star) as the site checks see it.
struct ShownPiece {
    std::string what;
    ScreenBox box;
};
// One finding for each piece that leaves `frame`, the picture it belongs on (a meter's
// stars and rocks on its bar), by more than `slack` pixels on any side.
std::vector<std::string> outsideFindings(const std::string& frameName, const ScreenBox& frame,
                                         const std::vector<ShownPiece>& pieces, float slack = 1.0f);
// Two figures at one hole: a finding when their boxes share more than `most` of the
// narrower one's width (figures standing about on top of each other) and more than
// `mostHeight` of the shorter one's height (any at all by default: side by side).
std::optional<std::string> apartFinding(const ShownPiece& a, const ShownPiece& b, float most = 0.25f,
                                        float mostHeight = 0.0f);
// The crew at one hole: `placed` stand at its worker places, `others` are walking
// off its places (workers, Lucy after her survey, Hannah). One finding for each two
// placed ones on top of each other (apartFinding), and for each other one drawn over
// a placed one: sharing more than a quarter of the width and half the height; or
// behind a placed one with their bodies overlapping (bodyOf, more than kBodySlack
// rows): the placed one's hat over the legs of one walking off.
std::vector<std::string> crowdFindings(const std::vector<ShownPiece>& placed, const std::vector<ShownPiece>& others);
// A figure standing with its feet on a hole's find: drawn behind the pit, the find
// over its legs, it reads as standing on it.
std::optional<std::string> onFindFinding(const ShownPiece& figure, const ShownPiece& find);
// A mark that stands for a hole (who is sent there): a finding unless its middle lies
// on the hole's own picture.
std::optional<std::string> onHoleFinding(const ShownPiece& mark, const ShownPiece& hole);
// How far a mark on a hole keeps off the hole's find, so it never reads as part of it.
inline constexpr float kBadgeAir = 3.0f;
// A finding when the mark comes within kBadgeAir of the find's picture (its box as
// drawn: finds fill their picture to its edges) or lies on it.
std::optional<std::string> badgeAirFinding(const ShownPiece& mark, const ShownPiece& find);

// Figures' feet: the middle of a figure's box's foot.
ScreenPoint feetOf(const ScreenBox& figure);
// The figure in a character's picture: figures are drawn 2 wide to 3 tall, and a
// wider frame holds a tool out in front of him. `frontAtLeft` when he faces left (the
// picture flipped), so the figure is the picture's right part.
ScreenBox figureOf(const ScreenBox& picture, bool frontAtLeft);
// A figure's body: the middle half of its box's width, head to feet (tools held out
// widen the picture, not the figure).
ScreenBox bodyOf(const ScreenBox& figure);
// How far two figures' bodies may share rows: the pictures' clear margins above the
// hat and below the shoes.
inline constexpr float kBodySlack = 8.0f;
// Figures at a hole or a table: `stationed` stand at one, `others` stand still near
// them (Lucy or Hannah on their errands). One finding for each two of them, one at
// least stationed, whose feet are nearer each other than the narrower one is wide
// (one stands on the other's spot or right in front of him), or whose bodies share
// columns and more than kBodySlack rows (the one in front is drawn over the other's
// face or body though their feet are apart).
std::vector<std::string> feetFindings(const std::vector<ShownPiece>& stationed, const std::vector<ShownPiece>& others);
// A figure of the camp as the crowding check sees it: where it stands, or, walking,
// where it will stand once its walk ends.
struct ShownFigure {
    enum Stand {
        Stationed, // at a hole's place, a table, its home; the thief where he turned up
        Still,     // standing still elsewhere near them
        Arriving,  // walking: `box` is where it will stand
        Waiting,   // in the crew's waiting line, which keeps its own slots
    };
    ShownPiece piece;
    Stand stand = Stationed;
};
// The camp's crowding: feetFindings of the stationed figures among themselves and
// against those standing still, and of each arriving one against every other
// figure standing or arriving (he walks to a spot still taken). The waiting line
// is left out.
std::vector<std::string> crowdingFindings(const std::vector<ShownFigure>& figures);
// How much air the crew's waiting line keeps between neighbours' pictures.
inline constexpr float kWaitingAir = 8.0f;
// The crew's waiting line: one finding for each two waiting figures side by side in
// one row (sharing more than half their height) whose pictures come nearer than
// kWaitingAir: a shovel at one's side against the next man's legs.
std::vector<std::string> waitingLineFindings(const std::vector<ShownFigure>& figures);
// How far up from a table's box's foot its legs reach the ground.
inline constexpr float kTableFooting = 4.0f;
// How many columns of a dig meter a walker's body may cover and still read as
// passing beside it (a shoulder at its end).
inline constexpr float kShoulderGraze = 10.0f;
// The longest a walker's body may lie over a dig meter: a moment, not a walk along it.
inline constexpr int kMomentOverMeterMs = 600;
// Walkers over the dig meters as time goes on: each `update` takes the walking
// figures' pictures (named alike from frame to frame) and the meters on show, and
// gives one finding for each walker whose body (bodyOf his figure, less the clear
// margin of kBodySlack over the hat) has covered more
// than kShoulderGraze columns of one meter for longer than `momentMs`, once a crossing.
class MeterCrossings {
public:
    explicit MeterCrossings(int momentMs = kMomentOverMeterMs) : moment(momentMs) {}
    std::vector<std::string> update(int nowMs, const std::vector<ShownPiece>& walkers, const std::vector<Piece>& meters);

private:
    struct Crossing {
        std::string walker;
        std::string meter;
        int since = 0;
        bool reported = false;
    };
    std::vector<Crossing> crossings;
    int moment;
};
// A figure drawn over a table with its feet inside the table's box, above the legs'
// ends: he stands on its top or among its legs instead of behind or in front of it.
std::optional<std::string> onTableFinding(const ShownPiece& figure, const ShownPiece& table, bool drawnOverTable);
// A dialog's empty band above its buttons: a finding when the gap between the lowest
// of its other pieces (text, pictures) above the buttons and the buttons' top is more
// than a third of the dialog's height.
std::optional<std::string> buttonGapFinding(const std::string& dialog, const ScreenBox& box,
                                            const std::vector<ScreenBox>& content, const std::vector<ScreenBox>& buttons);
// A dialog without buttons (chosen by clicking its pictures) ends where its body
// does: a finding when the empty band under its lowest piece is more than a fifth
// of its height.
std::optional<std::string> footGapFinding(const std::string& dialog, const ScreenBox& box,
                                          const std::vector<ScreenBox>& content);
// The least room between a dialog's button and the text or picture right above it.
inline constexpr float kButtonRoom = 12.0f;
// One finding for each button with one of the text `lines` right above it (sharing
// some of its width) nearer than `room`: the line reads as the button's caption, the
// button looks jammed under it.
std::vector<std::string> buttonCrowdFindings(const std::string& dialog, const std::vector<ScreenBox>& lines,
                                             const std::vector<ScreenBox>& buttons, float room = kButtonRoom);
// One finding for each of a dialog's buttons that stands beside a piece of its body
// (a line, a switch, a picture), level with it: it reads as part of that row rather
// than as one of the dialog's answers (Credits on the full-screen row of the settings,
// right over OK and Cancel). Pieces inside the button's width are its own caption.
std::vector<std::string> buttonInRowFindings(const std::string& dialog, const std::vector<ScreenBox>& body,
                                             const std::vector<ScreenBox>& buttons);
// The least line height of any text read on the screen, a 16 px face's less a pixel.
inline constexpr float kMinBodyLineHeight = kMinPlayLineHeight;
// "the text ... is under the body size" when a label's lines are lower than
// kMinBodyLineHeight on the screen (anywhere, not only during play).
std::optional<std::string> bodySizeFinding(const ShownText& shown);

// A button set on a page (a book's, a map's parchment), seen in the pixels: "<piece>
// <box> is not inside its page" when more than `allowance` of the pixels in a band
// `band` px wide, `gap` px outside the button's box, are darker than paper (a relative
// luminance under `paper`), so the desk or the page's edge shows beside it. A page's
// own thin lines crossing the band stay under the allowance; a band that leaves the
// picture counts as outside the page.
struct PageBand {
    int gap = 6;
    int band = 4;
    double paper = 0.25;
    double allowance = 0.05;
};
std::optional<std::string> onPageFinding(const Picture& frame, const std::string& piece, const ScreenBox& box,
                                         const PageBand& band = {});
// The band round a map's expert star: its place is no wider than the star's points,
// and the star stands just above its day plate, so the band keeps close to it.
inline constexpr PageBand kStarBand{3, 3};

// A notice or question box as the box check sees it: its frame on the screen, the
// whole text of its message and its header, each line as laid out and where it
// shows, and its buttons.
struct ShownLine {
    std::string text;
    ScreenBox box;
};
struct ShownBox {
    std::string what;
    ScreenBox frame;
    std::string message; // the whole text the lines were cut from
    std::vector<ShownLine> lines;
    std::vector<ShownLine> header;
    std::vector<ShownLine> buttons;
};
// How far text and buttons keep inside a box's frame (its painted border).
inline constexpr float kBoxInset = 8.0f;
// The findings of a box: the frame past the screen's edge, a line, the header or
// a button outside the frame (by kBoxInset), a button not below the last line of
// the message, and a line that ends inside a word: neither a space nor a line
// break follows it in the message, and it does not end in a hyphen or a path's
// separator ("/", "\").
std::vector<std::string> boxFindings(const ShownBox& box, const ScreenBox& screen = kScreen);

} // namespace kvtools
