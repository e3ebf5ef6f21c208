#include "host/gpu/GlDevice.h"

#include "host/DebugOutput.h"
#include "host/StartupTrace.h"
#include "host/System.h"
#include "host/WindowWatch.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <thread>
#include <utility>

namespace kv::gpu {

namespace {

// Longest a present waits for the frame before it to be drawn.
constexpr GLuint64 kFrameWaitNanoseconds = 1'000'000'000;

// The largest of `count` 16-bit indices, -1 for none.
int largestIndexOf(const uint16_t* index, int count)
{
    int i = 0;
    int largest = -1;
#if defined(__SSE2__)
    if (count >= 8) {
        // max(a, b) of unsigned 16-bit lanes is b + (a -sat b).
        __m128i best = _mm_setzero_si128();
        for (; i + 8 <= count; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(index + i));
            best = _mm_adds_epu16(_mm_subs_epu16(v, best), best);
        }
        alignas(16) uint16_t lanes[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), best);
        largest = *std::max_element(std::begin(lanes), std::end(lanes));
    }
#endif
    for (; i < count; ++i)
        largest = std::max(largest, int(index[i]));
    return largest;
}

GLenum glBlendFactor(uint32_t blend)
{
    switch (blend) {
    case BlendZero: return GL_ZERO;
    case BlendOne: return GL_ONE;
    case BlendSrcColor: return GL_SRC_COLOR;
    case BlendInvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case BlendSrcAlpha: return GL_SRC_ALPHA;
    case BlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendDestAlpha: return GL_DST_ALPHA;
    case BlendInvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case BlendDestColor: return GL_DST_COLOR;
    case BlendInvDestColor: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
    }
}

GLenum glBlendOperation(uint32_t op)
{
    switch (op) {
    case BlendOpSubtract: return GL_FUNC_SUBTRACT;
    case BlendOpRevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOpMin: return GL_MIN;
    case BlendOpMax: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

GLenum glStageSource(uint32_t arg)
{
    switch (arg) {
    case ArgTexture: return GL_TEXTURE;
    case ArgCurrent: return GL_PREVIOUS;
    default: return GL_PRIMARY_COLOR;
    }
}

// One channel of stage 0 as GL's combiner: the operation and its two sources.
void stageCombiner(uint32_t op, uint32_t arg1, uint32_t arg2, int (&out)[3])
{
    const auto a1 = static_cast<int>(glStageSource(arg1)), a2 = static_cast<int>(glStageSource(arg2));
    switch (op) {
    case StageModulate: out[0] = GL_MODULATE, out[1] = a1, out[2] = a2; break;
    case StageSelectArg2: out[0] = GL_REPLACE, out[1] = out[2] = a2; break;
    case StageDisable: out[0] = GL_REPLACE, out[1] = out[2] = GL_PREVIOUS; break;
    default: out[0] = GL_REPLACE, out[1] = out[2] = a1; break;
    }
}

// On stage 0 the stage before's colour is the vertex colour.
bool fromVertices(int source)
{
    return source == GL_PRIMARY_COLOR || source == GL_PREVIOUS;
}

// Whether a channel of the combiner multiplies the texture by the vertices.
bool modulatesTexture(const int (&channel)[3])
{
    return channel[0] == GL_MODULATE && ((channel[1] == GL_TEXTURE && fromVertices(channel[2])) ||
                                         (channel[2] == GL_TEXTURE && fromVertices(channel[1])));
}

// A channel that multiplies the texture by vertices whose channel is full (1.0,
// exactly) takes the texture alone; true when it was changed.
bool takeTextureAlone(int (&channel)[3], bool fullVertices)
{
    if (!fullVertices || !modulatesTexture(channel))
        return false;
    channel[0] = GL_REPLACE;
    channel[1] = channel[2] = GL_TEXTURE;
    return true;
}

// Whether a channel of the combiner is the texture as it is.
bool textureAlone(const int (&channel)[3])
{
    return channel[0] == GL_REPLACE && channel[1] == GL_TEXTURE;
}

// The texture alone as a fragment program in GL's assembly language (the vertices
// keep the fixed-function transform). llvmpipe's linear rasteriser takes only a
// shader whose colour is a texel fetched at an input coordinate as it is; the
// fixed-function one is never such. Not GLSL: its compiler keeps megabytes of
// built-in functions for as long as the context lives.
constexpr const char* kTexelCopy = "!!ARBfp1.0\n"
                                   "TEX result.color, fragment.texcoord[0], texture[0], 2D;\n"
                                   "END\n";

// The calls for such programs: an extension's, so looked up in the driver.
struct ProgramCalls {
    PFNGLGENPROGRAMSARBPROC gen = nullptr;
    PFNGLBINDPROGRAMARBPROC bind = nullptr;
    PFNGLPROGRAMSTRINGARBPROC string = nullptr;
    PFNGLDELETEPROGRAMSARBPROC remove = nullptr;
};
ProgramCalls programCalls;

// The program, or 0 (said on the debug output) where the driver has no such
// programs or refuses it.
GLuint loadTexelCopy()
{
    if (!SDL_GL_ExtensionSupported("GL_ARB_fragment_program"))
        return 0;
    ProgramCalls& gl = programCalls;
    gl.gen = reinterpret_cast<PFNGLGENPROGRAMSARBPROC>(SDL_GL_GetProcAddress("glGenProgramsARB"));
    gl.bind = reinterpret_cast<PFNGLBINDPROGRAMARBPROC>(SDL_GL_GetProcAddress("glBindProgramARB"));
    gl.string = reinterpret_cast<PFNGLPROGRAMSTRINGARBPROC>(SDL_GL_GetProcAddress("glProgramStringARB"));
    gl.remove = reinterpret_cast<PFNGLDELETEPROGRAMSARBPROC>(SDL_GL_GetProcAddress("glDeleteProgramsARB"));
    if (!gl.gen || !gl.bind || !gl.string || !gl.remove)
        return 0;
    GLuint program = 0;
    gl.gen(1, &program);
    gl.bind(GL_FRAGMENT_PROGRAM_ARB, program);
    gl.string(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(std::strlen(kTexelCopy)), kTexelCopy);
    GLint errorAt = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorAt);
    if (errorAt != -1) {
        const auto* why = reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
        kv::host::debugOutput(std::string("GL device: the texel-copy program was refused: ") + (why ? why : "") +
                              "\n");
        gl.remove(1, &program);
        return 0;
    }
    return program;
}

GLenum glPrimitive(Primitive type)
{
    switch (type) {
    case Primitive::LineList: return GL_LINES;
    case Primitive::LineStrip: return GL_LINE_STRIP;
    case Primitive::TriangleStrip: return GL_TRIANGLE_STRIP;
    case Primitive::TriangleFan: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

// Vertices a primitive count needs.
int verticesFor(Primitive type, int primitiveCount)
{
    switch (type) {
    case Primitive::LineList: return primitiveCount * 2;
    case Primitive::LineStrip: return primitiveCount + 1;
    case Primitive::TriangleList: return primitiveCount * 3;
    default: return primitiveCount + 2;
    }
}

// Bits per pixel of a display format; a display that does not say (SDL's
// offscreen driver) is drawn through 32-bit surfaces.
int displayBits(uint32_t format)
{
    const int bits = int(SDL_BITSPERPIXEL(format));
    return bits == 0 || bits >= 24 ? 32 : bits;
}

void drawableSize(int fallbackWidth, int fallbackHeight, int& width, int& height)
{
    width = fallbackWidth;
    height = fallbackHeight;
    if (SDL_Window* window = SDL_GL_GetCurrentWindow()) {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window, &w, &h);
        if (w > 0 && h > 0) {
            width = w;
            height = h;
        }
    }
}

// Slack allowed, in pixels or texels, where a coordinate should be whole.
constexpr float kGridSlack = 1.0f / 1024;

bool nearlyWhole(float v)
{
    return std::abs(v - std::nearbyint(v)) <= kGridSlack;
}

// Blending by these factors gives the source as it is, whatever its alpha.
bool copiesAnySource(uint32_t src, uint32_t dst, uint32_t op)
{
    return op == BlendOpAdd && src == BlendOne && dst == BlendZero;
}

// Blending by these factors gives the source as it is when its alpha is full.
bool copiesOpaqueSource(uint32_t src, uint32_t dst, uint32_t op)
{
    return op == BlendOpAdd && (src == BlendOne || src == BlendSrcAlpha) && (dst == BlendZero || dst == BlendInvSrcAlpha);
}

bool allTexelsOpaque(std::span<const uint32_t> pixels)
{
    constexpr size_t kStep = 4096; // looked at in runs, so that a translucent picture stops early
    for (size_t i = 0; i < pixels.size(); i += kStep) {
        uint32_t all = 0xFFFFFFFFu;
        const size_t end = std::min(pixels.size(), i + kStep);
        for (size_t j = i; j < end; ++j)
            all &= pixels[j];
        if ((all >> 24) != 0xFF)
            return false;
    }
    return true;
}

// The smallest box of texels whose alpha is not 0 (all 0 when none is).
std::array<int, 4> shownBoxOf(std::span<const uint32_t> pixels, int width, int height)
{
    auto row = [&](int y) { return pixels.data() + size_t(y) * size_t(width); };
    auto rowShows = [&](int y) {
        uint32_t any = 0;
        for (const uint32_t* t = row(y); t != row(y) + width; ++t)
            any |= *t;
        return (any >> 24) != 0;
    };
    int top = 0, bottom = height;
    while (top < height && !rowShows(top))
        ++top;
    if (top == height)
        return {};
    while (!rowShows(bottom - 1))
        --bottom;
    // Each row looks only at what lies outside the box so far.
    int left = width, right = 0;
    for (int y = top; y < bottom; ++y) {
        const uint32_t* t = row(y);
        for (int x = 0; x < left; ++x)
            if (t[x] >> 24) {
                left = x;
                break;
            }
        for (int x = width - 1; x >= right; --x)
            if (t[x] >> 24) {
                right = x + 1;
                break;
            }
    }
    return {left, top, right, bottom};
}

// How a managed texture's texels are handed to GL: grey texels (red, green and blue
// alike) as luminance and alpha, and opaque ones as luminance alone, which the
// driver stores in a half or a quarter of the space and samples as the same colours.
enum class TexelLayout { Bgra, LuminanceAlpha, Luminance };

size_t bytesPerTexel(TexelLayout layout)
{
    return layout == TexelLayout::Bgra ? 4 : layout == TexelLayout::LuminanceAlpha ? 2 : 1;
}

TexelLayout texelLayoutOf(std::span<const uint32_t> pixels, bool opaque)
{
    // Looked at in runs with no branch inside, which the compiler makes vector code
    // of; a coloured texel ends the look at the end of its run. The low 16 bits of
    // t ^ (t >> 8) are blue against green and green against red.
    constexpr size_t kStep = 4096;
    for (size_t i = 0; i < pixels.size(); i += kStep) {
        uint32_t differ = 0;
        const size_t end = std::min(pixels.size(), i + kStep);
        for (size_t j = i; j < end; ++j)
            differ |= pixels[j] ^ (pixels[j] >> 8);
        if ((differ & 0xFFFFu) != 0)
            return TexelLayout::Bgra;
    }
    return opaque ? TexelLayout::Luminance : TexelLayout::LuminanceAlpha;
}

// The texels in `layout`'s bytes: the grey (taken from blue) and, for luminance and
// alpha, the alpha after it.
std::vector<uint8_t> packedTexels(std::span<const uint32_t> pixels, TexelLayout layout)
{
    std::vector<uint8_t> bytes;
    if (layout == TexelLayout::Luminance) {
        bytes.resize(pixels.size());
        std::transform(pixels.begin(), pixels.end(), bytes.begin(), [](uint32_t t) { return uint8_t(t); });
    } else {
        bytes.resize(pixels.size() * 2);
        // Through plain pointers: writes through the vector's operator[] may alias its
        // own pointers, which keeps the compiler from vector code.
        uint8_t* out = bytes.data();
        const uint32_t* in = pixels.data();
        const size_t count = pixels.size();
        for (size_t i = 0; i < count; ++i) {
            out[2 * i] = uint8_t(in[i]);
            out[2 * i + 1] = uint8_t(in[i] >> 24);
        }
    }
    return bytes;
}

// The texels `packedTexels` made, as 32-bit colour again.
void unpackTexels(const std::vector<uint8_t>& bytes, TexelLayout layout, std::span<uint32_t> pixels)
{
    const bool alpha = layout == TexelLayout::LuminanceAlpha;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint32_t grey = alpha ? bytes[2 * i] : bytes[i];
        pixels[i] = (alpha ? uint32_t{bytes[2 * i + 1]} << 24 : 0xFF000000u) | grey * 0x010101u;
    }
}

} // namespace

