/*
 * Checks two halves of keyboard handling: SDL key events turned into virtual-key numbers, and the
 * down/up state kept under those numbers. The translation is tested as a plain table, one event
 * per row, with no state involved. The state is shared between calls and outlives a test, so the
 * second test clears it before it starts and again at its end.
 */
#include "host/Keyboard.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

using namespace kv::host;

struct KeyCase {
    SDL_Keycode sym;
    SDL_Scancode scancode;
    // Zero means the key has no virtual key, as the volume key's row expects.
    int virtualKey;
    // Also true for the keypad's Enter, which shares vk::Return with the main key and differs from
    // it by this flag alone.
    bool right;
};

TEST(Keyboard, SdlKeysBecomeVirtualKeys)
{
    // Letters come out as capitals: SDLK_a is 97, yet 65 is expected.
    const KeyCase cases[] = {
        {SDLK_a, SDL_SCANCODE_A, 65, false},
        {SDLK_z, SDL_SCANCODE_Z, 90, false},
        {SDLK_7, SDL_SCANCODE_7, 55, false},
        // A layout whose key types a non-Latin letter: the key's position names it.
        {0x0444, SDL_SCANCODE_A, 65, false},
        {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, vk::Back, false},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, vk::Return, false},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, vk::Return, true},
        {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, vk::Shift, false},
        {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, vk::Shift, true},
        {SDLK_RCTRL, SDL_SCANCODE_RCTRL, vk::Control, true},
        {SDLK_LALT, SDL_SCANCODE_LALT, vk::Alt, false},
        {SDLK_RGUI, SDL_SCANCODE_RGUI, vk::RightMeta, true},
        {SDLK_KP_0, SDL_SCANCODE_KP_0, vk::Numpad0, false},
        {SDLK_KP_9, SDL_SCANCODE_KP_9, vk::Numpad0 + 9, false},
        {SDLK_F1, SDL_SCANCODE_F1, vk::F1, false},
        {SDLK_F12, SDL_SCANCODE_F12, vk::F1 + 11, false},
        {SDLK_F13, SDL_SCANCODE_F13, vk::F1 + 12, false},
        {SDLK_F24, SDL_SCANCODE_F24, vk::F24, false},
        {SDLK_EQUALS, SDL_SCANCODE_EQUALS, vk::Plus, false},
        {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, vk::Semicolon, false},
        {SDLK_VOLUMEUP, SDL_SCANCODE_VOLUMEUP, 0, false},
    };
    for (const KeyCase& c : cases) {
        const KeyName key = virtualKeyFromSdl(c.sym, c.scancode);
        EXPECT_EQ(key.virtualKey, c.virtualKey) << SDL_GetKeyName(c.sym);
        EXPECT_EQ(key.rightSide, c.right) << SDL_GetKeyName(c.sym);
    }
}

TEST(Keyboard, PairNumbersAnswerForEitherSide)
{
    clearKeyState();
    setVirtualKeyDown({vk::Control, true}, true);
    EXPECT_TRUE(isVirtualKeyDown(vk::Control));
    EXPECT_TRUE(isVirtualKeyDown(vk::RightControl));
    EXPECT_FALSE(isVirtualKeyDown(vk::LeftControl));
    // Left goes down before right goes up, so the pair number must stay down until both sides are
    // released.
    setVirtualKeyDown({vk::Control, false}, true);
    setVirtualKeyDown({vk::Control, true}, false);
    EXPECT_TRUE(isVirtualKeyDown(vk::Control));
    setVirtualKeyDown({vk::Control, false}, false);
    EXPECT_FALSE(isVirtualKeyDown(vk::Control));

    setVirtualKeyDown({vk::LetterA}, true);
    EXPECT_TRUE(isVirtualKeyDown(vk::LetterA));
    // Numbers outside the key range read as not held.
    EXPECT_FALSE(isVirtualKeyDown(-3));
    EXPECT_FALSE(isVirtualKeyDown(999));
    clearKeyState();
    EXPECT_FALSE(isVirtualKeyDown(vk::LetterA));
}

} // namespace
