#pragma once
// The process's one mixer and the output it plays through.
//
// The sound manager selects nothing itself: it asks for the version and the
// number of drivers, then initialises. The output is Device (SDL audio, the
// default), Null (nothing is played; a test pulls the mix by hand through
// mixer()->mix()) or None (no driver at all, so initialisation is refused).
// When the device stops (unplugged, server restarted), service() reopens it;
// the mixer's state is untouched by that, so music goes on where it was.
//
// Main thread only, except mixer(), whose pointer stays valid from init() to
// shutdown() and whose operations are thread-safe.
#include "host/audio/Mixer.h"

namespace kv::audio {

enum class Output { Device, Null, None };

// Our mixer's version, hundredths: 375 is 3.75.
inline constexpr int kVersion = 375;
int version();

// Frames of a device buffer: 1024 (23 ms at 44.1 kHz) on a device someone hears,
// 4096 on SDL's "dummy" driver, which plays into nothing.
inline constexpr int kDeviceBufferFrames = 1024;
inline constexpr int kSilentDeviceBufferFrames = 4096;
// The buffer asked of the named SDL audio driver (null: none known).
[[nodiscard]] int deviceBufferFrames(const char* driver);
// The open device's buffer in frames as SDL gave it; 0 without an open device.
[[nodiscard]] int openBufferFrames();

// The output init() opens; Device unless changed. Takes effect at the next init().
void selectOutput(Output output);
[[nodiscard]] Output selectedOutput();

// 0 when the selected output has no driver (None, or SDL audio cannot start).
[[nodiscard]] int driverCount();
// How often the device output connected to the sound server (driverCount and init share one start).
[[nodiscard]] int subsystemStarts();

// Creates the mixer (rate, channel count) and opens the selected output; false,
// with no mixer, when the output cannot be opened. A second init() closes the first.
bool init(int rate, int channels);
void shutdown();

// The mixer between init() and shutdown(), else null.
[[nodiscard]] Mixer* mixer();

// Once per frame: reopens a device that stopped. Returns false when it is down
// and could not be reopened.
bool service();

// Closes and reopens the device as if it had been lost (the Device output only).
bool reopenDevice();

} // namespace kv::audio