// What a draw's own vertices allow (see `GlDevice::Shortcuts`).
struct GlDevice::Draw {
    bool texelCentres = false;   // every pixel centre samples a texel centre
    bool opaqueVertices = false; // every vertex's alpha is full
    bool whiteVertices = false;  // every vertex's red, green and blue are full
    bool unseen = false;         // blending could only keep the target
    bool fillsTarget = false;    // one colour copied onto every pixel of the target
    uint32_t colour = 0;         // the vertices' colour, where they share one
    // A quad of one colour on texel centres whose texels of alpha 0 change nothing:
    // cut to the picture's shown box once the picture is uploaded (`cutToShownTexels`).
    bool mayTrim = false;
    std::array<float, 4> quad{}; // its left, top, right and bottom, in vertex coordinates
    Vertex corner{};             // one of its corners: colour, depth and the texel shift
    bool trimmed = false;        // drawn as `trim` instead
    std::array<Vertex, 4> trim{}; // a fan over the part of the picture that shows
};

// ---- GlPixelSource ----

// Reads a managed texture back from its GL copy, on the device's thread while the
// device lives.
class GlPixelSource : public PixelSource {
public:
    bool readBack(Texture& texture) override
    {
        if (!connected || std::this_thread::get_id() != thread || !texture.glName ||
            texture.pixels().size() != size_t(texture.width()) * size_t(texture.height()))
            return false;
        glBindTexture(GL_TEXTURE_2D, texture.glName);
        const auto layout = static_cast<TexelLayout>(texture.glLayout);
        if (layout == TexelLayout::Bgra) {
            glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, texture.pixels().data());
            return true;
        }
        // GL reads luminance back into red alone: fetch the bytes as they were given.
        const bool alpha = layout == TexelLayout::LuminanceAlpha;
        std::vector<uint8_t> bytes(texture.pixels().size() * bytesPerTexel(layout));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, alpha ? GL_LUMINANCE_ALPHA : GL_LUMINANCE, GL_UNSIGNED_BYTE, bytes.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        unpackTexels(bytes, layout, texture.pixels());
        return true;
    }

    std::atomic<bool> connected{true};
    const std::thread::id thread = std::this_thread::get_id();
};

// ---- GlBufferStorage ----

class GlBufferStorage : public BufferStorage {
public:
    explicit GlBufferStorage(GlDevice* device) : device(device) {}

    unsigned char* map(Buffer& buffer, bool discard) override
    {
        return device && std::this_thread::get_id() == thread ? device->mapBuffer(buffer, discard) : nullptr;
    }
    bool unmap(Buffer& buffer, int writtenEnd) override
    {
        return device && std::this_thread::get_id() == thread && device->unmapBuffer(buffer, writtenEnd);
    }
    // Every map is of the same buffer object's storage, read and write.
    bool keepsBytes() const override { return device != nullptr; }

    GlDevice* device; // null once the device is gone
    const std::thread::id thread = std::this_thread::get_id();
};

// ---- GlDevice ----

GlDevice::GlDevice(const Caps& caps, const PresentParameters& parameters)
    : Device(caps, parameters), m_releaseQueue(std::make_shared<ReleaseQueue>()),
      m_pixelSource(std::make_shared<GlPixelSource>()), m_bufferStorage(std::make_shared<GlBufferStorage>(this))
{
    m_syncSupported = SDL_GL_ExtensionSupported("GL_ARB_sync");
    kv::host::keepFreedMemoryInProcess();
    setupContext();
}

GlDevice::~GlDevice()
{
    if (m_frameFence)
        glDeleteSync(static_cast<GLsync>(m_frameFence));
    m_pixelSource->connected = false;
    m_bufferStorage->device = nullptr;
    dropRenderTargets();
    deletePending();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (m_texelCopyProgram) {
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        programCalls.remove(1, &m_texelCopyProgram);
    }
}

void GlDevice::dropRenderTargets()
{
    forEachDefaultPoolObject([](Resource& r) {
        if (auto* texture = dynamic_cast<Texture*>(&r)) {
            if (texture->glFramebuffer)
                glDeleteFramebuffers(1, &texture->glFramebuffer);
            if (texture->glName)
                glDeleteTextures(1, &texture->glName);
            texture->glFramebuffer = 0;
            texture->glName = 0;
            texture->glBytes = 0;
        }
    });
}

