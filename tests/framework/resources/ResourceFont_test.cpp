#include <gtest/gtest.h>

#include <fstream>
#include <png.h>

#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/render/FontBitmap.h"
#include "framework/render/Image.h"
#include "framework/resources/ResourceFont.h"
#include "framework/resources/ResourceManagerWin32.h"
#include "framework/resources/ResourceSection.h"
#include "framework/resources/ResourceSound.h"
#include "framework/resources/ResourceStream.h"
#include "tests/framework/render/RenderTestSupport.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TestEnvironment.h"

namespace {

using QZ2::ResourceObject;
using QZ2::SmartPtr;
namespace fs = std::filesystem;

class ResourceKindsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = fs::current_path();
        fs::current_path(kv::test::makeTempDir("kinds"));
        fs::create_directories("fonts");
    }
    void TearDown() override { fs::current_path(previous); }

    static SmartPtr<QZ2::PropertyNode> declaration(const char* type,
                                                   std::initializer_list<std::pair<const char*, const char*>> keys)
    {
        SmartPtr<QZ2::PropertyNode> node = new QZ2::PropertyNode("ID", type);
        for (const auto& [key, value] : keys)
            node->add(new QZ2::PropertyValue(key, "", value));
        return node;
    }

    // An 8 x 4 grey layer picture.
    static void writeGreyGrid(const char* file)
    {
        kv::test::PngSpec grid;
        grid.width = 8;
        grid.height = 4;
        grid.colorType = PNG_COLOR_TYPE_GRAY;
        grid.pixels.assign(32, 200);
        kv::test::writeFile(file, kv::test::encodePng(grid));
    }

    kv::test::RenderServices services{true};
    fs::path previous;
};

TEST_F(ResourceKindsTest, FontKeepsTheLayersThatLoaded)
{
    writeGreyGrid("fonts/fill.png");
    std::ofstream("fonts/big.xml") << R"(<root><font id="font">
  <Float id="spacewidth" value="5"/>
  <Vector id="chars"><char c="65" sw="4" sh="4" width="6"/></Vector>
  <Vector id="layers">
    <layer image="fill.png" padding="1.5" color="#FF8000"/>
    <layer image="outline.png" padding="3" color="0x000000"/>
  </Vector>
</font></root>)";
    SmartPtr<QZ2::ResourceFont> resource = new QZ2::ResourceFont(declaration("Font", {{"file", "fonts/big.xml"}}).get());
    resource->load();
    EXPECT_EQ(resource->errorCode, ResourceObject::kErrorFileNotFound);
    EXPECT_TRUE(resource->isLoaded());
    auto* font = static_cast<QZ2::FontBitmap*>(resource->getData());
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getLayerCount(), 1);
    EXPECT_FLOAT_EQ(font->getMaxPadding(), 1.5f);
    EXPECT_EQ(font->getTopLayerColour(), 0xFF8000);
    EXPECT_TRUE(font->hasGlyph('A'));
    EXPECT_TRUE(font->hasOwnColours()); // a grey picture is not alpha-only

    SmartPtr<QZ2::ResourceFont> missing = new QZ2::ResourceFont(declaration("Font", {{"file", "fonts/none.xml"}}).get());
    missing->load();
    EXPECT_EQ(missing->errorCode, ResourceObject::kErrorSubResource);
    EXPECT_EQ(missing->getData(), nullptr);
    std::string text;
    missing->describe(text);
    EXPECT_EQ(text.rfind("Object: NULL; ", 0), 0u) << text;
}

