#include "host/audio/AudioSystem.h"

#include <SDL.h>

#include <string_view>

namespace kv::audio {

namespace {

struct State {
    Output output = Output::Device;
    std::unique_ptr<Mixer> mixer;
    SDL_AudioDeviceID device = 0;
    bool sdlAudio = false;
    int subsystemStarts = 0;
    int bufferFrames = 0;
};

State& state()
{
    static State s;
    return s;
}

void SDLCALL fillDevice(void* userdata, Uint8* stream, int length)
{
    auto* mixer = static_cast<Mixer*>(userdata);
    mixer->mix(reinterpret_cast<std::int16_t*>(stream), length / int(2 * sizeof(std::int16_t)));
}

bool openDevice(State& s)
{
    SDL_AudioSpec want{};
    want.freq = s.mixer->outputRate();
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = Uint16(deviceBufferFrames(SDL_GetCurrentAudioDriver()));
    want.callback = fillDevice;
    want.userdata = s.mixer.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware wants.
    s.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (s.device == 0)
        return false;
    s.bufferFrames = have.samples;
    SDL_PauseAudioDevice(s.device, 0);
    return true;
}

// Started once and kept until shutdown: each start connects to the sound server anew.
bool startSubsystem(State& s)
{
    if (s.sdlAudio)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    s.sdlAudio = true;
    ++s.subsystemStarts;
    return true;
}

void closeDevice(State& s)
{
    if (s.device != 0) {
        SDL_CloseAudioDevice(s.device);
        s.device = 0;
        s.bufferFrames = 0;
    }
}

} // namespace

int version() { return kVersion; }

int deviceBufferFrames(const char* driver)
{
    // Nothing hears SDL's "dummy" output, so its delay does not matter; its thread
    // sleeps once a buffer, and each wake-up costs about as much CPU as mixing it.
    if (driver && std::string_view(driver) == "dummy")
        return kSilentDeviceBufferFrames;
    return kDeviceBufferFrames;
}

int openBufferFrames() { return state().bufferFrames; }

void selectOutput(Output output) { state().output = output; }

Output selectedOutput() { return state().output; }

int driverCount()
{
    switch (state().output) {
    case Output::None:
        return 0;
    case Output::Null:
        return 1;
    case Output::Device:
        break;
    }
    State& s = state();
    if (!startSubsystem(s))
        return 0;
    const int devices = SDL_GetNumAudioDevices(0);
    // Drivers that only know a default device report none or -1 and still play.
    return devices > 0 ? devices : 1;
}

bool init(int rate, int channels)
{
    State& s = state();
    // The device is opened again; the subsystem stays up (see driverCount).
    closeDevice(s);
    s.mixer.reset();
    if (s.output == Output::None)
        return false;
    s.mixer = std::make_unique<Mixer>(rate, channels);
    if (s.output == Output::Null)
        return true;
    if (!startSubsystem(s)) {
        s.mixer.reset();
        return false;
    }
    if (!openDevice(s)) {
        shutdown();
        return false;
    }
    return true;
}

void shutdown()
{
    State& s = state();
    closeDevice(s);
    if (s.sdlAudio) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        s.sdlAudio = false;
    }
    s.mixer.reset();
}

Mixer* mixer() { return state().mixer.get(); }

int subsystemStarts() { return state().subsystemStarts; }

bool service()
{
    State& s = state();
    if (!s.mixer || !s.sdlAudio)
        return true;
    if (s.device != 0 && SDL_GetAudioDeviceStatus(s.device) != SDL_AUDIO_STOPPED)
        return true;
    return reopenDevice();
}

bool reopenDevice()
{
    State& s = state();
    if (!s.mixer || !s.sdlAudio)
        return false;
    closeDevice(s);
    return openDevice(s);
}

} // namespace kv::audio
