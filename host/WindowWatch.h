#pragma once
// Notices when the window system takes our window away (a window manager's
// destroy, `xdotool windowclose`) so that the game can end as after a close,
// saving first, instead of dying on the X server's error for the lost window.
//
// On X11 an error handler is installed beside the window library's: errors that
// name the watched window (or come after it has gone) mark it gone and are
// swallowed; every other error goes on to the handler that was there before.
// The window's destruction notice marks it gone as well. Other video drivers
// have nothing to watch. Main thread only; the mark is a plain flag.
#include <SDL.h>

namespace kv::host {

// Watches `window` (the last one given) for its destruction. A new window is
// watched afresh.
void watchWindow(SDL_Window* window);
// Looks at a window-system event the window library passed on raw; true when
// it told of the watched window's destruction.
bool noteWindowSystemEvent(const SDL_Event& event);
// The watched window has gone: presenting to it is skipped, and the window ends
// the game once.
[[nodiscard]] bool windowGone();
// Marks the watched window gone, as the X server's destruction notice does.
void markWindowGone();
// Counts the window events after which the window's picture may be lost or laid
// out anew (shown, exposed, restored, maximised, resized): a picture presented
// before the count last moved may no longer be on screen.
void noteWindowDamage();
[[nodiscard]] unsigned long windowDamage();

} // namespace kv::host
