#pragma once
// The two shared dynamic buffers every drawing pass writes into: vertices (28
// bytes each, pre-transformed) and 16-bit indices. `used` counts the elements
// handed out since the last discard; the drawing context hands out the ranges.
// A discarding lock starts over; a lock without discard keeps earlier ranges.
//
// Ownership: the renderer holds both (re-created with the device). Main thread only.
#include "framework/core/BaseObject.h"
#include "framework/core/TypeRecords.h"

namespace QZ2 {

// Counts the shared buffers and renderers freed so far: whoever keeps pointers to
// them between calls compares it, since a later object may take a freed one's address.
inline unsigned sharedBufferGeneration = 0;

class VertexBuffer : public BaseObject {
    QZ2_OBJECT(types::VertexBuffer)
public:
    ~VertexBuffer() override { ++sharedBufferGeneration; }

    // False when already locked (the lock stays) or when the device refuses.
    virtual bool lock(bool discard) = 0;
    virtual bool unlock() = 0;
    // The locked memory, null when not locked.
    virtual void* getData() = 0;
    // Whether a lock, a discarding one too, finds the bytes written before it.
    virtual bool keepsBytes() { return false; }

    int stride = 28;
    int sizeInBytes = 0;
    int capacity = 0;
    int used = 0;
    bool locked = false;
};

class IndexBuffer : public BaseObject {
    QZ2_OBJECT(types::IndexBuffer)
public:
    ~IndexBuffer() override { ++sharedBufferGeneration; }

    virtual bool lock(bool discard) = 0;
    virtual bool unlock() = 0;
    virtual void* getData() = 0;
    virtual bool keepsBytes() { return false; }

    int stride = 2;
    int sizeInBytes = 0;
    int capacity = 0;
    int used = 0;
    bool locked = false;
};

} // namespace QZ2
