/*
 * Shows a text in a modal SDL dialog, or hands it elsewhere when no dialog is wanted or possible.
 * An installed sink answers first and alone, without a log line. Otherwise the text is logged
 * before the display check, so it is on record even if the dialog then fails. Only a real dialog
 * gets the text wrapped, since the sink and the log receive it as given.
 */
#include "host/MessageBox.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/DebugOutput.h"
#include "host/TextBreaks.h"

namespace kv::host {

namespace {

MessageBoxSink g_sink;

// About 60 % of the narrowest screen the game runs on, in the dialog's own font.
constexpr std::size_t kMessageColumns = 64;

bool isSet(const char* name)
{
    // A variable set to an empty string counts as unset.
    const char* value = std::getenv(name);
    return value && *value;
}

bool startsCharacter(char byte)
{
    // UTF-8 continuation bytes have the form 10xxxxxx, so "é" (C3 A9) counts once, at C3.
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

// Byte offsets of the characters of `line`, and its size at the end.
std::vector<std::size_t> characterStarts(const std::string& line)
{
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (startsCharacter(line[i]))
            starts.push_back(i);
    }
    // This extra entry lets starts[count] stand for the end of the line, so a cut there needs no
    // special case.
    starts.push_back(line.size());
    return starts;
}

void wrapLine(const std::string& line, std::size_t columns, std::string& out)
{
    const std::vector<std::size_t> starts = characterStarts(line);
    const std::size_t count = starts.size() - 1;
    std::size_t first = 0; // character index where the current output line begins
    while (count - first > columns) {
        // The last space within reach ends the line (the space itself is dropped).
        std::size_t cut = 0;
        // The search starts one past the last column because a space there still leaves a full
        // line: "aaa bbb" at 3 columns cuts at index 3 and gives "aaa" and "bbb". It stops before
        // `first`, so a cut is never 0 and 0 can mean "no space found".
        for (std::size_t c = first + columns; c > first; --c) {
            if (line[starts[c]] == ' ') {
                cut = c;
                break;
            }
        }
        std::size_t next = cut + 1;
        if (cut == 0) {
            // One word longer than the line: after a path's separator in its second
            // half (never right after "://"), else anywhere.
            cut = first + columns;
            const auto at = [&](std::size_t c) { return c < first ? char32_t(0) : char32_t(line[starts[c]]); };
            for (std::size_t c = first + columns; c > first + columns / 2; --c) {
                if (mayBreakAfterSeparator(c >= 3 ? at(c - 3) : 0, c >= 2 ? at(c - 2) : 0, at(c - 1), at(c))) {
                    cut = c;
                    break;
                }
            }
            next = cut;
        }
        out.append(line, starts[first], starts[cut] - starts[first]);
        out += '\n';
        first = next;
        // Further spaces of the same run are dropped too, so no continuation line begins with a
        // blank.
        while (first < count && line[starts[first]] == ' ')
            ++first;
    }
    out.append(line, starts[first], std::string::npos);
}

} // namespace

bool canShowDialogs()
{
    // These drivers draw nothing on a screen, so they rule out a dialog even when DISPLAY is set.
    if (const char* driver = std::getenv("SDL_VIDEODRIVER")) {
        if (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)
            return false;
    }
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

std::string wrapMessageText(const std::string& text, std::size_t columns)
{
    // With no columns wrapLine would cut at `first` again and again and never end.
    if (columns == 0)
        return text;
    std::string out;
    std::size_t begin = 0;
    while (true) {
        const std::size_t end = text.find('\n', begin);
        wrapLine(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin), columns, out);
        if (end == std::string::npos)
            break;
        out += '\n';
        begin = end + 1;
    }
    return out;
}

MessageBoxResult showMessageBox(const std::string& text, const std::string& caption)
{
    if (g_sink)
        return g_sink(text, caption);

    debugOutput("[" + caption + "] " + text + "\n");
    if (!canShowDialogs())
        return MessageBoxResult::Ok;

    const SDL_MessageBoxButtonData ok = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                                         1, "OK"};
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_WARNING;
    box.window = nullptr;
    box.title = caption.c_str();
    // `box.message` only points into this string, so it has to live until SDL_ShowMessageBox
    // returns.
    const std::string wrapped = wrapMessageText(text, kMessageColumns);
    box.message = wrapped.c_str();
    box.numbuttons = 1;
    box.buttons = &ok;
    // Stays apart from the button's id 1, so a box closed without a button gives Other.
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        debugOutput(std::string("The message box could not be shown: ") + SDL_GetError() + "\n");
        return MessageBoxResult::Failed;
    }
    return pressed == 1 ? MessageBoxResult::Ok : MessageBoxResult::Other;
}

MessageBoxSink setMessageBoxSink(MessageBoxSink sink)
{
    MessageBoxSink previous = std::move(g_sink);
    g_sink = std::move(sink);
    return previous;
}

} // namespace kv::host