void GlDevice::setupContext()
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_DITHER);
    glDisable(GL_BLEND);
    m_blendOn = false;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    m_boundArrayBuffer = m_boundElementBuffer = 0;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glActiveTexture(GL_TEXTURE0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    for (const GLenum operand : {GL_OPERAND0_RGB, GL_OPERAND1_RGB})
        glTexEnvi(GL_TEXTURE_ENV, operand, GL_SRC_COLOR);
    for (const GLenum operand : {GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA})
        glTexEnvi(GL_TEXTURE_ENV, operand, GL_SRC_ALPHA);
    m_combinerKnown = false;
    if (m_texelCopyProgram)
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
    m_texelCopyOn = false;
    SDL_GL_SetSwapInterval(m_parameters.waitForVerticalSync ? 1 : 0);
    m_statesDirty = true;
}

void GlDevice::deletePending()
{
    std::vector<unsigned> textures, framebuffers, buffers;
    size_t textureBytes = 0;
    m_releaseQueue->take(textures, framebuffers, buffers, textureBytes);
    m_deletedTextureBytes += textureBytes;
    if (!buffers.empty()) {
        glDeleteBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
        m_boundArrayBuffer = m_boundElementBuffer = 0; // GL unbinds a deleted buffer
    }
    if (!framebuffers.empty())
        glDeleteFramebuffers(static_cast<GLsizei>(framebuffers.size()), framebuffers.data());
    if (!textures.empty())
        glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
}

namespace {

// Unsized: the driver may then keep the texels in the order they are written and read
// back in (BGRA), so that an upload or a read-back is a copy; asked for GL_RGBA8 or
// GL_RGB8, the software driver swapped red and blue of every texel both ways (half of
// a picture's upload). Eight bits a channel either way.
GLint colourFormatOf(const Texture& texture)
{
    return texture.format() == Format::ARGB8 ? GL_RGBA : GL_RGB;
}

} // namespace

bool GlDevice::ensureRenderTarget(Texture& texture)
{
    if (texture.glFramebuffer)
        return true;
    if (isLost())
        return false;
    texture.releaseQueue = m_releaseQueue;
    glGenTextures(1, &texture.glName);
    glBindTexture(GL_TEXTURE_2D, texture.glName);
    const GLint internal = colourFormatOf(texture);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, texture.width(), texture.height(), 0, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    texture.glBytes = size_t(texture.width()) * size_t(texture.height()) * 4;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    std::fill(std::begin(texture.appliedSampler), std::end(texture.appliedSampler), 0u);
    glGenFramebuffers(1, &texture.glFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, texture.glFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.glName, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        glClearColor(0, 0, 0, 0);
        glDisable(GL_SCISSOR_TEST);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    bindTarget(); // back to the current target
    if (!complete) {
        glDeleteFramebuffers(1, &texture.glFramebuffer);
        glDeleteTextures(1, &texture.glName);
        texture.glFramebuffer = 0;
        texture.glName = 0;
        texture.glBytes = 0;
    }
    return complete;
}

bool GlDevice::ensureUploaded(Texture& texture)
{
    if (texture.pool() == Pool::Default)
        return ensureRenderTarget(texture);
    std::lock_guard lock(texture.mutex());
    if (texture.glName && !texture.dirty)
        return true;
    if (texture.lockedWhileHeld())
        return texture.glName != 0; // being filled elsewhere: draw what was there
    if (!texture.unpackPixels())
        return false;
    if (texture.pixels().empty()) {
        texture.dirty = false; // released after its upload: the GL copy is the picture
        return texture.glName != 0;
    }
    const bool fresh = texture.glName == 0;
    if (fresh) {
        texture.releaseQueue = m_releaseQueue;
        glGenTextures(1, &texture.glName);
        std::fill(std::begin(texture.appliedSampler), std::end(texture.appliedSampler), 0u);
    }
    glBindTexture(GL_TEXTURE_2D, texture.glName);
    const bool argb = texture.format() == Format::ARGB8;
    texture.opaqueTexels = !argb || allTexelsOpaque(texture.pixels());
    texture.shownBoxKnown = !texture.opaqueTexels;
    if (texture.shownBoxKnown)
        texture.shownBox = shownBoxOf(texture.pixels(), texture.width(), texture.height());
    const TexelLayout layout =
        argb && m_compactTexelsAllowed ? texelLayoutOf(texture.pixels(), texture.opaqueTexels) : TexelLayout::Bgra;
    const auto layoutCode = static_cast<uint8_t>(layout);
    if (layout == TexelLayout::Bgra) {
        const GLint internal = colourFormatOf(texture);
        if (fresh || texture.glLayout != layoutCode)
            glTexImage2D(GL_TEXTURE_2D, 0, internal, texture.width(), texture.height(), 0, GL_BGRA,
                         GL_UNSIGNED_INT_8_8_8_8_REV, texture.pixels().data());
        else
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture.width(), texture.height(), GL_BGRA,
                            GL_UNSIGNED_INT_8_8_8_8_REV, texture.pixels().data());
    } else {
        const bool alpha = layout == TexelLayout::LuminanceAlpha;
        const GLenum format = alpha ? GL_LUMINANCE_ALPHA : GL_LUMINANCE;
        const std::vector<uint8_t> bytes = packedTexels(texture.pixels(), layout);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1); // rows of 1 or 2 bytes a texel need not fill whole words
        if (fresh || texture.glLayout != layoutCode)
            glTexImage2D(GL_TEXTURE_2D, 0, alpha ? GL_LUMINANCE8_ALPHA8 : GL_LUMINANCE8, texture.width(),
                         texture.height(), 0, format, GL_UNSIGNED_BYTE, bytes.data());
        else
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture.width(), texture.height(), format, GL_UNSIGNED_BYTE,
                            bytes.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        ++m_compactTextures;
    }
    texture.glLayout = layoutCode;
    texture.glBytes = size_t(texture.width()) * size_t(texture.height()) * bytesPerTexel(layout);
    texture.dirty = false;
    // Exact both ways for 8-bit RGBA; the driver's copy serves every later draw.
    if (texture.format() == Format::ARGB8) {
        const size_t released = texture.releasePixels(m_pixelSource);
        m_freedPixelBytes += released;
        if (released && fresh) {
            // Until packing again is asked for, nothing looks at the list: pruned when it has doubled.
            if (m_uploadedPictures.size() >= m_uploadedPruneAt) {
                std::erase_if(m_uploadedPictures, [](const std::weak_ptr<Texture>& t) { return t.expired(); });
                m_uploadedCursor = 0;
                m_uploadedPruneAt = std::max<size_t>(2 * m_uploadedPictures.size(), 256);
            }
            m_uploadedPictures.push_back(texture.weak_from_this());
        }
    }
    return true;
}

void GlDevice::packPicturesDrawnLongAgo()
{
    const int after = presentsBeforeRepacking();
    if (after <= 0)
        return;
    const uint64_t now = presentCount();
    size_t read = 0;
    for (size_t looked = 0;
         looked < kTexturesLookedAtAPresent && read < kPixelBytesPackedAPresent && !m_uploadedPictures.empty();
         ++looked) {
        if (m_uploadedCursor >= m_uploadedPictures.size())
            m_uploadedCursor = 0;
        std::weak_ptr<Texture>& entry = m_uploadedPictures[m_uploadedCursor];
        const std::shared_ptr<Texture> texture = entry.lock();
        bool done = !texture || !texture->glName;
        if (!done && now - texture->drawnAt >= uint64_t(after)) {
            std::lock_guard lock(texture->mutex());
            if (texture->keepsPixels() || texture->packRefused()) {
                done = true; // written since its upload, or its pixels do not pack
            } else if (!texture->lockedWhileHeld() && !texture->dirty && texture->pixels().empty()) {
                texture->pixels().resize(size_t(texture->width()) * size_t(texture->height()));
                read += texture->pixels().size() * sizeof(uint32_t);
                // Not drawn for long, so no frame in flight samples it: the read-back waits for nothing.
                if (m_pixelSource->readBack(*texture) && texture->packReadBackPixels()) {
                    if (texture->glName == m_lastDrawnTexture)
                        m_lastDrawnTexture = 0;
                    glDeleteTextures(1, &texture->glName);
                    m_deletedTextureBytes += std::exchange(texture->glBytes, 0);
                    texture->glName = 0;
                } else {
                    TexelVector().swap(texture->pixels());
                }
                done = true;
            }
        }
        if (done) {
            entry = std::move(m_uploadedPictures.back()); // looked at next
            m_uploadedPictures.pop_back();
        } else {
            ++m_uploadedCursor;
        }
    }
}

