#include "host/WindowWatch.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <string_view>

namespace kv::host {

namespace {

bool g_gone = false;

#if defined(SDL_VIDEO_DRIVER_X11)

using ErrorHandler = int (*)(Display*, XErrorEvent*);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler);

::Window g_watched = 0;
ErrorHandler g_previous = nullptr;
bool g_installed = false;

// X protocol error codes for a resource that no longer exists.
constexpr unsigned char kBadWindow = 3;
constexpr unsigned char kBadDrawable = 9;

int onXError(Display* display, XErrorEvent* error)
{
    // Only a lost window or drawable says the window has gone: other errors about
    // a live window (focus on an unmapped one, say) are the library's business.
    const bool lostResource = error->error_code == kBadWindow || error->error_code == kBadDrawable;
    if (g_watched != 0 && lostResource && error->resourceid == g_watched) {
        g_gone = true;
        return 0;
    }
    // Once the window is gone, everything that still reaches for it (GLX reports
    // a lost drawable with codes of its own) is about it.
    if (g_gone)
        return 0;
    return g_previous ? g_previous(display, error) : 0;
}

void installErrorHandler()
{
    if (g_installed)
        return;
    // The window library has loaded the X library already; asking it by name
    // keeps the program free of a link to it under other drivers.
    auto set = reinterpret_cast<SetErrorHandler>(dlsym(RTLD_DEFAULT, "XSetErrorHandler"));
    if (!set)
        return;
    g_previous = set(&onXError);
    g_installed = true;
}

#endif

} // namespace

void watchWindow(SDL_Window* window)
{
    g_gone = false;
#if defined(SDL_VIDEO_DRIVER_X11)
    g_watched = 0;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!window || !driver || std::string_view(driver) != "x11")
        return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    g_watched = info.info.x11.window;
    installErrorHandler();
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#else
    (void)window;
#endif
}

bool noteWindowSystemEvent(const SDL_Event& event)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type != DestroyNotify || g_watched == 0 || x.xdestroywindow.window != g_watched)
        return false;
    g_gone = true;
    return true;
#else
    (void)event;
    return false;
#endif
}

bool windowGone() { return g_gone; }

void markWindowGone() { g_gone = true; }

namespace {
unsigned long g_damage = 0;
} // namespace

void noteWindowDamage() { ++g_damage; }

unsigned long windowDamage() { return g_damage; }

} // namespace kv::host
