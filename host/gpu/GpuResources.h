#pragma once
// The objects a graphics device makes: textures (with their level-0 surface),
// system-memory surfaces, the back buffer's surface, vertex and index buffers and
// vertex declarations. They are held by std::shared_ptr: holding one is holding a
// reference, and the device counts the live objects of its default pool (a reset
// refuses to run while any of them is alive, as a lost device demands).
//
// Threads: a managed texture may be created, locked and filled on any thread
// (its pixels are CPU memory under its own lock); everything that touches the
// device's GL objects happens on the main thread, inside the device. GL names of
// objects destroyed elsewhere are queued and deleted by the device later.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "host/UnsetVector.h"
#include "host/gpu/GpuTypes.h"

namespace kv::gpu {

// A texture's CPU copy: sized without being filled (`assign` fills), as it is
// written whole right after it is sized (a picture's texels, a fill, a read-back).
using TexelVector = host::UnsetVector<uint32_t>;

class Surface;
class Texture;

// A device's way back to the pixels of a texture whose CPU copy it let go once the
// texture was uploaded. Held by such textures; the device disconnects it when it goes.
class PixelSource {
public:
    virtual ~PixelSource() = default;
    // Fills `texture.pixels()` (already sized) from the device's copy; false when it
    // cannot (the device is gone, or the caller is not on the device's thread).
    virtual bool readBack(Texture& texture) = 0;
};

// GL names that are waiting for the main thread to delete them.
class ReleaseQueue {
public:
    // `bytes`: what the driver's copy of the texture held, counted as freed memory.
    void pushTexture(unsigned name, size_t bytes);
    void pushFramebuffer(unsigned name);
    void pushBuffer(unsigned name);
    // Takes the queued names (the device deletes them on the main thread) and the
    // bytes of the queued textures.
    void take(std::vector<unsigned>& textures, std::vector<unsigned>& framebuffers, std::vector<unsigned>& buffers,
              size_t& textureBytes);

private:
    std::mutex m_mutex;
    std::vector<unsigned> m_textures;
    std::vector<unsigned> m_framebuffers;
    std::vector<unsigned> m_buffers;
    size_t m_textureBytes = 0;
};

class Resource {
public:
    explicit Resource(Pool pool) : m_pool(pool) {}
    virtual ~Resource() = default;
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    [[nodiscard]] Pool pool() const { return m_pool; }

private:
    Pool m_pool;
};

struct LockedRect {
    void* bits = nullptr;
    int pitch = 0; // bytes per row
};

// One-level 32-bit texture. Managed textures keep their pixels on the CPU and can
// be locked; render targets (default pool) live in the device only and are
// reached through their surface. A device that keeps a texture's pixels itself may
// let the CPU copy go once uploaded (releasePixels); a later lock fetches them back
// through its pixel source. A read-only lock lets that copy go again at its unlock;
// after a lock that may write, the texture keeps its copy for good. The CPU copy of a
// texture not yet uploaded can be packed (losslessly, a picture in a few per cent of
// its size) while it waits; it is unpacked at the next lock or upload.
class Texture : public Resource, public std::enable_shared_from_this<Texture> {
public:
    // A managed texture's CPU copy starts zeroed, unless `usage` has UsageWriteOnly:
    // then its texels are unset until the creator writes every one of them.
    Texture(int width, int height, Format format, Pool pool, uint32_t usage);
    ~Texture() override;

    [[nodiscard]] int width() const { return m_width; }
    [[nodiscard]] int height() const { return m_height; }
    [[nodiscard]] Format format() const { return m_format; }
    [[nodiscard]] bool isRenderTarget() const { return (m_usage & UsageRenderTarget) != 0; }

    // Whole level 0; only textures with CPU pixels can be locked. A lock that is
    // not read-only marks the texture for upload at its next use.
    bool lock(LockedRect& out, uint32_t flags);
    bool unlock();
    [[nodiscard]] bool isLocked() const;
    // Marks the whole texture as changed.
    void addDirtyRect();
    [[nodiscard]] std::shared_ptr<Surface> surfaceLevel0();

