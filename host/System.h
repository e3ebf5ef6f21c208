#pragma once
// Small services of the operating system: the program's version, the display's
// modes and size, and the clipboard. Main thread only.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace kv::host {

// The program's file version as two 32-bit halves: (major << 16 | minor) and
// (patch << 16 | build), compiled in from the project version.
struct FileVersion {
    uint32_t ms = 0;
    uint32_t ls = 0;
};
FileVersion fileVersion();

struct DisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int refreshRate = 0; // Hz, 0 when unknown
};

// The primary display's current mode; false when it cannot be read.
bool currentDisplayMode(DisplayMode& mode);
// Every mode the primary display offers (may be empty).
std::vector<DisplayMode> displayModes();

// Replaces what the display reports (null restores the real display): tests use
// it to stand for displays of other sizes. Not owned; main thread only.
struct DisplayInfo {
    bool readable = true; // false: the current mode cannot be read
    DisplayMode current;
    std::vector<DisplayMode> modes;
};
void setDisplayOverride(const DisplayInfo* info);

// UTF-8 text of the clipboard; empty when there is none. Without an open
// window the clipboard is private to the process.
std::string clipboardText();
bool setClipboardText(const std::string& text);

// Marks every shared library loaded so far as never to be unloaded. Called once a GL
// context exists: closing the video subsystem would otherwise unload the GL driver,
// whose own allocations then show up as leaks of unknown origin at exit. Process exit
// frees them either way.
void pinLoadedLibraries();

// Keeps freed memory in the process: large blocks are neither handed back to the
// kernel when freed nor fetched again, page fault by page fault, when next
// allocated. The GL driver allocates and frees its vertex memory for every draw;
// where page faults are dear that cost more than the whole frame's own work.
// The heap's first 512 MB (address space only) are also marked for transparent
// 2 MB pages, and every thread allocates from that heap: on a virtual machine a
// first touch of a 4 KB page can cost 15 us, so a 4 MB picture cost 15 to 20 ms
// in faults alone, against under 1 ms in 2 MB pages. Called when the application
// starts and when the graphics device is made; calling it again changes nothing.
// Does nothing under a sanitizer's allocator (see largePageHeapSupported).
void keepFreedMemoryInProcess();
// Hands the heap's free pages back to the kernel once, after a large release (the
// pictures of a screen no longer shown): kept in the process they still count as its
// resident memory. The heap's later growth faults those pages in again. Does nothing
// under a sanitizer's allocator. From its first call on the heap keeps handing back:
// see noteFreedMemory.
void returnFreedMemory();
// Counts large blocks freed in the middle of the heap (a picture's CPU copy let go
// once the driver holds it: the driver's copy was allocated first, so the hole is
// not reused). Once returnFreedMemory has been called (a day is up and the start-up's
// loads are over), every kFreedBetweenReturns counted hand the free pages back again.
// Any thread; does nothing under a sanitizer's allocator.
void noteFreedMemory(size_t bytes);
constexpr size_t kFreedBetweenReturns = size_t(4) << 20;
// A stretch of the heap whose pages a helper thread faults in while the owner's
// thread does other work, given back to the heap by release(): the blocks the
// owner allocates next are carved from pages already in place instead of waiting
// for the kernel to clear fresh ones. For work that will soon allocate about that
// much on a thread that should not wait (the hardware check's buffers, while the
// window is made). The helper stops early when released before it is through.
// Nothing under a sanitizer's allocator. One owner thread.
class HeapWarmer {
public:
    explicit HeapWarmer(size_t bytes);
    ~HeapWarmer() { release(); }
    HeapWarmer(const HeapWarmer&) = delete;
    HeapWarmer& operator=(const HeapWarmer&) = delete;

