// Pictures and index files read ahead on the prefetch worker: what is taken is
// what a load would have made, a fault is met and reported by the load itself,
// and a file changed after it was read ahead is read again.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "framework/core/DataFaults.h"
#include "framework/core/PropertyVector.h"
#include "framework/render/Image.h"
#include "framework/render/ImageData.h"
#include "framework/render/ImageFrame.h"
#include "framework/resources/ResourceImage.h"
#include "framework/resources/ResourcePrefetch.h"
#include "tests/framework/render/RenderTestSupport.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TestEnvironment.h"

namespace {

using QZ2::ResourceImage;
using QZ2::ResourceObject;
using QZ2::SmartPtr;
namespace Prefetch = QZ2::ResourcePrefetch;
namespace fs = std::filesystem;

// Each test gets a fresh temporary directory as its current directory, so relative names such as
// "gfx/a.png" mean the same file to the test, to the prefetch and to the load.
class ResourcePrefetchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = fs::current_path();
        fs::current_path(kv::test::makeTempDir("prefetch"));
        fs::create_directories("gfx");
        // The temporary stream is closed at the end of the statement, so the index is complete on
        // disk before start() names it. Only the "boot" section is ever asked for; "later" is
        // there to show that its picture is left alone.
        std::ofstream("resources.xml") << R"(<root><Vector id="Sections">
  <Section><String id="name" value="boot"/>
    <Image id="A" file="gfx/A.png" columncount="2"/>
    <Image id="B" file="gfx/b.png"/>
    <Image id="SHEET" file="gfx/sheet.xml"/>
  </Section>
  <Section><String id="name" value="later"/><Image id="C" file="gfx/c.png"/></Section>
</Vector></root>)";
    }
    void TearDown() override
    {
        // The worker is stopped before the directory changes back, because the names given to
        // start() are relative.
        Prefetch::stop();
        fs::current_path(previous);
    }

    struct Loaded {
        int error = 0;
        std::vector<uint32_t> texels; // the first frame's, row by row
        std::string log;
    };
    // Loads one picture as the resource manager would (the resource's own file name).
    static Loaded load(const char* file)
    {
        SmartPtr<ResourceImage> image = new ResourceImage(file, "", 1);
        // The capture begins after the resource is constructed, so the log holds only what load()
        // itself writes.
        kv::test::DebugCapture debug;
        image->load();
        // Error and log are taken before the texels are read; a load that yields no image returns
        // with an empty texel list.
        Loaded out{image->errorCode, {}, debug.text()};
        if (QZ2::Image* first = image->getFirstImage()) {
            QZ2::ImageData* data = first->getFirstFrame()->imageData;
            if (data->beginAccess(true)) {
                for (int y = 0; y < data->height; ++y) {
                    // Rows lie pitch bytes apart, which need not be width * 4, so the row address
                    // is worked out in bytes and only x steps by 4.
                    const auto* row = static_cast<const uint8_t*>(data->getBits()) + y * data->pitch;
                    for (int x = 0; x < data->width; ++x) {
                        uint32_t texel = 0;
                        std::memcpy(&texel, row + x * 4, 4);
                        out.texels.push_back(texel);
                    }
                }
                data->endAccess();
            }
        }
        return out;
    }

    // Built before SetUp() and destroyed after TearDown(), so the render services are still there
    // while the worker is being stopped.
    kv::test::RenderServices services{true};
    fs::path previous;
};

TEST_F(ResourcePrefetchTest, TheIndexAndThePreloadedPicturesAreTakenAsALoadWouldMakeThem)
{
    kv::test::writeFile("gfx/a.png", kv::test::coordinatePng(40, 30));
    kv::test::writeFile("gfx/b.png", kv::test::coordinatePng(3, 5));
    kv::test::writeFile("gfx/c.png", kv::test::coordinatePng(6, 6));
    // This load runs before start(), so it decodes the file itself and serves as the reference.
    const Loaded direct = load("gfx/a.png");
    ASSERT_EQ(direct.error, ResourceObject::kErrorNone);

    // The counts run on for the whole process, so the checks compare differences and not absolute
    // values.
    const Prefetch::Counts before = Prefetch::taken();
    Prefetch::start({"resources.xml"}, {"boot"});
    // Without the wait, the loads below could run before the worker has the pictures, and the
    // counts would depend on timing.
    Prefetch::waitForWorker();
    const SmartPtr<QZ2::PropertyStore> index = Prefetch::takeIndex("resources.xml");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->getVector("Sections")->count(), 2);
    EXPECT_FALSE(Prefetch::takeIndex("resources.xml")) << "a store is handed over once";

    // The resource's name is lower-cased like every resource path: "gfx/A.png" is "gfx/a.png".
    const Loaded ahead = load("gfx/a.png");
    EXPECT_EQ(ahead.error, ResourceObject::kErrorNone);
    EXPECT_EQ(ahead.texels, direct.texels);
    EXPECT_EQ(ahead.log, direct.log);
    EXPECT_EQ(load("gfx/b.png").error, ResourceObject::kErrorNone);
    // a.png and b.png were each taken once, which makes two.
    EXPECT_EQ(Prefetch::taken().pictures, before.pictures + 2);
    EXPECT_EQ(Prefetch::taken().indexes, before.indexes + 1);

    // Another section's picture, and one taken already, are decoded by the load.
    EXPECT_EQ(load("gfx/c.png").error, ResourceObject::kErrorNone);
    EXPECT_EQ(load("gfx/a.png").texels, direct.texels);
    EXPECT_EQ(Prefetch::taken().pictures, before.pictures + 2);
}