bool GlDevice::bindTarget()
{
    Surface* target = renderTarget();
    if (!target)
        return false;
    if (target->kind() == Surface::Kind::BackBuffer) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        int dw = 0, dh = 0;
        drawableSize(target->width(), target->height(), dw, dh);
        const int bw = std::max(target->width(), 1), bh = std::max(target->height(), 1);
        m_viewportIsTarget = dw == bw && dh == bh;
        if (m_viewportIsTarget) {
            m_viewport[0] = m_viewport[1] = 0;
            m_viewport[2] = bw;
            m_viewport[3] = bh;
        } else {
            const double scale = std::min(double(dw) / bw, double(dh) / bh);
            m_viewport[2] = std::max(1, int(bw * scale + 0.5));
            m_viewport[3] = std::max(1, int(bh * scale + 0.5));
            m_viewport[0] = (dw - m_viewport[2]) / 2;
            m_viewport[1] = (dh - m_viewport[3]) / 2;
        }
    } else {
        Texture* texture = target->texture();
        if (!texture->glFramebuffer)
            return false;
        glBindFramebuffer(GL_FRAMEBUFFER, texture->glFramebuffer);
        m_viewport[0] = m_viewport[1] = 0;
        m_viewport[2] = texture->width();
        m_viewport[3] = texture->height();
        m_viewportIsTarget = true;
    }
    glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
    m_statesDirty = true; // the projection depends on the target
    return true;
}

Result GlDevice::setRenderTarget(std::shared_ptr<Surface> surface)
{
    if (surface && surface->kind() == Surface::Kind::TextureLevel && surface->texture()->isRenderTarget() &&
        !ensureRenderTarget(*surface->texture()))
        return isLost() ? Result::DeviceLost : Result::Failed;
    const Result result = Device::setRenderTarget(std::move(surface));
    if (result == Result::Ok)
        bindTarget();
    return result;
}

void GlDevice::setRenderState(RenderState state, uint32_t value)
{
    Device::setRenderState(state, value);
    m_statesDirty = true;
}

void GlDevice::setSamplerState(SamplerState state, uint32_t value)
{
    Device::setSamplerState(state, value);
    m_statesDirty = true;
}

void GlDevice::setTextureStageState(StageState state, uint32_t value)
{
    Device::setTextureStageState(state, value);
    m_statesDirty = true;
}

void GlDevice::applyStates()
{
    // Blending (switched on and off at each draw).
    const BlendFactors f = blendFactors();
    glBlendFuncSeparate(glBlendFactor(f.src), glBlendFactor(f.dst), glBlendFactor(f.srcAlpha),
                        glBlendFactor(f.dstAlpha));
    glBlendEquationSeparate(glBlendOperation(f.op), glBlendOperation(f.opAlpha));

    // Projection: the caller's, after the half-pixel shift, flipped for texture targets.
    Matrix4 shift = Matrix4::identity();
    shift.m[12] = 0.5f;
    shift.m[13] = 0.5f;
    const Matrix4& p = getTransform(TransformKind::Projection);
    Matrix4 m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += shift.m[r * 4 + k] * p.m[k * 4 + c];
            m.m[r * 4 + c] = sum;
        }
    if (renderTarget() && renderTarget()->kind() == Surface::Kind::TextureLevel)
        for (int r = 0; r < 4; ++r)
            m.m[r * 4 + 1] = -m.m[r * 4 + 1];
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(m.m.data());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    m_combinerKnown = false; // told again at the next textured draw, as after any change of state

    // Where that puts vertices in the window (GL's matrix is column-major).
    const float halfWidth = float(m_viewport[2]) * 0.5f, halfHeight = float(m_viewport[3]) * 0.5f;
    m_grid.scaleX = m.m[0] * halfWidth;
    m_grid.offsetX = (m.m[12] + 1) * halfWidth + float(m_viewport[0]);
    m_grid.scaleY = m.m[5] * halfHeight;
    m_grid.offsetY = (m.m[13] + 1) * halfHeight + float(m_viewport[1]);
    m_grid.scaleZ = m.m[10];
    m_grid.offsetZ = m.m[14];
    const bool flat = m.m[1] == 0 && m.m[4] == 0 && m.m[8] == 0 && m.m[9] == 0 && m.m[3] == 0 && m.m[7] == 0 &&
                      m.m[11] == 0 && m.m[15] == 1;
    auto unit = [](float scale) { return std::abs(std::abs(scale) - 1) <= 1e-6f; };
    m_grid.unitGrid = flat && unit(m_grid.scaleX) && unit(m_grid.scaleY) && nearlyWhole(m_grid.offsetX - 0.5f) &&
                      nearlyWhole(m_grid.offsetY - 0.5f);
    m_statesDirty = false;
}

std::shared_ptr<VertexBuffer> GlDevice::createVertexBuffer(int sizeInBytes, uint32_t usage)
{
    return makeBuffer<VertexBuffer>(sizeInBytes, usage, m_bufferStorage);
}

std::shared_ptr<IndexBuffer> GlDevice::createIndexBuffer(int sizeInBytes, uint32_t usage)
{
    return makeBuffer<IndexBuffer>(sizeInBytes, usage, m_bufferStorage);
}

void GlDevice::bindBuffer(Buffer& buffer, bool indices)
{
    const GLenum target = indices ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
    unsigned& bound = indices ? m_boundElementBuffer : m_boundArrayBuffer;
    if (!buffer.glName) {
        buffer.releaseQueue = m_releaseQueue;
        glGenBuffers(1, &buffer.glName);
        glBindBuffer(target, buffer.glName);
        glBufferData(target, buffer.sizeInBytes(), nullptr, GL_STREAM_DRAW);
        bound = buffer.glName;
    } else if (bound != buffer.glName) {
        glBindBuffer(target, buffer.glName);
        bound = buffer.glName;
    }
}

unsigned char* GlDevice::mapBuffer(Buffer& buffer, bool)
{
    const bool indices = dynamic_cast<IndexBuffer*>(&buffer) != nullptr;
    const GLenum target = indices ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
    bindBuffer(buffer, indices);
    // The same storage for a discard too: fresh storage every frame (orphaning)
    // cost the software rasteriser about one instruction for each byte of the
    // buffer, and the map waits for nothing there, as a draw takes its vertices
    // when it is issued.
    return static_cast<unsigned char*>(glMapBuffer(target, GL_READ_WRITE));
}

bool GlDevice::unmapBuffer(Buffer& buffer, int writtenEnd)
{
    auto* indexBuffer = dynamic_cast<IndexBuffer*>(&buffer);
    bindBuffer(buffer, indexBuffer != nullptr);
    if (indexBuffer && writtenEnd > buffer.checkedBytes) {
        // Every index must name a vertex of the buffer drawn from, or GL reads
        // past it: what was written is looked at once, here, while it is at hand.
        const auto* index = reinterpret_cast<const uint16_t*>(buffer.data());
        const int first = buffer.checkedBytes / 2, end = writtenEnd / 2;
        buffer.largestIndex = std::max(buffer.largestIndex, largestIndexOf(index + first, end - first));
        buffer.checkedBytes = end * 2;
    }
    return glUnmapBuffer(indexBuffer ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER) == GL_TRUE;
}

bool GlDevice::indicesWithin(IndexBuffer& buffer, int startIndex, int count, int vertices)
{
    std::vector<uint16_t> index(static_cast<size_t>(count));
    bindBuffer(buffer, true);
    glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, GLintptr(startIndex) * 2, GLsizeiptr(count) * 2, index.data());
    return std::all_of(index.begin(), index.end(), [&](uint16_t i) { return int(i) < vertices; });
}

void GlDevice::pointAtVertices(int firstVertex)
{
    // Offsets into the bound buffer object.
    pointAtVertices(reinterpret_cast<const unsigned char*>(size_t(firstVertex) * sizeof(Vertex)));
}

void GlDevice::pointAtVertices(const unsigned char* base)
{
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), base);
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(Vertex), base + offsetof(Vertex, colour));
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), base + offsetof(Vertex, u));
}

bool GlDevice::readyToDraw()
{
    if (isLost() || !renderTarget())
        return false;
    if (m_statesDirty)
        applyStates();
    return true;
}

bool GlDevice::linearSampling() const
{
    return getSamplerState(SamplerState::MagFilter) == FilterLinear ||
           getSamplerState(SamplerState::MinFilter) == FilterLinear;
}

