#pragma once
// Small probes for the scene tests: nodes and modifiers that record what happens
// to them.
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/core/SmartPtr.h"
#include "framework/scene/GameNode.h"
#include "framework/scene/Modifier.h"

namespace scenetest {

// The children of a node or modifier, in list order.
template <class N>
auto children(const N* parent)
{
    std::vector<decltype(parent->firstChild)> out;
    for (auto* c = parent->firstChild; c; c = c->nextSibling)
        out.push_back(c);
    return out;
}
template <class N>
auto children(const QZ2::SmartPtr<N>& parent)
{
    return children(parent.get());
}

// A node that counts its destruction and runs a hook in its update.
class ProbeNode : public QZ2::GameNode {
public:
    explicit ProbeNode(const std::string& nodeName = std::string(), int* destroyed = nullptr)
        : GameNode(nodeName), m_destroyed(destroyed)
    {
    }
    ~ProbeNode() override
    {
        if (m_destroyed)
            ++*m_destroyed;
    }
    void update(int32_t elapsedMs) override
    {
        updates.push_back(elapsedMs);
        if (onUpdate)
            onUpdate(this);
    }

    std::vector<int> updates;
    std::function<void(ProbeNode*)> onUpdate;

private:
    int* m_destroyed;
};

// A modifier that runs for `duration` ms (finishing when the time is up), logs
// every update and finish under its label, and can run a hook in either.
class ProbeModifier : public QZ2::Modifier {
public:
    ProbeModifier(std::string label, int duration, std::vector<std::string>* log = nullptr, int* destroyed = nullptr)
        : m_label(std::move(label)), m_duration(duration), m_log(log), m_destroyed(destroyed)
    {
    }
    ~ProbeModifier() override
    {
        if (m_destroyed)
            ++*m_destroyed;
    }
    void update(int elapsedMs) override
    {
        ++updates;
        elapsed += elapsedMs;
        if (m_log)
            m_log->push_back(m_label + ":" + std::to_string(elapsedMs));
        if (onUpdate)
            onUpdate(this);
        if (elapsed >= m_duration && !finishedBit())
            finish();
    }
    void finish() override
    {
        ++finishes;
        if (m_log)
            m_log->push_back(m_label + ":finish");
        Modifier::finish();
        if (onFinish)
            onFinish(this);
    }

    int updates = 0;
    int finishes = 0;
    int elapsed = 0;
    std::function<void(ProbeModifier*)> onUpdate;
    std::function<void(ProbeModifier*)> onFinish;

private:
    std::string m_label;
    int m_duration;
    std::vector<std::string>* m_log;
    int* m_destroyed;
};

} // namespace scenetest

#include "framework/render/Image.h"
#include "framework/render/ImageData.h"

namespace scenetest {

// Image data kept in memory, for images that need no graphics device.
class MemoryImageData : public QZ2::ImageData {
public:
    MemoryImageData(int w, int h) : ImageData(w, h, w, h, true), pixels(size_t(w) * size_t(h), 0u) { pitch = w * 4; }
    void* getBits() override { return pixels.data(); }
    bool lock(bool) override { return true; }
    bool unlock() override { return true; }
    std::vector<uint32_t> pixels;
};

// An image of `frames` frames side by side, each width x height.
inline QZ2::SmartPtr<QZ2::Image> imageOf(int width, int height, int frames)
{
    QZ2::SmartPtr<QZ2::ImageData> data(new MemoryImageData(width * frames, height));
    return QZ2::SmartPtr<QZ2::Image>(new QZ2::Image(data.get(), frames, frames));
}

} // namespace scenetest
