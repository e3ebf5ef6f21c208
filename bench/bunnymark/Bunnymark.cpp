// The bunnymark: N sprites of one 32 x 32 soft-alpha picture move and bounce in
// an 800 x 600 window; every frame clears, draws them all and presents. Four
// ways of drawing the same frames run alternately in one process, so that a
// shared or noisy machine slows them alike and their ratios stay meaningful:
//
//   context  the drawing context: each sprite's settings handed over and its image
//            drawn, as a drawable does
//   tree     sprites in the game tree, ticked (each moves in its own update) and
//            drawn by the render walk
//   device   the quads written straight into the device's buffers, one draw call
//            per buffer pair
//   raw      no framework at all: the same quads written into a plain GL buffer
//            object (indices written once) and drawn with one glDrawElements
//            into the window, the floor the device mode is measured against
//
// Indices are 16-bit, so one pass's buffers hold a limited number of quads
// (16,383 with the renderer's largest buffers). Above that the context and tree
// modes draw in several passes a frame (the earlier passes' ends then count as
// submission) and the device mode fills further buffer pairs of its own, one draw
// call each; up to kMaxSprites sprites. The raw mode takes them all in one draw
// (32-bit indices past 16-bit ones' reach).
//
// Per mode and sprite count it reports main-thread CPU per frame, split into the
// submission part (moving the sprites and filling the buffers, up to the end of
// the pass) and the device part (the end of the pass, the draws and the present),
// wall time per frame (the present waits for the rasteriser), draw calls and
// main-thread page faults per frame, and the peak resident memory of the mode's run.
//
//   bench_bunnymark [--sprites 1000,10000] [--frames 60] [--warmup 10] [--rounds 3]
//                   [--modes context,tree,device,raw] [--malloc-tuned] [--raw-packed]
//
// --sprites takes counts from 1 to 50,000; any other is an error (exit 2).
// --modes runs only the named modes (for a profiler; ratios then mean nothing);
// --malloc-tuned sets the allocator's mmap and trim thresholds at start, as the
// GL device now does when it is made (for comparing builds from before that);
// --raw-packed has the raw mode draw from 20-byte vertices (x, y, RGBA bytes, u, v:
// the layout the other engine's batches use) instead of the device's 28 bytes, to
// see what a smaller vertex saves the driver.
//
// Run it under SDL's offscreen driver (SDL_VIDEODRIVER=offscreen) or a virtual X
// server; it draws with whatever GL the context gets (Mesa llvmpipe here).
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/SmartPtr.h"
#include "framework/platform/TaskManager.h"
#include "framework/render/Graphics.h"
#include "framework/render/Image.h"
#include "framework/render/ImageDataD3D.h"
#include "framework/render/ImageFrame.h"
#include "framework/render/ImageManager.h"
#include "framework/render/RendererD3D.h"
#include "framework/render/VertexBufferD3D.h"
#include "framework/scene/FrameTasks.h"
#include "framework/scene/Sprite.h"
#include "framework/scene/TaskRender.h"
#include "host/GlAttributes.h"
#include "host/gpu/GpuDevice.h"

