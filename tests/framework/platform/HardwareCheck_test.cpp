#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/core/BasicProperties.h"
#include "framework/platform/HardwareCheck.h"
#include "host/MessageBox.h"
#include "host/System.h"
#include "host/Window.h"
#include <GL/gl.h>
#include "host/gpu/RecordingDevice.h"
#include "tests/host/GlTestContext.h"
#include "tests/support/DebugCapture.h"

using kv::gpu::RecordingOptions;

namespace {

// Collects message boxes; restores the loader and the sink afterwards.
struct Boxes {
    Boxes()
    {
        previous = kv::host::setMessageBoxSink([this](const std::string& text, const std::string& caption) {
            shown.push_back(caption + ": " + text);
            return kv::host::MessageBoxResult::Ok;
        });
    }
    ~Boxes()
    {
        kv::host::setMessageBoxSink(previous);
        kv::gpu::setLibraryLoader({});
    }
    std::vector<std::string> shown;
    kv::host::MessageBoxSink previous;
};

struct Case {
    const char* name;
    void (*configure)(RecordingOptions&);
    const char* failure;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class HardwareCheckCase : public ::testing::TestWithParam<Case> {};

} // namespace

// The verdict and the one box of the case's failure, if any.
void expectVerdict(const Case& c, const HardwareCheck& check, bool passed, const Boxes& boxes)
{
    EXPECT_EQ(passed, std::string(c.failure).empty());
    EXPECT_EQ(check.failure(), c.failure);
    if (passed) {
        EXPECT_TRUE(boxes.shown.empty());
    } else {
        ASSERT_EQ(boxes.shown.size(), 1u);
        // No texts loaded: a description that names the key.
        const std::string& shown = boxes.shown[0];
        EXPECT_EQ(shown.rfind("Error: ", 0), 0u) << shown;
        EXPECT_NE(shown.find(std::string(" (") + c.failure + ")"), std::string::npos) << shown;
        EXPECT_GT(shown.size(), std::string("Error: (").size() + std::strlen(c.failure) + 10) << shown;
    }
}

TEST_P(HardwareCheckCase, ShowsOneMessageForTheFirstFailure)
{
    Boxes boxes;
    RecordingOptions options;
    GetParam().configure(options);
    kv::gpu::installRecordingLibrary(options);
    HardwareCheck check;
    const bool passed = check.run();
    expectVerdict(GetParam(), check, passed, boxes);
}

// The first steps done ahead say nothing; the check that takes them comes to the
// same verdict with the same box, at its own time.
TEST_P(HardwareCheckCase, StepsDoneAheadGiveTheSameVerdictAtTheCheck)
{
    Boxes boxes;
    RecordingOptions options;
    GetParam().configure(options);
    kv::gpu::installRecordingLibrary(options);
    kv::test::DebugCapture debug;
    HardwareCheck::prepare();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(debug.text(), "");
    HardwareCheck check;
    const bool passed = check.run();
    expectVerdict(GetParam(), check, passed, boxes);
    HardwareCheck::dropPrepared(); // nothing left to drop
}

INSTANTIATE_TEST_SUITE_P(
    Steps, HardwareCheckCase,
    ::testing::Values(Case{"Passes", [](RecordingOptions&) {}, ""},
                      Case{"NoModule", [](RecordingOptions& o) { o.loads = false; }, "CTEXT_ERROR_WRONG_DIRECTX"},
                      Case{"SmallTextures", [](RecordingOptions& o) { o.caps.maxTextureHeight = 512; },
                           "CTEXT_ERROR_NO_HARDWARESUPPORT"},
                      Case{"No32BitMode", [](RecordingOptions& o) { o.modes = {{800, 600, 16, kv::gpu::Format::XRGB8}}; },
                           "CTEXT_ERROR_NO_HARDWARESUPPORT"},
                      Case{"NoRenderTargets", [](RecordingOptions& o) { o.rendersToTexture = false; },
                           "CTEXT_ERROR_NO_HARDWARESUPPORT"},
                      Case{"NoDevice", [](RecordingOptions& o) { o.createsDevice = false; },
                           "CTEXT_ERROR_NO_HARDWARESUPPORT"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HardwareCheck, RenderTestReachesTheRenderTarget)
{
    Boxes boxes;
    std::shared_ptr<kv::gpu::RecordingDevice> device;
    kv::gpu::installRecordingLibrary({}, &device);
    ASSERT_TRUE(QZ2::Platform::checkHardware());
    ASSERT_TRUE(device);
    EXPECT_EQ(device->count("drawPrimitive 5 0 2"), 1);
    // Its picture is all transparent: drawn as asked all the same, so that the
    // driver really draws.
    const auto& log = device->log;
    const auto at = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) - log.begin(); };
    EXPECT_LT(at("allowShortcuts 0"), at("drawPrimitive 5 0 2"));
    EXPECT_LT(at("drawPrimitive 5 0 2"), at("allowShortcuts 1"));
    EXPECT_LT(at("allowShortcuts 1"), std::ssize(log));
    EXPECT_EQ(device->count("getRenderTargetData"), 1);
    EXPECT_EQ(device->count("setRenderTarget texture"), 1);
    EXPECT_EQ(device.use_count(), 1); // the check let go of everything it made
}

TEST(HardwareCheck, PlainDriverWithoutDisplayFailsBeforeAnyGraphicsCall)
{
    // The test GL context keeps the video subsystem up for the rest of its
    // process, so the check runs in a fresh process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Boxes boxes;
            bool loaded = false;
            kv::gpu::setLibraryLoader([&loaded]() -> std::unique_ptr<kv::gpu::Library> {
                loaded = true;
                return nullptr;
            });
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            HardwareCheck check;
            const bool passed = check.run();
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            std::fprintf(stderr, "passed %d, failure %s, library loaded %d\n", passed, check.failure().c_str(), loaded);
            std::exit(!passed && check.failure() == "CTEXT_ERROR_NO_DRIVER" && !loaded ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "failure CTEXT_ERROR_NO_DRIVER, library loaded 0");
}

// Without a display SDL falls back to its invisible driver: unless a driver was
// chosen on purpose, that is no display, and the box says so even when the data
// has no text for it.
TEST(HardwareCheck, InvisibleFallbackDriverIsNoDisplay)
{
    // Quitting the video subsystem would pull it from under the other tests' GL
    // context, so the check runs in a fresh process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Boxes boxes;
            auto* properties = new QZ2::BasicProperties(); // the data's texts, without the check's
            properties->addRef();
            QZ2::BasicProperties::instance = properties;
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            HardwareCheck check;
            const bool passed = check.run();
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            const std::string box = boxes.shown.size() == 1 ? boxes.shown[0] : std::string("(none or several)");
            std::fprintf(stderr, "passed %d, failure %s, box %s\n", passed, check.failure().c_str(), box.c_str());
            std::exit(!passed && check.failure() == "CTEXT_ERROR_NO_DISPLAY" &&
                              box == "Error: No display was found to show the game on. (CTEXT_ERROR_NO_DISPLAY)"
                          ? 0
                          : 1);
        },
        ::testing::ExitedWithCode(0), "failure CTEXT_ERROR_NO_DISPLAY");
}