TEST_F(ResourcePrefetchTest, FaultsAreMetByTheLoadAndChangedFilesReadAgain)
{
    kv::test::Bytes broken = kv::test::coordinatePng(8, 8);
    // A PNG ends in a 12-byte IEND chunk, so cutting 20 bytes also takes the last 8 bytes of the
    // chunk before it.
    broken.resize(broken.size() - 20);
    const uint8_t grey[3] = {9, 9, 9};
    const struct {
        const char* name;
        kv::test::Bytes before; // empty: no file
        kv::test::Bytes after;  // written once the worker is through; empty: unchanged
    } cases[] = {
        {"missing", {}, {}},
        {"cut short", broken, {}},
        {"a JPEG named .png", kv::test::encodeJpeg(4, 4, 3, grey), {}},
        {"replaced by a larger picture", kv::test::coordinatePng(4, 4), kv::test::coordinatePng(9, 7)},
        {"damaged after it was read", kv::test::coordinatePng(4, 4), broken},
    };
    for (const auto& c : cases) {
        fs::remove("gfx/a.png");
        // The reference load must see the file as the later load will find it: the replacement if
        // there is one, otherwise the first version.
        const kv::test::Bytes& last = c.after.empty() ? c.before : c.after;
        if (!last.empty())
            kv::test::writeFile("gfx/a.png", last);
        // Each load meets the bad file afresh: a file is told once a run.
        QZ2::DataFaults::clear();
        const Loaded direct = load("gfx/a.png");

        QZ2::DataFaults::clear();
        fs::remove("gfx/a.png");
        if (!c.before.empty())
            kv::test::writeFile("gfx/a.png", c.before);
        const Prefetch::Counts before = Prefetch::taken();
        Prefetch::start({"resources.xml"}, {"boot"});
        Prefetch::waitForWorker();
        // Written after the worker is through and before the load, so what was read ahead is
        // stale. In the replacement case, stale data would show as 4 * 4 = 16 texels where 9 * 7 =
        // 63 are expected.
        if (!c.after.empty())
            kv::test::writeFile("gfx/a.png", c.after);
        const Loaded ahead = load("gfx/a.png");
        Prefetch::stop();

        EXPECT_EQ(ahead.error, direct.error) << c.name;
        EXPECT_EQ(ahead.texels, direct.texels) << c.name;
        EXPECT_EQ(ahead.log, direct.log) << c.name;
        // No case may count as taken: the load has to do the work itself whenever the file was
        // missing, bad or changed.
        EXPECT_EQ(Prefetch::taken().pictures, before.pictures) << c.name;
    }
}

TEST_F(ResourcePrefetchTest, AnIndexThatFailsIsNotOfferedAndNothingIsLogged)
{
    std::ofstream("damaged.xml") << "<root><Vector id=\"Sections\">";
    kv::test::DebugCapture debug;
    Prefetch::start({"damaged.xml", "missing.xml", "resources.xml"}, {"boot"});
    // There is no waitForWorker() here, so takeIndex() must give its final answer even when asked
    // straight after start().
    EXPECT_FALSE(Prefetch::takeIndex("damaged.xml"));
    EXPECT_FALSE(Prefetch::takeIndex("missing.xml"));
    EXPECT_TRUE(Prefetch::takeIndex("resources.xml"));
    Prefetch::stop();
    // The pictures of "boot" do not exist in this test either, so their failed reads must be
    // silent as well.
    EXPECT_EQ(debug.text(), "");
    // With the worker gone nothing is offered.
    EXPECT_FALSE(Prefetch::takeIndex("resources.xml"));
    QZ2::DecodedPicture picture;
    EXPECT_FALSE(Prefetch::takePicture("gfx/a.png", picture));
}

} // namespace