GlDevice::BlendFactors GlDevice::blendFactors() const
{
    BlendFactors f;
    f.src = getRenderState(RenderState::SrcBlend);
    f.dst = getRenderState(RenderState::DestBlend);
    f.op = getRenderState(RenderState::BlendOp);
    const bool separate = getRenderState(RenderState::SeparateAlphaBlendEnable) && caps().separateAlphaBlend;
    f.srcAlpha = separate ? getRenderState(RenderState::SrcBlendAlpha) : f.src;
    f.dstAlpha = separate ? getRenderState(RenderState::DestBlendAlpha) : f.dst;
    f.opAlpha = separate ? getRenderState(RenderState::BlendOpAlpha) : f.op;
    return f;
}

bool GlDevice::blendCopiesSource(const Texture* texture, bool opaqueVertices) const
{
    if (!getRenderState(RenderState::AlphaBlendEnable))
        return false;
    const BlendFactors f = blendFactors();
    if (!copiesOpaqueSource(f.src, f.dst, f.op) || !copiesOpaqueSource(f.srcAlpha, f.dstAlpha, f.opAlpha))
        return false;
    if (copiesAnySource(f.src, f.dst, f.op) && copiesAnySource(f.srcAlpha, f.dstAlpha, f.opAlpha))
        return true;
    // The source's alpha: the vertices' alone untextured, else the stage's.
    if (!texture)
        return opaqueVertices;
    auto opaque = [&](StageState arg) {
        return getTextureStageState(arg) == ArgTexture ? texture->opaqueTexels : opaqueVertices;
    };
    switch (getTextureStageState(StageState::AlphaOp)) {
    case StageModulate: return opaque(StageState::AlphaArg1) && opaque(StageState::AlphaArg2);
    case StageSelectArg2: return opaque(StageState::AlphaArg2);
    case StageDisable: return opaqueVertices;
    default: return opaque(StageState::AlphaArg1);
    }
}

bool GlDevice::blendKeepsTargetUnderNoAlpha() const
{
    if (!getRenderState(RenderState::AlphaBlendEnable))
        return false;
    // Source alpha 0: the source counts for nothing, the target for all of itself.
    auto keeps = [](uint32_t src, uint32_t dst, uint32_t op) {
        return op == BlendOpAdd && (src == BlendSrcAlpha || src == BlendZero) &&
               (dst == BlendInvSrcAlpha || dst == BlendOne);
    };
    const BlendFactors f = blendFactors();
    return keeps(f.src, f.dst, f.op) && keeps(f.srcAlpha, f.dstAlpha, f.opAlpha);
}

bool GlDevice::quadCorners(Primitive type, IndexBuffer* indices, int startIndex, int count, int vertexCount,
                           int lowestIndex, std::array<int, 6>& corners)
{
    if (count != (type == Primitive::TriangleList ? 6 : 4) || (!indices && vertexCount != count))
        return false;
    int at[6] = {0, 1, 2, 3, 4, 5};
    if (indices) {
        uint16_t index[6];
        bindBuffer(*indices, true);
        glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, GLintptr(startIndex) * 2, GLsizeiptr(count) * 2, index);
        for (int i = 0; i < count; ++i) {
            at[i] = int(index[i]) - lowestIndex;
            if (at[i] < 0 || at[i] >= vertexCount)
                return false;
        }
    }
    corners = type == Primitive::TriangleList    ? std::array<int, 6>{at[0], at[1], at[2], at[3], at[4], at[5]}
              : type == Primitive::TriangleStrip ? std::array<int, 6>{at[0], at[1], at[2], at[1], at[2], at[3]}
                                                 : std::array<int, 6>{at[0], at[1], at[2], at[0], at[2], at[3]};
    return true;
}

bool GlDevice::uprightRectangle(const Vertex* vertex, const std::array<int, 6>& corners,
                                std::array<float, 4>& box) const
{
    // The rectangle's sides, from all six corners.
    float left = vertex[corners[0]].x, right = left, top = vertex[corners[0]].y, bottom = top;
    for (int c : corners) {
        const Vertex& v = vertex[c];
        const float depth = v.z * m_grid.scaleZ + m_grid.offsetZ;
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !(depth > -1 && depth < 1))
            return false;
        left = std::min(left, v.x), right = std::max(right, v.x);
        top = std::min(top, v.y), bottom = std::max(bottom, v.y);
    }
    // Each triangle is three of the rectangle's four corners, and the two leave
    // out opposite corners: then they share the diagonal and cover it all.
    auto corner = [&](const Vertex& v) {
        const bool onX = v.x == left || v.x == right, onY = v.y == top || v.y == bottom;
        return onX && onY ? int(v.x == right) + 2 * int(v.y == bottom) : -1;
    };
    int leftOut[2];
    for (int t = 0; t < 2; ++t) {
        int seen = 0;
        for (int k = 0; k < 3; ++k) {
            const int at = corner(vertex[corners[size_t(3 * t + k)]]);
            if (at < 0 || (seen & (1 << at)))
                return false;
            seen |= 1 << at;
        }
        leftOut[t] = std::countr_zero(unsigned(~seen & 0xF));
    }
    if (leftOut[0] + leftOut[1] != 3 || left == right || top == bottom)
        return false;
    box = {left, top, right, bottom};
    return true;
}

bool GlDevice::fillsViewport(const std::array<float, 4>& box) const
{
    // Every pixel centre strictly inside, so no rule for centres on an edge decides.
    auto spans = [](float a, float b, int from, int size) {
        return std::min(a, b) < float(from) + 0.5f && std::max(a, b) > float(from + size) - 0.5f;
    };
    return spans(box[0] * m_grid.scaleX + m_grid.offsetX, box[2] * m_grid.scaleX + m_grid.offsetX, m_viewport[0],
                 m_viewport[2]) &&
           spans(box[1] * m_grid.scaleY + m_grid.offsetY, box[3] * m_grid.scaleY + m_grid.offsetY, m_viewport[1],
                 m_viewport[3]);
}

GlDevice::Combiner GlDevice::askedCombiner() const
{
    Combiner c;
    stageCombiner(getTextureStageState(StageState::ColorOp), getTextureStageState(StageState::ColorArg1),
                  getTextureStageState(StageState::ColorArg2), c.rgb);
    stageCombiner(getTextureStageState(StageState::AlphaOp), getTextureStageState(StageState::AlphaArg1),
                  getTextureStageState(StageState::AlphaArg2), c.alpha);
    return c;
}

bool GlDevice::Combiner::alphaFromVertices() const
{
    return fromVertices(alpha[1]) || (alpha[0] == GL_MODULATE && fromVertices(alpha[2]));
}

bool GlDevice::Combiner::modulatesTextureByVertices() const
{
    return modulatesTexture(rgb) || modulatesTexture(alpha);
}

