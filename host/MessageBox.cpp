#include "host/MessageBox.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "host/DebugOutput.h"

namespace kv::host {

namespace {

MessageBoxSink g_sink;

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

} // namespace

bool canShowDialogs()
{
    if (const char* driver = std::getenv("SDL_VIDEODRIVER")) {
        if (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)
            return false;
    }
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

MessageBoxResult showMessageBox(const std::string& text, const std::string& caption)
{
    if (g_sink)
        return g_sink(text, caption);

    debugOutput("[" + caption + "] " + text + "\n");
    if (!canShowDialogs())
        return MessageBoxResult::Ok;

    const SDL_MessageBoxButtonData ok = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                                         1, "OK"};
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_WARNING;
    box.window = nullptr;
    box.title = caption.c_str();
    box.message = text.c_str();
    box.numbuttons = 1;
    box.buttons = &ok;
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0)
        return MessageBoxResult::Other;
    return pressed == 1 ? MessageBoxResult::Ok : MessageBoxResult::Other;
}

MessageBoxSink setMessageBoxSink(MessageBoxSink sink)
{
    MessageBoxSink previous = std::move(g_sink);
    g_sink = std::move(sink);
    return previous;
}

} // namespace kv::host
