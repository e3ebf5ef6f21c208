/*
 * Holds the memory behind textures, surfaces and buffers, and hands GL names over for later
 * deletion. A texture's picture can be plain pixels, a zlib-compressed copy, or left to a
 * PixelSource that reads it back; lock() turns the last two into plain pixels again, and unlock()
 * marks written ones dirty. Buffers keep their bytes in a vector or map them from a BufferStorage.
 * Destructors make no GL call: they push names into a mutex-guarded ReleaseQueue, which take()
 * empties.
 */
#include "host/gpu/GpuResources.h"

#include <algorithm>
#include <utility>

#include <zlib.h>

namespace kv::gpu {

// ---- ReleaseQueue ----

void ReleaseQueue::pushTexture(unsigned name, size_t bytes)
{
    std::lock_guard lock(m_mutex);
    m_textures.push_back(name);
    m_textureBytes += bytes;
}

void ReleaseQueue::pushFramebuffer(unsigned name)
{
    std::lock_guard lock(m_mutex);
    m_framebuffers.push_back(name);
}

void ReleaseQueue::pushBuffer(unsigned name)
{
    std::lock_guard lock(m_mutex);
    m_buffers.push_back(name);
}

// Names and byte total leave under one lock, so they belong together. The swap gives the queue the
// caller's old vectors, whose contents are discarded and whose capacity is reused.
void ReleaseQueue::take(std::vector<unsigned>& textures, std::vector<unsigned>& framebuffers,
                        std::vector<unsigned>& buffers, size_t& textureBytes)
{
    std::lock_guard lock(m_mutex);
    textureBytes = std::exchange(m_textureBytes, 0);
    textures.swap(m_textures);
    framebuffers.swap(m_framebuffers);
    buffers.swap(m_buffers);
    m_textures.clear();
    m_framebuffers.clear();
    m_buffers.clear();
}

// ---- Texture ----

Texture::Texture(int width, int height, Format format, Pool pool, uint32_t usage)
    : Resource(pool), m_width(width), m_height(height), m_format(format), m_usage(usage)
{
    // Widened before multiplying, since 50000 by 50000 would overflow an int. Default-pool
    // textures get no CPU copy, which is why lock() refuses them.
    const size_t texels = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (pool != Pool::Default && (usage & UsageWriteOnly))
        m_pixels.resize(texels);
    else if (pool != Pool::Default)
        m_pixels.assign(texels, 0u);
}

Texture::~Texture()
{
    if (releaseQueue) {
        if (glName)
            releaseQueue->pushTexture(glName, glBytes);
        if (glFramebuffer)
            releaseQueue->pushFramebuffer(glFramebuffer);
    }
}

// Leaves the picture to the source, so the next lock() has to read it back. Returns 0 and changes
// nothing if the texture is locked, has no source to rely on, or has had its read-back copy locked
// for writing, which made the CPU copy the picture.
size_t Texture::releasePixels(std::shared_ptr<PixelSource> source)
{
    if (m_keepPixels || m_locked || pool() == Pool::Default || !source)
        return 0;
    const size_t freed = m_pixels.capacity() * sizeof(uint32_t);
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    TexelVector().swap(m_pixels);
    m_pixelSource = std::move(source);
    return freed;
}

// Compresses the CPU copy of a texture not yet uploaded. `tried` receives the bytes read even if
// the result is refused, because the caller's budget pays for the attempt. The return value is the
// plain memory let go, without deducting the packed copy.
size_t Texture::packPixels(size_t& tried)
{
    tried = 0;
    std::lock_guard lock(m_mutex);
    if (pool() == Pool::Default || m_locked || glName || m_pixels.empty() || !m_packed.empty() || m_packRefused)
        return 0;
    tried = m_pixels.size() * sizeof(uint32_t);
    const size_t freed = m_pixels.capacity() * sizeof(uint32_t);
    return compressPixels() ? freed : 0;
}

// For pixels just fetched from the source, which must still be set. On success the packed copy
// becomes the picture and the source is dropped; on refusal the plain pixels can be thrown away
// because the source still has them.
bool Texture::packReadBackPixels()
{
    if (pool() == Pool::Default || m_locked || m_pixels.empty() || !m_packed.empty() || !m_pixelSource)
        return false;
    if (!compressPixels()) {
        TexelVector().swap(m_pixels);
        return false;
    }
    m_pixelSource.reset();
    return true;
}

bool Texture::compressPixels()
{
    const uLong size = static_cast<uLong>(m_pixels.size() * sizeof(uint32_t));
    // compressBound() gives the worst-case size, so the output cannot run out of room.
    std::vector<uint8_t> packed(compressBound(size));
    uLongf packedSize = static_cast<uLongf>(packed.size());
    // The fastest level: the pictures are flat colours and transparent runs, which it
    // already packs to a few per cent, and a present pays for it.
    if (compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(m_pixels.data()), size, 1) != Z_OK ||
        packedSize > size / 2) {
        // A packed copy must be at most half the size: 256 by 256 is 262144 bytes, so more than
        // 131072 is refused. The flag stops packPixels() from repeating the work until a write
        // lock clears it.
        m_packRefused = true;
        return false;
    }
    // Copied out so that the worst-case buffer is freed instead of kept.
    m_packed.assign(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packedSize));
    TexelVector().swap(m_pixels);
    return true;
}

