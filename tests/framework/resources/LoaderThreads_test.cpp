// The loader thread against the main thread on the real path: image resources
// decoded in the background while the main thread publishes the task manager and
// stamps its frames. Run under ThreadSanitizer it shows whether the two threads
// share anything without ordering; in the usual build it checks the outcome.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "framework/platform/TaskManager.h"
#include "framework/render/Image.h"
#include "framework/render/ImageData.h"
#include "framework/render/ImageFrame.h"
#include "framework/resources/ResourceImage.h"
#include "framework/resources/ResourceManagerWin32.h"
#include "tests/framework/render/RenderTestSupport.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace QZ2;
namespace fs = std::filesystem;

// Leaves the working folder, the loader and the task manager as they were, however the test ends.
struct Restore {
    fs::path folder = fs::current_path();
    TaskManager* tasks = TaskManager::instance;
    ~Restore()
    {
        ResourceManagerWin32::destroyInstance();
        TaskManager::instance = tasks;
        fs::current_path(folder);
    }
};

TEST(LoaderThreads, ImagesLoadInTheBackgroundWhileFramesAreStamped)
{
    const Restore folderBefore;
    fs::current_path(kv::test::makeTempDir("loader"));
    fs::create_directories("gfx");
    constexpr int kPictures = 24;
    for (int i = 0; i < kPictures; ++i)
        kv::test::writeFile("gfx/p" + std::to_string(i) + ".png", kv::test::coordinatePng(16 + i, 8));

    kv::test::RenderServices services(true);
    const Restore servicesBefore;
    // As in the manifest: the resource manager starts before the task manager.
    TaskManager::instance = nullptr;
    ResourceManagerWin32* manager = ResourceManagerWin32::createInstance();
    auto* section = new ResourceSection("pictures", false);
    for (int i = 0; i < kPictures; ++i)
        section->addResource("P" + std::to_string(i), new ResourceImage("gfx/p" + std::to_string(i) + ".png", "", 1));
    manager->registerSection(section);
    manager->setIndexLoaded();
    ASSERT_TRUE(manager->queueSection("pictures"));

    SmartPtr<TaskManager> tasks(new TaskManager());
    tasks->now = 1000;
    TaskManager::instance = tasks.get(); // published while the loader decodes
    int64_t stamp = 1000;
    while (!manager->isLoadingDone()) {
        tasks->now = ++stamp;
        std::this_thread::yield();
    }

    for (int i = 0; i < kPictures; ++i) {
        SCOPED_TRACE(i);
        auto* image = static_cast<ResourceImage*>(section->findResource("P" + std::to_string(i)));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->errorCode, ResourceObject::kErrorNone);
        ASSERT_NE(image->getFirstImage(), nullptr);
        const ImageData* data = image->getFirstImage()->getFirstFrame()->imageData;
        EXPECT_EQ(data->width, 16 + i);
        // Stamped with no clock yet or with one of the frames' stamps.
        EXPECT_TRUE(data->lastUsed == 0 || (data->lastUsed >= 1000 && data->lastUsed <= stamp)) << data->lastUsed;
    }
}

} // namespace