    // ---- for the devices ----
    std::mutex& mutex() { return m_mutex; }
    TexelVector& pixels() { return m_pixels; } // width * height, row 0 at the top; empty once released
    [[nodiscard]] bool lockedWhileHeld() const { return m_locked; } // caller holds mutex()
    // Frees the CPU copy of a managed texture that has never been locked since its
    // upload; `source` brings it back at the next lock. Caller holds mutex().
    // Answers the bytes freed.
    size_t releasePixels(std::shared_ptr<PixelSource> source);
    // The CPU copy is kept for good (the texture was locked to write after its upload).
    [[nodiscard]] bool keepsPixels() const { return m_keepPixels; }
    // Packs the CPU copy of a managed texture that has never been uploaded and is not
    // locked. Answers the bytes freed; 0 when it was not packed (not such a texture,
    // or its pixels do not pack to half their size: then they are not tried again
    // until a lock may have changed them). `tried` gets the bytes the packer read.
    size_t packPixels(size_t& tried);
    [[nodiscard]] bool isPacked() const;
    // Packs the pixels a device has just read back from its own copy into the CPU copy
    // of a texture whose copy it had let go, so that it can let its own go too: the
    // texture is then packed and no longer reads back through its pixel source.
    // Caller holds mutex(). False (the pixels dropped again) when they do not pack to
    // half their size; such a texture is not tried again until a lock.
    bool packReadBackPixels();
    [[nodiscard]] bool packRefused() const { return m_packRefused; } // caller holds mutex()
    // Unpacks a packed copy (true when there is none). Caller holds mutex().
    bool unpackPixels();
    bool dirty = true;
    // Every texel of the last upload has full alpha (a device's note; false when
    // not known, as for render targets).
    bool opaqueTexels = false;
    // The smallest box holding every texel of the last upload whose alpha is not 0:
    // left, top, right and bottom, the last two past the box (a device's note, made
    // for translucent pictures; all 0 when no texel shows).
    std::array<int, 4> shownBox{};
    bool shownBoxKnown = false;
    uint64_t drawnAt = 0; // a device's note: its present count at the texture's last draw
    unsigned glName = 0;
    uint8_t glLayout = 0; // a device's note of the texel layout its copy was given
    size_t glBytes = 0;   // a device's note of the bytes its copy holds
    unsigned glFramebuffer = 0;
    uint32_t appliedSampler[4] = {0, 0, 0, 0};
    std::shared_ptr<ReleaseQueue> releaseQueue;

private:
    int m_width;
    int m_height;
    Format m_format;
    uint32_t m_usage;
    mutable std::mutex m_mutex;
    TexelVector m_pixels;
    std::vector<uint8_t> m_packed; // the CPU copy while packed (m_pixels is then empty)
    std::shared_ptr<PixelSource> m_pixelSource; // set while the CPU copy is released
    bool m_locked = false;
    bool m_fetchedToRead = false; // the read-only lock fetched the copy: it goes at the unlock
    bool m_readOnlyLock = false;
    bool m_keepPixels = false;
    bool m_packRefused = false; // the pixels as they are do not pack well
    // Packs m_pixels into m_packed and lets them go; false (and refused) when they do
    // not pack to half their size. Caller holds m_mutex.
    bool compressPixels();
};

// A 2D picture: level 0 of a texture, a lockable system-memory copy, or the
// back buffer. A texture's surface keeps its texture alive.
class Surface : public Resource {
public:
    enum class Kind { TextureLevel, System, BackBuffer };

    Surface(std::shared_ptr<Texture> texture);            // level 0 of a texture
    Surface(int width, int height, Format format);         // system memory
    Surface(int width, int height, Format format, Kind);   // back buffer

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] int width() const { return m_width; }
    [[nodiscard]] int height() const { return m_height; }
    [[nodiscard]] Format format() const { return m_format; }
    [[nodiscard]] Texture* texture() const { return m_texture.get(); }

