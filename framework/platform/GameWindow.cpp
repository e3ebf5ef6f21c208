/*
 * Keeps the window state that does not depend on the platform and reports its changes on the
 * window's own message bus. The constructor makes the window a listener on that bus, so a quit
 * request sent there comes back to handleMessage, which clears the running flag. The remaining
 * functions turn client pixels into logical ones and check whole numbers read from a manifest.
 */
#include "framework/platform/GameWindow.h"

#include "framework/core/Platform.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/StringUtils.h"
#include "framework/platform/RunningFlag.h"

namespace QZ2 {

GameWindow::GameWindow() { messageHandler.addListener(this); }

GameWindow::~GameWindow()
{
    // Listeners destroyed after the window must not reach its bus.
    if (instance == this)
        instance = nullptr;
}

void GameWindow::sendBool(int kind, bool value) { messageHandler.send(Message(new BoolMessageData(value), kind)); }

void GameWindow::setMinimised(bool on)
{
    if (on == minimised)
        return;
    // Stored before sending, so a listener that reads the field sees the new state.
    minimised = on;
    sendBool(MessageType::Minimised, on);
}

void GameWindow::setActive(bool on)
{
    if (on == active)
        return;
    active = on;
    sendBool(MessageType::Focus, on);
}

void GameWindow::requestFullScreen(bool) {}

void GameWindow::setTitle(const std::string& text) { title = text; }

void GameWindow::setFullScreenFlag(bool on) { fullScreen = on; }

void GameWindow::screenToLogical(float& px, float& py) const
{
    // The offset is in client pixels, so it comes off before scaling. With offset 100, scale 0.5
    // and width 800, 300 gives 100, 50 gives -1 and 1900 gives 800. A scaled value above 60000
    // also gives -1.
    px = (px - offsetX) * scale;
    py = (py - offsetY) * scale;
    auto clampAxis = [](float& v, int size) {
        if (v > 60000.0f || v < 0.0f)
            v = -1.0f;
        else if (v >= float(size))
            v = float(size);
    };
    clampAxis(px, width);
    clampAxis(py, height);
}

namespace {
GameWindow::CloseQuestion g_closeQuestion = nullptr;
} // namespace

void GameWindow::setCloseQuestion(CloseQuestion question) { g_closeQuestion = question; }

GameWindow::CloseQuestion GameWindow::closeQuestion() { return g_closeQuestion; }

bool GameWindow::handleMessage(Message* message)
{
    if (message && message->kind == MessageType::QuitRequest) {
        RunningFlag::running = false;
        return true;
    }
    return false;
}

bool readWholeNumberKey(const PropertyNode& entry, const char* key, const std::string& source, int low, int high,
                        const std::string& unit, int& value)
{
    const std::string text = entry.getString(key);
    // The value is written even when the key is refused: "20000" for a screen side returns false
    // but leaves 20000 here. Callers may use it only after true.
    value = 0;
    const bool whole = parseWholeNumber(text, value);
    if (whole && value >= low && value <= high)
        return true;
    Platform::debugLog("", "Error: " + source + ": \"" + key + "\" is \"" + text + "\"; it must be a whole number " +
                               unit + "from " + intToString(low) + " to " + intToString(high) + "\n");
    return false;
}

bool readScreenSide(const PropertyNode& entry, const char* key, const std::string& source, int& side)
{
    return readWholeNumberKey(entry, key, source, 1, kMaxScreenSide, "of pixels ", side);
}

} // namespace QZ2
