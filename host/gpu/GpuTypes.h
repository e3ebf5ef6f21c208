#pragma once
// Plain values shared by the graphics device, its resources and its users:
// results, formats, pools, state names and their values, capabilities, the
// presentation parameters, the 4x4 matrix and the pre-transformed vertex.
//
// Numeric values of blend factors and operations are fixed (the renderer keeps
// them in int fields and compares them with cached values).
#include <array>
#include <cstdint>
#include <string>

namespace kv::gpu {

enum class Result {
    Ok,
    DeviceLost,       // lost and not yet ready for a reset
    DeviceNotReset,   // lost, a reset may now succeed
    OutOfVideoMemory,
    InvalidCall,
    Failed,
};

enum class Format : uint32_t { ARGB8, XRGB8 }; // 32-bit texels; XRGB samples alpha as 1

enum class Pool : uint32_t {
    Managed, // CPU pixels kept by the device and uploaded at first use or after a change
    Default, // device memory only, lost with the device (render targets, dynamic buffers)
    System,  // CPU memory only, never drawn with
};

enum Usage : uint32_t {
    UsageNone = 0,
    UsageRenderTarget = 1,
    UsageDynamic = 2,
    UsageWriteOnly = 4,
    UsageSoftwareProcessing = 8,
};

enum LockFlags : uint32_t {
    LockNone = 0,
    LockReadOnly = 1,
    LockDiscard = 2,
    LockNoOverwrite = 4,
};

enum Blend : uint32_t {
    BlendZero = 1,
    BlendOne = 2,
    BlendSrcColor = 3,
    BlendInvSrcColor = 4,
    BlendSrcAlpha = 5,
    BlendInvSrcAlpha = 6,
    BlendDestAlpha = 7,
    BlendInvDestAlpha = 8,
    BlendDestColor = 9,
    BlendInvDestColor = 10,
};

enum BlendOp : uint32_t { BlendOpAdd = 1, BlendOpSubtract = 2, BlendOpRevSubtract = 3, BlendOpMin = 4, BlendOpMax = 5 };

enum class RenderState : uint32_t {
    Lighting,
    AlphaBlendEnable,
    SrcBlend,
    DestBlend,
    BlendOp,
    SeparateAlphaBlendEnable,
    SrcBlendAlpha,
    DestBlendAlpha,
    BlendOpAlpha,
    Count
};

enum class SamplerState : uint32_t { MagFilter, MinFilter, AddressU, AddressV, Count };
enum Filter : uint32_t { FilterPoint = 1, FilterLinear = 2 };
enum Address : uint32_t { AddressWrap = 1, AddressMirror = 2, AddressClamp = 3 };

// Texture stage 0: how the texel and the vertex colour combine.
enum class StageState : uint32_t { ColorOp, ColorArg1, ColorArg2, AlphaOp, AlphaArg1, AlphaArg2, Count };
enum StageOp : uint32_t { StageDisable = 1, StageSelectArg1 = 2, StageSelectArg2 = 3, StageModulate = 4 };
enum StageArg : uint32_t { ArgDiffuse = 0, ArgCurrent = 1, ArgTexture = 2 };

enum class TransformKind : uint32_t { World, View, Projection };

enum class Primitive : uint32_t { LineList = 2, LineStrip = 3, TriangleList = 4, TriangleStrip = 5, TriangleFan = 6 };

struct Caps {
    int maxTextureWidth = 0;
    int maxTextureHeight = 0;
    bool powerOfTwoTextures = false;
    bool squareTexturesOnly = false;
    bool separateAlphaBlend = false;
    bool hardwareTransform = true;
};

struct DisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;
    Format format = Format::XRGB8;
};

struct AdapterInfo {
    std::string driver;
    std::string description;
};

struct PresentParameters {
    int backBufferWidth = 0;
    int backBufferHeight = 0;
    Format backBufferFormat = Format::XRGB8;
    int backBufferCount = 1;
    bool windowed = true;
    bool waitForVerticalSync = true;
};

enum CreateFlags : uint32_t {
    CreateHardwareVertexProcessing = 1,
    CreateSoftwareVertexProcessing = 2,
    CreateMultithreaded = 4,
};

// 4x4 float matrix applied to row vectors (x, y, z, 1) * M; its sixteen values
// in memory order are also the column-major layout of a column-vector matrix.
struct Matrix4 {
    std::array<float, 16> m{};

    static Matrix4 identity();
    // Maps x in [0, width] to [-1, 1] and y in [0, height] to [1, -1] (y down),
    // z in [zNear, zFar] to [0, 1].
    static Matrix4 orthographic(float width, float height, float zNear, float zFar);
    bool operator==(const Matrix4&) const = default;
};

// The pre-transformed vertex of the shared vertex buffer: 28 bytes.
struct Vertex {
    float x, y, z, rhw;
    uint32_t colour; // ARGB
    float u, v;
};
static_assert(sizeof(Vertex) == 28);

// Vertex layout description (position, colour, texture coordinates).
enum class ElementType : uint32_t { Float2, Float4, Colour };
enum class ElementUsage : uint32_t { PositionT, Colour, TexCoord };
struct VertexElement {
    int offset;
    ElementType type;
    ElementUsage usage;
    int usageIndex;
};

const char* renderStateName(RenderState state);
const char* samplerStateName(SamplerState state);
const char* stageStateName(StageState state);

} // namespace kv::gpu
