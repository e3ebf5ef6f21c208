#pragma once
// A window event in the host's own terms, free of SDL: what the game window turns
// into framework messages. Positions are in logical screen pixels (the window's
// picture is scaled and letterboxed; see Window), so they may be negative or
// beyond the logical size while the mouse is captured outside the picture.
#include <string>
#include <vector>

namespace kv::host {

enum class EventType {
    None,
    MouseMove,
    MouseDown,
    MouseUp,
    MouseWheel,
    KeyDown,
    KeyUp,
    Text,          // one typed character
    FocusGained,
    FocusLost,
    Minimised,
    Restored,
    Maximised,     // the user asked for the window's largest size
    Resized,
    Close,         // the user closed the window
    Quit,          // the session or a signal asks the program to end
    DropFiles,
    DisplayChanged,
};

enum class MouseButton { None, Left, Middle, Right };

// Flags of `Event::buttons`: the state when the event is handed out.
namespace buttons {
enum : int { Left = 1, Right = 2, Middle = 4, Shift = 8, Control = 16 };
}

struct Event {
    EventType type = EventType::None;
    // Mouse events, wheel and drops.
    float x = 0.0f;
    float y = 0.0f;
    MouseButton button = MouseButton::None;
    bool doubleClick = false;
    int buttons = 0;       // filled in by Window::pollEvent
    float wheel = 0.0f;    // notches, positive away from the user
    // Keys (see Keyboard.h for the numbers).
    int virtualKey = 0;
    bool rightSide = false;
    bool repeat = false;   // an automatic repeat of a held key
    // Text: one Unicode code point.
    char32_t character = 0;
    // Resized: the new window size in screen pixels.
    int width = 0;
    int height = 0;
    // DropFiles: the paths in the order they came.
    std::vector<std::string> paths;
};

} // namespace kv::host