    // Stops the helper and frees the stretch; nothing the second time.
    void release();
    // Whether the helper has been through the whole stretch.
    [[nodiscard]] bool finished() const { return m_finished; }

private:
    std::thread m_helper;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    void* m_block = nullptr;
};
// False when a sanitizer's allocator stands in for glibc's.
[[nodiscard]] bool largePageHeapSupported();
// Whether the mapping that holds `block` is marked for transparent large pages.
[[nodiscard]] bool heapUsesLargePages(const void* block);

// Keeps SDL's video subsystem up while held (SDL counts the holders).
// Whether the window library drives a display a user can see. Without one it
// falls back to an invisible driver ("offscreen", "dummy"); that counts only
// when SDL_VIDEODRIVER chose it on purpose, as the tests do. Needs the video
// subsystem started; `why` says what is missing when false.
bool hasVisibleDisplay(std::string* why = nullptr);

// Milliseconds since the program was started, the dynamic loader's work included.
// A launcher that wants it exact leaves its own clock's reading, taken just before
// it started the program, in KAVRIN_LAUNCH_TIME (seconds since the epoch with a
// fraction, as bash's $EPOCHREALTIME writes them); otherwise the count starts at
// the process's creation as the kernel records it, to its 10 ms tick (so up to
// 10 ms high, and a shell's fork before the program's exec counts too).
[[nodiscard]] int millisecondsSinceStart();
// CPU time the whole process has used so far, all its threads together, in ms.
[[nodiscard]] int processCpuMilliseconds();
// Both origins as read while the program was loaded: milliseconds from the process's
// creation and from the launcher's stamp to then (-1 when unknown). The start-up
// trace shows how far apart they lie.
struct StartReadings {
    double sinceCreation = -1;
    double sinceStamp = -1;
};
[[nodiscard]] StartReadings startReadings();
// The age of such a stamp at `now` (seconds since the epoch); negative when the
// text is no number or names no moment of the last minute.
[[nodiscard]] double secondsSinceLaunchStamp(const char* stamp, double now);

// Starts SDL's video subsystem (one more holder); false with SDL's reason.
// Every start goes through here so that the window library never launches a
// message bus of its own and the software rasteriser gets its thread count
// (see the .cpp).
bool startVideoSubsystem(std::string* error = nullptr);

// Pixels of the largest display's desktop mode (0 when none can be read). Needs
// the video subsystem started.
[[nodiscard]] long long largestDisplayPixels();
// How many threads Mesa's software rasteriser should run for a process whose
// largest frame has `framePixels` pixels, on `cpus` processors; 0 leaves the
// driver's own choice (one a processor). One thread for every 400,000 pixels,
// at least two, at most one a processor.
[[nodiscard]] unsigned softwareRasteriserThreads(long long framePixels, unsigned cpus);
// The environment without what the program set for itself alone, for the
// programs it starts (null-terminated, pointing into `environ`).
[[nodiscard]] std::vector<char*> environmentForChildren();

// The window and OpenGL context of a graphics check, kept for the game window to
// take over, so that the process makes one context (and one window) only.
// `parkGlSurface` keeps them (and a video subsystem holder) until taken or the
// process ends; a second surface while one is parked is destroyed at once.
// `takeParkedGlSurface` hands them over (false when none is parked).
void parkGlSurface(void* window, void* context);
bool takeParkedGlSurface(void*& window, void*& context);
// How many OpenGL contexts this process has made.
int glContextsMade();
// Makes a context for the window and counts it; null with SDL's reason logged by the caller.
void* makeGlContext(void* window);
// The attributes every window of ours asks for its OpenGL context, set before it is made
// (the start-up floor program, bench/startup, asks for the same: keep them alike).
void setGlContextAttributes();

class VideoSubsystem {
public:
    VideoSubsystem();
    ~VideoSubsystem();
    VideoSubsystem(const VideoSubsystem&) = delete;
    VideoSubsystem& operator=(const VideoSubsystem&) = delete;
    [[nodiscard]] bool ok() const { return m_ok; }
    [[nodiscard]] const std::string& error() const { return m_error; }

private:
    bool m_ok = false;
    std::string m_error;
};

} // namespace kv::host