// Colour variants of one face and one face declared twice draw from one copy of each
// layer picture once shared; each keeps its own colours, and a font whose pictures
// differ keeps its own.
TEST_F(ResourceKindsTest, FontsNamingTheSameLayerPicturesShareThem)
{
    for (const char* file : {"fonts/fill.png", "fonts/edge.png", "fonts/other.png"})
        writeGreyGrid(file);
    const auto describe = [](const char* file, const char* first, const char* second, const char* colour) {
        std::ofstream(file) << R"(<root><font id="font">
  <Vector id="chars"><char c="65" sw="4" sh="4" width="6"/></Vector>
  <Vector id="layers">
    <layer mask=")" << first << R"(" padding="1" color=")" << colour << R"("/>
    <layer mask=")" << second << R"(" padding="1" color="#000000"/>
  </Vector>
</font></root>)";
    };
    describe("fonts/gold.xml", "fill.png", "edge.png", "#FFD000");
    describe("fonts/light.xml", "fill.png", "edge.png", "#FFFFFF");
    describe("fonts/plain.xml", "other.png", "edge.png", "#404040");

    QZ2::ResourceManagerWin32* manager = QZ2::ResourceManagerWin32::createInstance();
    manager->setIndexLoaded();
    const struct {
        const char* section;
        const char* id;
        const char* file;
    } declared[] = {{"menu", "GOLD", "fonts/gold.xml"},
                    {"menu", "LIGHT", "fonts/light.xml"},
                    {"camp", "LIGHT_AGAIN", "fonts/light.xml"},
                    {"camp", "PLAIN", "fonts/plain.xml"}};
    for (const char* name : {"menu", "camp"})
        manager->registerSection(new QZ2::ResourceSection(name, false));
    for (const auto& d : declared)
        manager->getSection(d.section)->addResource(d.id, new QZ2::ResourceFont(declaration("Font", {{"file", d.file}}).get()));
    const auto layer = [&](const char* id, const char* section, int i) {
        auto* font = static_cast<QZ2::FontBitmap*>(manager->getResource(id, section)->getData());
        return font->layers[i];
    };
    const SmartPtr<QZ2::Image> lightFill = layer("LIGHT", "menu", 0)->image;
    ASSERT_NE(lightFill, nullptr);
    (void)layer("LIGHT_AGAIN", "camp", 0);
    (void)layer("PLAIN", "camp", 0);
    ASSERT_NE(layer("GOLD", "menu", 0)->image.get(), lightFill.get());

    manager->shareFontPictures();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(layer("LIGHT", "menu", i)->image.get(), layer("GOLD", "menu", i)->image.get()) << i;
        EXPECT_EQ(layer("LIGHT_AGAIN", "camp", i)->image.get(), layer("GOLD", "menu", i)->image.get()) << i;
    }
    EXPECT_NE(layer("PLAIN", "camp", 0)->image.get(), layer("GOLD", "menu", 0)->image.get());
    EXPECT_EQ(layer("PLAIN", "camp", 1)->image.get(), layer("GOLD", "menu", 1)->image.get());
    EXPECT_EQ(lightFill->refCount(), 1) << "only this test holds the copy that was let go";
    EXPECT_EQ(layer("GOLD", "menu", 0)->colour, 0xFFD000);
    EXPECT_EQ(layer("LIGHT", "menu", 0)->colour, 0xFFFFFF);
    const QZ2::ImageFrame* shared = layer("LIGHT", "menu", 0)->image->getFirstFrame();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->width, lightFill->getFirstFrame()->width);
    EXPECT_EQ(shared->height, lightFill->getFirstFrame()->height);

    // Unloaded and loaded again, a font has copies of its own until shared again.
    manager->unloadSection("camp");
    EXPECT_NE(layer("LIGHT_AGAIN", "camp", 0)->image.get(), layer("GOLD", "menu", 0)->image.get());
    manager->shareFontPictures();
    EXPECT_EQ(layer("LIGHT_AGAIN", "camp", 0)->image.get(), layer("GOLD", "menu", 0)->image.get());
    QZ2::ResourceManagerWin32::destroyInstance();
}

TEST_F(ResourceKindsTest, SoundAndStreamDeclarations)
{
    SmartPtr<QZ2::ResourceSound> sound =
        new QZ2::ResourceSound(declaration("Sound", {{"file", "SFX/Click.ogg"}, {"volume", "0.5"}, {"pitch", "2"}}).get());
    EXPECT_EQ(sound->fileName, "sfx/click.ogg");
    EXPECT_FLOAT_EQ(sound->volume, 0.5f);
    EXPECT_FLOAT_EQ(sound->panning, 1.0f);
    EXPECT_FLOAT_EQ(sound->pitch, 2.0f);
    sound->load();
    EXPECT_EQ(sound->errorCode, ResourceObject::kErrorFileNotFound);
    EXPECT_NE(sound->getData(), nullptr);
    sound->unload();
    EXPECT_EQ(sound->getData(), nullptr);
    EXPECT_EQ(sound->errorCode, -1);

    std::ofstream("tune.ogg") << "not really music";
    SmartPtr<QZ2::ResourceStream> stream = new QZ2::ResourceStream(
        declaration("Stream", {{"file", "tune.ogg"}, {"archive", "zip"}, {"syncpointsfile", "gone.xml"}}).get());
    EXPECT_EQ(stream->storageMode, QZ2::FILEMODE_ZIP);
    EXPECT_FLOAT_EQ(stream->panning, 0.0f);
    stream->load();
    EXPECT_EQ(stream->errorCode, ResourceObject::kErrorNone); // opened only when played
    std::string text;
    stream->describe(text);
    EXPECT_EQ(text.rfind("Object: not 0; SyncPoints: \"gone.xml\"", 0), 0u) << text;
}

} // namespace
