#include "framework/app/Application.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/DebugOutput.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace QZ2;
namespace fs = std::filesystem;

const char* kManifest = "<?xml version=\"1.0\"?>\n<root><Vector id=\"commands\"/></root>\n";

class DataFolderSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application::running = true;
        previousDirectory = fs::current_path();
        previousSink = kv::host::setDebugSink([this](std::string_view text) { debug += text; });
        root = kv::test::makeTempDir("install");
        fs::create_directories(root / "game" / "bin");
    }
    void TearDown() override
    {
        kv::host::setDebugSink(previousSink);
        fs::current_path(previousDirectory);
        Application::running = true;
    }
    void writeManifest(const fs::path& folder)
    {
        fs::create_directories(folder / "properties");
        std::ofstream(folder / "properties" / "application.xml") << kManifest;
    }

    fs::path root;
    fs::path previousDirectory;
    kv::host::DebugSink previousSink;
    std::string debug;
};

TEST_F(DataFolderSearch, FindsTheDataFolderBesideTheProgramsFolder)
{
    writeManifest(root / "game" / "data");
    SmartPtr<Application> app = new Application("properties/application.xml");
    app->dataFolderCandidates = {(root / "game" / "bin").string(), "../data", "../../data"};
    app->initialize();
    EXPECT_TRUE(Application::running);
    EXPECT_EQ(app->workingFolder, "../data");
    EXPECT_EQ(fs::current_path(), fs::canonical(root / "game" / "data"));
    EXPECT_NE(debug.find("Selected working directory: ../data\n"), std::string::npos) << debug;
}

TEST_F(DataFolderSearch, ReachesTheGrandparentAlsoWhenTheFirstChangeFails)
{
    writeManifest(root / "data");
    fs::current_path(root / "game" / "bin");
    SmartPtr<Application> app = new Application("properties/application.xml");
    app->dataFolderCandidates = {(root / "missing").string(), "../data", "../../data"};
    app->initialize();
    EXPECT_TRUE(Application::running);
    EXPECT_EQ(app->workingFolder, "../../data");
    EXPECT_EQ(fs::current_path(), fs::canonical(root / "data"));
}

TEST_F(DataFolderSearch, MissingManifestClearsTheRunningFlag)
{
    SmartPtr<Application> app = new Application("properties/application.xml");
    app->dataFolderCandidates = {(root / "game" / "bin").string(), "../data", "../../data"};
    app->run();
    EXPECT_FALSE(Application::running);
    EXPECT_NE(debug.find("Error: Couldn't find application manifest file properties/application.xml\n"),
              std::string::npos)
        << debug;
}

} // namespace
