#include "host/System.h"
#include "host/GlAttributes.h"

#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <ctime>
#include <vector>

#include "kv_version.h"

extern char** environ;

namespace kv::host {

namespace {

// A start older than this is not this program's: the stamp was left over.
constexpr double kLongestStart = 60;

// Seconds since the process's creation as the kernel records it (in 10 ms clock
// ticks, cut down, so the age reads up to 10 ms high); negative when unreadable.
double ageFromProcessCreation()
{
    std::ifstream stat("/proc/self/stat");
    std::string text;
    std::getline(stat, text);
    timespec boot{};
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    // The command name (field 2) may hold spaces and brackets; the fields after
    // its last ')' are plain numbers, the start time the 20th of them.
    const size_t close = text.rfind(')');
    if (close == std::string::npos || ticksPerSecond <= 0 || clock_gettime(CLOCK_BOOTTIME, &boot) != 0)
        return -1;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    for (int i = 0; i < 20 && fields >> field; ++i) {
    }
    char* end = nullptr;
    const unsigned long long startTicks = std::strtoull(field.c_str(), &end, 10);
    if (field.empty() || *end != '\0')
        return -1;
    return double(boot.tv_sec) + double(boot.tv_nsec) * 1e-9 - double(startTicks) / double(ticksPerSecond);
}

StartReadings g_readings;

// When the program was started, on the steady clock: the launcher's stamp when it
// left one, else the process's creation (the dynamic loader's work before any code
// of ours runs belongs to the start either way); without either, the moment this
// library is set up.
std::chrono::steady_clock::time_point processStart()
{
    const auto now = std::chrono::steady_clock::now();
    timespec real{};
    clock_gettime(CLOCK_REALTIME, &real);
    const double stamp = secondsSinceLaunchStamp(std::getenv("KAVRIN_LAUNCH_TIME"),
                                                 double(real.tv_sec) + double(real.tv_nsec) * 1e-9);
    const double creation = ageFromProcessCreation();
    g_readings = {creation < 0 ? -1 : creation * 1e3, stamp < 0 ? -1 : stamp * 1e3};
    const double age = stamp >= 0 ? stamp : creation;
    if (age < 0 || age > kLongestStart)
        return now;
    return now - std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(age));
}

// Set while the program loads, before main runs.
const std::chrono::steady_clock::time_point g_processStart = processStart();

} // namespace

StartReadings startReadings() { return g_readings; }

double secondsSinceLaunchStamp(const char* stamp, double now)
{
    if (!stamp || !*stamp)
        return -1;
    std::string text = stamp;
    // bash writes $EPOCHREALTIME's fraction with the locale's decimal mark.
    if (const size_t comma = text.find(','); comma != std::string::npos)
        text[comma] = '.';
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double seconds = 0;
    if (!(in >> seconds) || !in.eof() || seconds <= 0)
        return -1;
    const double age = now - seconds;
    return age >= 0 && age <= kLongestStart ? age : -1;
}

int processCpuMilliseconds()
{
    timespec used{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used) != 0)
        return -1;
    return int(used.tv_sec * 1000 + used.tv_nsec / 1'000'000);
}

int millisecondsSinceStart()
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                      g_processStart)
                   .count());
}

void pinLoadedLibraries()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && info->dlpi_name[0]) {
                // NOLOAD only finds what is loaded; NODELETE then keeps it for good.
                if (void* handle = dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE))
                    dlclose(handle);
            }
            return 0;
        },
        nullptr);
}

