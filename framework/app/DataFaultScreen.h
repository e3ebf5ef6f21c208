#pragma once
// The notice of a damaged data file that the game cannot go on without, drawn
// without the data: its letters come from a small font compiled into the program
// (NoticeFont.inc), so a damaged font, dialog description or picture cannot keep
// it from the screen. It replaces whatever scene was shown with one of its own
// ("SCENE_DATA_FAULT"): the caption, the words wrapped to the panel (a long path
// broken after a '/'), and an OK button ("BUTTON_OK") that ends the game as a
// quit does, so what the player has is saved. Without a window (the fault came
// before the manifest made one) the text goes to the system's box or stderr and
// the start ends.
//
// Main thread only.
#include <cstdint>
#include <string>
#include <vector>

namespace QZ2 {

namespace NoticeText {
// Width in pixels of one line of text in the compiled-in font (characters outside
// printable ASCII count as '?').
[[nodiscard]] int width(const std::string& line);
// The text broken into lines no wider than `maxWidth`: at spaces, and inside a word
// wider than a line after its last '/' that fits, else where it runs out.
[[nodiscard]] std::vector<std::string> wrap(const std::string& text, int maxWidth);
// The text in the font's characters: typographic quotes, dashes and the ellipsis
// as their plain forms, any other character outside printable ASCII as one '?'.
[[nodiscard]] std::string plain(const std::string& text);
// Height of a line in pixels.
[[nodiscard]] int lineHeight();
// Draws the line with its top at (x, y) into ARGB pixels (`pitch` in pixels),
// blending `rgb` over what is there; clipped to width x height.
void draw(uint32_t* pixels, int pitch, int width, int height, int x, int y, const std::string& line, uint32_t rgb);
} // namespace NoticeText

namespace DataFaultScreen {
inline constexpr const char* kSceneName = "SCENE_DATA_FAULT";
inline constexpr const char* kOkName = "BUTTON_OK";
// Shows the first essential data fault, once; true when it is on screen (or was
// told without a window, which ends the start). Nothing while no such fault is known.
bool showIfNeeded();
// Whether the notice was shown in this run (for the application and tests).
[[nodiscard]] bool shown();
// The text of the notice shown; empty before.
[[nodiscard]] const std::string& shownText();
// Forgets that it was shown (a new run in the same process).
void reset();
} // namespace DataFaultScreen

} // namespace QZ2
