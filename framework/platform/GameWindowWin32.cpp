/*
 * Turns the host layer's window events into messages on the game window's bus, and passes the
 * game's requests for size, title, mode and cursor on to the host window. The application polls
 * through dispatchPendingEvent, which hands each event to processEvent; mouse and key translation
 * get the first look, and what they decline falls to the switch on window events. The inherited
 * fields (x, y, width, height, fullScreen, minimised, active) are the shared state: create reads
 * them to open the host window, so they must be set beforehand. Closing does not destroy anything
 * here, it clears RunningFlag::running.
 */
#include "framework/platform/GameWindowWin32.h"

#include "framework/core/Platform.h"
#include "framework/platform/RunningFlag.h"
#include "host/Keyboard.h"

namespace QZ2 {

using kv::host::Event;
using kv::host::EventType;
using kv::host::MouseButton;

GameWindowWin32::GameWindowWin32(const std::string& title, int iconId_, void* parentWindow_)
    : iconId(iconId_), parentWindow(parentWindow_)
{
    setTitle(title);
    setFullScreenFlag(false);
}

GameWindowWin32::~GameWindowWin32() = default;

// The order matters: fullScreenAllowed must be set before setFullScreenFlag derives maximiseBox
// from it, the size before centerOnScreen computes x and y, and all of these before create, which
// copies them into the host's settings. The constructor's own setFullScreenFlag call came too
// early to see the caller's fullScreenAllowed.
GameWindowWin32* GameWindowWin32::createInstance(const std::string& title, int width, int height,
                                                 bool fullScreenAllowed, int iconId, void* parentWindow)
{
    auto* window = new GameWindowWin32(title, iconId, parentWindow);
    window->fullScreenAllowed = fullScreenAllowed;
    instance = window;
    window->addRef();
    window->width = width;
    window->height = height;
    window->moveToRect();
    window->setFullScreenFlag(false);
    window->centerOnScreen();
    window->create();
    window->show();
    window->fill(0);
    return window;
}

void GameWindowWin32::destroyWindow() { m_host.close(); }

void GameWindowWin32::show() { m_host.show(); }

void GameWindowWin32::hide() { m_host.hide(); }

void GameWindowWin32::setMinimised(bool on)
{
    if (on == minimised)
        return;
    GameWindow::setMinimised(on);
    if (on)
        m_host.minimise();
    else
        m_host.restore();
}

// Activation also raises the host window; deactivation is only recorded, the host is not asked for
// anything.
void GameWindowWin32::setActive(bool on)
{
    if (on == active)
        return;
    GameWindow::setActive(on);
    if (on)
        m_host.raise();
}

void GameWindowWin32::setFullScreen(bool on)
{
    if (on == fullScreen)
        return;
    // The flag goes first because create opens in the mode it names: while the host window is
    // closed, this is all that changes. With an open window a refused switch to full screen takes
    // the flag back, whereas a refused return to windowed mode leaves it false.
    setFullScreenFlag(on);
    // The same window changes its mode; its GL context and everything made in it stay.
    if (m_host.isOpen() && !m_host.setFullscreen(on) && on)
        setFullScreenFlag(false);
    show();
    // The mode the window is in: a refused full screen is told as the window it stayed.
    sendBool(MessageType::FullScreenChanged, fullScreen);
}

void GameWindowWin32::requestFullScreen(bool on) { setFullScreen(on); }

// An open window reports its live client size, without a position; a closed one falls back to the
// stored position and size.
WindowRect GameWindowWin32::getClientRect()
{
    if (!m_host.isOpen())
        return {x, y, width, height};
    WindowRect rect;
    m_host.clientSize(rect.width, rect.height);
    return rect;
}

void GameWindowWin32::setAcceptFiles(bool accept)
{
    m_acceptFiles = accept;
    m_host.setAcceptFiles(accept);
}

void GameWindowWin32::setTitle(const std::string& text)
{
    GameWindow::setTitle(text);
    m_host.setTitle(text);
}

void GameWindowWin32::updateCursor()
{
    const int kind = MouseCursorCounter::highestRequested();
    cursorKind = kind;
    // The cast is unchecked, so the numbers MouseCursorCounter uses must match those of the host's
    // CursorKind.
    m_host.setCursor(static_cast<kv::host::CursorKind>(kind));
}

// maximiseBox is derived here and nowhere else, so a change to fullScreenAllowed or parentWindow
// takes effect only after another call, and reaches the host window at the next create.
void GameWindowWin32::setFullScreenFlag(bool on)
{
    GameWindow::setFullScreenFlag(on);
    maximiseBox = !on && !parentWindow && fullScreenAllowed;
}

bool GameWindowWin32::recreate() { return create(); }

// Opens the host window from the stored fields, and opens it hidden: the caller has to call show
// afterwards. False means that the host could not open it.
bool GameWindowWin32::create()
{
    kv::host::Window::Settings settings;
    settings.title = title;
    settings.width = width;
    settings.height = height;
    const WindowRect rect = getWindowRect();
    settings.x = rect.left;
    settings.y = rect.top;
    settings.fullscreen = fullScreen;
    settings.maximisable = maximiseBox;
    settings.visible = false;
    if (!m_host.open(settings))
        return false;
    // Applied again on each opening, so the choice kept in m_acceptFiles holds for the window just
    // opened.
    m_host.setAcceptFiles(m_acceptFiles);
    return true;
}

void GameWindowWin32::fill(unsigned colour) { m_host.fill(colour); }

void GameWindowWin32::moveToRect()
{
    // The host window takes its place when it is opened; an open one keeps its size.
}

// With a parent the position is relative to it and reported as 0, 0; otherwise it is the stored
// one.
WindowRect GameWindowWin32::getWindowRect()
{
    if (parentWindow)
        return {0, 0, width, height};
    return {x, y, width, height};
}

void GameWindowWin32::centerOnScreen()
{
    int screenWidth = 0;
    int screenHeight = 0;
    if (!Platform::getScreenSize(screenWidth, screenHeight))
        return;
    const WindowRect rect = getWindowRect();
    // Without a parent rect.left equals x, so the old position cancels out: a 1024 x 768 window on
    // a 1920 x 1080 screen lands at 448, 156 wherever it was before. A window wider than the
    // screen, say 1024 on 800, would get -112 and is held at 0, which keeps its left edge visible.
    x += (screenWidth - rect.width) / 2 - rect.left;
    y += (screenHeight - rect.height) / 2 - rect.top;
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    moveToRect();
}

// Handles at most one event a call; true means an event was taken, even if it led to no message,
// so a caller can loop until false.
bool GameWindowWin32::dispatchPendingEvent()
{
    Event event;
    if (!m_host.pollEvent(event))
        return false;
    processEvent(event);
    return true;
}

void GameWindowWin32::bringToFront()
{
    setMinimised(false);
    show();
    m_host.raise();
}

int GameWindowWin32::characterForKeyCode(int keyCode)
{
    switch (keyCode) {
    case KeyCodes::Backspace: return 8;
    case KeyCodes::Tab: return 9;
    case KeyCodes::Delete: return 127;
    case KeyCodes::Return: return 10;
    case KeyCodes::Escape: return 27;
    case KeyCodes::Space: return 32;
    case KeyCodes::NumpadMultiply: return 42;
    case KeyCodes::NumpadAdd: return 43;
    case KeyCodes::NumpadSeparator: return 10;
    case KeyCodes::NumpadSubtract: return 45;
    case KeyCodes::NumpadDecimal: return 46;
    case KeyCodes::NumpadDivide: return 47;
    case KeyCodes::Plus: return 43;
    case KeyCodes::Comma: return 44;
    case KeyCodes::Minus: return 45;
    case KeyCodes::Period: return 46;
    default: break;
    }
    // Relies on the keypad codes being consecutive: Numpad7 gives '0' + 7, which is '7'.
    if (keyCode >= KeyCodes::Numpad0 && keyCode <= KeyCodes::Numpad9)
        return '0' + (keyCode - KeyCodes::Numpad0);
    return 0;
}

// False means the event is not a mouse event handled here, and processEvent tries the next
// translator. Capture is taken on a press so that a drag leaving the window still delivers its
// moves and its release.
bool GameWindowWin32::translateMouse(const Event& event)
{
    int kind = 0;
    switch (event.type) {
    case EventType::MouseMove: kind = MessageType::MouseMove; break;
    case EventType::MouseDown:
    case EventType::MouseUp: {
        const bool down = event.type == EventType::MouseDown;
        switch (event.button) {
        case MouseButton::Left: kind = down ? MessageType::LeftDown : MessageType::LeftUp; break;
        case MouseButton::Middle: kind = down ? MessageType::MiddleDown : MessageType::MiddleUp; break;
        case MouseButton::Right: kind = down ? MessageType::RightDown : MessageType::RightUp; break;
        default: return false;
        }
        // A double click arrives as a press without capture.
        if (!down)
            m_host.setMouseCapture(false);
        else if (!event.doubleClick)
            m_host.setMouseCapture(true);
        break;
    }
    default: return false;
    }
    float px = event.x;
    float py = event.y;
    screenToLogical(px, py);
    const bool doubleClick = event.type == EventType::MouseDown && event.doubleClick;
    messageHandler.send(Message(new MouseMessageData(px, py, event.buttons, doubleClick), kind));
    return true;
}

bool GameWindowWin32::translateKey(const Event& event)
{
    int kind = 0;
    switch (event.type) {
    case EventType::KeyDown: kind = MessageType::KeyDown; break;
    case EventType::KeyUp: kind = MessageType::KeyUp; break;
    case EventType::Text: kind = MessageType::Char; break;
    default: return false;
    }

    // Typed text carries the character alone, with key code 0; the key's own press and release
    // travel as separate messages.
    if (kind == MessageType::Char) {
        messageHandler.send(Message(new KeyboardMessageData(int(event.character), 0, false, 0, 0), kind));
        return true;
    }

    int keyCode = Platform::translateKey(event.virtualKey);
    int character = 0;
    if (keyCode != KeyCodes::None) {
        character = characterForKeyCode(keyCode);
    } else {
        const int v = event.virtualKey;
        const bool letterOrDigit = (v >= 'A' && v <= 'Z') || (v >= '0' && v <= '9');
        if (!letterOrDigit)
            return true; // taken, but no message: the framework does not name this key
        // Letters and digits have virtual key codes equal to their ASCII capitals and digits, so
        // the A key gives 65 with or without Shift. The key code stays None for them.
        character = v;
    }

    if (kind == MessageType::KeyDown) {
        // Both shortcuts act in addition to the ordinary KeyDown message, which is still sent
        // below. In windowed mode the Escape call returns at once, as the flag is already false.
        if (keyCode == KeyCodes::Escape)
            setFullScreen(false);
        else if (event.virtualKey == 'P' && kv::host::isVirtualKeyDown(kv::host::vk::Control))
            messageHandler.send(Message(nullptr, MessageType::Pause));
    }

    // The right-hand code must directly follow the left-hand one: right Shift has e = 1, giving
    // side 2 and LeftShift + 1.
    const int e = event.rightSide ? 1 : 0;
    int side = 0;
    int specific = keyCode;
    switch (keyCode) {
    case KeyCodes::Shift:
        side = 1 + e;
        specific = KeyCodes::LeftShift + e;
        break;
    case KeyCodes::Control:
        side = 1 + e;
        specific = KeyCodes::LeftControl + e;
        break;
    case KeyCodes::Alt:
        side = 1 + e;
        specific = KeyCodes::LeftAlt + e;
        break;
    case KeyCodes::LeftWindows:
    case KeyCodes::RightWindows:
        // These keys arrive already side-specific, so the code is saved before keyCode is replaced
        // by the generic one.
        specific = keyCode;
        keyCode = KeyCodes::Windows;
        side = specific == KeyCodes::RightWindows ? 2 : 1;
        break;
    default: break;
    }
    messageHandler.send(Message(new KeyboardMessageData(character, keyCode, event.repeat, side, specific), kind));
    return true;
}

void GameWindowWin32::processEvent(const Event& event)
{
    if (translateMouse(event) || translateKey(event))
        return;

    switch (event.type) {
    case EventType::MouseWheel:
        messageHandler.send(Message(new ScrollMessageData(event.wheel), MessageType::Wheel));
        break;
    case EventType::Minimised:
        if (!minimised) {
            // The field is set directly because the host has already changed state; setMinimised
            // would ask it to minimise again.
            minimised = true;
            sendBool(MessageType::Minimised, true);
        }
        break;
    case EventType::Restored:
        if (minimised) {
            minimised = false;
            sendBool(MessageType::Minimised, false);
        }
        break;
    case EventType::Resized:
        // The stored width and height are left alone; getClientRect gives the new size.
        if (event.width != width || event.height != height)
            messageHandler.send(Message(nullptr, MessageType::Resized));
        break;
    case EventType::Maximised:
        // The maximise control is the way into full screen.
        if (fullScreenAllowed)
            setFullScreen(true);
        break;
    case EventType::FocusGained:
        if (!active) {
            active = true;
            sendBool(MessageType::Focus, true);
        }
        break;
    case EventType::FocusLost:
        if (active) {
            active = false;
            sendBool(MessageType::Focus, false);
            if (fullScreen)
                setMinimised(true);
        }
        // Outside the test on active, so capture is dropped on each loss of focus, even one
        // already recorded.
        m_host.setMouseCapture(false);
        break;
    case EventType::Close:
        // A question answering true keeps the game running; with no question set, or an answer of
        // false, the run ends.
        if (const CloseQuestion question = closeQuestion(); question && question())
            break;
        RunningFlag::running = false;
        break;
    case EventType::Quit: RunningFlag::running = false; break;
    case EventType::DisplayChanged: {
        if (fullScreen || !m_host.isOpen())
            break;
        int w = 0;
        int h = 0;
        m_host.clientSize(w, h);
        if (w != width || h != height) {
            // Reopens the window at the stored size when the display change altered its client
            // area. As create opens it hidden, show must follow; fullScreen is false here, so
            // receivers are told of windowed mode.
            create();
            setTitle(title);
            show();
            sendBool(MessageType::FullScreenChanged, fullScreen);
        }
        break;
    }
    case EventType::DropFiles: {
        if (!m_acceptFiles)
            break;
        auto* data = new DragDropMessageData();
        float px = event.x;
        float py = event.y;
        screenToLogical(px, py);
        data->position = {px, py};
        for (const std::string& path : event.paths)
            data->value.pushBack(path);
        messageHandler.send(Message(data, MessageType::DroppedFiles));
        break;
    }
    default: break;
    }
}

} // namespace QZ2
