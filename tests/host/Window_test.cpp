#include "host/Window.h"
#include "host/WindowWatch.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "host/Keyboard.h"

namespace {

using namespace kv::host;

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Window::Settings settings;
        settings.title = "Test \xC3\xA4";
        settings.visible = false;
        ASSERT_TRUE(window.open(settings)) << window.error();
        Event drained;
        while (window.pollEvent(drained)) {
        }
    }

    void push(SDL_Event e)
    {
        e.common.timestamp = SDL_GetTicks();
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    void pushKey(Uint32 type, SDL_Keycode sym, SDL_Scancode scancode, Uint8 repeat = 0)
    {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = SDL_GetWindowID(window.sdlWindow());
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = scancode;
        push(e);
    }
    void pushButton(Uint32 type, Uint8 button, int x, int y, Uint8 clicks = 1)
    {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = SDL_GetWindowID(window.sdlWindow());
        e.button.button = button;
        e.button.clicks = clicks;
        e.button.x = x;
        e.button.y = y;
        push(e);
    }
    void pushWindowEvent(Uint8 which, int a = 0, int b = 0)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(window.sdlWindow());
        e.window.event = which;
        e.window.data1 = a;
        e.window.data2 = b;
        push(e);
    }
    Event next()
    {
        Event e;
        EXPECT_TRUE(window.pollEvent(e));
        return e;
    }

    Window window;
};

TEST_F(WindowTest, HasAnOpenGlContextThatDraws)
{
    ASSERT_NE(window.glContext(), nullptr);
    EXPECT_EQ(Window::primary(), &window);
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_GE(version[0], '2');

    window.fill(0x3366CC);
    // The back buffer is undefined after a swap; clear again and read it before swapping.
    glClearColor(0.2f, 0.4f, 0.8f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0x33);
    EXPECT_EQ(pixel[1], 0x66);
    EXPECT_EQ(pixel[2], 0xCC);
    const Viewport v = window.viewport();
    EXPECT_EQ(v.width, 800);
    EXPECT_EQ(v.height, 600);
}

// Nothing draws with depth or stencil; a software driver would keep either as a
// buffer the size of the window.
TEST_F(WindowTest, ItsContextHasEightBitColourAndAlphaAndNoDepthOrStencil)
{
    ASSERT_NE(window.glContext(), nullptr);
    const auto bits = [](GLenum which) {
        GLint value = -1;
        glGetIntegerv(which, &value);
        return value;
    };
    EXPECT_EQ(bits(GL_RED_BITS), 8);
    EXPECT_EQ(bits(GL_GREEN_BITS), 8);
    EXPECT_EQ(bits(GL_BLUE_BITS), 8);
    EXPECT_EQ(bits(GL_ALPHA_BITS), 8);
    EXPECT_EQ(bits(GL_DEPTH_BITS), 0);
    EXPECT_EQ(bits(GL_STENCIL_BITS), 0);
}

TEST_F(WindowTest, PushedKeysArriveInOrderAndSetTheKeyState)
{
    pushKey(SDL_KEYDOWN, SDLK_RCTRL, SDL_SCANCODE_RCTRL);
    pushKey(SDL_KEYDOWN, SDLK_p, SDL_SCANCODE_P);
    pushKey(SDL_KEYDOWN, SDLK_p, SDL_SCANCODE_P, 1);
    pushKey(SDL_KEYUP, SDLK_p, SDL_SCANCODE_P);
    pushKey(SDL_KEYDOWN, SDLK_VOLUMEUP, SDL_SCANCODE_VOLUMEUP); // unnamed: dropped
    pushKey(SDL_KEYUP, SDLK_RCTRL, SDL_SCANCODE_RCTRL);

    Event e = next();
    EXPECT_EQ(e.type, EventType::KeyDown);
    EXPECT_EQ(e.virtualKey, vk::Control);
    EXPECT_TRUE(e.rightSide);
    EXPECT_TRUE(isVirtualKeyDown(vk::Control)); // state as of the event just handed out
    e = next();
    EXPECT_EQ(e.virtualKey, 80);
    EXPECT_FALSE(e.repeat);
    EXPECT_TRUE(isVirtualKeyDown(80));
    e = next();
    EXPECT_TRUE(e.repeat);
    e = next();
    EXPECT_EQ(e.type, EventType::KeyUp);
    EXPECT_FALSE(isVirtualKeyDown(80));
    e = next();
    EXPECT_EQ(e.type, EventType::KeyUp);
    EXPECT_EQ(e.virtualKey, vk::Control);
    EXPECT_FALSE(isVirtualKeyDown(vk::Control));
    EXPECT_FALSE(window.pollEvent(e));
}

TEST_F(WindowTest, TextArrivesOneCharacterAtATime)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = SDL_GetWindowID(window.sdlWindow());
    std::strcpy(e.text.text, "\xC3\xA9!\xF0\x9F\x98\x80");
    push(e);
    const char32_t expected[] = {0xE9, '!', 0x1F600};
    for (char32_t c : expected) {
        const Event got = next();
        EXPECT_EQ(got.type, EventType::Text);
        EXPECT_EQ(got.character, c);
    }
}

