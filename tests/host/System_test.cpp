#include "host/System.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>
#include <sys/mman.h>
#include <dlfcn.h>
#include <SDL.h>

#include "host/Window.h"
#include "tests/support/ResidentPages.h"
#include "tests/support/TestEnvironment.h"
#include "kv_version.h"

namespace {

using namespace kv::host;
using kv::test::residentPagesAt;

TEST(System, FileVersionHalvesHoldTheProjectVersion)
{
    const FileVersion v = fileVersion();
    EXPECT_EQ(v.ms >> 16, unsigned(KV_VERSION_MAJOR));
    EXPECT_EQ(v.ms & 0xFFFF, unsigned(KV_VERSION_MINOR));
    EXPECT_EQ(v.ls >> 16, unsigned(KV_VERSION_PATCH));
    EXPECT_EQ(v.ls & 0xFFFF, unsigned(KV_VERSION_TWEAK));
}

// Runs `check` after the heap's set-up in a fresh process, in which no thread has a
// heap of its own yet, as at start-up; expects it to answer 0.
void expectInFreshHeap(int (*check)())
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            keepFreedMemoryInProcess();
            std::exit(check());
        },
        ::testing::ExitedWithCode(0), "");
}

// Pictures and decoded files are large blocks; they come from the heap in 2 MB
// pages, on the main thread and on a loader thread alike.
TEST(System, HeapBlocksComeInLargePagesOnEveryThread)
{
    if (!largePageHeapSupported())
        GTEST_SKIP() << "a sanitizer's allocator stands in for the system's";
    expectInFreshHeap([] {
        std::vector<uint32_t> picture(1024 * 1024, 0u);
        bool loaderBlock = false;
        std::thread([&loaderBlock] {
            std::vector<uint32_t> decoded(1024 * 1024, 1u);
            loaderBlock = heapUsesLargePages(&decoded.back());
        }).join();
        const int onTheStack = 0;
        const bool stack = heapUsesLargePages(&onTheStack);
        // The heap's first 2 MB may hold small pages; a large block ends above them.
        return (heapUsesLargePages(&picture.back()) ? 0 : 1) | (loaderBlock ? 0 : 2) | (stack ? 4 : 0);
    });
}

// Handing the freed heap back also takes the large-page mark off the heap, so the
// kernel does not fill the holes back into whole large pages later.
TEST(System, ReturningFreedMemoryLeavesTheHeapInSmallPages)
{
    if (!largePageHeapSupported())
        GTEST_SKIP() << "a sanitizer's allocator stands in for the system's";
    expectInFreshHeap([] {
        std::vector<uint32_t> picture(1024 * 1024, 0u);
        const bool before = heapUsesLargePages(&picture.back());
        returnFreedMemory();
        return (before ? 0 : 1) | (heapUsesLargePages(&picture.back()) ? 2 : 0);
    });
}

// Frees a block in the middle of the heap (the block after it stays in use, in
// `after`) and answers where it was: an address to ask the kernel about, never read.
std::uintptr_t leaveAHole(size_t bytes, std::vector<char*>& after)
{
    char* const hole = static_cast<char*>(std::malloc(bytes));
    std::memset(hole, 1, bytes);
    after.push_back(static_cast<char*>(std::malloc(bytes)));
    std::memset(after.back(), 2, bytes);
    const auto where = reinterpret_cast<std::uintptr_t>(hole);
    std::free(hole);
    return where;
}