GlDevice::Draw GlDevice::lookAtDraw(Primitive type, int firstVertex, int vertexCount, IndexBuffer* indices,
                                    int startIndex, int count, int lowestIndex)
{
    Draw draw;
    // Larger draws (many sprites at once) are drawn as asked: reading them back
    // would cost more than it could save.
    constexpr int kLargestLook = 128;
    const bool triangles =
        type == Primitive::TriangleList || type == Primitive::TriangleStrip || type == Primitive::TriangleFan;
    Texture* texture = this->texture();
    const bool sampling = texture && triangles && m_grid.unitGrid && linearSampling();
    if (!m_shortcutsAllowed || vertexCount <= 0 || vertexCount > kLargestLook || count > kLargestLook * 2 ||
        firstVertex < 0)
        return draw;
    // Read back only where the vertices' colours could change what is asked of
    // the driver: where opaque vertices could leave blending off (not for a
    // picture with translucent texels, most sprites), white ones let the texture
    // alone, or transparent ones could only keep the target.
    const bool vertexAlphaDecides = !blendCopiesSource(texture, false) && blendCopiesSource(texture, true);
    const Combiner asked = texture ? askedCombiner() : Combiner{};
    const bool vertexColourDecides = texture && m_presented && asked.modulatesTextureByVertices();
    // Untextured, GL takes the vertices' colour whatever the stage says.
    const bool noAlphaDecides = blendKeepsTargetUnderNoAlpha() && (!texture || asked.alphaFromVertices());
    // A flat quad: two triangles, unblended or blended as a copy where opaque.
    const bool blendOn = getRenderState(RenderState::AlphaBlendEnable) != 0;
    const int quadCount = type == Primitive::TriangleList ? 6 : 4;
    const bool fillDecides = !texture && triangles && m_grid.unitGrid && m_viewportIsTarget && count == quadCount &&
                             vertexCount <= 6 && (!blendOn || blendCopiesSource(nullptr, true));
    if (!sampling && !vertexAlphaDecides && !vertexColourDecides && !noAlphaDecides && !fillDecides)
        return draw;
    VertexBuffer& vertexBuffer = *streamSource();
    if ((firstVertex + vertexCount) * int(sizeof(Vertex)) > vertexBuffer.sizeInBytes())
        return draw;
    Vertex vertex[kLargestLook];
    bindBuffer(vertexBuffer, false);
    glGetBufferSubData(GL_ARRAY_BUFFER, GLintptr(firstVertex) * GLintptr(sizeof(Vertex)),
                       GLsizeiptr(vertexCount) * GLsizeiptr(sizeof(Vertex)), vertex);
    draw.opaqueVertices = std::all_of(vertex, vertex + vertexCount, [](const Vertex& v) { return v.colour >> 24 == 0xFF; });
    draw.whiteVertices =
        std::all_of(vertex, vertex + vertexCount, [](const Vertex& v) { return (v.colour & 0xFFFFFF) == 0xFFFFFF; });
    draw.unseen = noAlphaDecides && std::all_of(vertex, vertex + vertexCount, [](const Vertex& v) { return v.colour >> 24 == 0; });
    if (fillDecides && !draw.unseen && (!blendOn || draw.opaqueVertices) &&
        flatQuad(type, vertex, vertexCount, indices, startIndex, count, lowestIndex, draw) &&
        fillsViewport(draw.quad)) {
        draw.fillsTarget = true;
        draw.colour = draw.corner.colour;
        return draw;
    }
    if (!sampling || draw.unseen)
        return draw;

    // Each triangle must carry the screen onto the texture one to one, without
    // turning, so that whole vertex coordinates (pixel centres) meet texel
    // centres (texel coordinates whole plus a half).
    const float width = float(texture->width()), height = float(texture->height());
    auto shiftX = [&](const Vertex& v) { return v.u * width - v.x; };
    auto shiftY = [&](const Vertex& v) { return v.v * height - v.y; };
    auto sameShift = [&](const Vertex& a, const Vertex& b) {
        return std::abs(shiftX(a) - shiftX(b)) <= kGridSlack && std::abs(shiftY(a) - shiftY(b)) <= kGridSlack;
    };
    auto onCentres = [&](const Vertex& v) { return nearlyWhole(shiftX(v) - 0.5f) && nearlyWhole(shiftY(v) - 0.5f); };
    if (indices && type == Primitive::TriangleList) {
        uint16_t index[kLargestLook * 2];
        bindBuffer(*indices, true);
        glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, GLintptr(startIndex) * 2, GLsizeiptr(count) * 2, index);
        for (int i = 0; i + 2 < count; i += 3) {
            const Vertex* corner[3];
            for (int k = 0; k < 3; ++k) {
                const int at = int(index[i + k]) - lowestIndex;
                if (at < 0 || at >= vertexCount)
                    return draw;
                corner[k] = &vertex[at];
            }
            if (!onCentres(*corner[0]) || !sameShift(*corner[0], *corner[1]) || !sameShift(*corner[0], *corner[2]))
                return draw;
        }
    } else if (!indices && type == Primitive::TriangleList) {
        for (int i = 0; i + 2 < vertexCount; i += 3)
            if (!onCentres(vertex[i]) || !sameShift(vertex[i], vertex[i + 1]) || !sameShift(vertex[i], vertex[i + 2]))
                return draw;
    } else {
        // Strips, fans and other indexed draws: one shift for every vertex.
        for (int i = 0; i < vertexCount; ++i)
            if (!onCentres(vertex[i]) || !sameShift(vertex[0], vertex[i]))
                return draw;
    }
    draw.texelCentres = true;

    // A quad of one colour whose texels of alpha 0 change nothing: the factors
    // keep the target where the picture's alpha is 0, times anything.
    const bool alphaFromTexture = asked.alpha[0] == GL_MODULATE
                                      ? asked.alpha[1] == GL_TEXTURE || asked.alpha[2] == GL_TEXTURE
                                      : asked.alpha[1] == GL_TEXTURE;
    draw.mayTrim = alphaFromTexture && blendKeepsTargetUnderNoAlpha() &&
                   flatQuad(type, vertex, vertexCount, indices, startIndex, count, lowestIndex, draw);
    return draw;
}

bool GlDevice::flatQuad(Primitive type, const Vertex* vertex, int vertexCount, IndexBuffer* indices, int startIndex,
                        int count, int lowestIndex, Draw& draw)
{
    std::array<int, 6> corners{};
    if (!quadCorners(type, indices, startIndex, count, vertexCount, lowestIndex, corners) ||
        !std::all_of(corners.begin(), corners.end(),
                     [&](int c) { return vertex[c].colour == vertex[corners[0]].colour; }) ||
        !uprightRectangle(vertex, corners, draw.quad))
        return false;
    draw.corner = vertex[corners[0]];
    return true;
}

bool GlDevice::cutToShownTexels(Draw& draw, const Texture& texture) const
{
    if (!texture.shownBoxKnown)
        return true;
    const float width = float(texture.width()), height = float(texture.height());
    // Texel coordinates are vertex coordinates shifted by whole texels and a half.
    const Vertex& first = draw.corner;
    const float sx = std::nearbyint(first.u * width - first.x - 0.5f) + 0.5f;
    const float sy = std::nearbyint(first.v * height - first.y - 0.5f) + 0.5f;
    const std::array<float, 4>& box = draw.quad;
    const float texels[4] = {box[0] + sx, box[1] + sy, box[2] + sx, box[3] + sy};
    // Past the picture's edge the sampler's addressing, not the texel there, decides.
    if (texels[0] < -kGridSlack || texels[1] < -kGridSlack || texels[2] > width + kGridSlack ||
        texels[3] > height + kGridSlack)
        return true;
    const std::array<int, 4>& shown = texture.shownBox;
    const float cut[4] = {std::max(texels[0], float(shown[0])), std::max(texels[1], float(shown[1])),
                          std::min(texels[2], float(shown[2])), std::min(texels[3], float(shown[3]))};
    if (cut[0] >= cut[2] || cut[1] >= cut[3])
        return false;
    if (cut[0] == texels[0] && cut[1] == texels[1] && cut[2] == texels[2] && cut[3] == texels[3])
        return true;
    // A side left as it was keeps its own coordinates, so its edge is the same line.
    auto corner = [&](bool right, bool bottom) {
        Vertex v = first;
        const int side = right ? 2 : 0, end = bottom ? 3 : 1;
        v.x = cut[side] == texels[side] ? box[side] : cut[side] - sx;
        v.y = cut[end] == texels[end] ? box[end] : cut[end] - sy;
        v.u = (v.x + sx) / width;
        v.v = (v.y + sy) / height;
        return v;
    };
    draw.trim = {corner(false, false), corner(true, false), corner(true, true), corner(false, true)};
    draw.trimmed = true;
    return true;
}

void GlDevice::applyCombiner(const Draw& draw)
{
    Combiner wanted = askedCombiner();
    // Not before the first present: the first frame then draws with the combiner the
    // hardware check's test already had the driver compile (a new combiner is a new
    // shader, about 15 ms of llvmpipe's compiling on the way to the first picture).
    if (m_presented) {
        // Each channel's shortcut alone, so both run when both may (no `||` cut short).
        const bool colourAlone = takeTextureAlone(wanted.rgb, draw.whiteVertices);
        const bool alphaAlone = takeTextureAlone(wanted.alpha, draw.opaqueVertices);
        if (colourAlone || alphaAlone)
            ++m_shortcuts.textureAlone;
    }
    if (m_combinerKnown && wanted == m_combiner)
        return;
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, wanted.rgb[0]);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, wanted.rgb[1]);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, wanted.rgb[2]);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, wanted.alpha[0]);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, wanted.alpha[1]);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, wanted.alpha[2]);
    m_combiner = wanted;
    m_combinerKnown = true;
}