bool Texture::isPacked() const
{
    std::lock_guard lock(m_mutex);
    return !m_packed.empty();
}

// Called with m_mutex held. It unpacks into a separate vector, so a failure leaves the packed copy
// as it was.
bool Texture::unpackPixels()
{
    if (m_packed.empty())
        return true;
    TexelVector pixels(static_cast<size_t>(m_width) * static_cast<size_t>(m_height));
    uLongf size = static_cast<uLongf>(pixels.size() * sizeof(uint32_t));
    if (uncompress(reinterpret_cast<Bytef*>(pixels.data()), &size, m_packed.data(), static_cast<uLong>(m_packed.size())) !=
            Z_OK ||
        size != pixels.size() * sizeof(uint32_t))
        return false;
    m_pixels.swap(pixels);
    std::vector<uint8_t>().swap(m_packed);
    return true;
}

// One lock at a time, read-only or not. The returned pointer is good until unlock(), which may
// free the pixels.
bool Texture::lock(LockedRect& out, uint32_t flags)
{
    std::lock_guard lock(m_mutex);
    if (m_locked || pool() == Pool::Default || !unpackPixels())
        return false;
    const bool readOnly = (flags & LockReadOnly) != 0;
    if (m_pixelSource) {
        m_pixels.resize(static_cast<size_t>(m_width) * static_cast<size_t>(m_height));
        // Runs with m_mutex held, so readBack() must not call the methods of this texture that
        // take it. On failure the pixels are emptied again and the source remains the picture's
        // holder.
        if (!m_pixelSource->readBack(*this)) {
            TexelVector().swap(m_pixels);
            return false;
        }
        // Only a write makes our copy the picture; one read (a hit mask made
        // from it) leaves the driver's copy the only one again at the unlock.
        m_fetchedToRead = readOnly;
        if (!readOnly) {
            m_pixelSource.reset();
            m_keepPixels = true;
        }
    }
    m_locked = true;
    m_readOnlyLock = readOnly;
    // A write may change the picture into one that packs well, so it clears an earlier refusal; a
    // read keeps it.
    m_packRefused = m_packRefused && readOnly;
    out.bits = m_pixels.data();
    out.pitch = m_width * 4;
    return true;
}

bool Texture::unlock()
{
    std::lock_guard lock(m_mutex);
    if (!m_locked)
        return false;
    m_locked = false;
    if (!m_readOnlyLock)
        dirty = true;
    if (m_fetchedToRead) {
        TexelVector().swap(m_pixels);
        m_fetchedToRead = false;
    }
    return true;
}

bool Texture::isLocked() const
{
    std::lock_guard lock(m_mutex);
    return m_locked;
}

// No area is recorded: the whole texture counts as changed.
void Texture::addDirtyRect()
{
    std::lock_guard lock(m_mutex);
    dirty = true;
}