TEST_F(WindowTest, MouseButtonsCarryStateAndDoubleClicks)
{
    pushKey(SDL_KEYDOWN, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT);
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 50);
    pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 50);
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 50, 2);
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 101, 51);

    next(); // the Shift key
    Event e = next();
    EXPECT_EQ(e.type, EventType::MouseDown);
    EXPECT_EQ(e.button, MouseButton::Left);
    EXPECT_FALSE(e.doubleClick);
    EXPECT_FLOAT_EQ(e.x, 100.0f);
    EXPECT_FLOAT_EQ(e.y, 50.0f);
    EXPECT_EQ(e.buttons, buttons::Left | buttons::Shift);
    e = next();
    EXPECT_EQ(e.type, EventType::MouseUp);
    EXPECT_EQ(e.buttons, buttons::Shift);
    e = next();
    EXPECT_TRUE(e.doubleClick);
    e = next();
    EXPECT_EQ(e.button, MouseButton::Right);
    EXPECT_EQ(e.buttons, buttons::Left | buttons::Right | buttons::Shift);
}

TEST_F(WindowTest, WindowEventsBecomeNeutralEvents)
{
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    pushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480);
    pushWindowEvent(SDL_WINDOWEVENT_EXPOSED); // nothing the game needs
    pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    const EventType expected[] = {EventType::FocusLost, EventType::Minimised, EventType::Restored, EventType::Resized,
                                  EventType::Close};
    for (EventType type : expected) {
        const Event e = next();
        EXPECT_EQ(e.type, type);
        if (type == EventType::Resized) {
            EXPECT_EQ(e.width, 640);
            EXPECT_EQ(e.height, 480);
        }
    }
}

// Closing the last window makes the window library add a quit request of its own
// right behind the close. The game must see the close alone, so that it can ask
// before ending a day in play; a quit request on its own (a signal) still quits.
TEST_F(WindowTest, TheQuitAWindowCloseBringsAlongIsNotASecondRequest)
{
    struct Case {
        const char* name;
        std::vector<Uint32> pushed; // SDL_WINDOWEVENT stands for the window's close
        std::vector<EventType> seen;
    };
    const Case cases[] = {
        {"close, then the library's quit", {SDL_WINDOWEVENT, SDL_QUIT}, {EventType::Close}},
        {"a quit alone", {SDL_QUIT}, {EventType::Quit}},
        {"a quit after other events", {SDL_WINDOWEVENT, SDL_MOUSEMOTION, SDL_QUIT},
         {EventType::Close, EventType::MouseMove, EventType::Quit}},
        {"two closes, one quit each", {SDL_WINDOWEVENT, SDL_QUIT, SDL_WINDOWEVENT, SDL_QUIT},
         {EventType::Close, EventType::Close}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (Uint32 type : c.pushed) {
            if (type == SDL_WINDOWEVENT) {
                pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
                continue;
            }
            SDL_Event e{};
            e.type = type;
            if (type == SDL_MOUSEMOTION)
                e.motion.windowID = SDL_GetWindowID(window.sdlWindow());
            push(e);
        }
        std::vector<EventType> seen;
        Event e;
        while (window.pollEvent(e))
            seen.push_back(e.type);
        EXPECT_EQ(seen, c.seen);
    }
}

TEST_F(WindowTest, InjectedEventsComeFirstAndTakePart)
{
    Event injected;
    injected.type = EventType::MouseDown;
    injected.button = MouseButton::Middle;
    injected.x = 3;
    window.pushEvent(injected);
    const Event e = next();
    EXPECT_EQ(e.type, EventType::MouseDown);
    EXPECT_EQ(e.buttons, buttons::Middle);
}

TEST_F(WindowTest, LetterboxMapsWindowPixelsToTheLogicalScreen)
{
    // 800 x 600 shown in a 1000 x 600 area: scale 1, bars of 100 on each side.
    SDL_SetWindowSize(window.sdlWindow(), 1000, 600);
    float x = 150;
    float y = 300;
    window.windowToLogical(x, y);
    EXPECT_FLOAT_EQ(x, 50.0f);
    EXPECT_FLOAT_EQ(y, 300.0f);
    x = 50; // on the bar: left of the picture
    window.windowToLogical(x, y);
    EXPECT_LT(x, 0.0f);

    SDL_SetWindowSize(window.sdlWindow(), 400, 600); // scale 0.5, bars above and below
    x = 200;
    y = 150;
    window.windowToLogical(x, y);
    EXPECT_FLOAT_EQ(x, 400.0f);
    EXPECT_FLOAT_EQ(y, 0.0f);
    const Viewport v = window.viewport();
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, 150);
    EXPECT_EQ(v.width, 400);
    EXPECT_EQ(v.height, 300);
}

