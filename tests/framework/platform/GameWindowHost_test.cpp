/*
 * Pushes SDL events at a real 800 by 600 window and checks what its message bus delivers to a
 * listener. The queue is drained once before the recorder joins, so only the pushed events count.
 * The recorder must leave the bus before the window is destroyed, and the test puts back the
 * shared instance pointer and running flag.
 */
#include "framework/platform/GameWindowWin32.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "framework/platform/RunningFlag.h"

namespace {

using namespace QZ2;

struct KindRecorder : iMessageListener {
    bool handleMessage(Message* m) override
    {
        kinds.push_back(m->kind);
        if (auto* mouse = m->dataAs<MouseMessageData>())
            lastMouse = *mouse;
        return true;
    }
    std::vector<int> kinds;
    MouseMessageData lastMouse;
};

TEST(GameWindowHost, RealWindowTurnsPushedEventsIntoMessages)
{
    RunningFlag::running = true;
    GameWindowWin32* window = GameWindowWin32::createInstance("Camp", 800, 600, true, 0, nullptr);
    ASSERT_EQ(GameWindow::instance, window);
    ASSERT_TRUE(window->hasWindow()) << window->hostWindow().error();
    EXPECT_TRUE(window->maximiseBox);
    while (window->dispatchPendingEvent()) {
    }
    KindRecorder recorder;
    window->messageHandler.addListener(&recorder);

    const Uint32 id = SDL_GetWindowID(window->hostWindow().sdlWindow());
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = id;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.clicks = 1;
    e.button.x = 400;
    e.button.y = 300;
    SDL_PushEvent(&e);
    // The same event goes out again with only its type changed, so the release keeps the button,
    // place and window id of the press.
    e.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&e);
    SDL_Event k{};
    k.type = SDL_KEYDOWN;
    k.key.windowID = id;
    k.key.keysym.sym = SDLK_F2;
    k.key.keysym.scancode = SDL_SCANCODE_F2;
    SDL_PushEvent(&k);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = id;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&close);

    int handled = 0;
    while (window->dispatchPendingEvent())
        ++handled;
    // A lower bound, because the desktop may add events of its own to the four pushed here.
    EXPECT_GE(handled, 4);
    // Four events give three messages: the close request sends none and only clears the running
    // flag.
    EXPECT_EQ(recorder.kinds, (std::vector<int>{2, 3, 258}));
    EXPECT_FLOAT_EQ(recorder.lastMouse.x, 400.0f);
    EXPECT_FLOAT_EQ(recorder.lastMouse.y, 300.0f);
    EXPECT_FALSE(RunningFlag::running);

    // Full screen changes the mode of the same window: its GL context stays.
    void* context = window->hostWindow().glContext();
    window->setFullscreen(true);
    EXPECT_TRUE(window->isFullScreen());
    EXPECT_EQ(window->hostWindow().glContext(), context);
    window->setFullscreen(false);
    EXPECT_EQ(recorder.kinds.back(), MessageType::FullScreenChanged);

    window->messageHandler.removeListener(&recorder);
    GameWindow::instance = nullptr;
    window->destroyWindow();
    EXPECT_FALSE(window->hasWindow());
    window->release();
    RunningFlag::running = true;
}

} // namespace
