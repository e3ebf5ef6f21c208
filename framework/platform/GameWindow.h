#pragma once
// The game's one window, as the framework sees it: the logical screen size, the
// window's state (full screen, active, minimised), its message bus, and the
// operations its platform variant implements (GameWindowWin32).
//
// There is one global instance (GameWindow::instance), created by the
// application's "gamewindow" command and released at shutdown; every component
// reaches the window and its bus through it. Main thread only.
#include <string>

#include "framework/core/BaseObject.h"
#include "framework/core/TypeRecords.h"
#include "framework/platform/MessageHandler.h"
#include "framework/platform/iMessageListener.h"

namespace QZ2 {

struct WindowRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

class GameWindow : public BaseObject, public iInstance<GameWindow>, public iMessageListener {
    QZ2_OBJECT(types::GameWindow)
public:
    GameWindow();
    ~GameWindow() override;
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    virtual void destroyWindow() = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    // Stores the state and sends 517 (minimised) with it when it changes.
    virtual void setMinimised(bool on);
    // Stores the state and sends 518 (focus) with it when it changes.
    virtual void setActive(bool on);
    // Switches between full screen and window when the state differs, then sends 514.
    virtual void setFullScreen(bool on) = 0;
    virtual void requestFullScreen(bool on);
    virtual WindowRect getClientRect() = 0;
    virtual void setAcceptFiles(bool accept) = 0;
    virtual void setTitle(const std::string& text);
    // Shows the highest cursor kind that any MouseCursorCounter requests.
    virtual void updateCursor() = 0;
    virtual void setFullScreenFlag(bool on);
    virtual bool recreate() = 0;
    virtual bool create() = 0;
    // Fills the picture with a colour 0xRRGGBB.
    virtual void fill(unsigned colour) = 0;
    virtual void moveToRect() = 0;
    virtual WindowRect getWindowRect() = 0;
    // Handles one waiting window event; false when none waits. The main loop calls it once per pass.
    virtual bool dispatchPendingEvent() { return false; }
    // Restores the window and brings it forward (a second start of the game asked for it).
    virtual void bringToFront() { setMinimised(false); }

    // The spelling the game's code uses.
    void setFullscreen(bool on) { setFullScreen(on); }
    [[nodiscard]] bool isFullScreen() const { return fullScreen; }
    [[nodiscard]] bool isFullScreenAllowed() const { return fullScreenAllowed; }

    // Client pixels to logical coordinates; outside the screen gives -1 (left or
    // above) or the width or height (right or below).
    void screenToLogical(float& px, float& py) const;

    // Kind 1026 (quit request) clears the running flag.
    bool handleMessage(Message* message) override;

    // Asked when the player closes the window: true when it put a question to the
    // player instead (the game would lose something), so that the run goes on until
    // it is answered; false, or no function set, ends the run at once.
    using CloseQuestion = bool (*)();
    static void setCloseQuestion(CloseQuestion question);
    [[nodiscard]] static CloseQuestion closeQuestion();

    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float scale = 1.0f;
    std::string title = "<untitled>";
    bool fullScreen = false;
    bool fullScreenAllowed = true;
    bool active = true;
    bool minimised = false;
    MessageHandler messageHandler{true};

protected:
    void sendBool(int kind, bool value);
};

class PropertyNode;

// The largest side of the screen (the window and the back buffer) a manifest may ask for.
inline constexpr int kMaxScreenSide = 16384;

// Reads `entry`'s `key` as a whole number (decimal, or hexadecimal after "0x" or
// "#") from `low` to `high`. Anything else, a missing key included, is refused
// with an error naming `source` (the manifest), the key and the value; `unit`
// ("of pixels ", or empty) goes into the message.
bool readWholeNumberKey(const PropertyNode& entry, const char* key, const std::string& source, int low, int high,
                        const std::string& unit, int& value);

// A screen side: a whole number of pixels from 1 to kMaxScreenSide.
bool readScreenSide(const PropertyNode& entry, const char* key, const std::string& source, int& side);

} // namespace QZ2
