/*
 * Drives the image manager with a hand-set clock to check which image data it lists and when it
 * releases unused render targets. Services must come first in a test: it installs the task manager
 * that holds the clock, then creates the image manager. Image data made afterwards is stamped with
 * the current time and listed by its managed flag, and update weighs the stamps against the clock.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "framework/platform/TaskManager.h"
#include "framework/render/ImageData.h"
#include "framework/render/ImageManager.h"

using namespace QZ2;

namespace {

class TargetData : public ImageData {
public:
    explicit TargetData(bool managed_) : ImageData(8, 8, 8, 8, managed_) {}
    void* getBits() override { return nullptr; }
    bool lock(bool) override { return false; }
    bool unlock() override { return false; }
    void releaseTexture() override
    {
        // The base call keeps the real release running; the override only adds a count, so a
        // repeated release shows up.
        ImageData::releaseTexture();
        ++releases;
    }
    int releases = 0;
};

struct Services {
    Services()
    {
        tasks = new TaskManager();
        TaskManager::instance = tasks.get();
        ImageManager::createInstance();
    }
    ~Services()
    {
        // The manager goes while the task manager is still installed; the tasks member lets go of
        // it only after this body.
        ImageManager::destroyInstance();
        TaskManager::instance = nullptr;
    }
    SmartPtr<TaskManager> tasks;
};

} // namespace

TEST(ImageManager, ReleasesOnlyIdleRenderTargets)
{
    Services services;
    services.tasks->now = 10000;
    SmartPtr<TargetData> drawn = new TargetData(false);
    SmartPtr<TargetData> idle = new TargetData(false);
    SmartPtr<TargetData> managed = new TargetData(true);
    EXPECT_EQ(idle->lastUsed, 10000);
    EXPECT_EQ(ImageManager::instance->renderTargetCount(), 2);
    EXPECT_EQ(ImageManager::instance->managedCount(), 1);
    // The last pass is at 10500, when idle has waited 500 ms and drawn 0 ms.
    for (int64_t now = 10100; now <= 10501; now += 100) {
        services.tasks->now = now;
        drawn->lastUsed = now; // drawn in every frame
        ImageManager::instance->update(16);
    }
    services.tasks->now = 10501;
    ImageManager::instance->update(16);
    EXPECT_EQ(idle->releases, 1);
    EXPECT_TRUE(idle->released);
    EXPECT_EQ(drawn->releases, 0);
    services.tasks->now = 20000;
    ImageManager::instance->update(16);
    EXPECT_EQ(managed->releases, 0);  // managed textures are never released here
    EXPECT_EQ(idle->releases, 1);     // already released: not again
    EXPECT_EQ(drawn->releases, 1);
}

TEST(ImageManager, IdleTimeIsRightAcrossTheClockWrap)
{
    Services services;
    services.tasks->now = 0xFFFFFF00; // the 32-bit millisecond clock, shortly before it wraps
    SmartPtr<TargetData> older = new TargetData(false);
    services.tasks->now = 0xFFFFFF80;
    SmartPtr<TargetData> newer = new TargetData(false);
    // The difference must be taken modulo 2^32: 0x110 - 0xFFFFFF00 gives 0x210. A plain 64-bit
    // difference would be negative, and older would not count as idle.
    services.tasks->now = 0x110; // wrapped: 528 ms after the first stamp, 400 after the second
    ImageManager::instance->update(16);
    EXPECT_EQ(older->releases, 1);
    EXPECT_EQ(newer->releases, 0);
}

TEST(ImageManager, ForgetsImageDataWhenDestroyed)
{
    Services services;
    {
        SmartPtr<TargetData> a = new TargetData(false);
        SmartPtr<TargetData> b = new TargetData(true);
        EXPECT_EQ(ImageManager::instance->renderTargetCount(), 1);
    }
    EXPECT_EQ(ImageManager::instance->renderTargetCount(), 0);
    EXPECT_EQ(ImageManager::instance->managedCount(), 0);
    // Data made before the manager exists are in neither list and die quietly.
    ImageManager::destroyInstance();
    // Declared after services, so it is destroyed first, while the second manager is alive but
    // does not list it.
    SmartPtr<TargetData> early = new TargetData(false);
    ImageManager::createInstance();
    EXPECT_EQ(ImageManager::instance->renderTargetCount(), 0);
}

TEST(ImageManager, ListsStayWholeWhileAnotherThreadMakesImageData)
{
    Services services;
    // The clock stands still, so nothing grows idle and update only walks the lists while the
    // loader changes them.
    services.tasks->now = 1000000;
    std::thread loader([] {
        for (int i = 0; i < 2000; ++i)
            SmartPtr<TargetData> data = new TargetData(i % 2 == 0);
    });
    std::vector<SmartPtr<TargetData>> kept;
    for (int i = 0; i < 200; ++i) {
        kept.push_back(new TargetData(false));
        ImageManager::instance->update(16);
    }
    // Counting must wait for the loader, whose short-lived data would otherwise still be coming
    // and going in both lists.
    loader.join();
    EXPECT_EQ(ImageManager::instance->renderTargetCount(), 200);
    EXPECT_EQ(ImageManager::instance->managedCount(), 0);
}