// Found ahead, the missing display is logged and shown by the check, not before.
TEST(HardwareCheck, NoDisplayFoundAheadIsToldAtTheCheck)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Boxes boxes;
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            kv::test::DebugCapture debug;
            HardwareCheck::prepare();
            const bool quietAhead = debug.text().empty() && boxes.shown.empty();
            HardwareCheck check;
            const bool passed = check.run();
            debug.end();
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            std::fprintf(stderr, "quiet ahead %d, passed %d, failure %s, boxes %zu, log %s", quietAhead, passed,
                         check.failure().c_str(), boxes.shown.size(), debug.text().c_str());
            std::exit(quietAhead && !passed && check.failure() == "CTEXT_ERROR_NO_DISPLAY" &&
                              boxes.shown.size() == 1 && debug.text().rfind("Error: ", 0) == 0
                          ? 0
                          : 1);
        },
        ::testing::ExitedWithCode(0), "quiet ahead 1, passed 0, failure CTEXT_ERROR_NO_DISPLAY, boxes 1");
}

TEST(HardwareCheck, PassesOnTheOpenGlDeviceWithItsOwnHiddenContext)
{
    KV_REQUIRE_GL(); // keeps the GL library loaded while the check's window comes and goes
    Boxes boxes;
    SDL_GL_MakeCurrent(nullptr, nullptr);
    const bool passed = QZ2::Platform::checkHardware();
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr); // the check's context is gone with it
    kv::test::GlTestContext::get()->makeCurrent();
    EXPECT_TRUE(passed);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front();
    // No game window takes the check's window and context over here: they go now, with
    // the driver's threads, rather than outlive the last test.
    void *window = nullptr, *context = nullptr;
    if (kv::host::takeParkedGlSurface(window, context)) {
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
        SDL_DestroyWindow(static_cast<SDL_Window*>(window));
        kv::test::GlTestContext::get()->makeCurrent();
    }
}

TEST(HardwareCheck, GameWindowTakesOverTheChecksContext)
{
    KV_REQUIRE_GL();
    Boxes boxes;
    SDL_GL_MakeCurrent(nullptr, nullptr);
    const int before = kv::host::glContextsMade();
    ASSERT_TRUE(QZ2::Platform::checkHardware());
    {
        kv::host::Window window;
        kv::host::Window::Settings settings;
        settings.width = 320;
        settings.height = 200;
        settings.visible = false;
        ASSERT_TRUE(window.open(settings)) << window.error();
        EXPECT_EQ(kv::host::glContextsMade(), before + 1); // the check's, reused
        int w = 0, h = 0;
        SDL_GetWindowSize(window.sdlWindow(), &w, &h);
        EXPECT_EQ(w, 320);
        EXPECT_EQ(h, 200);
        // The taken context draws into the whole window, not only into the check's
        // small one: the far corner holds the colour too.
        glViewport(0, 0, 320, 200);
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        for (const auto& [x, y] : {std::pair{10, 10}, std::pair{310, 190}}) {
            unsigned char pixel[4] = {};
            glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
            EXPECT_EQ(pixel[1], 255) << x << "," << y;
            EXPECT_EQ(pixel[0], 0) << x << "," << y;
        }
    }
    void *window = nullptr, *context = nullptr;
    EXPECT_FALSE(kv::host::takeParkedGlSurface(window, context)); // taken, not parked twice
    kv::test::GlTestContext::get()->makeCurrent();
}
