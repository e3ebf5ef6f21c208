#pragma once
// SDL events pushed to a real window as the desktop sends them, for tests that
// play input through the window's message bus and the input handler.
#include <SDL.h>

#include "framework/platform/GameWindowWin32.h"
#include "framework/platform/RunningFlag.h"
#include "host/Keyboard.h"

namespace guitest {

// A real game window for the test's life; `open` is false where no window can be
// made (the test then skips). Closing forgets the keys it left held.
class PlayWindow {
public:
    explicit PlayWindow(const char* title)
    {
        QZ2::RunningFlag::running = true;
        window = QZ2::GameWindowWin32::createInstance(title, 800, 600, false, 0, nullptr);
        if (!window->hasWindow()) {
            QZ2::GameWindow::instance = nullptr;
            window->release();
            window = nullptr;
            return;
        }
        id = SDL_GetWindowID(window->hostWindow().sdlWindow());
        pump();
    }
    PlayWindow(const PlayWindow&) = delete;
    PlayWindow& operator=(const PlayWindow&) = delete;
    ~PlayWindow()
    {
        if (!window)
            return;
        QZ2::GameWindow::instance = nullptr;
        window->destroyWindow();
        window->release();
        kv::host::clearKeyState();
        QZ2::RunningFlag::running = true;
    }

    [[nodiscard]] bool open() const { return window != nullptr; }
    // Hands every pushed event to the window, which sends it on its bus.
    void pump()
    {
        while (window->dispatchPendingEvent()) {
        }
    }

    QZ2::GameWindowWin32* window = nullptr;
    Uint32 id = 0;
};

// `clicks`: the desktop's count of quick clicks in one place (2 for a double click).
inline void pushMouseButton(Uint32 windowId, Uint32 type, int x, int y, Uint8 clicks = 1)
{
    SDL_Event e{};
    e.type = type;
    e.button.windowID = windowId;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.clicks = clicks;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

inline void pushMouseMotion(Uint32 windowId, int x, int y, bool leftHeld)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = windowId;
    e.motion.state = leftHeld ? SDL_BUTTON_LMASK : 0;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

// `repeat`: a key-down the desktop repeats while the key is held.
inline void pushKey(Uint32 windowId, Uint32 type, SDL_Keycode sym, SDL_Scancode code, bool repeat = false)
{
    SDL_Event e{};
    e.type = type;
    e.key.windowID = windowId;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = code;
    SDL_PushEvent(&e);
}

inline void pushText(Uint32 windowId, const char* utf8)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = windowId;
    SDL_strlcpy(e.text.text, utf8, sizeof(e.text.text));
    SDL_PushEvent(&e);
}

inline void pushWindowEvent(Uint32 windowId, Uint8 what)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = windowId;
    e.window.event = what;
    SDL_PushEvent(&e);
}

} // namespace guitest
