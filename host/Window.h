#pragma once
// The program's one window with its OpenGL 2.1 compatibility context.
//
// Opened once and kept for the whole run: switching between windowed and full
// screen changes the mode of the same window, so the GL context and everything
// made in it survive. Full screen is the desktop's own mode; the logical screen
// (e.g. 800 x 600) is scaled to fit and letterboxed, and mouse positions are
// mapped back to logical pixels. The context is current on the main thread after
// open(); the renderer draws into it and calls swapBuffers().
//
// Events are queued, never sampled: pollEvent hands out one event at a time in
// arrival order, first those pushed by pushEvent (tests, the driven main loop),
// then SDL's. The owner (the game window) holds this object by value.
// Main thread only.
#include <deque>
#include <string>

#include "host/Event.h"
#include "host/System.h"

struct SDL_Window;
union SDL_Event;

namespace kv::host {

enum class CursorKind { Arrow = 0, Hand = 1, Link = 2, IBeam = 3, Wait = 4, AppStarting = 5, Help = 6, Hidden = 7 };

struct Viewport {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class Window {
public:
    struct Settings {
        std::string title;       // UTF-8
        int width = 800;         // the logical screen; also the windowed client size
        int height = 600;
        int x = -1;              // position on the desktop; -1 centres
        int y = -1;
        bool fullscreen = false;
        bool maximisable = false; // offers the maximise control (which the game turns into full screen)
        bool visible = true;
    };

    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Opens the window and its context, or re-applies the settings when open.
    [[nodiscard]] bool open(const Settings& settings);
    void close();
    [[nodiscard]] bool isOpen() const { return m_window != nullptr; }
    [[nodiscard]] const std::string& error() const { return m_error; }

    void show();
    void hide();
    void setTitle(const std::string& title);
    bool setFullscreen(bool on);
    [[nodiscard]] bool isFullscreen() const;
    void minimise();
    void restore();
    void raise();
    [[nodiscard]] bool isMinimised() const;
    void setAcceptFiles(bool accept);
    void setCursor(CursorKind kind);
    [[nodiscard]] CursorKind cursor() const { return m_cursor; }
    void setMouseCapture(bool on);

    [[nodiscard]] int logicalWidth() const { return m_settings.width; }
    [[nodiscard]] int logicalHeight() const { return m_settings.height; }
    // The window's size in screen pixels (the logical size when closed).
    void clientSize(int& width, int& height) const;
    // The size of the GL drawable (larger than the client size on dense displays).
    void drawableSize(int& width, int& height) const;
    // Where the logical screen lies in the drawable, in drawable pixels.
    [[nodiscard]] Viewport viewport() const;
    // Maps a position in window pixels to logical pixels.
    void windowToLogical(float& x, float& y) const;

    [[nodiscard]] bool pollEvent(Event& event);
    void pushEvent(Event event);

    void makeCurrent();
    void swapBuffers();
    // Clears the whole drawable to the colour (0xRRGGBB) and shows it.
    void fill(unsigned rgb);
    [[nodiscard]] SDL_Window* sdlWindow() const { return m_window; }
    [[nodiscard]] void* glContext() const { return m_context; }

    // The open window of the program, or null.
    static Window* primary();

private:
    // Sets the window's size and makes sure the drawing surface follows it.
    void resizeDrawable(int width, int height);
    bool translate(const SDL_Event& sdl);
    void finish(Event& event);

    Settings m_settings;
    VideoSubsystem* m_video = nullptr;
    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
    std::string m_error;
    std::deque<Event> m_pending;
    std::vector<std::string> m_dropPaths;
    bool m_dropping = false;
    bool m_goneTold = false; // the window system's destruction has been passed on as a close
    bool m_closeJustTold = false; // the last event from the library was the window's close
    int m_mouseButtons = 0;
    CursorKind m_cursor = CursorKind::Arrow;
    void* m_cursors[8] = {};
};

} // namespace kv::host
