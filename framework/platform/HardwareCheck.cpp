#include "framework/platform/HardwareCheck.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include "framework/core/BasicProperties.h"
#include "framework/core/Platform.h"
#include "host/StartupTrace.h"
#include "host/System.h"

using namespace kv::gpu;

namespace {

using DisplayFound = HardwareCheck::DisplayFound;

constexpr int kMinimumTextureSize = 1024;
constexpr int kModesSearched = 1000;
constexpr int kTestSize = 1024;
// About what the device and the render test take from the heap: four buffers of
// kTestSize squared texels (two of them the GL driver's copies) and the driver's
// first draw.
constexpr size_t kWarmHeapBytes = size_t(24) << 20;

// SDL's "dummy" driver draws nowhere; without a display SDL falls back to its
// invisible "offscreen" driver, which counts only when chosen on purpose. No
// display at all is not a missing driver: the player is told which it is. What
// the check is to log about it goes to `line`.
DisplayFound findDisplay(std::string& line)
{
    if (std::string error; !kv::host::startVideoSubsystem(&error)) {
        line = "Error: the video driver did not start: " + error + "\n";
        return DisplayFound::NoDisplay;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    SDL_DisplayMode mode;
    if (std::string why; !kv::host::hasVisibleDisplay(&why)) {
        line = "Error: " + why + "\n";
        return DisplayFound::NoDisplay;
    }
    return driver && std::strcmp(driver, "dummy") != 0 && SDL_GetCurrentDisplayMode(0, &mode) == 0
               ? DisplayFound::Yes
               : DisplayFound::NoDriver;
}

// What each failure means, for data sets that do not word it themselves.
std::string defaultText(const std::string& key)
{
    if (key == "CTEXT_ERROR_NO_DISPLAY")
        return "No display was found to show the game on.";
    if (key == "CTEXT_ERROR_NO_DRIVER")
        return "The display has no driver that can show the game.";
    if (key == "CTEXT_ERROR_WRONG_DIRECTX")
        return "The graphics library could not be loaded.";
    return "The graphics device cannot draw what the game needs.";
}

// The first steps done ahead (prepare), until the check takes them. Main thread.
std::optional<HardwareCheck::Ahead> g_ahead;

} // namespace

HardwareCheck::~HardwareCheck()
{
    device.reset();
    d3d.reset();
    library.reset();
}

bool HardwareCheck::fail(const char* key)
{
    m_failure = key;
    std::string text;
    if (QZ2::BasicProperties::instance)
        text = QZ2::BasicProperties::instance->getString(key);
    // Never an empty box: without the data's text, say what failed and name the key.
    if (text.empty())
        text = defaultText(key) + " (" + key + ")";
    QZ2::Platform::showMessageBox(text, "Error");
    return false;
}

void HardwareCheck::prepare()
{
    Ahead ahead;
    ahead.warmHeap = std::make_unique<kv::host::HeapWarmer>(kWarmHeapBytes);
    {
        const kv::host::StartupStep step("video-start");
        ahead.display = findDisplay(ahead.displayLine);
    }
    if (ahead.display == DisplayFound::Yes) {
        ahead.library = loadLibrary();
        ahead.loaded = true;
        if (CreateApiFunction create = ahead.library ? ahead.library->findCreateFunction() : nullptr) {
            const kv::host::StartupStep step("window-and-context");
            ahead.d3d = create(kInterfaceVersion);
            ahead.created = true;
        }
    }
    g_ahead = std::move(ahead);
}

void HardwareCheck::dropPrepared()
{
    if (!g_ahead)
        return;
    g_ahead->warmHeap.reset();
    // The interface before the module that made it.
    g_ahead->d3d.reset();
    g_ahead->library.reset();
    g_ahead.reset();
}

bool HardwareCheck::run()
{
    Ahead ahead;
    if (g_ahead) {
        ahead = std::move(*g_ahead);
        g_ahead.reset();
        // Given back now, the warmed stretch is where the device and the test's buffers go.
        ahead.warmHeap.reset();
    } else {
        const kv::host::StartupStep step("video-start");
        ahead.display = findDisplay(ahead.displayLine);
    }
    if (!ahead.displayLine.empty())
        QZ2::Platform::debugLog("", ahead.displayLine);
    if (ahead.display == DisplayFound::NoDisplay)
        return fail("CTEXT_ERROR_NO_DISPLAY");
    if (ahead.display == DisplayFound::NoDriver)
        return fail("CTEXT_ERROR_NO_DRIVER");
    library = ahead.loaded ? std::move(ahead.library) : loadLibrary();
    if (!library)
        return fail("CTEXT_ERROR_WRONG_DIRECTX");
    if (ahead.created)
        d3d = std::move(ahead.d3d);
    if (!testDevice(ahead.created))
        return fail("CTEXT_ERROR_NO_HARDWARESUPPORT");
    bool rendered = false;
    {
        const kv::host::StartupStep step("render-test");
        rendered = renderTest();
    }
    if (!rendered)
        return fail("CTEXT_ERROR_NO_HARDWARESUPPORT");
    return true;
}

bool HardwareCheck::testDevice(bool created)
{
    if (!created) {
        CreateApiFunction create = library->findCreateFunction();
        if (!create)
            return false;
        // The interface opens the window and GL context the game window takes over.
        const kv::host::StartupStep step("window-and-context");
        d3d = create(kInterfaceVersion);
    }
    if (!d3d || !d3d->getCaps(caps))
        return false;
    bool has32Bits = false;
    for (const DisplayMode& mode : d3d->displayModes(kModesSearched))
        has32Bits = has32Bits || mode.bitsPerPixel == 32;
    if (!has32Bits)
        return false;
    if (caps.maxTextureWidth < kMinimumTextureSize || caps.maxTextureHeight < kMinimumTextureSize)
        return false;
    DisplayMode display;
    if (!d3d->getDisplayMode(display))
        return false;
    PresentParameters parameters;
    parameters.backBufferWidth = display.width > 0 ? display.width : kTestSize;
    parameters.backBufferHeight = display.height > 0 ? display.height : kTestSize;
    parameters.backBufferFormat = display.format;
    parameters.windowed = true;
    parameters.waitForVerticalSync = false;
    device = d3d->createDevice(parameters, CreateSoftwareVertexProcessing);
    if (!device)
        return false;
    if (!d3d->canRenderToTexture(Format::ARGB8, display.format))
        return false;
    setTwoDimensionalStates(*device);
    return device->clear(0) == Result::Ok;
}

bool HardwareCheck::renderTest()
{
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    device->setTransform(TransformKind::World, Matrix4::identity());
    device->setTransform(TransformKind::View, Matrix4::identity());
    device->setTransform(TransformKind::Projection, Matrix4::orthographic(kTestSize, kTestSize, -2.0f, 10.0f));

    auto target = device->createTexture(kTestSize, kTestSize, UsageRenderTarget, Format::ARGB8, Pool::Default);
    if (!target)
        return false;
    auto targetSurface = target->surfaceLevel0();
    auto system = device->createOffscreenPlainSurface(kTestSize, kTestSize, Format::ARGB8);
    if (!system)
        return false;
    LockedRect rect;
    if (!system->lock(rect, LockNone) || !system->unlock())
        return false;
    if (device->updateSurface(*system, *targetSurface) != Result::Ok)
        return false;

    auto managed = device->createTexture(kTestSize, kTestSize, UsageNone, Format::ARGB8, Pool::Managed);
    if (!managed || !managed->lock(rect, LockNone) || !managed->unlock())
        return false;
    managed->addDirtyRect();

    auto vertices = device->createVertexBuffer(4 * sizeof(Vertex), UsageDynamic | UsageWriteOnly |
                                                                        UsageSoftwareProcessing);
    if (!vertices)
        return false;
    auto* v = static_cast<Vertex*>(vertices->lock(LockDiscard));
    if (!v)
        return false;
    const float far = kTestSize - 0.5f;
    v[0] = {-0.5f, -0.5f, 0, 1, 0xAAFFFFFF, 0, 0};
    v[1] = {far, -0.5f, 0, 1, 0xAAFFFFFF, 1, 0};
    v[2] = {-0.5f, far, 0, 1, 0xAAFFFFFF, 0, 1};
    v[3] = {far, far, 0, 1, 0xAAFFFFFF, 1, 1};
    if (!vertices->unlock())
        return false;
    if (device->setRenderTarget(targetSurface) != Result::Ok || device->beginScene() != Result::Ok)
        return false;
    device->setTexture(managed);
    device->setStreamSource(vertices, sizeof(Vertex));
    // The test's picture is all transparent: a device that leaves out what could
    // not change the target would leave the driver's drawing untested. Drawn as
    // asked, it also has the driver compile the code the first frame's sprite
    // draws with.
    device->allowShortcuts(false);
    const bool drawn = device->drawPrimitive(Primitive::TriangleStrip, 0, 2) == Result::Ok;
    device->allowShortcuts(true);
    if (device->endScene() != Result::Ok || !drawn)
        return false;
    target->addDirtyRect();
    const bool readBack = device->getRenderTargetData(*targetSurface, *system) == Result::Ok;
    device->setTexture(nullptr);
    device->setStreamSource(nullptr, 0);
    device->setRenderTarget(device->getBackBuffer());
    return readBack;
}

namespace QZ2::Platform {

void prepareHardwareCheck() { HardwareCheck::prepare(); }

void dropPreparedHardwareCheck() { HardwareCheck::dropPrepared(); }

bool checkHardware()
{
    HardwareCheck check;
    const bool verdict = check.run();
    check.device.reset();
    check.d3d.reset();
    check.library.reset();
    return verdict;
}

} // namespace QZ2::Platform