TEST_F(WindowTest, FullScreenAndCursorSwitches)
{
    EXPECT_TRUE(window.setFullscreen(true));
    EXPECT_TRUE(window.isFullscreen());
    EXPECT_TRUE(window.setFullscreen(false));
    EXPECT_FALSE(window.isFullscreen());
    EXPECT_NE(window.glContext(), nullptr);

    window.setCursor(CursorKind::Hidden);
    EXPECT_EQ(window.cursor(), CursorKind::Hidden);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    window.setCursor(CursorKind::Wait);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

    // Asked again every frame, the cursor follows the window library's own state:
    // shown again after something else hid it, and a new kind still takes.
    window.setCursor(CursorKind::Wait);
    SDL_ShowCursor(SDL_DISABLE);
    window.setCursor(CursorKind::Wait);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    window.setCursor(CursorKind::Hidden);
    SDL_ShowCursor(SDL_ENABLE);
    window.setCursor(CursorKind::Hidden);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    window.setCursor(CursorKind::Arrow);
    SDL_Cursor* const arrow = SDL_GetCursor();
    window.setCursor(CursorKind::Hand);
    EXPECT_EQ(window.cursor(), CursorKind::Hand);
    // Drivers with system cursors switch; the offscreen one keeps its default.
    if (SDL_Cursor* probe = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND)) {
        SDL_FreeCursor(probe);
        EXPECT_NE(SDL_GetCursor(), arrow);
    }
}

// Closing the terminal asks the game to quit, as SIGTERM does, instead of ending
// it on the spot without a save; started under nohup (hang-ups ignored), the game
// keeps them ignored and plays on. The window decides when it opens, from the
// disposition it finds, so each case sets it first: the test runs both ways
// whether this program was started under nohup or not, and leaves it as it was.
TEST(WindowHangup, BecomesAQuitEventUnlessIgnoredAtTheStart)
{
    struct sigaction started {};
    ASSERT_EQ(sigaction(SIGHUP, nullptr, &started), 0);
    std::printf("this program was started with hang-ups %s\n",
                started.sa_handler == SIG_IGN ? "ignored (nohup)" : "at their default");
    struct Case {
        const char* name;
        void (*disposition)(int);
        bool quits;
    };
    for (const Case& c : {Case{"default", SIG_DFL, true}, Case{"ignored", SIG_IGN, false}}) {
        SCOPED_TRACE(c.name);
        signal(SIGHUP, c.disposition);
        Window window;
        Window::Settings settings;
        settings.visible = false;
        ASSERT_TRUE(window.open(settings)) << window.error();
        Event e;
        while (window.pollEvent(e)) {
        }
        ASSERT_EQ(raise(SIGHUP), 0); // ignored or caught: the test program goes on
        bool quit = false;
        while (window.pollEvent(e))
            quit = quit || e.type == EventType::Quit;
        EXPECT_EQ(quit, c.quits);
        struct sigaction now {};
        sigaction(SIGHUP, nullptr, &now);
        EXPECT_EQ(now.sa_handler == SIG_IGN, c.disposition == SIG_IGN);
    }
    sigaction(SIGHUP, &started, nullptr);
}

// A window the window system destroyed (a window manager's destroy) ends the
// game as a close does: one close event, and no more pictures sent to it. The
// next window is watched afresh.
TEST_F(WindowTest, AWindowTheSystemDestroyedBecomesOneClose)
{
    markWindowGone();
    EXPECT_TRUE(windowGone());
    std::vector<EventType> seen;
    Event e;
    while (window.pollEvent(e))
        seen.push_back(e.type);
    EXPECT_EQ(seen, std::vector<EventType>{EventType::Close});
    EXPECT_FALSE(window.pollEvent(e)) << "told once";
    window.swapBuffers(); // skipped, not an error
    window.close();
    Window::Settings settings;
    settings.visible = false;
    ASSERT_TRUE(window.open(settings)) << window.error();
    EXPECT_FALSE(windowGone());
    while (window.pollEvent(e))
        EXPECT_NE(e.type, EventType::Close);
}

// Without a display the window library offers only an invisible driver: unless it
// was chosen on purpose, no window opens, and the error says why.
TEST(WindowWithoutDisplay, InvisibleDriverIsRefusedUnlessChosen)
{
    const pid_t pid = fork();
    if (pid == 0) {
        for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"})
            unsetenv(name);
        Window window;
        Window::Settings settings;
        settings.visible = false;
        const bool opened = window.open(settings);
        _exit(!opened && window.error().find("no display") != std::string::npos ? 0 : 1);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Chosen on purpose (this program's environment), the same driver opens.
    Window window;
    Window::Settings settings;
    settings.visible = false;
    EXPECT_TRUE(window.open(settings)) << window.error();
}

TEST(WindowClosed, CloseForgetsStateAndTheWindow)
{
    Window window;
    Window::Settings settings;
    settings.visible = false;
    ASSERT_TRUE(window.open(settings));
    setVirtualKeyDown({vk::Shift}, true);
    window.close();
    EXPECT_FALSE(window.isOpen());
    EXPECT_EQ(Window::primary(), nullptr);
    EXPECT_FALSE(isVirtualKeyDown(vk::Shift));
    Event e;
    EXPECT_FALSE(window.pollEvent(e));
}

} // namespace