bool GlDevice::prepareDraw(Draw& draw)
{
    if (draw.unseen) {
        ++m_shortcuts.unseen;
        return false;
    }
    if (draw.fillsTarget) {
        // Every pixel takes the colour as it is, alpha too: what a clear writes.
        clearTarget(draw.colour);
        ++m_shortcuts.cleared;
        return false;
    }
    Texture* texture = this->texture();
    const bool textured = texture && ensureUploaded(*texture);
    // The box is the one of the texels just uploaded (or of those GL still has).
    if (textured)
        texture->drawnAt = presentCount();
    if (textured && draw.mayTrim && !cutToShownTexels(draw, *texture)) {
        ++m_shortcuts.unseen;
        return false;
    }
    if (textured && texture->glName != m_lastDrawnTexture) {
        m_lastDrawnTexture = texture->glName;
        if (m_texturesPerFlush > 0 && ++m_texturesSinceFlush >= m_texturesPerFlush)
            flushFrame();
    }
    bool blend = getRenderState(RenderState::AlphaBlendEnable) != 0;
    if (blend && m_shortcutsAllowed && blendCopiesSource(textured ? texture : nullptr, draw.opaqueVertices)) {
        blend = false;
        ++m_shortcuts.unblended;
    }
    if (blend != m_blendOn) {
        if (blend)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        m_blendOn = blend;
    }
    if (textured) {
        glEnable(GL_TEXTURE_2D);
        applyCombiner(draw);
        glBindTexture(GL_TEXTURE_2D, texture->glName);
        uint32_t wanted[4] = {getSamplerState(SamplerState::MagFilter), getSamplerState(SamplerState::MinFilter),
                              getSamplerState(SamplerState::AddressU), getSamplerState(SamplerState::AddressV)};
        if (draw.texelCentres && linearSampling()) {
            wanted[0] = wanted[1] = FilterPoint;
            ++m_shortcuts.nearest;
        }
        if (!std::equal(std::begin(wanted), std::end(wanted), std::begin(texture->appliedSampler))) {
            auto filter = [](uint32_t f) { return f == FilterLinear ? GL_LINEAR : GL_NEAREST; };
            auto address = [](uint32_t a) {
                return a == AddressClamp ? GL_CLAMP_TO_EDGE : a == AddressMirror ? GL_MIRRORED_REPEAT : GL_REPEAT;
            };
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter(wanted[0]));
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter(wanted[1]));
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, address(wanted[2]));
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, address(wanted[3]));
            std::copy(std::begin(wanted), std::end(wanted), std::begin(texture->appliedSampler));
        }
        // Only one to one: scaled, llvmpipe's linear rasteriser picks other texels
        // than its shaders do. After the first present, as the texture alone: the
        // first frame keeps the shaders the start-up already had compiled.
        const bool copy = m_shortcutsAllowed && m_presented && draw.texelCentres && textureAlone(m_combiner.rgb) &&
                          textureAlone(m_combiner.alpha);
        if (useTexelCopy(copy))
            ++m_shortcuts.texelCopy;
    } else {
        glDisable(GL_TEXTURE_2D);
        useTexelCopy(false);
    }
    return true;
}

bool GlDevice::useTexelCopy(bool wanted)
{
    if (wanted && !m_texelCopyProgram && !m_texelCopyFailed) {
        m_texelCopyProgram = loadTexelCopy();
        m_texelCopyFailed = m_texelCopyProgram == 0;
    }
    const bool use = wanted && m_texelCopyProgram;
    if (use != m_texelCopyOn) {
        if (use) {
            // Bound again each time: another device on the context may have bound its own.
            programCalls.bind(GL_FRAGMENT_PROGRAM_ARB, m_texelCopyProgram);
            glEnable(GL_FRAGMENT_PROGRAM_ARB);
        } else {
            glDisable(GL_FRAGMENT_PROGRAM_ARB);
        }
        m_texelCopyOn = use;
    }
    return use;
}

Result GlDevice::clear(uint32_t argb)
{
    if (isLost())
        return Result::Ok;
    if (!renderTarget())
        return Result::InvalidCall;
    clearTarget(argb);
    return Result::Ok;
}

void GlDevice::clearTarget(uint32_t argb)
{
    glClearColor(float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f, float(argb & 0xFF) / 255.0f,
                 float(argb >> 24) / 255.0f);
    // The whole target, not just the viewport: they differ only for a letterboxed
    // back buffer, whose bars every present clears black again (and which is never
    // read back), so the same pixels are shown. A clear of less than the target is
    // a quad to the GL driver, whose shaders it compiles on first use; a whole one
    // is its fast path. The hardware check's device is letterboxed in its small
    // hidden window, and its first clear alone cost that compile.
    glClear(GL_COLOR_BUFFER_BIT);
}

Result GlDevice::drawPrimitive(Primitive type, int startVertex, int primitiveCount)
{
    const Result checked = Device::drawPrimitive(type, startVertex, primitiveCount);
    if (checked != Result::Ok)
        return checked;
    const int count = verticesFor(type, primitiveCount);
    VertexBuffer& vertexBuffer = *streamSource();
    const int available = vertexBuffer.sizeInBytes() / int(sizeof(Vertex));
    // GL draws nothing from a mapped buffer.
    if (startVertex + count > available || vertexBuffer.isLocked() || !vertexBuffer.inDeviceStorage())
        return Result::InvalidCall;
    if (!readyToDraw())
        return Result::Ok; // a lost device draws nothing and says nothing
    Draw draw = lookAtDraw(type, startVertex, count, nullptr, 0, count, 0);
    if (!prepareDraw(draw))
        return Result::Ok;
    if (draw.trimmed) {
        drawTrimmed(draw);
        return Result::Ok;
    }
    bindBuffer(vertexBuffer, false);
    pointAtVertices(0);
    glDrawArrays(glPrimitive(type), startVertex, count);
    return Result::Ok;
}

Result GlDevice::drawIndexedPrimitive(Primitive type, int baseVertex, int minIndex, int vertexCount, int startIndex,
                                      int primitiveCount)
{
    const Result checked = Device::drawIndexedPrimitive(type, baseVertex, minIndex, vertexCount, startIndex, primitiveCount);
    if (checked != Result::Ok)
        return checked;
    const int count = verticesFor(type, primitiveCount);
    IndexBuffer& indexBuffer = *indices();
    VertexBuffer& vertexBuffer = *streamSource();
    const int availableIndices = indexBuffer.sizeInBytes() / 2;
    const int availableVertices = vertexBuffer.sizeInBytes() / int(sizeof(Vertex));
    const int endBytes = (startIndex + count) * 2;
    if (startIndex + count > availableIndices || baseVertex < 0 || indexBuffer.isLocked() || vertexBuffer.isLocked() ||
        !indexBuffer.inDeviceStorage() || !vertexBuffer.inDeviceStorage())
        return Result::InvalidCall;
    // Every index must name a vertex inside the buffer: GL would read past it.
    // The indices were looked at when they were written; only when some index of
    // the buffer is too large, or these were not written through a lock, are the
    // draw's own read back.
    if ((baseVertex + indexBuffer.largestIndex >= availableVertices || endBytes > indexBuffer.checkedBytes) &&
        !indicesWithin(indexBuffer, startIndex, count, availableVertices - baseVertex))
        return Result::InvalidCall;
    if (!readyToDraw())
        return Result::Ok;
    indexBuffer.drawnBytes = std::max(indexBuffer.drawnBytes, endBytes);
    Draw draw = minIndex < 0 ? Draw{}
                             : lookAtDraw(type, baseVertex + minIndex, vertexCount, &indexBuffer, startIndex,
                                          count, minIndex);
    if (!prepareDraw(draw))
        return Result::Ok;
    if (draw.trimmed) {
        drawTrimmed(draw);
        return Result::Ok;
    }
    bindBuffer(indexBuffer, true);
    bindBuffer(vertexBuffer, false);
    pointAtVertices(baseVertex);
    glDrawRangeElements(glPrimitive(type), GLuint(std::max(minIndex, 0)),
                        GLuint(std::max(minIndex + vertexCount - 1, 0)), count, GL_UNSIGNED_SHORT,
                        reinterpret_cast<const void*>(size_t(startIndex) * 2));
    return Result::Ok;
}

void GlDevice::drawTrimmed(const Draw& draw)
{
    // From the device's own memory: the caller's buffer holds the whole quad.
    if (m_boundArrayBuffer) {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        m_boundArrayBuffer = 0;
    }
    pointAtVertices(reinterpret_cast<const unsigned char*>(draw.trim.data()));
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    ++m_shortcuts.trimmed;
}

bool GlDevice::keepsPresentedFrame() const
{
    return m_shownInWindow && !isLost() && !kv::host::windowGone() && m_shownDamage == kv::host::windowDamage();
}

void GlDevice::flushFrame()
{
    m_texturesSinceFlush = 0;
    if (!m_syncSupported) {
        glFlush();
        return;
    }
    // The fence flushes the frame. Waiting for the one before keeps at most that frame
    // queued while this one is drawn: with its rasteriser starved of time (a busy
    // machine) the driver would otherwise take frame after frame, each holding its
    // draws' memory, some hundreds of megabytes.
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (m_frameFence) {
        GLsync previous = static_cast<GLsync>(m_frameFence);
        glClientWaitSync(previous, GL_SYNC_FLUSH_COMMANDS_BIT, kFrameWaitNanoseconds);
        glDeleteSync(previous);
    }
    m_frameFence = fence;
}

