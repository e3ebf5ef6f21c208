// The manifest's "resourcemanager" command starts the manager with its index and
// preloads, and the end of the run stops the loader and releases the manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/app/Application.h"
#include "framework/app/ApplicationServices.h"
#include "framework/core/DataFaults.h"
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

// A manifest of the commands named, in order.
SmartPtr<PropertyNode> manifestOf(const std::vector<std::string>& names)
{
    SmartPtr<PropertyNode> root(new PropertyNode("", "root"));
    auto* commands = new PropertyVector("commands");
    root->add(commands);
    for (const std::string& name : names) {
        auto* command = new PropertyNode("", "Command");
        command->add(new PropertyValue("name", "", name));
        commands->add(command);
    }
    return root;
}

// The commands `before`, then "resourcemanager" with one index file and the
// preload section "boot".
SmartPtr<PropertyNode> manifestWithIndex(const std::string& indexFile, const std::vector<std::string>& before = {})
{
    SmartPtr<PropertyNode> root = manifestOf(before);
    PropertyVector* commands = root->getVector("commands");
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

// An index of the one empty section "boot", in a fresh folder.
std::filesystem::path writeBootIndex()
{
    const auto index = kv::test::makeTempDir("resource-index") / "resources.xml";
    std::ofstream(index) << R"(<root><Vector id="Sections">
  <Section><String id="name" value="boot"/></Section>
</Vector></root>)";
    return index;
}

TEST(ResourceManagerService, CommandStartsTheManagerAndTheEndOfTheRunReleasesIt)
{
    const auto index = writeBootIndex();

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

// The resource manager reads ahead from the data manager's turn on (the window
// and GL context the hardware check makes then leave the processor idle); the
// tests, which make no window, let it start at a command "readahead" instead.
class ReadAheadAtOwnCommand {
public:
    ReadAheadAtOwnCommand()
    {
        CommandPrefetch moved = saved;
        moved.startAt = "readahead";
        ApplicationServices::registerPrefetch("resourcemanager", moved);
    }
    ~ReadAheadAtOwnCommand() { ApplicationServices::registerPrefetch("resourcemanager", saved); }
    ReadAheadAtOwnCommand(const ReadAheadAtOwnCommand&) = delete;
    ReadAheadAtOwnCommand& operator=(const ReadAheadAtOwnCommand&) = delete;

    const CommandPrefetch saved = ApplicationServices::findPrefetch("resourcemanager");
};

// The read-ahead's work starts at its turn (before the command whose turn it is
// runs), only when that comes before its own command, and stops when the commands end.
std::vector<std::string> g_order;
void noteCommand(Application&, const PropertyNode& entry) { g_order.push_back(entry.getString("name")); }
void noteStart(Application&, const PropertyNode& entry) { g_order.push_back("start " + entry.getString("name")); }
void noteStop() { g_order.push_back("stop"); }
const ApplicationCommandRegistration kFirst("order-first", &noteCommand);
const ApplicationCommandRegistration kSecond("order-second", &noteCommand);
const ApplicationCommandRegistration kReader("order-reader", &noteCommand);
const ApplicationCommandRegistration kMain("order-main", &noteCommand);
const ApplicationPrefetchRegistration kReaderAhead("order-reader", {&noteStart, &noteStop, "order-second"});
// Work done on the main thread itself starts after the other work of its turn.
const ApplicationPrefetchRegistration kMainAhead("order-main", {&noteStart, &noteStop, "order-second", true});

TEST(ResourceManagerService, ReadingAheadStartsAtItsTurnAndStopsAtTheEnd)
{
    // The data files are parsed from the start; at the data manager's turn the
    // resource worker starts, then the hardware check makes its window on the
    // main thread while both workers run; each command still runs at its turn.
    const CommandPrefetch data = ApplicationServices::findPrefetch("datamanager");
    EXPECT_TRUE(data.start && !data.startAt && !data.onCallingThread);
    const CommandPrefetch resources = ApplicationServices::findPrefetch("resourcemanager");
    EXPECT_STREQ(resources.startAt, "datamanager");
    EXPECT_FALSE(resources.onCallingThread);
    const CommandPrefetch check = ApplicationServices::findPrefetch("hardwarecheck");
    EXPECT_STREQ(check.startAt, "datamanager");
    EXPECT_TRUE(check.onCallingThread);
    const struct {
        std::vector<std::string> commands;
        std::vector<std::string> order;
    } cases[] = {
        {{"order-first", "order-second", "order-reader"},
         {"order-first", "start order-reader", "order-second", "order-reader", "stop"}},
        {{"order-first", "order-reader", "order-second"}, {"order-first", "order-reader", "order-second"}},
        {{"order-first", "order-reader"}, {"order-first", "order-reader"}},
        {{"order-first", "order-second", "order-main", "order-reader"},
         {"order-first", "start order-reader", "start order-main", "order-second", "order-main", "order-reader",
          "stop", "stop"}},
    };
    for (const auto& c : cases) {
        g_order.clear();
        Application::running = true;
        SmartPtr<Application> app(new Application("properties/application.xml"));
        app->runCommands(*manifestOf(c.commands));
        EXPECT_EQ(g_order, c.order);
    }
}

// The index is parsed ahead when the manifest is read; the command takes that
// parse, and a damaged index is still reported once, by the command.
TEST(ResourceManagerService, TheIndexReadAheadIsUsedAndADamagedOneReportedOnce)
{
    const auto good = writeBootIndex();
    const auto damaged = good.parent_path() / "damaged.xml";
    std::ofstream(damaged) << R"(<root><Vector id="Sections">)";

    DataFaults::clear();
    const ReadAheadAtOwnCommand turn;
    const int indexesBefore = ResourcePrefetch::taken().indexes;
    for (const auto& index : {good, damaged}) {
        Application::running = true;
        SmartPtr<Application> app(new Application("properties/application.xml"));
        kv::test::DebugCapture debug;
        app->runCommands(*manifestWithIndex(index.string(), {"readahead"}));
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
    // The damaged index is one the game cannot go without; no later test inherits it.
    ASSERT_TRUE(DataFaults::firstEssential().has_value());
    EXPECT_NE(DataFaults::firstEssential()->file.find("damaged.xml"), std::string::npos);
    EXPECT_EQ(DataFaults::firstEssential()->why, "damaged");
    DataFaults::clear();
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
    const auto index = writeBootIndex();
    const ReadAheadAtOwnCommand turn;
    // A game window without a size ends the start before the resource manager.
    const SmartPtr<PropertyNode> manifest = manifestWithIndex(index.string(), {"readahead", "gamewindow"});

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
    // The failed start cleared the process's running flag: later tests start from a set one.
    Application::failed = false;
    Application::running = true;
}

} // namespace
} // namespace QZ2