namespace {

using namespace QZ2;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kSide = 32;
constexpr float kGravity = 0.5f;
constexpr int kMaxSprites = 50000;

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Page faults of the calling thread so far (the kernel's minor and major ones).
long threadFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

double wallMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Peak resident memory since the last reset, in MiB.
void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double peakMemoryMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// The motion every mode shares: fall, bounce off the floor and the walls.
struct Motion {
    float x = 0, y = 0, vx = 0, vy = 0;

    void step()
    {
        x += vx;
        y += vy;
        vy += kGravity;
        if (x > kWidth - kSide) {
            vx = -vx;
            x = kWidth - kSide;
        } else if (x < 0) {
            vx = -vx;
            x = 0;
        }
        if (y > kHeight - kSide) {
            vy *= -0.85f;
            y = kHeight - kSide;
        } else if (y < 0) {
            vy = 0;
            y = 0;
        }
    }
};

std::vector<Motion> startingMotions(int count)
{
    std::vector<Motion> motions(static_cast<size_t>(count));
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    for (Motion& m : motions) {
        m.x = next() * (kWidth - kSide);
        m.y = next() * (kHeight - kSide) * 0.5f;
        m.vx = next() * 10.0f - 5.0f;
        m.vy = next() * 5.0f;
    }
    return motions;
}

// A bare settings object placed at its motion's point.
struct Placed : GraphicsSettings {
    float getOwnerX() const override { return motion.x; }
    float getOwnerY() const override { return motion.y; }
    Motion motion;
};

// A sprite in the game tree that moves itself in its own update.
class Bunny : public Sprite {
public:
    Bunny(const Motion& start, Image* image) : Sprite(start.x, start.y, image), motion(start) {}
    void update(int32_t) override
    {
        motion.step();
        setX(motion.x);
        setY(motion.y);
    }
    Motion motion;
};

// The device's vertex layout, spelled out here so that the raw mode hands GL the same bytes.
struct RawVertex {
    float x, y, z, rhw;
    uint32_t colour; // ARGB, read by GL as BGRA bytes
    float u, v;
};
static_assert(sizeof(RawVertex) == 28);

// The same vertex in 20 bytes: no z or rhw, the colour as RGBA bytes. Made from
// the same values as a RawVertex, so that one quad writer serves both.
struct PackedVertex {
    PackedVertex() = default;
    PackedVertex(float x_, float y_, float, float, uint32_t colour_, float u_, float v_)
        : x(x_), y(y_), colour(colour_), u(u_), v(v_)
    {
    }
    float x = 0, y = 0;
    uint32_t colour = 0; // only white is written: the same in either byte order
    float u = 0, v = 0;
};
static_assert(sizeof(PackedVertex) == 20);

// A sprite's quad at its motion's point: four vertices, texel centres on pixel centres.
template <class V>
void putQuad(V* v, const Motion& m)
{
    const uint32_t white = 0xFFFFFFFF;
    const float x = m.x - 0.5f, y = m.y - 0.5f;
    v[0] = {x, y, 0, 1, white, 0, 0};
    v[1] = {x + kSide, y, 0, 1, white, 1, 0};
    v[2] = {x + kSide, y + kSide, 0, 1, white, 1, 1};
    v[3] = {x, y + kSide, 0, 1, white, 0, 1};
}

struct Figures {
    double cpuSubmit = 0, cpuDevice = 0, wall = 0, peakMiB = 0, faults = 0;
    int drawCalls = 0;
    int frames = 0;
};

class Bench {
public:
    // `withRaw`: make the raw mode's context and objects (left out when the mode
    // is not run, so that the other modes' counts meet no second context).
    bool open(bool mallocTuned, bool withRaw, bool rawPacked)
    {
        if (mallocTuned) {
            // Freed blocks stay with the process: no mmap/munmap or trim per frame.
            mallopt(M_MMAP_THRESHOLD, 64 << 20);
            mallopt(M_TRIM_THRESHOLD, 256 << 20);
        }
        packed = rawPacked;
        const double start = wallMs();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
        kv::host::applyGlContextAttributes(); // the game's window: no depth or stencil buffer
        window = SDL_CreateWindow("bunnymark", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
        if (!window || !(context = SDL_GL_CreateContext(window)))
            return false;
        // The raw mode's own context on the same window: its GL state never
        // meets the device's, so neither sets up anything for the other per frame.
        if (withRaw && (!(rawContext = SDL_GL_CreateContext(window)) || SDL_GL_MakeCurrent(window, context) != 0))
            return false;
        tasks = new TaskManager();
        TaskManager::instance = tasks.get();
        ImageManager::createInstance();
        renderer = new RendererD3D();
        Renderer::instance = renderer.get();
        renderer->setVertexCount(Renderer::kMaxVertexCount);
        if (renderer->initialize(kWidth, kHeight) != 0)
            return false;
        // Quads one pass can take: the drawing context keeps one index free at the end.
        perPass = std::min(renderer->vertexBuffer->capacity / 4, (renderer->indexBuffer->capacity - 1) / 6);
        if (perPass <= 0)
            return false;
        image = renderer->createImage(kSide, kSide);
        if (!image || !image->getFirstFrame() || !paintSoftDisc(*image->getFirstFrame()->imageData))
            return false;
        std::printf("GL: %s; window and device ready in %.0f ms\n",
                    reinterpret_cast<const char*>(glGetString(GL_RENDERER)), wallMs() - start);
        return true;
    }

    void close()
    {
        if (rawContext && SDL_GL_MakeCurrent(window, rawContext) == 0) {
            dropRawObjects();
            SDL_GL_MakeCurrent(window, context);
        }
        image = nullptr;
        extraBuffers.clear();
        if (renderer)
            renderer->releaseResources();
        Renderer::instance = nullptr;
        renderer = nullptr;
        ImageManager::destroyInstance();
        TaskManager::instance = nullptr;
        tasks = nullptr;
        if (rawContext)
            SDL_GL_DeleteContext(rawContext);
        if (context)
            SDL_GL_DeleteContext(context);
        if (window)
            SDL_DestroyWindow(window);
    }

    void build(int count)
    {
        const std::vector<Motion> motions = startingMotions(count);
        placed.clear();
        for (const Motion& m : motions) {
            placed.push_back(std::make_unique<Placed>());
            placed.back()->setImageFrame(image->getFirstFrame());
            placed.back()->motion = m;
        }
        root = new GameNode("root");
        groups.clear();
        const int passes = (count + perPass - 1) / perPass;
        if (passes <= 1)
            groups.push_back(root);
        for (int p = 0; passes > 1 && p < passes; ++p) {
            groups.push_back(new GameNode("pass"));
            GameNode::addChild(groups.back().get(), root.get());
        }
        for (size_t k = 0; k < motions.size(); ++k)
            GameNode::addChild(new Bunny(motions[k], image.get()), groups[k / size_t(perPass)].get());
        // The device mode's first pass uses the renderer's buffers, the others their own.
        extraBuffers.clear();
        kv::gpu::Device& device = *renderer->device;
        for (int p = 1; p < passes; ++p) {
            const uint32_t usage = kv::gpu::UsageWriteOnly | kv::gpu::UsageDynamic;
            extraBuffers.push_back({device.createVertexBuffer(perPass * 4 * int(sizeof(kv::gpu::Vertex)), usage),
                                    device.createIndexBuffer(perPass * 6 * 2, usage)});
        }
        tick = new TaskTickUpdate(root.get(), nullptr);
        purge = new TaskPurge(root.get(), nullptr);
        raw = motions;
        bare = motions;
        if (rawContext)
            makeRawObjects(count);
    }

    Figures run(const std::string& mode, int warmup, int frames)
    {
        Figures f;
        resetPeakMemory();
        long faultsAtStart = 0;
        for (int i = 0; i < warmup + frames; ++i) {
            if (i == warmup)
                faultsAtStart = threadFaults();
            const double c0 = threadCpuMs(), w0 = wallMs();
            if (mode == "context")
                submitContext();
            else if (mode == "tree")
                submitTree();
            else if (mode == "raw")
                submitRaw();
            else
                submitDevice();
            const double c1 = threadCpuMs();
            const int calls = mode == "device" ? finishDevice() : mode == "raw" ? finishRaw() : finishContext();
            glFinish(); // the frame is on screen only when the rasteriser is done
            const double c2 = threadCpuMs(), w2 = wallMs();
            if (i < warmup)
                continue;
            f.cpuSubmit += c1 - c0;
            f.cpuDevice += c2 - c1;
            f.wall += w2 - w0;
            f.drawCalls = calls;
            ++f.frames;
        }
        f.cpuSubmit /= f.frames;
        f.cpuDevice /= f.frames;
        f.wall /= f.frames;
        f.faults = double(threadFaults() - faultsAtStart) / f.frames;
        f.peakMiB = peakMemoryMiB();
        return f;
    }

private:
    // ARGB of the picture at (x, y): a disc whose alpha falls off to its rim.
    static uint32_t softDiscTexel(int x, int y)
    {
        const float dx = float(x) - 15.5f, dy = float(y) - 15.5f;
        const float r = std::sqrt(dx * dx + dy * dy) / 16.0f;
        const auto a = uint32_t(std::clamp(1.0f - r, 0.0f, 1.0f) * 255.0f);
        return (a << 24) | 0xF0D0B0u;
    }

    static bool paintSoftDisc(ImageData& data)
    {
        if (!data.beginAccess(false))
            return false;
        auto* bits = static_cast<unsigned char*>(data.getBits());
        for (int y = 0; bits && y < kSide; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(bits + size_t(y) * size_t(data.pitch));
            for (int x = 0; x < kSide; ++x)
                row[x] = softDiscTexel(x, y);
        }
        data.endAccess();
        return bits != nullptr;
    }

    void beginPass(Graphics& g)
    {
        g.begin();
        g.reset();
        g.setColor(0x203040);
        g.clear();
    }

    // Ends a full pass without presenting and begins the next one, which draws over it.
    void nextPass(Graphics& g)
    {
        g.end();
        earlierCalls += g.lastDrawCalls;
        g.begin();
        g.reset();
    }

    void submitContext()
    {
        Graphics& g = *renderer->screenGraphics;
        earlierCalls = 0;
        beginPass(g);
        size_t k = 0;
        for (auto& p : placed) {
            if (k > 0 && k % size_t(perPass) == 0)
                nextPass(g);
            ++k;
            p->motion.step();
            p->transformDirty = true; // the owner moved
            g.drawImageOf(*p, p->motion.x, p->motion.y);
        }
    }

    void submitTree()
    {
        Graphics& g = *renderer->screenGraphics;
        tick->update(16);
        purge->update(16);
        earlierCalls = 0;
        beginPass(g);
        for (size_t p = 0; p < groups.size(); ++p) {
            if (p > 0)
                nextPass(g);
            TaskRender::renderTree(groups[p].get(), g, &TaskRender::isDrawn, &TaskRender::drawNode);
        }
    }

    int finishContext()
    {
        Graphics& g = *renderer->screenGraphics;
        if (g.end())
            renderer->present();
        return earlierCalls + g.lastDrawCalls;
    }

    struct BufferPair {
        std::shared_ptr<kv::gpu::VertexBuffer> vertices;
        std::shared_ptr<kv::gpu::IndexBuffer> indices;
    };

    // The renderer's buffers first, then the device mode's own.
    BufferPair devicePair(size_t pass) const
    {
        if (pass == 0)
            return {static_cast<VertexBufferD3D&>(*renderer->vertexBuffer).buffer,
                    static_cast<IndexBufferD3D&>(*renderer->indexBuffer).buffer};
        return extraBuffers[pass - 1];
    }

    // Sprites [first, first + count) drawn by one pass.
    int passSprites(size_t pass) const
    {
        return std::min(perPass, int(raw.size()) - int(pass) * perPass);
    }

    void submitDevice()
    {
        for (size_t pass = 0; pass <= extraBuffers.size(); ++pass)
            fillDevicePass(pass);
    }

    void fillDevicePass(size_t pass)
    {
        const BufferPair pair = devicePair(pass);
        auto* v = static_cast<kv::gpu::Vertex*>(pair.vertices->lock(kv::gpu::LockDiscard));
        auto* i = static_cast<uint16_t*>(pair.indices->lock(kv::gpu::LockDiscard));
        uint16_t first = 0;
        const auto begin = raw.begin() + std::ptrdiff_t(pass) * perPass;
        for (auto it = begin; it != begin + passSprites(pass); ++it) {
            Motion& m = *it;
            m.step();
            putQuad(v, m);
            const uint16_t quad[6] = {first, uint16_t(first + 1), uint16_t(first + 2),
                                      first, uint16_t(first + 2), uint16_t(first + 3)};
            std::memcpy(i, quad, sizeof quad);
            v += 4;
            i += 6;
            first = uint16_t(first + 4);
        }
        const int quads = passSprites(pass);
        pair.vertices->unlock(quads * 4 * int(sizeof(kv::gpu::Vertex)));
        pair.indices->unlock(quads * 6 * 2);
    }

    int finishDevice()
    {
        kv::gpu::Device& device = *renderer->device;
        renderer->setRenderTarget(renderer->screenTarget);
        device.beginScene();
        device.clear(0xFF203040);
        renderer->setBlendMode(0);
        renderer->setAlphaBlending(true);
        renderer->setTexture(image->getFirstFrame()->imageData.get());
        const size_t passes = extraBuffers.size() + 1;
        int drawn = 0; // draws the device took
        for (size_t pass = 0; pass < passes; ++pass) {
            if (passes > 1) {
                const BufferPair pair = devicePair(pass);
                device.setStreamSource(pair.vertices, int(sizeof(kv::gpu::Vertex)));
                device.setIndices(pair.indices);
            }
            const int n = passSprites(pass);
            if (device.drawIndexedPrimitive(kv::gpu::Primitive::TriangleList, 0, 0, n * 4, 0, n * 2) ==
                kv::gpu::Result::Ok)
                ++drawn;
        }
        if (passes > 1) { // the drawing context's passes expect the renderer's own
            const BufferPair own = devicePair(0);
            device.setStreamSource(own.vertices, int(sizeof(kv::gpu::Vertex)));
            device.setIndices(own.indices);
        }
        device.endScene();
        renderer->present();
        return drawn;
    }

    // The raw mode's own GL objects: a texture of the same picture, a vertex
    // buffer the frame's quads are written into, and the indices, written once.
    void makeRawObjects(int count)
    {
        SDL_GL_MakeCurrent(window, rawContext);
        dropRawObjects();
        wideIndices = count * 4 > 65536;
        glGenTextures(1, &rawTexture);
        glBindTexture(GL_TEXTURE_2D, rawTexture);
        std::vector<uint32_t> disc(size_t(kSide) * kSide);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                disc[size_t(y) * kSide + size_t(x)] = softDiscTexel(x, y);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, disc.data());
        GLuint names[2];
        glGenBuffers(2, names);
        rawVertices = names[0];
        rawIndices = names[1];
        glBindBuffer(GL_ARRAY_BUFFER, rawVertices);
        const GLsizei stride = packed ? GLsizei(sizeof(PackedVertex)) : GLsizei(sizeof(RawVertex));
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(count) * 4 * stride, nullptr, GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, rawIndices);
        const size_t indexSize = wideIndices ? 4 : 2;
        std::vector<unsigned char> indices(size_t(count) * 6 * indexSize);
        for (uint32_t q = 0; q < uint32_t(count); ++q) {
            const uint32_t quad[6] = {4 * q, 4 * q + 1, 4 * q + 2, 4 * q, 4 * q + 2, 4 * q + 3};
            for (size_t k = 0; k < 6; ++k) {
                const uint16_t narrow = uint16_t(quad[k]);
                std::memcpy(&indices[(q * 6 + k) * indexSize], wideIndices ? static_cast<const void*>(&quad[k]) : &narrow,
                            indexSize);
            }
        }
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size()), indices.data(), GL_STATIC_DRAW);
        // State that holds for every frame.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, kWidth, kHeight, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0x20 / 255.0f, 0x30 / 255.0f, 0x40 / 255.0f, 1.0f);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        if (packed) {
            glVertexPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(PackedVertex, x)));
            glColorPointer(4, GL_UNSIGNED_BYTE, stride, reinterpret_cast<const void*>(offsetof(PackedVertex, colour)));
            glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(PackedVertex, u)));
        } else {
            glVertexPointer(3, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(RawVertex, x)));
            glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, reinterpret_cast<const void*>(offsetof(RawVertex, colour)));
            glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(RawVertex, u)));
        }
        SDL_GL_MakeCurrent(window, context);
    }

    // (The raw context is current.)
    void dropRawObjects()
    {
        if (rawTexture)
            glDeleteTextures(1, &rawTexture);
        const GLuint names[2] = {rawVertices, rawIndices};
        if (rawVertices || rawIndices)
            glDeleteBuffers(2, names);
        rawTexture = rawVertices = rawIndices = 0;
    }

    void submitRaw()
    {
        SDL_GL_MakeCurrent(window, rawContext);
        void* mapped = glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY);
        if (!mapped)
            return;
        if (packed)
            writeRawQuads(static_cast<PackedVertex*>(mapped));
        else
            writeRawQuads(static_cast<RawVertex*>(mapped));
        glUnmapBuffer(GL_ARRAY_BUFFER);
    }

    template <class V>
    void writeRawQuads(V* v)
    {
        for (Motion& m : bare) {
            m.step();
            putQuad(v, m);
            v += 4;
        }
    }

    int finishRaw()
    {
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawElements(GL_TRIANGLES, GLsizei(bare.size() * 6), wideIndices ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                       nullptr);
        SDL_GL_SwapWindow(window);
        glFinish(); // the caller's finish waits on the other context
        SDL_GL_MakeCurrent(window, context);
        return 1;
    }

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    SDL_GLContext rawContext = nullptr;
    SmartPtr<TaskManager> tasks;
    SmartPtr<RendererD3D> renderer;
    SmartPtr<Image> image;
    std::vector<std::unique_ptr<Placed>> placed;
    SmartPtr<GameNode> root;
    SmartPtr<TaskTickUpdate> tick;
    SmartPtr<TaskPurge> purge;
    std::vector<Motion> raw;
    std::vector<Motion> bare; // the raw mode's
    GLuint rawTexture = 0, rawVertices = 0, rawIndices = 0;
    bool wideIndices = false;
    bool packed = false; // the raw mode's 20-byte vertices
    std::vector<SmartPtr<GameNode>> groups; // one per pass; the root itself when one pass takes all
    std::vector<BufferPair> extraBuffers;
    int perPass = 0;
    int earlierCalls = 0;
};

