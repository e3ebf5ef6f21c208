#pragma once
// Key numbers and key state.
//
// The host names keys with "virtual key" numbers that stay the same whatever the
// keyboard layout: letters are 65 to 90 and digits 48 to 57 (the upper-case
// character and the digit), the other keys have the numbers below. Left and right
// Shift, Ctrl and Alt share one number; events tell the side apart.
//
// The key state is the state of the keys as of the last event that was taken
// from the window (Window::pollEvent), not a sample of the hardware: a key pressed
// and released within one frame is seen down while its press is handled.
// Main thread only.
#include <cstdint>

namespace kv::host {

namespace vk {
enum : int {
    Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Alt = 18, Pause = 19, CapsLock = 20,
    Escape = 27, Space = 32, PageUp = 33, PageDown = 34, End = 35, Home = 36,
    Left = 37, Up = 38, Right = 39, Down = 40, Insert = 45, Delete = 46,
    Digit0 = 48, LetterA = 65, LetterP = 80, LetterZ = 90,
    LeftMeta = 91, RightMeta = 92, Menu = 93,
    Numpad0 = 96, NumpadMultiply = 106, NumpadAdd = 107, NumpadSeparator = 108, NumpadSubtract = 109,
    NumpadDecimal = 110, NumpadDivide = 111, F1 = 112, F24 = 135, NumLock = 144, ScrollLock = 145,
    LeftShift = 160, RightShift = 161, LeftControl = 162, RightControl = 163, LeftAlt = 164, RightAlt = 165,
    Semicolon = 186, Plus = 187, Comma = 188, Minus = 189, Period = 190, Slash = 191, Grave = 192,
    LeftBracket = 219, Backslash = 220, RightBracket = 221, Quote = 222,
};
} // namespace vk

struct KeyName {
    int virtualKey = 0;     // 0: a key the host does not name
    bool rightSide = false; // the right-hand one of a pair (Shift, Ctrl, Alt, Meta) or the keypad's Enter
};

// The virtual key of an SDL key (SDL_Keycode and SDL_Scancode as ints).
KeyName virtualKeyFromSdl(int32_t keycode, int scancode);

// Whether the key is down. The pair numbers (Shift 16, Ctrl 17, Alt 18) answer for
// either side; the side numbers (160 to 165) for their own side.
bool isVirtualKeyDown(int virtualKey);

// Updates the state (the window does this as it hands out key events).
void setVirtualKeyDown(KeyName key, bool down);
void clearKeyState();

} // namespace kv::host
