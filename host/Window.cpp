/*
 * Turns the window library's window, OpenGL context and raw events into what the game uses: one
 * window, a letterboxed logical screen and a queue of events. open() brings up the video
 * subsystem, then the window, then the context; close() takes them down in reverse and also cleans
 * up after a failed open(). Raw events go through translate() into m_pending, and pollEvent()
 * takes them from its front, passing each to finish() so that key and button state moves on only
 * as events are handed out. The hang-up flag and the destroyed-window mark are set elsewhere and
 * become queue events in pollEvent().
 */
#include "host/Window.h"
#include "host/System.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <csignal>

#include "host/Keyboard.h"
#include "host/WindowWatch.h"

namespace kv::host {

namespace {

// Closing the terminal (SIGHUP) ends the game as SIGTERM does through the window
// library: with a quit event, so the game saves before it goes.
volatile std::sig_atomic_t g_hangup = 0;

// A signal can arrive in the middle of a library call, so the handler only sets a flag;
// pollEvent() turns it into a quit event on the main thread.
void onHangup(int) { g_hangup = 1; }

// Takes over SIGHUP only while it still has its default action. A second open() therefore finds
// this handler in place and changes nothing.
void watchHangup()
{
    // The word struct is needed here: sigaction is also the name of the function.
    struct sigaction current {};
    // Started under nohup, hang-ups stay ignored.
    if (::sigaction(SIGHUP, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
        return;
    struct sigaction action {};
    action.sa_handler = onHangup;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGHUP, &action, nullptr);
}

// The window whose open() last made a window; that window's close() sets it back to null.
Window* g_primary = nullptr;

// The flags a window made again for its size keeps.
constexpr Uint32 kRemadeWindowFlags =
    SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN;

// Hidden never gets here, as setCursor() returns before asking for a shape.
SDL_SystemCursor systemCursor(CursorKind kind)
{
    switch (kind) {
    case CursorKind::Hand:
    case CursorKind::Link: return SDL_SYSTEM_CURSOR_HAND;
    case CursorKind::IBeam: return SDL_SYSTEM_CURSOR_IBEAM;
    case CursorKind::Wait: return SDL_SYSTEM_CURSOR_WAIT;
    case CursorKind::AppStarting: return SDL_SYSTEM_CURSOR_WAITARROW;
    default: return SDL_SYSTEM_CURSOR_ARROW; // SDL has no help cursor
    }
}

// Decodes the UTF-8 text of a text event into code points; invalid bytes are skipped.
std::vector<char32_t> decodeUtf8(const char* text)
{
    std::vector<char32_t> out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        // For example the bytes C3 A9 give 0xC3 & 0x1F = 3 with one byte to follow, then (3 << 6)
        // | 0x29 = 0xE9, the letter é.
        char32_t cp = 0;
        int extra = 0;
        if (*p < 0x80) {
            cp = *p;
        } else if ((*p & 0xE0) == 0xC0) {
            cp = *p & 0x1F;
            extra = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            cp = *p & 0x0F;
            extra = 2;
        } else if ((*p & 0xF8) == 0xF0) {
            cp = *p & 0x07;
            extra = 3;
        } else {
            // A continuation byte without a lead, or a byte that can start no sequence, is passed
            // over alone.
            ++p;
            continue;
        }
        ++p;
        bool ok = true;
        for (int i = 0; i < extra; ++i, ++p) {
            // The byte that breaks a sequence is not consumed: it may start the next character, or
            // be the closing zero, which the outer loop must still see to stop.
            if ((*p & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (*p & 0x3F);
        }
        if (ok)
            out.push_back(cp);
    }
    return out;
}

// Further buttons, such as the side ones, become None, and translate() drops their events.
MouseButton toButton(Uint8 button)
{
    switch (button) {
    case SDL_BUTTON_LEFT: return MouseButton::Left;
    case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
    case SDL_BUTTON_RIGHT: return MouseButton::Right;
    default: return MouseButton::None;
    }
}

// None gives 0, so finish() can set or clear the result without touching the other buttons.
int buttonFlag(MouseButton button)
{
    switch (button) {
    case MouseButton::Left: return buttons::Left;
    case MouseButton::Middle: return buttons::Middle;
    case MouseButton::Right: return buttons::Right;
    default: return 0;
    }
}

} // namespace

// Harmless after an explicit close(), which nulls what it releases.
Window::~Window() { close(); }

// Needs an open window. With drivers other than offscreen, setting the size is all it does.
void Window::resizeDrawable(int width, int height)
{
    SDL_SetWindowSize(m_window, width, height);
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!m_context || !driver || std::string_view(driver) != "offscreen")
        return;
    // The offscreen driver's drawing surface keeps the size its window was made
    // with, whatever the window's size says; a window made at the new size takes
    // the context over, so drawing and reading back cover the whole screen.
    int x = 0, y = 0;
    SDL_GetWindowPosition(m_window, &x, &y);
    // The library reads the GL attributes when a window is created, so they have to be set again
    // before the replacement is made.
    setGlContextAttributes();
    SDL_Window* sized = SDL_CreateWindow(SDL_GetWindowTitle(m_window), x, y, width, height,
                                         SDL_GetWindowFlags(m_window) & kRemadeWindowFlags);
    if (!sized)
        return;
    // The new window must accept the context before the old one is destroyed. If it refuses, the
    // context goes back to the old window, which stays in use with its old surface.
    if (SDL_GL_MakeCurrent(sized, m_context) != 0) {
        SDL_DestroyWindow(sized);
        SDL_GL_MakeCurrent(m_window, m_context);
        return;
    }
    SDL_DestroyWindow(m_window);
    m_window = sized;
}

Window* Window::primary() { return g_primary; }

// Returns false with the reason in m_error, and with nothing left open. On an open window it
// re-applies title, size, resizability and full screen, but not the position, and visible = false
// does not hide a window already shown.
bool Window::open(const Settings& settings)
{
    // Stored before anything else, because viewport(), windowToLogical() and setFullscreen() take
    // the logical size from here.
    m_settings = settings;
    m_error.clear();
    if (m_window) {
        setTitle(settings.title);
        resizeDrawable(settings.width, settings.height);
        SDL_SetWindowResizable(m_window, settings.maximisable ? SDL_TRUE : SDL_FALSE);
        setFullscreen(settings.fullscreen);
        if (settings.visible)
            show();
        return true;
    }

    m_video = new VideoSubsystem();
    if (!m_video->ok()) {
        m_error = "video: " + m_video->error();
        delete m_video;
        m_video = nullptr;
        return false;
    }
    // A window nobody can see would leave the game running with no way to end it.
    if (std::string why; !hasVisibleDisplay(&why)) {
        m_error = why;
        delete m_video;
        m_video = nullptr;
        return false;
    }
    watchHangup();

    // Any negative coordinate centres the window on that axis, not just -1.
    const int x = settings.x < 0 ? int(SDL_WINDOWPOS_CENTERED) : settings.x;
    const int y = settings.y < 0 ? int(SDL_WINDOWPOS_CENTERED) : settings.y;
    // The graphics check's hidden window and context become ours: one context per run.
    if (void *window = nullptr, *context = nullptr; takeParkedGlSurface(window, context)) {
        m_window = static_cast<SDL_Window*>(window);
        m_context = context;
        SDL_SetWindowTitle(m_window, settings.title.c_str());
        resizeDrawable(settings.width, settings.height);
        SDL_SetWindowPosition(m_window, x, y);
        SDL_SetWindowResizable(m_window, settings.maximisable ? SDL_TRUE : SDL_FALSE);
    } else {
        // The attributes come before SDL_CreateWindow, since they decide the pixel format the
        // window gets. The window starts hidden and is shown at the end, once size and mode are
        // settled.
        setGlContextAttributes();
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
        if (settings.maximisable)
            flags |= SDL_WINDOW_RESIZABLE;
        m_window = SDL_CreateWindow(settings.title.c_str(), x, y, settings.width, settings.height, flags);
        if (!m_window) {
            // The library's message is copied before close() runs, as further library calls may
            // replace it; close() leaves m_error alone.
            m_error = std::string("window: ") + SDL_GetError();
            close();
            return false;
        }
        m_context = makeGlContext(m_window);
        if (!m_context) {
            m_error = std::string("OpenGL 2.1 context: ") + SDL_GetError();
            close();
            return false;
        }
    }
    // The swap interval below applies to the current context, so the context has to be made
    // current first.
    SDL_GL_MakeCurrent(m_window, m_context);
    pinLoadedLibraries();
    // Frames are paced by the task manager's sleep, not by the display.
    SDL_GL_SetSwapInterval(0);
    // Drops stay off until setAcceptFiles(true) asks for them.
    SDL_EventState(SDL_DROPFILE, SDL_DISABLE);
    SDL_EventState(SDL_DROPBEGIN, SDL_DISABLE);
    SDL_EventState(SDL_DROPCOMPLETE, SDL_DISABLE);
    SDL_StartTextInput();
    // Clears the mark of an earlier window that was destroyed. m_goneTold is reset with it, so
    // that losing this window is reported once too.
    watchWindow(m_window);
    m_goneTold = false;
    m_closeJustTold = false;
    g_primary = this;

    if (settings.fullscreen)
        setFullscreen(true);
    if (settings.visible)
        show();
    return true;
}

// Works on a half-opened window as well, since each step checks its own pointer. Cursors, context
// and window go before the video subsystem they depend on.
void Window::close()
{
    for (void*& cursor : m_cursors) {
        if (cursor)
            SDL_FreeCursor(static_cast<SDL_Cursor*>(cursor));
        cursor = nullptr;
    }
    if (m_context) {
        // The context is released from the thread before it is deleted.
        SDL_GL_MakeCurrent(m_window, nullptr);
        SDL_GL_DeleteContext(m_context);
        m_context = nullptr;
    }
    if (m_window) {
        SDL_DestroyWindow(m_window);
        m_window = nullptr;
    }
    if (m_video) {
        // Events of the closed window would reach nobody.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        delete m_video;
        m_video = nullptr;
    }
    // Undelivered events, held buttons and held keys are dropped together; otherwise a later
    // open() would start with input from the closed window.
    m_pending.clear();
    m_mouseButtons = 0;
    clearKeyState();
    if (g_primary == this)
        g_primary = nullptr;
}

void Window::show()
{
    if (m_window)
        SDL_ShowWindow(m_window);
}

void Window::hide()
{
    if (m_window)
        SDL_HideWindow(m_window);
}

void Window::setTitle(const std::string& title)
{
    m_settings.title = title;
    if (m_window)
        SDL_SetWindowTitle(m_window, title.c_str());
}

// Without a window the wish is only recorded and the result is false; the next open() replaces it
// with its own setting. A failed switch records windowed mode, even when it was leaving full
// screen that failed.
bool Window::setFullscreen(bool on)
{
    m_settings.fullscreen = on;
    if (!m_window)
        return false;
    if (SDL_SetWindowFullscreen(m_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        m_error = std::string("full screen: ") + SDL_GetError();
        m_settings.fullscreen = false;
        return false;
    }
    if (!on) {
        // A window that went full screen through its maximise control comes back at its own size.
        SDL_RestoreWindow(m_window);
        SDL_SetWindowSize(m_window, m_settings.width, m_settings.height);
    }
    return true;
}

// The desktop flag contains the plain full screen bit plus one more, so it is compared whole:
// testing for a non-zero result would also accept the plain mode. That plain mode counts only when
// the settings asked for full screen.
bool Window::isFullscreen() const
{
    if (!m_window)
        return m_settings.fullscreen;
    return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP ||
           (m_settings.fullscreen && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN));
}

void Window::minimise()
{
    if (m_window)
        SDL_MinimizeWindow(m_window);
}

void Window::restore()
{
    if (m_window)
        SDL_RestoreWindow(m_window);
}

void Window::raise()
{
    if (m_window)
        SDL_RaiseWindow(m_window);
}

bool Window::isMinimised() const { return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MINIMIZED); }

// The event states belong to the library, not to this window, and open() switches them off when it
// makes a window, so call this after it.
void Window::setAcceptFiles(bool accept)
{
    const int state = accept ? SDL_ENABLE : SDL_DISABLE;
    SDL_EventState(SDL_DROPFILE, state);
    SDL_EventState(SDL_DROPBEGIN, state);
    SDL_EventState(SDL_DROPCOMPLETE, state);
}

void Window::setCursor(CursorKind kind)
{
    // Remembered even while closed, so cursor() answers, but open() does not apply it.
    m_cursor = kind;
    if (!m_window)
        return;
    // The game asks for its cursor every frame, and on X each setting is a request
    // and a flush to the server: only a change is passed on. The window library's
    // own state is what is compared, so a change made past this window counts too.
    if (kind == CursorKind::Hidden) {
        if (SDL_ShowCursor(SDL_QUERY) != SDL_DISABLE)
            SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    // Shapes are created on first use and kept until close(). The array is indexed by the enum's
    // value, so a new kind needs room in m_cursors.
    void*& cursor = m_cursors[static_cast<int>(kind)];
    if (!cursor)
        cursor = SDL_CreateSystemCursor(systemCursor(kind));
    // Drivers without system cursors (offscreen) keep their default one.
    if (cursor && SDL_GetCursor() != cursor)
        SDL_SetCursor(static_cast<SDL_Cursor*>(cursor));
    if (SDL_ShowCursor(SDL_QUERY) != SDL_ENABLE)
        SDL_ShowCursor(SDL_ENABLE);
}

void Window::setMouseCapture(bool on)
{
    if (m_window)
        SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
}

// The settings' size is written first, so the caller gets usable numbers when no window is open.
void Window::clientSize(int& width, int& height) const
{
    width = m_settings.width;
    height = m_settings.height;
    if (m_window)
        SDL_GetWindowSize(m_window, &width, &height);
}

void Window::drawableSize(int& width, int& height) const
{
    width = m_settings.width;
    height = m_settings.height;
    if (m_window)
        SDL_GL_GetDrawableSize(m_window, &width, &height);
}

namespace {

// Fits the logical screen into the outer area at one scale for both axes and centres it. For 800 x
// 600 in 1920 x 1080 the scale is min(2.4, 1.8) = 1.8, the box 1440 x 1080, and its left edge
// (1920 - 1440) / 2 = 240.
Viewport letterbox(int outerWidth, int outerHeight, int logicalWidth, int logicalHeight)
{
    // Guards the divisions below: with an empty size on either side the whole outer area is
    // returned, negative sizes taken as 0.
    if (logicalWidth <= 0 || logicalHeight <= 0 || outerWidth <= 0 || outerHeight <= 0)
        return {0, 0, std::max(outerWidth, 0), std::max(outerHeight, 0)};
    const double scale = std::min(double(outerWidth) / logicalWidth, double(outerHeight) / logicalHeight);
    const int width = int(std::lround(logicalWidth * scale));
    const int height = int(std::lround(logicalHeight * scale));
    // An odd leftover pixel goes to the right or bottom bar, since the halves are rounded down.
    return {(outerWidth - width) / 2, (outerHeight - height) / 2, width, height};
}

} // namespace

Viewport Window::viewport() const
{
    int width = 0;
    int height = 0;
    drawableSize(width, height);
    return letterbox(width, height, m_settings.width, m_settings.height);
}

// Uses the client size and not the drawable's, because mouse positions come in window units, which
// differ from drawable pixels on dense displays. With a 1920 x 1080 window and an 800 x 600
// screen, x = 960 becomes (960 - 240) * 800 / 1440 = 400. Positions on the bars are not clamped: x
// = 0 gives about -133.
void Window::windowToLogical(float& x, float& y) const
{
    int width = 0;
    int height = 0;
    clientSize(width, height);
    const Viewport box = letterbox(width, height, m_settings.width, m_settings.height);
    // With no box to map into, the position is left as it came.
    if (box.width <= 0 || box.height <= 0)
        return;
    x = (x - float(box.x)) * float(m_settings.width) / float(box.width);
    y = (y - float(box.y)) * float(m_settings.height) / float(box.height);
}

// Pushed events skip translate(), so their positions must already be logical. They still pass
// through finish(), so a pushed key or button changes the shared state like a real one.
void Window::pushEvent(Event event) { m_pending.push_back(std::move(event)); }

bool Window::pollEvent(Event& event)
{
    // The quit joins the back of the queue, behind events already waiting.
    if (g_hangup) {
        g_hangup = 0;
        Event quit;
        quit.type = EventType::Quit;
        m_pending.push_back(quit);
    }
    // The library is asked only when the queue is empty, which keeps pushed events ahead of its
    // own. The loop goes on past raw events that yield nothing; one text event may yield several,
    // handed out by later calls.
    if (m_pending.empty() && m_video) {
        SDL_Event sdl;
        while (m_pending.empty() && SDL_PollEvent(&sdl))
            translate(sdl);
    }
    // A window the window system destroyed ends the game as a close does, once.
    if (m_window && windowGone() && !m_goneTold) {
        m_goneTold = true;
        Event closed;
        closed.type = EventType::Close;
        m_pending.push_back(closed);
    }
    if (m_pending.empty())
        return false;
    event = std::move(m_pending.front());
    m_pending.pop_front();
    finish(event);
    return true;
}

// Updates key and button state as the event is handed out, not when it was queued, so the state
// matches what the game has seen so far. A press carries its own button in event.buttons; a
// release no longer does.
void Window::finish(Event& event)
{
    switch (event.type) {
    case EventType::KeyDown:
    case EventType::KeyUp:
        setVirtualKeyDown({event.virtualKey, event.rightSide}, event.type == EventType::KeyDown);
        return;
    case EventType::MouseDown: m_mouseButtons |= buttonFlag(event.button); break;
    case EventType::MouseUp: m_mouseButtons &= ~buttonFlag(event.button); break;
    case EventType::MouseMove:
    case EventType::MouseWheel: break;
    case EventType::FocusLost:
        // Releases outside the window may never arrive, so held buttons are forgotten with the
        // focus.
        m_mouseButtons = 0;
        return;
    default: return;
    }
    event.buttons = m_mouseButtons;
    if (isVirtualKeyDown(vk::Shift))
        event.buttons |= buttons::Shift;
    if (isVirtualKeyDown(vk::Control))
        event.buttons |= buttons::Control;
}

// Maps positions to logical pixels and appends the result to m_pending. An event whose type is
// still None at the end is dropped. The result tells whether the raw event was taken up as input
// for the queue.
bool Window::translate(const SDL_Event& sdl)
{
    // Closing the last window makes the library queue a quit of its own right
    // behind the close: that is the same request, and the game answers the close
    // (it may ask before ending a day in play).
    const bool echoOfClose = m_closeJustTold && sdl.type == SDL_QUIT;
    // Holds for one raw event only: a quit that does not come directly behind the close counts as
    // a request of its own.
    m_closeJustTold = sdl.type == SDL_WINDOWEVENT && sdl.window.event == SDL_WINDOWEVENT_CLOSE;
    if (echoOfClose)
        return false;
    Event event;
    switch (sdl.type) {
    case SDL_MOUSEMOTION:
        // Mouse events the library makes up from touches are left out, here and for the buttons
        // below.
        if (sdl.motion.which == SDL_TOUCH_MOUSEID)
            break;
        event.type = EventType::MouseMove;
        event.x = float(sdl.motion.x);
        event.y = float(sdl.motion.y);
        windowToLogical(event.x, event.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        event.button = toButton(sdl.button.button);
        if (event.button == MouseButton::None || sdl.button.which == SDL_TOUCH_MOUSEID)
            break;
        event.type = sdl.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseDown : EventType::MouseUp;
        // Every second click of a series is a double click, as the desktop counts them.
        event.doubleClick = sdl.type == SDL_MOUSEBUTTONDOWN && sdl.button.clicks >= 2 && sdl.button.clicks % 2 == 0;
        event.x = float(sdl.button.x);
        event.y = float(sdl.button.y);
        windowToLogical(event.x, event.y);
        break;
    case SDL_MOUSEWHEEL:
        event.type = EventType::MouseWheel;
        event.wheel = sdl.wheel.preciseY;
        // A flipped wheel reports the opposite sign, which is undone here so that one direction
        // means the same on every desktop.
        if (sdl.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            event.wheel = -event.wheel;
        // Purely sideways scrolling has no vertical part and is dropped.
        if (event.wheel == 0.0f)
            return false;
        event.x = float(sdl.wheel.mouseX);
        event.y = float(sdl.wheel.mouseY);
        windowToLogical(event.x, event.y);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const KeyName key = virtualKeyFromSdl(sdl.key.keysym.sym, sdl.key.keysym.scancode);
        // Keys without a virtual key code produce no key event, though their text can still arrive
        // as SDL_TEXTINPUT.
        if (key.virtualKey == 0)
            return false;
        event.type = sdl.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
        event.virtualKey = key.virtualKey;
        event.rightSide = key.rightSide;
        event.repeat = sdl.key.repeat != 0;
        break;
    }
    case SDL_TEXTINPUT:
        // One raw event can hold several characters, for instance from an input method, so the
        // events are queued here directly, one to a code point.
        for (char32_t cp : decodeUtf8(sdl.text.text)) {
            Event text;
            text.type = EventType::Text;
            text.character = cp;
            m_pending.push_back(text);
        }
        return true;
    case SDL_WINDOWEVENT:
        // Two passes over the same value: the first counts damage to the picture, the second picks
        // the event. Shown and exposed only count, and so queue nothing.
        switch (sdl.window.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            noteWindowDamage();
            break;
        default: break;
        }
        switch (sdl.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: event.type = EventType::FocusGained; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: event.type = EventType::FocusLost; break;
        case SDL_WINDOWEVENT_MINIMIZED: event.type = EventType::Minimised; break;
        case SDL_WINDOWEVENT_RESTORED: event.type = EventType::Restored; break;
        case SDL_WINDOWEVENT_MAXIMIZED: event.type = EventType::Maximised; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            event.type = EventType::Resized;
            // The new size is in window units, not logical pixels.
            event.width = sdl.window.data1;
            event.height = sdl.window.data2;
            break;
        case SDL_WINDOWEVENT_CLOSE: event.type = EventType::Close; break;
        default: break;
        }
        break;
    case SDL_QUIT: event.type = EventType::Quit; break;
    case SDL_SYSWMEVENT: noteWindowSystemEvent(sdl); return false;
    case SDL_DISPLAYEVENT: event.type = EventType::DisplayChanged; break;
    case SDL_DROPBEGIN:
        m_dropping = true;
        m_dropPaths.clear();
        return false;
    case SDL_DROPFILE:
        if (sdl.drop.file) {
            // The library hands over the path's memory, so it is freed once copied.
            m_dropPaths.emplace_back(sdl.drop.file);
            SDL_free(sdl.drop.file);
        }
        // Inside a begin/complete pair the paths are gathered until the drop completes. A file
        // that comes without a begin falls through and is delivered at once as a drop of one.
        if (m_dropping)
            return false;
        [[fallthrough]];
    case SDL_DROPCOMPLETE: {
        m_dropping = false;
        if (m_dropPaths.empty())
            return false;
        event.type = EventType::DropFiles;
        event.paths = std::move(m_dropPaths);
        // A moved-from vector has no promised content, so it is emptied before the next drop.
        m_dropPaths.clear();
        int mx = 0;
        int my = 0;
        // Drop events carry no position, so the pointer's present one stands in.
        SDL_GetMouseState(&mx, &my);
        event.x = float(mx);
        event.y = float(my);
        windowToLogical(event.x, event.y);
        break;
    }
    default: break;
    }
    if (event.type == EventType::None)
        return false;
    m_pending.push_back(std::move(event));
    return true;
}

void Window::makeCurrent()
{
    if (m_window && m_context)
        SDL_GL_MakeCurrent(m_window, m_context);
}

// Skipped once the window system has destroyed the window, as presenting would reach for a
// drawable that no longer exists.
void Window::swapBuffers()
{
    if (m_window && !windowGone())
        SDL_GL_SwapWindow(m_window);
}

void Window::fill(unsigned rgb)
{
    if (!m_window || !m_context)
        return;
    makeCurrent();
    // The colour is split into bytes and scaled to 0..1: 0xFF8000 gives 1.0, about 0.502 and 0.0.
    // It stays set as the context's clear colour afterwards.
    glClearColor(float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f,
                 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    swapBuffers();
}

} // namespace kv::host