namespace {

// The sanitizers that bring their own allocator (address, thread, memory) ignore
// glibc's settings. GCC names two of them with macros; clang answers __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSystemAllocator = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kSystemAllocator = false;
#else
constexpr bool kSystemAllocator = true;
#endif
#else
constexpr bool kSystemAllocator = true;
#endif

constexpr size_t kLargePage = size_t(2) << 20;
constexpr size_t kLargestHeapBlock = size_t(64) << 20;
constexpr size_t kReservedHeap = size_t(512) << 20;
// The stretch marked for large pages (empty when none was).
uintptr_t g_largePagesBegin = 0;
uintptr_t g_largePagesEnd = 0;
// Set by the first returnFreedMemory: freed memory no longer stays in the heap.
std::atomic<bool> g_returning{false};
std::atomic<size_t> g_freedSinceReturn{0};

// Grows the heap by kReservedHeap without touching it, marks that stretch for
// transparent large pages and frees it again: the blocks carved from it later
// fault in 2 MB at a time. Freed memory stays (the trim threshold lies above it).
void reserveLargePageHeap()
{
    char* const before = static_cast<char*>(sbrk(0));
    std::vector<void*> blocks;
    for (size_t reserved = 0; reserved < kReservedHeap; reserved += kLargestHeapBlock / 2)
        blocks.push_back(std::malloc(kLargestHeapBlock / 2));
    char* const after = static_cast<char*>(sbrk(0));
    const auto begin = (reinterpret_cast<uintptr_t>(before) + kLargePage - 1) & ~(kLargePage - 1);
    const auto end = reinterpret_cast<uintptr_t>(after) & ~(kLargePage - 1);
    if (before != reinterpret_cast<char*>(-1) && end > begin &&
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE) == 0) {
        g_largePagesBegin = begin;
        g_largePagesEnd = end;
    }
    for (void* block : blocks)
        std::free(block);
}

} // namespace

void keepFreedMemoryInProcess()
{
    static const bool done = [] {
        if (!kSystemAllocator)
            return false;
        // Fixed thresholds also stop glibc from moving them as blocks come and go.
        mallopt(M_MMAP_THRESHOLD, int(kLargestHeapBlock));
        mallopt(M_TRIM_THRESHOLD, int(2 * kReservedHeap));
        // Every thread allocates from the one heap (the loader thread's pictures too),
        // so every thread's blocks come from the stretch reserved below.
        mallopt(M_ARENA_MAX, 1);
        reserveLargePageHeap();
        return true;
    }();
    (void)done;
}

void returnFreedMemory()
{
    if (!kSystemAllocator)
        return;
    // The kernel's large-page collector would fill the holes the trim leaves in a
    // large page back up (it takes a 2 MB stretch with a single page in use), so
    // the heap goes back to small pages first: what is handed back stays out.
    if (g_largePagesEnd > g_largePagesBegin)
        madvise(reinterpret_cast<void*>(g_largePagesBegin), g_largePagesEnd - g_largePagesBegin, MADV_NOHUGEPAGE);
    g_returning.store(true, std::memory_order_relaxed);
    g_freedSinceReturn.store(0, std::memory_order_relaxed);
    malloc_trim(0);
}

void noteFreedMemory(size_t bytes)
{
    if (!kSystemAllocator || !g_returning.load(std::memory_order_relaxed))
        return;
    if (g_freedSinceReturn.fetch_add(bytes, std::memory_order_relaxed) + bytes >= kFreedBetweenReturns)
        returnFreedMemory();
}

HeapWarmer::HeapWarmer(size_t bytes)
{
    if (!kSystemAllocator || bytes == 0)
        return;
    m_block = std::malloc(bytes);
    if (!m_block)
        return;
    m_helper = std::thread([this, bytes] {
        auto* const bytesOf = static_cast<volatile char*>(m_block);
        // A write per 4 KB page faults it in (a 2 MB page at its first write).
        for (size_t at = 0; at < bytes; at += 4096) {
            if (m_stop.load(std::memory_order_relaxed))
                return;
            bytesOf[at] = 0;
        }
        m_finished = true;
    });
}

void HeapWarmer::release()
{
    m_stop = true;
    if (m_helper.joinable())
        m_helper.join();
    std::free(m_block);
    m_block = nullptr;
}

bool largePageHeapSupported() { return kSystemAllocator; }

bool heapUsesLargePages(const void* block)
{
    std::ifstream maps("/proc/self/smaps");
    const auto address = reinterpret_cast<uintptr_t>(block);
    bool inside = false;
    for (std::string line; std::getline(maps, line);) {
        uintptr_t low = 0, high = 0;
        // A mapping's first line is "low-high perms ..."; no field line reads as two hex numbers.
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR, &low, &high) == 2) {
            inside = address >= low && address < high;
        } else if (inside && line.starts_with("VmFlags:")) {
            return line.find(" hg") != std::string::npos;
        }
    }
    return false;
}

