// The start-up floor: the least an SDL2 + OpenGL program on this machine does to
// present one frame, with the game window's flags, GL attributes and video driver
// (SDL's choice, or SDL_VIDEODRIVER): start the video subsystem, make a window and
// its context, clear and present once. It prints when each step ended, counted from
// the launcher's stamp (KAVRIN_LAUNCH_TIME, seconds since the epoch as bash's
// $EPOCHREALTIME writes them, taken just before the program was started) or, without
// one, from the process's creation as the kernel records it (10 ms ticks). The game
// counts its own start the same way, so `scripts/startup-times.sh` can set the two
// side by side.
//
// Output, one line a step, the same shape as the game's start-up trace:
//   startup <step> <length ms>  (until <ms since start> ms)
// and at the end "First frame shown N ms after start." as the game writes it.
//
// With the argument --picture the frame also shows one picture as the game's first
// frame does: a 360 x 200 texture with translucent texels, blended over the clear
// through the fixed-function pipeline. The software rasteriser compiles its pixel
// code at a program's first textured draw, which the clear alone never asks for.
//
// GL functions come through SDL_GL_GetProcAddress: the program links SDL2 only, and
// SDL loads the GL library itself, as it does for the game.
#include "host/GlAttributes.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

double clockMs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

// Realtime milliseconds of the launcher's stamp; 0 when there is none. bash writes
// the fraction with the locale's decimal mark, so a comma counts as a point.
double launchStampMs()
{
    const char* text = std::getenv("KAVRIN_LAUNCH_TIME");
    if (!text || !*text)
        return 0;
    std::string stamp = text;
    for (char& c : stamp)
        if (c == ',')
            c = '.';
    char* end = nullptr;
    const double seconds = std::strtod(stamp.c_str(), &end);
    return end && *end == '\0' && seconds > 0 ? seconds * 1e3 : 0;
}

// Milliseconds since the process's creation as /proc records it (CLOCK_BOOTTIME,
// truncated to the kernel's 10 ms tick); negative when it cannot be read.
double ageFromProc()
{
    std::ifstream stat("/proc/self/stat");
    std::string text;
    std::getline(stat, text);
    const size_t close = text.rfind(')');
    const long ticks = sysconf(_SC_CLK_TCK);
    if (close == std::string::npos || ticks <= 0)
        return -1;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    for (int i = 0; i < 20 && fields >> field; ++i) {
    }
    return clockMs(CLOCK_BOOTTIME) - std::strtod(field.c_str(), nullptr) * 1e3 / double(ticks);
}

// The start on the monotonic clock.
double g_start = 0;
double g_last = 0;

void step(const char* name)
{
    const double now = clockMs(CLOCK_MONOTONIC);
    std::fprintf(stderr, "startup %-32s %8.1f ms  (until %d ms)\n", name, now - g_last, int(now - g_start));
    g_last = now;
}

// Without a session bus, SDL's first bus call would launch a bus daemon; the game
// points the address at nothing, and so does the floor.
void avoidBusAutolaunch()
{
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null", 0);
}


using ClearColorFn = void (*)(float, float, float, float);
using ClearFn = void (*)(unsigned);
using FinishFn = void (*)();
constexpr unsigned kColorBufferBit = 0x00004000;