    // System-memory surfaces only.
    bool lock(LockedRect& out, uint32_t flags);
    bool unlock();
    std::vector<uint32_t>& pixels() { return m_pixels; }

private:
    Kind m_kind;
    int m_width;
    int m_height;
    Format m_format;
    std::shared_ptr<Texture> m_texture;
    std::vector<uint32_t> m_pixels;
    bool m_locked = false;
};

class Buffer;

// Storage a device lends a buffer: a lock then hands out the device's own memory,
// so what is written there is drawn without being copied again. Held by such
// buffers; the device disconnects it when it goes (a lock then fails).
class BufferStorage {
public:
    virtual ~BufferStorage() = default;
    // The buffer's whole storage, to read and write until `unmap`; a discard lets
    // the old contents go. Null when it cannot be had.
    virtual unsigned char* map(Buffer& buffer, bool discard) = 0;
    // The writes since the map end before byte `writtenEnd`. False when the
    // contents were lost meanwhile.
    virtual bool unmap(Buffer& buffer, int writtenEnd) = 0;
    // Whether a map, a discarding one too, hands out the bytes last written
    // (while the device keeps its contents).
    [[nodiscard]] virtual bool keepsBytes() const { return false; }
};

// A dynamic buffer; `Lock` hands out the whole buffer. Its bytes are CPU memory,
// or the storage of the device that made it, which a lock maps and an unlock
// lets go (the bytes are then out of reach until the next lock). A lock starts
// over, except a no-overwrite lock, which promises to leave what was drawn alone.
class Buffer : public Resource {
public:
    Buffer(int sizeInBytes, uint32_t usage, Pool pool, std::shared_ptr<BufferStorage> storage = nullptr);
    ~Buffer() override;

    [[nodiscard]] int sizeInBytes() const { return m_size; }
    // Null when already locked, or when the device's storage cannot be had.
    void* lock(uint32_t flags);
    // `writtenEnd`: where the writes since the lock end, in bytes (the whole buffer
    // unless told); a device that looks at what was written reads only that far.
    bool unlock(int writtenEnd = -1);
    [[nodiscard]] bool isLocked() const { return m_locked; }
    // The bytes; those in a device's storage only while locked (null otherwise).
    [[nodiscard]] const unsigned char* data() const { return m_storage ? m_mapped : m_bytes.data(); }
    [[nodiscard]] bool inDeviceStorage() const { return m_storage != nullptr; }
    // Whether the next lock, a discarding one too, finds the bytes written before
    // it (CPU memory always does).
    [[nodiscard]] bool keepsBytes() const { return !m_storage || m_storage->keepsBytes(); }

    // ---- for the devices ----
    unsigned glName = 0;   // the buffer object that holds the bytes
    int drawnBytes = 0;    // bytes [0, drawnBytes) were drawn since the last lock that started over
    int checkedBytes = 0;  // 16-bit indices in bytes [0, checkedBytes) were looked at ...
    int largestIndex = -1; // ... and none is above this
    std::shared_ptr<ReleaseQueue> releaseQueue;

private:
    int m_size;
    std::vector<unsigned char> m_bytes;
    std::shared_ptr<BufferStorage> m_storage;
    unsigned char* m_mapped = nullptr;
    [[maybe_unused]] uint32_t m_usage; // kept as given; nothing here depends on it
    bool m_locked = false;
};

class VertexBuffer : public Buffer {
public:
    using Buffer::Buffer;
};

// 16-bit indices.
class IndexBuffer : public Buffer {
public:
    using Buffer::Buffer;
};

class VertexDeclaration {
public:
    explicit VertexDeclaration(std::vector<VertexElement> elements) : m_elements(std::move(elements)) {}
    [[nodiscard]] const std::vector<VertexElement>& elements() const { return m_elements; }
    // True for the 28-byte pre-transformed layout: position at 0, colour at 16,
    // texture coordinates at 20.
    [[nodiscard]] bool isPreTransformedLayout() const;

private:
    std::vector<VertexElement> m_elements;
};

} // namespace kv::gpu