// Each call makes a new Surface, so compare textures, not surface pointers. The texture must be
// owned by a shared_ptr.
std::shared_ptr<Surface> Texture::surfaceLevel0()
{
    return std::make_shared<Surface>(shared_from_this());
}

// ---- Surface ----

Surface::Surface(std::shared_ptr<Texture> texture)
    : Resource(texture->pool()), m_kind(Kind::TextureLevel), m_width(texture->width()), m_height(texture->height()),
      m_format(texture->format()), m_texture(std::move(texture))
{
}

Surface::Surface(int width, int height, Format format)
    : Resource(Pool::System), m_kind(Kind::System), m_width(width), m_height(height), m_format(format),
      m_pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0u)
{
}

Surface::Surface(int width, int height, Format format, Kind kind)
    : Resource(Pool::Default), m_kind(kind), m_width(width), m_height(height), m_format(format)
{
}

bool Surface::lock(LockedRect& out, uint32_t)
{
    if (m_kind != Kind::System || m_locked)
        return false;
    m_locked = true;
    out.bits = m_pixels.data();
    out.pitch = m_width * 4;
    return true;
}

bool Surface::unlock()
{
    if (!m_locked)
        return false;
    m_locked = false;
    return true;
}

// ---- Buffer ----

Buffer::Buffer(int sizeInBytes, uint32_t usage, Pool pool, std::shared_ptr<BufferStorage> storage)
    : Resource(pool), m_size(std::max(sizeInBytes, 0)), m_storage(std::move(storage)), m_usage(usage)
{
    if (!m_storage)
        m_bytes.assign(size_t(m_size), 0);
}

Buffer::~Buffer()
{
    if (glName && releaseQueue)
        releaseQueue->pushBuffer(glName);
}

// A lock without LockNoOverwrite forgets what was drawn and checked. m_locked is set only once
// mapping has succeeded, so a failed lock needs no unlock().
void* Buffer::lock(uint32_t flags)
{
    // Draws take what they need when they are issued, so neither a discard nor
    // a no-overwrite lock has to wait for anything.
    if (m_locked)
        return nullptr;
    if (flags & LockNoOverwrite) {
        // What was drawn stays; anything after it may be written again.
        checkedBytes = std::min(checkedBytes, drawnBytes);
    } else {
        drawnBytes = 0;
        checkedBytes = 0;
        largestIndex = -1;
    }
    if (m_storage) {
        m_mapped = m_storage->map(*this, (flags & LockDiscard) != 0);
        if (!m_mapped)
            return nullptr;
    }
    m_locked = true;
    return m_storage ? m_mapped : m_bytes.data();
}

// `writtenEnd` is the end of the written bytes; negative means the whole buffer. For a size of
// 1000, -1 gives 1000, 240 stays 240 and 5000 is cut to 1000. With storage, false can also come
// from unmap(), and the buffer is unlocked all the same.
bool Buffer::unlock(int writtenEnd)
{
    if (!m_locked)
        return false;
    m_locked = false;
    if (!m_storage)
        return true;
    const bool kept = m_storage->unmap(*this, writtenEnd < 0 ? m_size : std::min(writtenEnd, m_size));
    m_mapped = nullptr;
    return kept;
}

// ---- VertexDeclaration ----

bool VertexDeclaration::isPreTransformedLayout() const
{
    // The layout is 28 bytes: four floats at 0, a 4-byte colour at 16 and two floats at 20.
    // Element order does not matter, and additional elements are ignored.
    bool position = false, colour = false, texcoord = false;
    for (const VertexElement& e : m_elements) {
        if (e.usage == ElementUsage::PositionT && e.offset == 0 && e.type == ElementType::Float4)
            position = true;
        else if (e.usage == ElementUsage::Colour && e.offset == 16 && e.type == ElementType::Colour)
            colour = true;
        else if (e.usage == ElementUsage::TexCoord && e.offset == 20 && e.type == ElementType::Float2 && e.usageIndex == 0)
            texcoord = true;
    }
    return position && colour && texcoord;
}

} // namespace kv::gpu