namespace {

std::string g_privateClipboard;
const DisplayInfo* g_display = nullptr;

void keepGlDriverLoaded()
{
    // Mesa's driver allocates for the process's lifetime; unloading it when the
    // video subsystem closes would turn those blocks into leak reports without
    // symbols. Keeping the libraries mapped is what a long-running program does anyway.
    // Only the interface the video driver draws through is loaded: X11 uses GLX
    // unless told to use EGL, every other driver EGL. Loading the other one as well
    // cost 2 to 5 ms of start-up for nothing.
    static bool glxKept = false;
    static bool eglKept = false;
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool glx =
        driver && std::strcmp(driver, "x11") == 0 && !SDL_GetHintBoolean(SDL_HINT_VIDEO_X11_FORCE_EGL, SDL_FALSE);
    bool& kept = glx ? glxKept : eglKept;
    if (!kept)
        dlopen(glx ? "libGLX_mesa.so.0" : "libEGL_mesa.so.0", RTLD_LAZY | RTLD_NODELETE);
    kept = true;
}

DisplayMode toMode(const SDL_DisplayMode& m)
{
    return {m.w, m.h, static_cast<int>(SDL_BITSPERPIXEL(m.format)), m.refresh_rate};
}

} // namespace

FileVersion fileVersion()
{
    return {(uint32_t(KV_VERSION_MAJOR) << 16) | (uint32_t(KV_VERSION_MINOR) & 0xFFFF),
            (uint32_t(KV_VERSION_PATCH) << 16) | (uint32_t(KV_VERSION_TWEAK) & 0xFFFF)};
}

bool hasVisibleDisplay(std::string* why)
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) {
        if (why)
            *why = "the window library has no video driver running";
        return false;
    }
    const bool invisible = std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (!invisible || (chosen && SDL_strcasecmp(chosen, driver) == 0))
        return true;
    if (why)
        *why = std::string("no display was found (DISPLAY and WAYLAND_DISPLAY are not usable); only the invisible '") +
               driver + "' video driver is available";
    return false;
}

namespace {

// With no session bus running, the first bus call of the window library (screen
// saver and input method) would spawn dbus-launch to start a bus daemon of its own.
// Point the address at nothing instead: those calls then fail at once, which the
// library handles, and no helper process is left behind.
void avoidBusAutolaunch()
{
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        return;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
        struct stat info {};
        const std::string bus = std::string(runtime) + "/bus";
        if (stat(bus.c_str(), &info) == 0 && S_ISSOCK(info.st_mode))
            return; // the bus library finds this one itself
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null", 0);
}

// Variables this process set for itself alone ("NAME=value"), left out of the
// programs it starts while they still hold that value.
std::vector<std::string>& ownVariables()
{
    static std::vector<std::string> names;
    return names;
}

// Mesa's software rasteriser starts one thread per processor and wakes them all
// for every frame; on a virtual machine each wake-up and sleep costs about as much
// as a thread's share of a small frame, so the fades before the menu spent nearly
// a third of their rasteriser CPU on them. The count follows the largest frame the game
// can present, its window full-screen on the largest display: a day's frame takes
// the rasteriser some 30 ns of CPU a pixel, and a thread for every 400,000 pixels
// keeps it near 10 to 13 ms full-screen and 8 ms in the 800 x 600 window. Read once,
// when the driver makes its screen, so set before the first window; a count the
// user set stands.
void sizeSoftwareRasteriser()
{
    if (std::getenv("LP_NUM_THREADS"))
        return;
    const unsigned threads = softwareRasteriserThreads(largestDisplayPixels(), std::thread::hardware_concurrency());
    if (threads == 0)
        return;
    const std::string count = std::to_string(threads);
    std::vector<std::string>& own = ownVariables();
    const std::string entry = "LP_NUM_THREADS=" + count;
    // Once set, later starts return above; a test that unsets it may start video again.
    if (setenv("LP_NUM_THREADS", count.c_str(), 0) == 0 && std::find(own.begin(), own.end(), entry) == own.end())
        own.push_back(entry);
}

struct ParkedSurface {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    VideoSubsystem* video = nullptr;