// Before the first hand-back the heap keeps what is freed (start-up's loads reuse
// it); from then on, enough freed blocks noted hand the holes back, fewer do not,
// and what is in use stays as it was.
TEST(System, NotedFreedMemoryGoesBackOnlyOnceTheHeapHandsBack)
{
    if (!largePageHeapSupported())
        GTEST_SKIP() << "a sanitizer's allocator stands in for the system's";
    expectInFreshHeap([] {
        constexpr size_t kBlock = size_t(8) << 20;
        std::vector<char*> kept;
        int faults = 0;
        // The heap's bookkeeping of a free block lies at its ends.
        const auto inHole = [](std::uintptr_t hole) { return residentPagesAt(hole + 4096, kBlock - 8192).resident; };
        std::uintptr_t hole = leaveAHole(kBlock, kept);
        noteFreedMemory(kBlock);
        if (inHole(hole) == 0)
            faults |= 1; // handed back before the heap was told to
        returnFreedMemory();
        hole = leaveAHole(kBlock, kept);
        const size_t before = inHole(hole);
        noteFreedMemory(kFreedBetweenReturns / 2);
        if (inHole(hole) != before || before == 0)
            faults |= 2; // handed back too soon
        noteFreedMemory(kFreedBetweenReturns / 2);
        if (inHole(hole) != 0)
            faults |= 4; // not handed back
        // What was in use around the holes is untouched, and the heap serves new
        // blocks as before.
        kept.push_back(static_cast<char*>(std::malloc(kBlock)));
        std::memset(kept.back(), 2, kBlock);
        for (char* block : kept)
            if (!std::all_of(block, block + kBlock, [](char c) { return c == 2; }))
                faults |= 8;
        for (char* block : kept)
            std::free(block);
        return faults;
    });
}