// A comma-separated list of sprite counts, each 1 to kMaxSprites; an empty list
// and the first entry that is not such a count are an error.
bool parseCounts(const std::string& text, std::vector<int>& counts, std::string& error)
{
    counts.clear();
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        char* end = nullptr;
        errno = 0;
        const long n = item.empty() ? 0 : std::strtol(item.c_str(), &end, 10);
        if (item.empty() || *end != '\0' || errno == ERANGE || n < 1 || n > kMaxSprites) {
            error = "--sprites: \"" + item + "\" is not a sprite count from 1 to " + std::to_string(kMaxSprites);
            return false;
        }
        counts.push_back(int(n));
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> counts{1000, 10000};
    int frames = 60, warmup = 10, rounds = 3;
    bool mallocTuned = false, rawPacked = false;
    std::string modeFilter = "context,tree,device,raw";
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        const char* value = a + 1 < argc ? argv[a + 1] : "";
        if (arg == "--sprites") {
            std::string error;
            if (!parseCounts(value, counts, error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 2;
            }
            ++a;
        }
        else if (arg == "--frames")
            frames = std::max(1, std::atoi(value)), ++a;
        else if (arg == "--warmup")
            warmup = std::max(0, std::atoi(value)), ++a;
        else if (arg == "--rounds")
            rounds = std::max(1, std::atoi(value)), ++a;
        else if (arg == "--modes")
            modeFilter = value, ++a;
        else if (arg == "--malloc-tuned")
            mallocTuned = true;
        else if (arg == "--raw-packed")
            rawPacked = true;
        else {
            std::fprintf(stderr, "usage: %s [--sprites 1000,10000] [--frames N] [--warmup N] [--rounds N] "
                                 "[--modes context,tree,device,raw] [--malloc-tuned] [--raw-packed]\n", argv[0]);
            return 2;
        }
    }
    Bench bench;
    if (!bench.open(mallocTuned, modeFilter.find("raw") != std::string::npos, rawPacked)) {
        std::fprintf(stderr, "no OpenGL window or device: %s\n", SDL_GetError());
        bench.close();
        return 1;
    }
    constexpr int kModes = 4;
    const char* modes[kModes] = {"context", "tree", "device", "raw"}; // ratios are to the device mode
    std::printf("%d rounds of %d frames after %d warm-up frames; medians of the rounds' means; CPU is the main "
                "thread's\n", rounds, frames, warmup);
    std::printf("%7s %-8s %9s %9s %9s %9s %6s %8s %8s %9s %9s %9s\n", "sprites", "mode", "cpu ms", "submit",
                "device", "frame ms", "calls", "faults", "peak MiB", "cpu/dev", "submit/dev", "frame/dev");
    for (int count : counts) {
        bench.build(count);
        std::vector<double> cpu[kModes], submit[kModes], device[kModes], wall[kModes], peak[kModes], faults[kModes];
        int calls[kModes] = {};
        for (int r = 0; r < rounds; ++r) {
            for (int k = 0; k < kModes; ++k) {
                const int m = (k + r) % kModes; // rotate the order so no mode always follows another
                if (modeFilter.find(modes[m]) == std::string::npos) {
                    for (auto* list : {&cpu[m], &submit[m], &device[m], &wall[m], &peak[m], &faults[m]})
                        list->push_back(1.0);
                    continue;
                }
                const Figures f = bench.run(modes[m], warmup, frames);
                cpu[m].push_back(f.cpuSubmit + f.cpuDevice);
                submit[m].push_back(f.cpuSubmit);
                device[m].push_back(f.cpuDevice);
                wall[m].push_back(f.wall);
                peak[m].push_back(f.peakMiB);
                faults[m].push_back(f.faults);
                calls[m] = f.drawCalls;
            }
        }
        // Ratios per round (the modes of one round ran side by side), then their median.
        for (int m = 0; m < kModes; ++m) {
            std::vector<double> cpuRatio, submitRatio, wallRatio;
            for (int r = 0; r < rounds; ++r) {
                cpuRatio.push_back(cpu[m][size_t(r)] / cpu[2][size_t(r)]);
                submitRatio.push_back(submit[m][size_t(r)] / submit[2][size_t(r)]);
                wallRatio.push_back(wall[m][size_t(r)] / wall[2][size_t(r)]);
            }
            std::printf("%7d %-8s %9.2f %9.2f %9.2f %9.2f %6d %8.0f %8.1f %9.3f %9.2f %9.3f\n", count, modes[m],
                        median(cpu[m]), median(submit[m]), median(device[m]), median(wall[m]), calls[m],
                        median(faults[m]), median(peak[m]), median(cpuRatio), median(submitRatio),
                        median(wallRatio));
        }
        std::fflush(stdout);
    }
    bench.close();
    return 0;
}