    void destroy()
    {
        if (context) {
            SDL_GL_MakeCurrent(window, nullptr);
            SDL_GL_DeleteContext(context);
        }
        if (window)
            SDL_DestroyWindow(window);
        delete video;
        window = nullptr;
        context = nullptr;
        video = nullptr;
    }
    ~ParkedSurface() { destroy(); }
};

ParkedSurface& parked()
{
    static ParkedSurface surface;
    return surface;
}

int g_contextsMade = 0;

} // namespace

bool startVideoSubsystem(std::string* error)
{
    avoidBusAutolaunch();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        sizeSoftwareRasteriser();
        keepGlDriverLoaded();
        return true;
    }
    if (error)
        *error = SDL_GetError();
    return false;
}

long long largestDisplayPixels()
{
    long long pixels = 0;
    for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(i, &mode) == 0)
            pixels = std::max(pixels, static_cast<long long>(mode.w) * mode.h);
    }
    return pixels;
}

unsigned softwareRasteriserThreads(long long framePixels, unsigned cpus)
{
    constexpr long long kPixelsPerThread = 400'000;
    if (cpus <= 2 || framePixels <= 0)
        return 0;
    const long long wanted = (framePixels + kPixelsPerThread - 1) / kPixelsPerThread;
    return static_cast<unsigned>(std::clamp<long long>(wanted, 2, cpus));
}

std::vector<char*> environmentForChildren()
{
    const std::vector<std::string>& own = ownVariables();
    std::vector<char*> variables;
    for (char** entry = environ; entry && *entry; ++entry) {
        if (std::find(own.begin(), own.end(), *entry) == own.end())
            variables.push_back(*entry);
    }
    variables.push_back(nullptr);
    return variables;
}

void setGlContextAttributes()
{
    applyGlContextAttributes();
}

void* makeGlContext(void* window)
{
    SDL_GLContext context = SDL_GL_CreateContext(static_cast<SDL_Window*>(window));
    if (context)
        ++g_contextsMade;
    return context;
}

int glContextsMade() { return g_contextsMade; }

void parkGlSurface(void* window, void* context)
{
    ParkedSurface& surface = parked();
    if (surface.window || !window || !context) {
        ParkedSurface extra{static_cast<SDL_Window*>(window), static_cast<SDL_GLContext>(context), nullptr};
        return; // destroyed on leaving
    }
    surface.video = new VideoSubsystem();
    surface.window = static_cast<SDL_Window*>(window);
    surface.context = static_cast<SDL_GLContext>(context);
    SDL_GL_MakeCurrent(surface.window, nullptr);
    SDL_HideWindow(surface.window);
}

bool takeParkedGlSurface(void*& window, void*& context)
{
    ParkedSurface& surface = parked();
    if (!surface.window)
        return false;
    window = surface.window;
    context = surface.context;
    // The taker holds its own video subsystem; ours goes with the surface.
    delete surface.video;
    surface.window = nullptr;
    surface.context = nullptr;
    surface.video = nullptr;
    return true;
}

VideoSubsystem::VideoSubsystem()
{
    m_ok = startVideoSubsystem(&m_error);
}

VideoSubsystem::~VideoSubsystem()
{
    if (m_ok)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void setDisplayOverride(const DisplayInfo* info) { g_display = info; }

bool currentDisplayMode(DisplayMode& mode)
{
    if (g_display) {
        if (g_display->readable)
            mode = g_display->current;
        return g_display->readable;
    }
    VideoSubsystem video;
    SDL_DisplayMode m;
    if (!video.ok() || SDL_GetCurrentDisplayMode(0, &m) != 0)
        return false;
    mode = toMode(m);
    return true;
}

std::vector<DisplayMode> displayModes()
{
    if (g_display)
        return g_display->modes;
    VideoSubsystem video;
    std::vector<DisplayMode> modes;
    if (!video.ok())
        return modes;
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(0, i, &m) == 0 && m.w > 0 && m.h > 0)
            modes.push_back(toMode(m));
    }
    return modes;
}

std::string clipboardText()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return g_privateClipboard;
    if (!SDL_HasClipboardText())
        return {};
    char* text = SDL_GetClipboardText();
    std::string result = text ? text : "";
    SDL_free(text);
    return result;
}

bool setClipboardText(const std::string& text)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        g_privateClipboard = text;
        return true;
    }
    return SDL_SetClipboardText(text.c_str()) == 0;
}

} // namespace kv::host
