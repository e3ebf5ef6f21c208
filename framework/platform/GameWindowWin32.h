#pragma once
// The game window on the host layer: one host window (with its GL context) for the
// whole run, whose window events it turns into messages on its bus.
//
// processEvent is the window procedure: mouse buttons with capture and double
// clicks, the wheel, keys and typed characters, focus, minimise and restore,
// resize, close, dropped files. Full screen is the host's desktop full screen of
// the same window, so switching never loses the GL context. Created by
// createInstance (which makes it the global game window); the application calls
// destroyWindow and then releases it. Main thread only.
#include <string>

#include "framework/platform/GameWindow.h"
#include "framework/platform/MouseCursorCounter.h"
#include "host/Event.h"
#include "host/Window.h"

namespace QZ2 {

class GameWindowWin32 : public GameWindow {
    QZ2_OBJECT(types::GameWindowWin32)
public:
    GameWindowWin32(const std::string& title, int iconId, void* parentWindow);
    ~GameWindowWin32() override;

    // Builds the window object, makes it the global game window (retained once),
    // creates the host window windowed and centred, shows it and fills it black.
    static GameWindowWin32* createInstance(const std::string& title, int width, int height, bool fullScreenAllowed,
                                           int iconId, void* parentWindow);

    void destroyWindow() override;
    void show() override;
    void hide() override;
    void setMinimised(bool on) override;
    void setActive(bool on) override;
    void setFullScreen(bool on) override;
    void requestFullScreen(bool on) override;
    WindowRect getClientRect() override;
    void setAcceptFiles(bool accept) override;
    void setTitle(const std::string& text) override;
    void updateCursor() override;
    void setFullScreenFlag(bool on) override;
    bool recreate() override;
    bool create() override;
    void fill(unsigned colour) override;
    void moveToRect() override;
    WindowRect getWindowRect() override;
    bool dispatchPendingEvent() override;
    void bringToFront() override;

    // Centres the window on the primary screen.
    void centerOnScreen();
    // The window procedure: translates one host event into messages.
    void processEvent(const kv::host::Event& event);

    // The character a key code stands for (backspace 8, return 10, keypad digits...), else 0.
    static int characterForKeyCode(int keyCode);

    [[nodiscard]] kv::host::Window& hostWindow() { return m_host; }
    [[nodiscard]] bool hasWindow() const { return m_host.isOpen(); }

    int cursorKind = 0;
    int iconId = 0;
    bool maximiseBox = false; // offered in windowed mode when full screen is allowed
    void* parentWindow = nullptr;

private:
    bool translateMouse(const kv::host::Event& event);
    bool translateKey(const kv::host::Event& event);

    kv::host::Window m_host;
    bool m_acceptFiles = false;
};

} // namespace QZ2
