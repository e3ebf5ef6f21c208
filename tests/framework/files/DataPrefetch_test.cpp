// The data manager's files read ahead on a worker: the data manager builds the
// same tree from them as from its own loads, a missing, broken or changed file
// is met by the data manager's own load with the same messages, and only files
// it reads as loose files are taken.
#include "framework/files/DataPrefetch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/BasicProperties.h"
#include "framework/core/DataFaults.h"
#include "framework/core/PropertyVector.h"
#include "framework/files/DataManager.h"
#include "framework/files/FileArchive.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Every entry below the node, one line each: kind, type, name, text and file.
void dump(const QZ2::AbstractProperty& entry, const std::string& indent, std::string& out)
{
    std::string text;
    if (entry.kind() == QZ2::PropertyKind::Value)
        entry.getString(text);
    out += indent + std::to_string(int(entry.kind())) + " " + entry.typeName() + " '" + entry.name() + "' '" + text +
           "' " + entry.sourceFile() + "\n";
    if (entry.kind() == QZ2::PropertyKind::Node)
        for (const auto& child : static_cast<const QZ2::PropertyNode&>(entry).children())
            dump(*child, indent + "  ", out);
    if (entry.kind() == QZ2::PropertyKind::Vector)
        for (const auto& item : static_cast<const QZ2::PropertyVector&>(entry).items())
            dump(*item, indent + "  ", out);
}

class DataPrefetchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = fs::current_path();
        fs::current_path(kv::test::makeTempDir("dataahead"));
        QZ2::FileArchive::destroyInstance();
        properties = new QZ2::BasicProperties();
        properties->addRef();
        QZ2::BasicProperties::instance = properties;
        writeText("constants.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<root>
    <!-- a comment the load drops -->
    <Integer id="SPEED" value="3"/>
    <String id="TEXT">  spaced   text
 over two lines </String>
</root>)");
        writeText("scenes.xml", "<root>\r\n<Node id=\"scenes\"><Screen id=\"S\" w=\"800\"><Vector id=\"items\">"
                                "<Value>a</Value><Node id=\"n\" x=\"1\"/></Vector>text</Screen></Node>\r\n"
                                "<Node id=\"dialogs\"><Box id=\"D\"/></Node></root>");
    }
    void TearDown() override
    {
        QZ2::DataPrefetch::stop();
        QZ2::DataManager::destroyInstance();
        QZ2::BasicProperties::instance = nullptr;
        properties->release();
        QZ2::FileArchive::destroyInstance();
        fs::current_path(previous);
    }

    struct Result {
        std::string tree; // the merged scenes and dialogs and the constants
        std::string log;
        int taken = 0;
    };
    // The data manager's load of `files`, with the worker reading `ahead` first
    // (none: no read-ahead); `between` runs after the worker is through.
    Result load(const std::vector<std::string>& files, const std::vector<std::string>* ahead,
                const std::function<void()>& between = {})
    {
        const int takenBefore = QZ2::DataPrefetch::taken();
        if (ahead) {
            QZ2::DataPrefetch::start(*ahead);
            QZ2::DataPrefetch::waitForWorker();
        }
        if (between)
            between();
        Result result;
        kv::test::DebugCapture debug;
        QZ2::DataManager* manager = QZ2::DataManager::createInstance();
        for (const std::string& file : files)
            manager->addFileName(file);
        manager->reload();
        debug.end();
        result.log = debug.text();
        dump(*manager->getScenes(), "", result.tree);
        dump(*manager->getDialogs(), "", result.tree);
        result.tree += "SPEED " + properties->getString("SPEED") + " TEXT '" + properties->getString("TEXT") + "'\n";
        result.taken = QZ2::DataPrefetch::taken() - takenBefore;
        QZ2::DataPrefetch::stop();
        return result;
    }

    fs::path previous;
    QZ2::BasicProperties* properties = nullptr;
};

