// The manifest's "resourcemanager" command starts the manager with its index and
// preloads, and the end of the run stops the loader and releases the manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/app/Application.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"
#include "framework/resources/ResourceManager.h"
#include "framework/resources/ResourcePrefetch.h"
#include "framework/resources/ResourceSection.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/TestEnvironment.h"

namespace QZ2 {
namespace {

SmartPtr<PropertyNode> manifestWithIndex(const std::string& indexFile)
{
    SmartPtr<PropertyNode> root(new PropertyNode("", "root"));
    auto* commands = new PropertyVector("commands");
    root->add(commands);
    auto* command = new PropertyNode("command", "Command");
    command->add(new PropertyValue("name", "", "resourcemanager"));
    auto* files = new PropertyVector("files");
    auto* file = new PropertyNode("", "File");
    file->add(new PropertyValue("file", "", indexFile));
    files->add(file);
    command->add(files);
    auto* preload = new PropertyVector("preloadsections");
    auto* section = new PropertyNode("", "Section");
    section->add(new PropertyValue("section", "", "boot"));
    preload->add(section);
    command->add(preload);
    commands->add(command);
    return root;
}

TEST(ResourceManagerService, CommandStartsTheManagerAndTheEndOfTheRunReleasesIt)
{
    const auto folder = kv::test::makeTempDir("resource-index");
    const auto index = folder / "resources.xml";
    std::ofstream(index) << R"(<root><Vector id="Sections">
  <Section><String id="name" value="boot"/></Section>
</Vector></root>)";

    Application::running = true;
    SmartPtr<Application> app(new Application("properties/application.xml"));
    app->runCommands(*manifestWithIndex(index.string()));
    ASSERT_NE(ResourceManager::instance, nullptr);
    ResourceSection* boot = ResourceManager::instance->getSection("boot");
    ASSERT_NE(boot, nullptr);
    EXPECT_TRUE(boot->isLoaded()); // preloaded before the command returned

    app.reset();
    EXPECT_EQ(ResourceManager::instance, nullptr);
}

// The index is parsed ahead when the manifest is read; the command takes that
// parse, and a damaged index is still reported once, by the command.
TEST(ResourceManagerService, TheIndexReadAheadIsUsedAndADamagedOneReportedOnce)
{
    const auto folder = kv::test::makeTempDir("resource-index");
    const auto good = folder / "resources.xml";
    std::ofstream(good) << R"(<root><Vector id="Sections">
  <Section><String id="name" value="boot"/></Section>
</Vector></root>)";
    const auto damaged = folder / "damaged.xml";
    std::ofstream(damaged) << R"(<root><Vector id="Sections">)";

    const int indexesBefore = ResourcePrefetch::taken().indexes;
    for (const auto& index : {good, damaged}) {
        Application::running = true;
        SmartPtr<Application> app(new Application("properties/application.xml"));
        kv::test::DebugCapture debug;
        app->runCommands(*manifestWithIndex(index.string()));
        debug.end();
        const std::string all = debug.text();
        const std::string fault = "The file '" + index.string() + "' could not be read";
        size_t reports = 0;
        for (size_t at = all.find(fault); at != std::string::npos; at = all.find(fault, at + 1))
            ++reports;
        EXPECT_EQ(reports, index == damaged ? 1u : 0u) << all;
        ASSERT_NE(ResourceManager::instance, nullptr);
        EXPECT_EQ(ResourceManager::instance->getSection("boot") != nullptr, index == good);
    }
    EXPECT_EQ(ResourcePrefetch::taken().indexes, indexesBefore + 1);
}

int threadCount()
{
    int count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// A start that ends before the resource manager's turn leaves no reading-ahead
// thread behind once the commands have run.
TEST(ResourceManagerService, AStartEndedEarlyLeavesNoReadingAheadThread)
{
    const auto folder = kv::test::makeTempDir("resource-index");
    const auto index = folder / "resources.xml";
    std::ofstream(index) << R"(<root><Vector id="Sections"/></root>)";
    // A game window without a size ends the start before the resource manager.
    SmartPtr<PropertyNode> manifest(new PropertyNode("", "root"));
    auto* commands = new PropertyVector("commands");
    manifest->add(commands);
    auto* window = new PropertyNode("window", "Command");
    window->add(new PropertyValue("name", "", "gamewindow"));
    commands->add(window);
    const SmartPtr<PropertyNode> usual = manifestWithIndex(index.string());
    for (const auto& item : usual->getVector("commands")->items())
        commands->add(item.get());

    const int threads = threadCount();
    Application::running = true;
    SmartPtr<Application> app(new Application("properties/application.xml"));
    kv::test::DebugCapture debug;
    app->runCommands(*manifest);
    debug.end();
    EXPECT_FALSE(Application::running);
    EXPECT_EQ(ResourceManager::instance, nullptr);
    EXPECT_EQ(threadCount(), threads);
    // Stopped, not only through: what it read is no longer offered.
    EXPECT_FALSE(ResourcePrefetch::takeIndex(index.string()));
    Application::failed = false;
}

} // namespace
} // namespace QZ2
