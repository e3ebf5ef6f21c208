#pragma once
// The check, before the game window and the renderer exist, that this machine can
// run the renderer: a real display driver, the graphics module, a device with
// textures of at least 1024 x 1024, a 32-bit display mode, render-target textures,
// and a test drawing that really reaches a render target. On the first failure
// it shows one message box (caption "Error", text from the basic properties, or
// a plain description naming the key when the data has none) and answers false. Lives only for the check, on the main thread; the device, the
// interface and the module are released, in that order, when it ends.
#include <memory>
#include <string>

#include "host/System.h"
#include "host/gpu/GpuDevice.h"

class HardwareCheck {
public:
    HardwareCheck() = default;
    virtual ~HardwareCheck();
    HardwareCheck(const HardwareCheck&) = delete;
    HardwareCheck& operator=(const HardwareCheck&) = delete;

    // The checks in order; false after showing the message of the first failure.
    // Steps done by prepare() are taken from there, their messages given here.
    bool run();
    // Does the slow first steps ahead, showing and logging nothing: the video
    // start, the graphics module and its interface (which makes the hidden window
    // and GL context). The next run() takes them; dropPrepared() releases them
    // when no check comes. Main thread, like the check.
    static void prepare();
    static void dropPrepared();
    // The text key of the failure `run` met, empty after a pass.
    [[nodiscard]] const std::string& failure() const { return m_failure; }

    kv::gpu::Caps caps;
    std::unique_ptr<kv::gpu::Api> d3d;
    std::unique_ptr<kv::gpu::Library> library;
    std::shared_ptr<kv::gpu::Device> device;

    // What the display check found.
    enum class DisplayFound { Yes, NoDisplay, NoDriver };
    // The steps prepare() did, for run() to take.
    struct Ahead {
        DisplayFound display = DisplayFound::NoDisplay;
        std::string displayLine; // what the display check is to log
        std::unique_ptr<kv::gpu::Library> library;
        bool loaded = false; // the library was asked for (null: it failed)
        std::unique_ptr<kv::gpu::Api> d3d;
        bool created = false; // the interface was asked for (d3d null: it failed)
        // The heap the check's buffers will take, faulted in while the window is made.
        std::unique_ptr<kv::host::HeapWarmer> warmHeap;
    };

private:
    bool fail(const char* key);
    // `created`: d3d was already asked of the library.
    bool testDevice(bool created);
    bool renderTest();

    std::string m_failure;
};

namespace QZ2::Platform {
// HardwareCheck::prepare and dropPrepared.
void prepareHardwareCheck();
void dropPreparedHardwareCheck();
// Runs a HardwareCheck and releases what it made; the verdict.
bool checkHardware();
} // namespace QZ2::Platform