Result GlDevice::present()
{
    // The driver lets go of a deleted texture's copy once the draws after its deletion
    // no longer refer to it: counted freed at the present after.
    m_freedPixelBytes += std::exchange(m_deletedTextureBytes, 0);
    deletePending();
    if (isLost())
        return Result::DeviceLost;
    Surface* back = m_backBuffer.get();
    int dw = 0, dh = 0;
    drawableSize(back->width(), back->height(), dw, dh);
    if (dw != back->width() || dh != back->height()) {
        // The bars around a letterboxed screen are black.
        const double scale = std::min(double(dw) / back->width(), double(dh) / back->height());
        const int vw = int(back->width() * scale + 0.5), vh = int(back->height() * scale + 0.5);
        const int vx = (dw - vw) / 2, vy = (dh - vh) / 2;
        auto bar = [](int x, int y, int w, int h) {
            if (w > 0 && h > 0) {
                glScissor(x, y, w, h);
                glClear(GL_COLOR_BUFFER_BIT);
            }
        };
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(0, 0, 0, 1);
        glEnable(GL_SCISSOR_TEST);
        bar(0, 0, vx, dh);
        bar(vx + vw, 0, dw - vx - vw, dh);
        bar(vx, 0, vw, vy);
        bar(vx, vy + vh, vw, dh - vy - vh);
        glDisable(GL_SCISSOR_TEST);
        bindTarget();
    }
    // A swap flushes only a window's surface; an off-screen one (and no window at
    // all) would leave every frame queued in the driver, which holds each draw's
    // vertex memory until a read-back: hundreds of megabytes within a minute.
    // A window the window system has destroyed takes no more pictures.
    const bool gone = kv::host::windowGone();
    if (!gone)
        flushFrame();
    // Packed while the rasteriser draws the frame.
    m_freedPixelBytes += packUndrawnPictures();
    packPicturesDrawnLongAgo();
    // The frame's uploads (and the packing) freed pictures' CPU copies.
    if (m_freedPixelBytes) {
        kv::host::noteFreedMemory(m_freedPixelBytes);
        m_freedPixelBytes = 0;
    }
    SDL_Window* window = gone ? nullptr : SDL_GL_GetCurrentWindow();
    m_shownInWindow = window != nullptr;
    m_shownDamage = kv::host::windowDamage();
    if (window) {
        SDL_GL_SwapWindow(window);
        m_presented = true;
        // How long a player waits for the first picture, for whoever tunes start-up.
        static bool shownOnce = false;
        if (!shownOnce) {
            shownOnce = true;
            // Shown means drawn: some drivers only queue the frame in the swap.
            glFinish();
            kv::host::debugOutput("First frame shown " + std::to_string(kv::host::millisecondsSinceStart()) +
                                  " ms after start.\n");
            kv::host::traceCpuSoFar("first-frame");
        }
    }
    return Result::Ok;
}

Result GlDevice::updateSurface(Surface& source, Surface& target)
{
    const Result checked = Device::updateSurface(source, target);
    if (checked != Result::Ok)
        return checked;
    Texture* texture = target.texture();
    if (!texture->isRenderTarget() || !ensureRenderTarget(*texture))
        return isLost() ? Result::DeviceLost : Result::InvalidCall;
    glBindTexture(GL_TEXTURE_2D, texture->glName);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture->width(), texture->height(), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                    source.pixels().data());
    return Result::Ok;
}

Result GlDevice::getRenderTargetData(Surface& source, Surface& target)
{
    const Result checked = Device::getRenderTargetData(source, target);
    if (checked != Result::Ok)
        return checked;
    if (source.kind() == Surface::Kind::TextureLevel) {
        Texture* texture = source.texture();
        if (!texture->glFramebuffer)
            return Result::InvalidCall;
        glBindFramebuffer(GL_FRAMEBUFFER, texture->glFramebuffer);
        glReadPixels(0, 0, source.width(), source.height(), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     target.pixels().data());
        if (texture->format() == Format::XRGB8)
            for (uint32_t& p : target.pixels())
                p |= 0xFF000000u;
    } else {
        // The back buffer is stored bottom-up; the copy is top-down.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        int dw = 0, dh = 0;
        drawableSize(source.width(), source.height(), dw, dh);
        if (dw != source.width() || dh != source.height()) {
            bindTarget();
            return Result::InvalidCall; // scaled screens are not read back
        }
        std::vector<uint32_t> rows(target.pixels().size());
        glReadPixels(0, 0, source.width(), source.height(), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
        const size_t w = size_t(source.width());
        for (int y = 0; y < source.height(); ++y)
            std::memcpy(target.pixels().data() + size_t(y) * w, rows.data() + size_t(source.height() - 1 - y) * w,
                        w * 4);
    }
    bindTarget();
    return Result::Ok;
}

void GlDevice::evictManagedResources()
{
    // The GL driver pages textures itself; nothing to do.
}

void GlDevice::onDeviceLost()
{
    // Like a real loss: render targets forget their pictures.
    dropRenderTargets();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlDevice::onReset()
{
    deletePending();
    setupContext();
    bindTarget();
}

bool GlDevice::queryCaps(Caps& out)
{
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version)
        return false;
    int major = 0, minor = 0;
    if (std::sscanf(version, "%d.%d", &major, &minor) != 2 || major * 10 + minor < 21)
        return false;
    if (major < 3 && !SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object"))
        return false;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    out.maxTextureWidth = out.maxTextureHeight = maxSize;
    out.powerOfTwoTextures = false;
    out.squareTexturesOnly = false;
    out.separateAlphaBlend = true;
    out.hardwareTransform = true;
    return true;
}

// ---- GlApi ----

GlApi::~GlApi()
{
    // Kept for the game window, which would otherwise make a second context.
    if (m_context)
        kv::host::parkGlSurface(m_window, m_context);
}

bool GlApi::openHiddenContext()
{
    if (!kv::host::startVideoSubsystem())
        return false;
    kv::host::setGlContextAttributes();
    // Made as the game window is, so that it can become the game window.
    SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 64, 64,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (!window)
        return false;
    SDL_GLContext context = kv::host::makeGlContext(window);
    if (!context) {
        SDL_DestroyWindow(window);
        return false;
    }
    m_window = window;
    m_context = context;
    kv::host::pinLoadedLibraries();
    return true;
}

bool GlApi::getCaps(Caps& out)
{
    return GlDevice::queryCaps(out);
}

bool GlApi::getAdapterInfo(AdapterInfo& out)
{
    const auto* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!vendor || !renderer)
        return false;
    out.driver = vendor;
    out.description = renderer;
    return true;
}

bool GlApi::getDisplayMode(DisplayMode& out)
{
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(0, &mode) != 0)
        return false;
    out.width = mode.w;
    out.height = mode.h;
    out.bitsPerPixel = displayBits(mode.format);
    out.format = Format::XRGB8;
    return true;
}

std::vector<DisplayMode> GlApi::displayModes(int limit)
{
    std::vector<DisplayMode> modes;
    const int n = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < n && int(modes.size()) < limit; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) != 0)
            break;
        modes.push_back({mode.w, mode.h, displayBits(mode.format), Format::XRGB8});
    }
    return modes;
}

bool GlApi::canRenderToTexture(Format, Format)
{
    return true; // framebuffer objects take RGBA8 and RGB8 colour attachments
}

std::shared_ptr<Device> GlApi::createDevice(const PresentParameters& parameters, uint32_t)
{
    Caps caps;
    if (!GlDevice::queryCaps(caps) || parameters.backBufferWidth <= 0 || parameters.backBufferHeight <= 0)
        return nullptr;
    return std::make_shared<GlDevice>(caps, parameters);
}

// ---- the module ----

namespace {

std::unique_ptr<Api> createGlApi(int version)
{
    if (version != kInterfaceVersion)
        return nullptr;
    auto api = std::make_unique<GlApi>();
    // The interface needs a current context to answer anything.
    if (!SDL_GL_GetCurrentContext() && !api->openHiddenContext())
        return nullptr;
    return api;
}

class GlLibrary : public Library {
public:
    CreateApiFunction findCreateFunction() override { return &createGlApi; }
};

LibraryLoader& loaderSlot()
{
    static LibraryLoader loader;
    return loader;
}

} // namespace

std::unique_ptr<Library> loadLibrary()
{
    if (loaderSlot())
        return loaderSlot()();
    return std::make_unique<GlLibrary>();
}

void setLibraryLoader(LibraryLoader loader)
{
    loaderSlot() = std::move(loader);
}

} // namespace kv::gpu