TEST_F(DataPrefetchTest, TheStoresReadAheadBuildTheSameTree)
{
    const std::vector<std::string> files{"constants.xml", "scenes.xml"};
    const Result own = load(files, nullptr);
    const Result ahead = load(files, &files);
    EXPECT_EQ(ahead.taken, 2);
    EXPECT_EQ(own.taken, 0);
    EXPECT_EQ(ahead.tree, own.tree);
    EXPECT_EQ(ahead.log, own.log);
    EXPECT_NE(own.tree.find("TEXT '  spaced   text\n over two lines '"), std::string::npos) << own.tree;
    EXPECT_NE(own.tree.find("scenes.xml"), std::string::npos) << own.tree;
}

// A file the worker could not use is loaded by the data manager itself, which
// says what it always said, where it always did; the others are still taken.
TEST_F(DataPrefetchTest, MissingBrokenOrChangedFilesAreLoadedAndReportedAsWithout)
{
    const struct {
        const char* name;
        std::function<void()> before; // before the worker reads
        std::function<void()> after;  // after it read, before the data manager loads
        bool silent;                  // the load of that file says nothing
    } cases[] = {
        {"missing", [] { fs::remove("extra.xml"); }, {}, false},
        {"damaged", [] { writeText("extra.xml", "<root><Integer id=\"SPEED\" value=\"9\"></root>"); }, {}, false},
        {"empty", [] { writeText("extra.xml", ""); }, {}, false},
        {"a folder", [] { fs::create_directory("extra.xml"); }, {}, false},
        {"created after", [] { fs::remove("extra.xml"); },
         [] { writeText("extra.xml", "<root><Integer id=\"SPEED\" value=\"7\"/></root>"); }, true},
        {"changed after", [] { writeText("extra.xml", "<root><Integer id=\"SPEED\" value=\"5\"/></root>"); },
         [] { writeText("extra.xml", "<root><Integer id=\"SPEED\" value=\"77\"/></root>"); }, true},
        {"damaged after", [] { writeText("extra.xml", "<root><Integer id=\"SPEED\" value=\"5\"/></root>"); },
         [] { writeText("extra.xml", "<root><Integer"); }, false},
    };
    const std::vector<std::string> files{"constants.xml", "extra.xml", "scenes.xml"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        fs::remove_all("extra.xml", ignored);
        c.before();
        if (c.after)
            c.after();
        // Each load meets the bad file afresh: a file is told once a run.
        QZ2::DataFaults::clear();
        const Result own = load(files, nullptr);
        fs::remove_all("extra.xml", ignored);
        c.before();
        QZ2::DataFaults::clear();
        const Result ahead = load(files, &files, c.after);
        EXPECT_EQ(ahead.tree, own.tree);
        EXPECT_EQ(ahead.log, own.log);
        EXPECT_EQ(ahead.log.empty(), c.silent) << ahead.log;
        EXPECT_EQ(ahead.taken, 2);
    }
}

// Only what the data manager would read as loose files is taken: with an
// archive mode in force the worker's stores are left, and its own loads run.
TEST_F(DataPrefetchTest, FilesReadInAnotherModeAreNotTaken)
{
    const std::vector<std::string> files{"constants.xml", "scenes.xml"};
    const Result own = load(files, nullptr);
    QZ2::FileArchive::createInstance("missing.zip", QZ2::FILEMODE_ZIP);
    const Result ahead = load(files, &files);
    EXPECT_EQ(ahead.taken, 0);
    EXPECT_NE(ahead.tree, own.tree); // nothing in the (missing) archive
    EXPECT_NE(ahead.log, "");
}

// A file listed twice is taken once; a file not listed is never waited for.
TEST_F(DataPrefetchTest, EachReadIsTakenOnce)
{
    QZ2::DataPrefetch::start({"constants.xml", "scenes.xml"});
    EXPECT_TRUE(QZ2::DataPrefetch::take("scenes.xml"));
    EXPECT_FALSE(QZ2::DataPrefetch::take("scenes.xml"));
    EXPECT_FALSE(QZ2::DataPrefetch::take("other.xml"));
    EXPECT_TRUE(QZ2::DataPrefetch::take("constants.xml"));
    QZ2::DataPrefetch::stop();
    EXPECT_FALSE(QZ2::DataPrefetch::take("constants.xml"));
}

} // namespace
