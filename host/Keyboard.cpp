/*
 * Translates SDL keys into the host's key numbers and keeps a table of which are down. Translation
 * goes by the keycode first and falls back to the key's position only when the keycode matches
 * nothing. The resulting KeyName feeds setVirtualKeyDown, which files Shift, Ctrl and Alt under
 * their side numbers; isVirtualKeyDown joins the two sides again when asked for the pair.
 */
#include "host/Keyboard.h"

#include <SDL.h>

#include <array>

namespace kv::host {

namespace {

std::array<bool, 256> g_down{};

// Gives the table slot for one side of a pair number, or 0 for any other key, which callers test
// as "no sides".
int sideKey(int virtualKey, bool right)
{
    switch (virtualKey) {
    case vk::Shift: return right ? vk::RightShift : vk::LeftShift;
    case vk::Control: return right ? vk::RightControl : vk::LeftControl;
    case vk::Alt: return right ? vk::RightAlt : vk::LeftAlt;
    default: return 0;
    }
}

} // namespace

KeyName virtualKeyFromSdl(int32_t keycode, int scancode)
{
    // SDL names letter keys by their lower-case character: 'c' (99) gives 99 - 97 + 65 = 67.
    if (keycode >= 'a' && keycode <= 'z')
        return {keycode - 'a' + vk::LetterA};
    if (keycode >= '0' && keycode <= '9')
        return {keycode - '0' + vk::Digit0};

    switch (keycode) {
    case SDLK_BACKSPACE: return {vk::Back};
    case SDLK_TAB: return {vk::Tab};
    case SDLK_RETURN: return {vk::Return};
    // The keypad's Enter keeps its flag in the KeyName, but in the key table both Enters share
    // slot 13.
    case SDLK_KP_ENTER: return {vk::Return, true};
    case SDLK_LSHIFT: return {vk::Shift};
    case SDLK_RSHIFT: return {vk::Shift, true};
    case SDLK_LCTRL: return {vk::Control};
    case SDLK_RCTRL: return {vk::Control, true};
    case SDLK_LALT: return {vk::Alt};
    case SDLK_RALT: return {vk::Alt, true};
    case SDLK_PAUSE: return {vk::Pause};
    case SDLK_CAPSLOCK: return {vk::CapsLock};
    case SDLK_ESCAPE: return {vk::Escape};
    case SDLK_SPACE: return {vk::Space};
    case SDLK_PAGEUP: return {vk::PageUp};
    case SDLK_PAGEDOWN: return {vk::PageDown};
    case SDLK_END: return {vk::End};
    case SDLK_HOME: return {vk::Home};
    case SDLK_LEFT: return {vk::Left};
    case SDLK_UP: return {vk::Up};
    case SDLK_RIGHT: return {vk::Right};
    case SDLK_DOWN: return {vk::Down};
    case SDLK_INSERT: return {vk::Insert};
    case SDLK_DELETE: return {vk::Delete};
    case SDLK_LGUI: return {vk::LeftMeta};
    case SDLK_RGUI: return {vk::RightMeta, true};
    case SDLK_APPLICATION: return {vk::Menu};
    case SDLK_KP_0: return {vk::Numpad0};
    case SDLK_KP_MULTIPLY: return {vk::NumpadMultiply};
    case SDLK_KP_PLUS: return {vk::NumpadAdd};
    case SDLK_KP_COMMA: return {vk::NumpadSeparator};
    case SDLK_KP_MINUS: return {vk::NumpadSubtract};
    case SDLK_KP_PERIOD: return {vk::NumpadDecimal};
    case SDLK_KP_DIVIDE: return {vk::NumpadDivide};
    case SDLK_NUMLOCKCLEAR: return {vk::NumLock};
    case SDLK_SCROLLLOCK: return {vk::ScrollLock};
    case SDLK_SEMICOLON: return {vk::Semicolon};
    case SDLK_EQUALS:
    case SDLK_PLUS: return {vk::Plus};
    case SDLK_COMMA: return {vk::Comma};
    case SDLK_MINUS: return {vk::Minus};
    case SDLK_PERIOD: return {vk::Period};
    case SDLK_SLASH: return {vk::Slash};
    case SDLK_BACKQUOTE: return {vk::Grave};
    case SDLK_LEFTBRACKET: return {vk::LeftBracket};
    case SDLK_BACKSLASH: return {vk::Backslash};
    case SDLK_RIGHTBRACKET: return {vk::RightBracket};
    case SDLK_QUOTE: return {vk::Quote};
    default: break;
    }
    // SDL numbers the keypad 1 to 9 and then 0, hence the separate case for 0 above. Keypad 7
    // gives 96 + 1 + 6 = 103.
    if (keycode >= SDLK_KP_1 && keycode <= SDLK_KP_9)
        return {vk::Numpad0 + 1 + (keycode - SDLK_KP_1)};
    if (keycode >= SDLK_F1 && keycode <= SDLK_F12)
        return {vk::F1 + (keycode - SDLK_F1)};
    // SDL's codes for F13 onwards do not follow on from F12, so they need their own range; F13
    // gives 112 + 12 = 124.
    if (keycode >= SDLK_F13 && keycode <= SDLK_F24)
        return {vk::F1 + 12 + (keycode - SDLK_F13)};

    // Layouts whose letter and digit keys type other characters: name the key by
    // its position, as the letter or digit printed there on a US keyboard.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return {vk::LetterA + (scancode - SDL_SCANCODE_A)};
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return {vk::Digit0 + 1 + (scancode - SDL_SCANCODE_1)};
    // The 0 key comes after 9 in SDL's scancodes, so the range above cannot cover it.
    if (scancode == SDL_SCANCODE_0)
        return {vk::Digit0};
    // Number 0, which setVirtualKeyDown ignores.
    return {};
}

bool isVirtualKeyDown(int virtualKey)
{
    if (virtualKey <= 0 || virtualKey >= static_cast<int>(g_down.size()))
        return false;
    // For Shift (16) this reads slots 160 and 161; slot 16 itself is never written.
    if (const int left = sideKey(virtualKey, false))
        return g_down[left] || g_down[sideKey(virtualKey, true)];
    return g_down[virtualKey];
}

void setVirtualKeyDown(KeyName key, bool down)
{
    if (key.virtualKey <= 0 || key.virtualKey >= static_cast<int>(g_down.size()))
        return;
    // Keeping the sides apart means that releasing left Shift while the right one is held still
    // leaves Shift down.
    if (const int side = sideKey(key.virtualKey, key.rightSide))
        g_down[side] = down;
    else
        g_down[key.virtualKey] = down;
}

// A key still held reads as up until another down event for it is recorded.
void clearKeyState() { g_down.fill(false); }

} // namespace kv::host
