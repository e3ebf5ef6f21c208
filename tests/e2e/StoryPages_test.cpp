// The story pages as the game lays them out from the built data folder: every
// page's photo is a picture of its own (two stories of one country do not share a
// print), and the ruled page is filled by the typed text and the sketch under it
// for the shortest text as for the longest, none of it past the ruled area.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "framework/app/Application.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyVector.h"
#include "framework/files/DataManager.h"
#include "framework/resources/ResourceManager.h"
#include "framework/resources/ResourceObject.h"
#include "framework/platform/iTask.h"
#include "game/shell/SceneStory.h"
#include "game/shell/StoryPage.h"
#include "tests/e2e/FirstFrameRun.h"
#include "tools/common/StrictNames.h"

namespace {

using namespace QZ2;
namespace fs = std::filesystem;

// The share of the ruled area (the text's area) the text's lines and the sketch
// under them cover, top to bottom.
constexpr float kFilledShare = 0.8f;

// Plain numbers and strings copied out of the built page, because the story and its sprites are
// released before the tests look. The sketch's edges mean something only when sketch is true;
// otherwise they stay 0.
struct Page {
    std::string name; // "STORY1_1 page 2"
    std::string photo; // the photo's file in the data folder
    float areaTop = 0, areaBottom = 0, areaLeft = 0, areaRight = 0;
    float textBottom = 0;
    bool sketch = false;
    float sketchTop = 0, sketchBottom = 0, sketchLeft = 0, sketchRight = 0;
};

// Pages that could be measured go to pages and the others leave a line in problems, so a broken
// story does not hide the rest.
struct Report {
    std::vector<Page> pages;
    std::vector<std::string> problems;
    bool ran = false;
};

// The task is handed to the game as a type, not as an object, so its results come back through
// this global.
Report g_report;

// Takes the first child named PICTURE and looks up its image in its section. An empty result means
// no such child or no such resource, and the photo test fails on it.
std::string photoFile(const PropertyNode& pageNode)
{
    const PropertyVector* children = pageNode.getVector("children");
    for (int i = 0; i < children->count(); ++i) {
        const PropertyNode* child = children->getItem(i)->nodeOrEmpty();
        if (!child->hasProperty("name") || child->getString("name") != "PICTURE")
            continue;
        ResourceObject* resource =
            ResourceManager::instance->getResource(child->getString("image"), child->getString("section"));
        return resource ? resource->fileName : std::string();
    }
    return {};
}

void measureStory(AbstractProperty& entry, Report& report)
{
    // Owns the story until the function returns; story, page, text and sketch below are raw
    // pointers used within that time.
    SmartPtr<BaseObject> made = ObjectFactory::get().createObject(&entry);
    auto* story = dynamic_cast<SceneStory*>(made.get());
    if (!story) {
        report.problems.push_back(entry.name() + ": does not build a story");
        return;
    }
    story->buildComponents();
    const PropertyVector* components = entry.nodeOrEmpty()->getVector("scenecomponents");
    for (int i = 0; i < components->count(); ++i) {
        const PropertyNode* node = components->getItem(i)->nodeOrEmpty();
        if (node->typeName() != "StoryPage")
            continue;
        const std::string pageName = node->getString("name");
        auto* page = dynamic_cast<StoryPage*>(story->findComponent(pageName));
        StoryText* text = page ? page->text() : nullptr;
        if (!text) {
            report.problems.push_back(entry.name() + " " + pageName + ": no page with a text");
            continue;
        }
        // Has to come before the readings below, which take positions and sizes as they stand
        // after the layout.
        page->layOut();
        Page out;
        out.name = entry.name() + " " + pageName;
        out.photo = photoFile(*node);
        out.areaLeft = text->getX();
        out.areaRight = text->getX() + text->getAreaWidth();
        out.areaTop = text->getY();
        out.areaBottom = text->getY() + text->getAreaHeight();
        out.textBottom = text->getY() + text->linesHeight();
        // A sketch that is absent, hidden or not a Sprite counts as none.
        if (auto* sketch = dynamic_cast<Sprite*>(page->findChild("SKETCH", false)); sketch && sketch->visible) {
            out.sketch = true;
            out.sketchLeft = sketch->getX();
            out.sketchTop = sketch->getY();
            // Scaled size, as drawn: a sketch 200 wide at scale 0.5 with x 40 ends at 140.
            out.sketchRight = sketch->getX() + sketch->getWidth() * sketch->scaleX;
            out.sketchBottom = sketch->getY() + sketch->getHeight() * sketch->scaleY;
        }
        report.pages.push_back(out);
    }
}

void inspectStories(Report& report)
{
    // Set before the work, so it tells that the first frame came, not that every story could be
    // measured.
    report.ran = true;
    ResourceManager* resources = ResourceManager::instance;
    for (const auto& [name, section] : resources->sections)
        if (name == "default" || name.starts_with("story"))
            resources->queueSection(name);
    // The queued sections must be in before the stories are built and their photos looked up.
    resources->waitForSections();
    for (const auto& entry : DataManager::instance->getScenes()->children())
        if (entry->typeName() == "SceneStory")
            measureStory(*entry.get(), report);
}

struct InspectOnFirstFrame : iTask {
    void update(int) override
    {
        // Another update may come before the quit takes effect; the stories are still measured
        // once.
        if (!g_report.ran)
            inspectStories(g_report);
        Application::requestQuit();
    }
};

// Runs the game on the first call and hands the same results to later ones, so the tests work in
// either order or alone.
const Report& report()
{
    static bool once = false;
    if (!once) {
        once = true;
        g_report = Report();
        kvtools::StrictNames strict;
        kv::test::runGameWithFirstFrameTask<InspectOnFirstFrame>();
        // EXPECT and not ASSERT, which cannot be used in a function returning a value. A failure
        // counts against whichever test called first.
        EXPECT_EQ(strict.missing(), "") << "names the game asked of the data set";
    }
    return g_report;
}

// A file that cannot be opened gives an empty string, which the caller rejects before comparing.
std::string bytesOf(const std::string& file)
{
    std::ifstream in(kv::test::buildRoot() / "data" / file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(StoryPages, EveryPagesPhotoIsAPictureOfItsOwn)
{
    const Report& r = report();
    ASSERT_TRUE(r.ran) << "the game never reached its first frame";
    // The streamed part is evaluated only on failure, so front() is never called on an empty list.
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    ASSERT_EQ(r.pages.size(), 34u) << "seventeen stories of two pages";
    // Keyed by the file's whole contents, so a copy under another file name is still caught as the
    // same picture.
    std::map<std::string, std::string> pageOfPicture;
    for (const Page& page : r.pages) {
        ASSERT_FALSE(page.photo.empty()) << page.name << " has no photo";
        const std::string bytes = bytesOf(page.photo);
        ASSERT_FALSE(bytes.empty()) << page.name << ": " << page.photo << " unread";
        // For a picture already there emplace inserts nothing and at points to the earlier page,
        // which the message names.
        const auto [at, added] = pageOfPicture.emplace(bytes, page.name);
        EXPECT_TRUE(added) << page.name << " shows the photo of " << at->second << " (" << page.photo << ")";
    }
}

TEST(StoryPages, TheTextAndItsSketchFillTheRuledPageAndStayOnIt)
{
    const Report& r = report();
    ASSERT_TRUE(r.ran) << "the game never reached its first frame";
    ASSERT_FALSE(r.pages.empty());
    for (const Page& page : r.pages) {
        const float area = page.areaBottom - page.areaTop;
        EXPECT_LE(page.textBottom, page.areaBottom) << page.name << ": the text runs past its ruled area";
        if (!page.sketch) {
            ADD_FAILURE() << page.name << " has no sketch under its text";
            // Goes on to the next page, so one run names every page without a sketch.
            continue;
        }
        EXPECT_GE(page.sketchTop, page.textBottom) << page.name << ": the sketch lies over the text";
        // Half a pixel is allowed for fractions from scaling and placing.
        EXPECT_LE(page.sketchBottom, page.areaBottom + 0.5f) << page.name;
        EXPECT_GE(page.sketchLeft, page.areaLeft - 0.5f) << page.name;
        EXPECT_LE(page.sketchRight, page.areaRight + 0.5f) << page.name;
        // The gap between text and sketch is not counted. In an area of 300, text of 150 and a
        // sketch of 80 give 230, about 0.77, and fail; a sketch of 95 gives 245, about 0.82, and
        // passes.
        const float filled = (page.textBottom - page.areaTop) + (page.sketchBottom - page.sketchTop);
        EXPECT_GE(filled / area, kFilledShare) << page.name << ": " << int(filled) << " of " << int(area)
                                               << " px of the ruled area filled";
    }
}

} // namespace