// One translucent picture, drawn as the game draws a sprite: client arrays, a
// triangle fan, the texture modulated by the vertices' colour, alpha blending.
bool drawPicture()
{
    struct Gl {
        void (*genTextures)(GLsizei, GLuint*);
        void (*bindTexture)(GLenum, GLuint);
        void (*texParameteri)(GLenum, GLenum, GLint);
        void (*texImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
        void (*enable)(GLenum);
        void (*blendFunc)(GLenum, GLenum);
        void (*matrixMode)(GLenum);
        void (*loadIdentity)();
        void (*ortho)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble);
        void (*enableClientState)(GLenum);
        void (*vertexPointer)(GLint, GLenum, GLsizei, const void*);
        void (*colorPointer)(GLint, GLenum, GLsizei, const void*);
        void (*texCoordPointer)(GLint, GLenum, GLsizei, const void*);
        void (*drawArrays)(GLenum, GLint, GLsizei);
    } gl{};
    const auto load = [](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(SDL_GL_GetProcAddress(name));
        return function != nullptr;
    };
    if (!load(gl.genTextures, "glGenTextures") || !load(gl.bindTexture, "glBindTexture") ||
        !load(gl.texParameteri, "glTexParameteri") || !load(gl.texImage2D, "glTexImage2D") ||
        !load(gl.enable, "glEnable") || !load(gl.blendFunc, "glBlendFunc") || !load(gl.matrixMode, "glMatrixMode") ||
        !load(gl.loadIdentity, "glLoadIdentity") || !load(gl.ortho, "glOrtho") ||
        !load(gl.enableClientState, "glEnableClientState") || !load(gl.vertexPointer, "glVertexPointer") ||
        !load(gl.colorPointer, "glColorPointer") || !load(gl.texCoordPointer, "glTexCoordPointer") ||
        !load(gl.drawArrays, "glDrawArrays"))
        return false;
    constexpr int kPictureWidth = 360, kPictureHeight = 200;
    std::vector<uint32_t> texels(size_t(kPictureWidth) * kPictureHeight);
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x)
            texels[size_t(y) * kPictureWidth + x] = uint32_t(((x + y) & 0xFF) << 24) | uint32_t(x & 0xFF) << 16 |
                                                   uint32_t(y & 0xFF) << 8 | 0x40u;
    GLuint texture = 0;
    gl.genTextures(1, &texture);
    gl.bindTexture(GL_TEXTURE_2D, texture);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kPictureWidth, kPictureHeight, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                  texels.data());
    gl.enable(GL_TEXTURE_2D);
    gl.enable(GL_BLEND);
    gl.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.matrixMode(GL_PROJECTION);
    gl.loadIdentity();
    gl.ortho(0, kWidth, kHeight, 0, -1, 1);
    gl.matrixMode(GL_MODELVIEW);
    gl.loadIdentity();
    struct Vertex {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    const float left = float(kWidth - kPictureWidth) / 2, top = float(kHeight - kPictureHeight) / 2;
    const float right = left + kPictureWidth, bottom = top + kPictureHeight;
    const Vertex quad[4] = {{left, top, 0, 0xFFFFFFFF, 0, 0},
                            {right, top, 0, 0xFFFFFFFF, 1, 0},
                            {right, bottom, 0, 0xFFFFFFFF, 1, 1},
                            {left, bottom, 0, 0xFFFFFFFF, 0, 1}};
    gl.enableClientState(GL_VERTEX_ARRAY);
    gl.enableClientState(GL_COLOR_ARRAY);
    gl.enableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.vertexPointer(3, GL_FLOAT, sizeof(Vertex), &quad[0].x);
    gl.colorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(Vertex), &quad[0].colour);
    gl.texCoordPointer(2, GL_FLOAT, sizeof(Vertex), &quad[0].u);
    gl.drawArrays(GL_TRIANGLE_FAN, 0, 4);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const bool picture = argc > 1 && std::strcmp(argv[1], "--picture") == 0;
    const double monotonic = clockMs(CLOCK_MONOTONIC);
    const double stamp = launchStampMs();
    const double procAge = ageFromProc();
    const double stampAge = stamp > 0 ? clockMs(CLOCK_REALTIME) - stamp : -1;
    const bool useStamp = stampAge >= 0 && stampAge < 60e3;
    g_start = monotonic - (useStamp ? stampAge : procAge);
    g_last = g_start;
    // How far apart the two possible origins lie (the stamp -1 when there is none).
    std::fprintf(stderr, "start clock: creation %.1f stamp %.1f ms before main; counted from the %s\n", procAge,
                 stampAge, useStamp ? "stamp" : "creation");
    step("program-loading");

    avoidBusAutolaunch();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "video start failed: %s\n", SDL_GetError());
        return 1;
    }
    step("video-start");

    // The game's hardware check makes its window and context so; with GLX, SDL loads
    // the GL driver already when it picks the window's visual.
    kv::host::applyGlContextAttributes();
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (!window) {
        std::fprintf(stderr, "window failed: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        std::fprintf(stderr, "context failed: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_MakeCurrent(window, context);
    SDL_GL_SetSwapInterval(0);
    step("window-and-context");

    const auto clearColor = reinterpret_cast<ClearColorFn>(SDL_GL_GetProcAddress("glClearColor"));
    const auto clear = reinterpret_cast<ClearFn>(SDL_GL_GetProcAddress("glClear"));
    const auto finish = reinterpret_cast<FinishFn>(SDL_GL_GetProcAddress("glFinish"));
    if (!clearColor || !clear || !finish) {
        std::fprintf(stderr, "GL functions missing\n");
        return 1;
    }
    SDL_ShowWindow(window);
    step("show-window");

    // Shown once presented and finished: with SDL's offscreen driver the swap only
    // queues the frame, and the rasteriser draws it in the finish.
    clearColor(0.2f, 0.3f, 0.4f, 1);
    clear(kColorBufferBit);
    if (picture && !drawPicture()) {
        std::fprintf(stderr, "GL functions missing\n");
        return 1;
    }
    SDL_GL_SwapWindow(window);
    finish();
    std::fprintf(stderr, "First frame shown %d ms after start.\n", int(clockMs(CLOCK_MONOTONIC) - g_start));

    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
