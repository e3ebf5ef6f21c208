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

#include "host/gpu/GpuDevice.h"

class HardwareCheck {
public:
    HardwareCheck() = default;
    virtual ~HardwareCheck();
    HardwareCheck(const HardwareCheck&) = delete;
    HardwareCheck& operator=(const HardwareCheck&) = delete;

    // The checks in order; false after showing the message of the first failure.
    bool run();
    // The text key of the failure `run` met, empty after a pass.
    [[nodiscard]] const std::string& failure() const { return m_failure; }

    kv::gpu::Caps caps;
    std::unique_ptr<kv::gpu::Api> d3d;
    std::unique_ptr<kv::gpu::Library> library;
    std::shared_ptr<kv::gpu::Device> device;

private:
    bool fail(const char* key);
    bool testDevice();
    bool renderTest();

    std::string m_failure;
};

namespace QZ2::Platform {
// Runs a HardwareCheck and releases what it made; the verdict.
bool checkHardware();
} // namespace QZ2::Platform
