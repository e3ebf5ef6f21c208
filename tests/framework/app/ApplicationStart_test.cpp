/*
 * Checks how an Application finds its data folder, reads its manifest and ends the run when either
 * step fails. A test lays out a small install tree in a temporary folder, hands the application
 * its candidate folders and starts it. The outcome is then read from the static running and failed
 * flags, the process's current directory and the captured debug text. Because the flags and the
 * current directory belong to the whole process, the fixture puts them back after each test.
 */
#include "framework/app/Application.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/DebugCapture.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace QZ2;
namespace fs = std::filesystem;

// Well formed but with an empty command list, so a search can succeed on it without creating a
// single service.
const char* kManifest = "<?xml version=\"1.0\"?>\n<root><Vector id=\"commands\"/></root>\n";

class DataFolderSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application::running = true;
        previousDirectory = fs::current_path();
        root = kv::test::makeTempDir("install");
        fs::create_directories(root / "game" / "bin");
    }
    // A successful search leaves the process inside the data folder, so later tests would resolve
    // relative paths from there if the old directory were not restored.
    void TearDown() override
    {
        fs::current_path(previousDirectory);
        Application::running = true;
        Application::failed = false;
    }
    void writeManifest(const fs::path& folder)
    {
        fs::create_directories(folder / "properties");
        std::ofstream(folder / "properties" / "application.xml") << kManifest;
    }

    fs::path root;
    fs::path previousDirectory;
    kv::test::DebugCapture debug;
};

TEST_F(DataFolderSearch, FindsTheDataFolderBesideTheProgramsFolder)
{
    writeManifest(root / "game" / "data");
    SmartPtr<Application> app = new Application("properties/application.xml");
    // The relative candidates build on the directory change before them: the first moves into
    // game/bin, which has no manifest, and from there "../data" is game/data.
    app->dataFolderCandidates = {(root / "game" / "bin").string(), "../data", "../../data"};
    app->initialize();
    EXPECT_TRUE(Application::running);
    EXPECT_EQ(app->workingFolder, "../data");
    EXPECT_EQ(fs::current_path(), fs::canonical(root / "game" / "data"));
    EXPECT_NE(debug.text().find("Selected working directory: ../data\n"), std::string::npos) << debug.text();
}

TEST_F(DataFolderSearch, ReachesTheGrandparentAlsoWhenTheFirstChangeFails)
{
    writeManifest(root / "data");
    fs::current_path(root / "game" / "bin");
    SmartPtr<Application> app = new Application("properties/application.xml");
    // The first folder does not exist, so the process stays in game/bin. There "../data" would be
    // game/data, which is absent too, and "../../data" reaches the manifest under root/data.
    app->dataFolderCandidates = {(root / "missing").string(), "../data", "../../data"};
    app->initialize();
    EXPECT_TRUE(Application::running);
    EXPECT_EQ(app->workingFolder, "../../data");
    EXPECT_EQ(fs::current_path(), fs::canonical(root / "data"));
}

TEST_F(DataFolderSearch, MissingManifestClearsTheRunningFlag)
{
    // No manifest is written here, so each candidate is tried in vain and run() has to return by
    // itself with both flags telling of the failure.
    SmartPtr<Application> app = new Application("properties/application.xml");
    app->dataFolderCandidates = {(root / "game" / "bin").string(), "../data", "../../data"};
    app->run();
    EXPECT_FALSE(Application::running);
    EXPECT_TRUE(Application::failed);
    EXPECT_NE(debug.text().find("Error: Couldn't find application manifest file properties/application.xml\n"),
              std::string::npos)
        << debug.text();
}

// A manifest that is there but malformed, empty or random is not reported as
// missing: the message names the file and what is wrong with it, and the run fails.
TEST_F(DataFolderSearch, UnreadableManifestSaysWhatIsWrongAndWhere)
{
    const struct {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"malformed", "<root>\n<Vector id=\"commands\">\n</root>\n", "damaged at line 3"},
        {"empty", "", "could not be read"},
        {"random", std::string("\x89PNG\r\n\x1a\n\0\0", 10), "could not be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        debug.clear();
        fs::create_directories(root / "data" / "properties");
        std::ofstream(root / "data" / "properties" / "application.xml", std::ios::binary) << c.text;
        SmartPtr<Application> app = new Application("properties/application.xml");
        app->dataFolderCandidates = {(root / "data").string()};
        app->run();
        EXPECT_TRUE(Application::failed);
        EXPECT_FALSE(debug.said({"Couldn't find"})) << debug.text();
        EXPECT_TRUE(debug.said({"Error: the application manifest file " + (root / "data").string() +
                                "/properties/application.xml could not be read"}))
            << debug.text();
        EXPECT_TRUE(debug.said({c.reason})) << debug.text();
        // The flag is static, so the next case's application must find it set again.
        Application::running = true;
    }
}

// Without a task manager no frame can run: the run ends as a failure.
TEST_F(DataFolderSearch, ManifestWithoutTaskManagerFails)
{
    // The file is found and parsed, but its empty command list leaves the run without a task
    // manager.
    writeManifest(root / "data");
    SmartPtr<Application> app = new Application("properties/application.xml");
    app->dataFolderCandidates = {(root / "data").string()};
    app->run();
    EXPECT_TRUE(Application::failed);
    EXPECT_TRUE(debug.said({"Error: the manifest properties/application.xml created no task manager"})) << debug.text();
}

} // namespace
