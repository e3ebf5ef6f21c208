// The manifest's "resourcemanager" command starts the manager with its index and
// preloads, and the end of the run stops the loader and releases the manager.
#include <gtest/gtest.h>

#include <fstream>

#include "framework/app/Application.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"
#include "framework/resources/ResourceManager.h"
#include "framework/resources/ResourceSection.h"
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

} // namespace
} // namespace QZ2