// A block allocated after a warmer's release finds its pages already in place;
// without the warmer a block of fresh heap has none yet.
TEST(System, AWarmedHeapHandsOutResidentPages)
{
    if (!largePageHeapSupported())
        GTEST_SKIP() << "a sanitizer's allocator stands in for the system's";
    expectInFreshHeap([] {
        constexpr size_t kBlock = size_t(4) << 20;
        // How many of the block's whole pages are resident, before anything touches them.
        const auto residentPages = [] {
            char* const block = static_cast<char*>(std::malloc(kBlock));
            // Untouched on purpose: the kernel is asked about its pages, nothing reads them.
            const auto in = residentPagesAt(reinterpret_cast<std::uintptr_t>(block), kBlock);
            std::free(block);
            return std::pair{int(in.resident), int(in.pages)};
        };
        const auto [coldResident, pages] = residentPages();
        // Ahead of the next block, more than the freed one's pages are warmed.
        HeapWarmer warmer(4 * kBlock);
        for (int waited = 0; !warmer.finished() && waited < 1000; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const bool finished = warmer.finished();
        warmer.release();
        const auto [warmResident, warmPages] = residentPages();
        std::fprintf(stderr, "cold %d, warm %d of %d pages\n", coldResident, warmResident, pages);
        return (coldResident < pages ? 0 : 1) | (warmResident == warmPages ? 0 : 2) | (finished ? 0 : 4);
    });
}

TEST(System, LaunchStampAgeIsReadOnlyFromARecentMoment)
{
    const double now = 1'800'000'000.25;
    struct Case {
        const char* stamp;
        double age; // negative: not usable
    };
    const Case cases[] = {
        {"1800000000.000000", 0.25},
        {"1799999999,750000", 0.5}, // bash in a locale with a decimal comma
        {"1799999950", 50.25},
        {"1799999900.0", -1},      // older than a minute: a stamp left over from another start
        {"1800000001.0", -1},      // in the future
        {"", -1},
        {"yesterday", -1},
        {"1800000000.0s", -1},
        {"-3", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamp);
        const double age = secondsSinceLaunchStamp(c.stamp, now);
        if (c.age < 0)
            EXPECT_LT(age, 0);
        else
            EXPECT_NEAR(age, c.age, 1e-6);
    }
    EXPECT_LT(secondsSinceLaunchStamp(nullptr, now), 0);
}

// The start is fixed while the program loads, so only a fresh process shows which
// moment it counts from: a stamp half a minute old, none, and an unreadable one.
TEST(System, StartCountsFromTheLaunchersStampWhenItLeftOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the child runs this program anew
    const char* before = std::getenv("KAVRIN_LAUNCH_TIME");
    const std::optional<std::string> kept = before ? std::optional<std::string>(before) : std::nullopt;
    timespec real{};
    clock_gettime(CLOCK_REALTIME, &real);
    const std::string halfAMinuteAgo = std::to_string(real.tv_sec - 30) + ".5";
    struct Case {
        std::optional<std::string> stamp;
        bool fromStamp;
    };
    const Case cases[] = {{halfAMinuteAgo, true}, {std::nullopt, false}, {std::string("soon"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamp.value_or("no stamp"));
        if (c.stamp)
            setenv("KAVRIN_LAUNCH_TIME", c.stamp->c_str(), 1);
        else
            unsetenv("KAVRIN_LAUNCH_TIME");
        // From the stamp the count is past 29 s; from the process's creation far below.
        const bool fromStamp = c.fromStamp;
        EXPECT_EXIT(std::exit((millisecondsSinceStart() >= 29'000) == fromStamp ? 0 : 1),
                    ::testing::ExitedWithCode(0), "");
    }
    if (kept)
        setenv("KAVRIN_LAUNCH_TIME", kept->c_str(), 1);
    else
        unsetenv("KAVRIN_LAUNCH_TIME");
}

TEST(System, CurrentDisplayModeIsReadable)
{
    DisplayMode mode;
    ASSERT_TRUE(currentDisplayMode(mode));
    EXPECT_GT(mode.width, 0);
    EXPECT_GT(mode.height, 0);
    for (const DisplayMode& m : displayModes()) {
        EXPECT_GT(m.width, 0);
        EXPECT_GT(m.height, 0);
    }
}

// Without a session bus the window library would spawn a bus daemon of its own;
// starting video points the address at nothing instead, and leaves a real one alone.
TEST(System, VideoStartNeverLetsTheBusAutolaunch)
{
    const auto empty = kv::test::makeTempDir("no-bus");
    const kv::test::ScopedVariable runtime("XDG_RUNTIME_DIR", empty.c_str());
    const kv::test::ScopedVariable address("DBUS_SESSION_BUS_ADDRESS", nullptr);

    struct Case {
        const char* address;
        const char* expected;
    };
    for (const Case& c : {Case{nullptr, "unix:path=/dev/null"}, Case{"unix:path=/run/user/1/bus", "unix:path=/run/user/1/bus"}}) {
        address.set(c.address);
        {
            kv::host::VideoSubsystem video;
            ASSERT_TRUE(video.ok()) << video.error();
        }
        const char* now = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        ASSERT_NE(now, nullptr);
        EXPECT_STREQ(now, c.expected);
    }
}

TEST(System, SoftwareRasteriserThreadsFollowTheLargestFrame)
{
    struct Case {
        long long pixels;
        unsigned cpus;
        unsigned threads;
    };
    const Case cases[] = {
        {800 * 600, 8, 2},     // a window's frame: the least
        {1024 * 768, 8, 2},    //
        {1920 * 1080, 8, 6},   // a thread for each 400,000 pixels begun
        {1920 * 1080, 4, 4},   // never more than the processors
        {3840 * 2160, 64, 21}, //
        {1, 16, 2},            //
        {1920 * 1080, 2, 0},   // two processors or fewer: the driver's choice
        {1920 * 1080, 0, 0},   // processors unknown
        {0, 8, 0},             // no display read
    };
    for (const Case& c : cases)
        EXPECT_EQ(softwareRasteriserThreads(c.pixels, c.cpus), c.threads) << c.pixels << " pixels, " << c.cpus << " processors";
}

// Starting video sets the rasteriser's thread count for the largest display unless
// the user set one; the count the game set is not handed to programs it starts.
TEST(System, VideoStartSizesTheSoftwareRasteriserUnlessTheUserDid)
{
    const kv::test::ScopedVariable threads("LP_NUM_THREADS", nullptr);
    const auto inChildren = [](const std::string& entry) {
        const std::vector<char*> variables = environmentForChildren();
        EXPECT_EQ(variables.back(), nullptr);
        return std::any_of(variables.begin(), variables.end(), [&](const char* v) { return v && entry == v; });
    };

    {
        kv::host::VideoSubsystem video;
        ASSERT_TRUE(video.ok()) << video.error();
        const long long pixels = largestDisplayPixels();
        ASSERT_GT(pixels, 0);
        const unsigned expected = softwareRasteriserThreads(pixels, std::thread::hardware_concurrency());
        const char* now = std::getenv("LP_NUM_THREADS");
        if (expected == 0) {
            EXPECT_EQ(now, nullptr);
        } else {
            ASSERT_NE(now, nullptr);
            EXPECT_EQ(std::string(now), std::to_string(expected));
            EXPECT_FALSE(inChildren("LP_NUM_THREADS=" + std::to_string(expected)));
            EXPECT_TRUE(inChildren("HOME=" + std::string(std::getenv("HOME"))));
        }
    }

    // The user's own count (one, which the game never picks) stands and is passed on.
    threads.set("1");
    {
        kv::host::VideoSubsystem video;
        ASSERT_TRUE(video.ok()) << video.error();
        EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "1");
        EXPECT_TRUE(inChildren("LP_NUM_THREADS=1"));
    }
}

// The GL vendor library of the interface the video driver draws through stays
// loaded; the other interface's is never loaded.
TEST(System, VideoStartKeepsOnlyTheGlInterfaceItsDriverUses)
{
    kv::host::VideoSubsystem video;
    ASSERT_TRUE(video.ok()) << video.error();
    const char* driver = SDL_GetCurrentVideoDriver();
    ASSERT_NE(driver, nullptr);
    const bool glx = std::string(driver) == "x11" && !SDL_GetHintBoolean(SDL_HINT_VIDEO_X11_FORCE_EGL, SDL_FALSE);
    const auto loaded = [](const char* name) {
        void* handle = dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
        if (handle)
            dlclose(handle);
        return handle != nullptr;
    };
    EXPECT_TRUE(loaded(glx ? "libGLX_mesa.so.0" : "libEGL_mesa.so.0")) << driver;
    EXPECT_FALSE(loaded(glx ? "libEGL_mesa.so.0" : "libGLX_mesa.so.0")) << driver;
}

TEST(System, ClipboardKeepsUtf8WithAndWithoutWindow)
{
    const std::string text = "Grabung \xC3\xA4\xE2\x82\xAC";
    EXPECT_TRUE(setClipboardText(text));
    EXPECT_EQ(clipboardText(), text);

    Window window;
    Window::Settings settings;
    settings.visible = false;
    ASSERT_TRUE(window.open(settings)) << window.error();
    EXPECT_TRUE(setClipboardText("zwei"));
    EXPECT_EQ(clipboardText(), "zwei");
    EXPECT_TRUE(setClipboardText(""));
    EXPECT_EQ(clipboardText(), "");
}

} // namespace

namespace {

int threadCpuMilliseconds()
{
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return int(used.tv_sec * 1000 + used.tv_nsec / 1'000'000);
}

} // namespace

TEST(System, ProcessCpuCountsTheWorkOfEveryThread)
{
    const int before = kv::host::processCpuMilliseconds();
    ASSERT_GE(before, 0);
    int worked = 0;
    std::thread worker([&worked] {
        const int start = threadCpuMilliseconds();
        volatile unsigned sink = 0;
        while (threadCpuMilliseconds() - start < 40)
            for (int i = 0; i < 10000; ++i)
                sink = sink + unsigned(i);
        worked = threadCpuMilliseconds() - start;
    });
    worker.join();
    EXPECT_GE(kv::host::processCpuMilliseconds() - before, worked);
    EXPECT_GE(worked, 40);
}
