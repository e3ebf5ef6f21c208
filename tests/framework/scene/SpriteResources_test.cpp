// Sprites that take their image from the resource manager by the "image",
// "section" and "sheetid" keys.
#include <gtest/gtest.h>

#include <png.h>

#include <filesystem>

#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/render/Image.h"
#include "framework/resources/ResourceImage.h"
#include "framework/resources/ResourceManagerWin32.h"
#include "framework/resources/ResourceSection.h"
#include "framework/scene/Sprite.h"
#include "tests/framework/render/RenderTestSupport.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace QZ2;
namespace fs = std::filesystem;

// Each pair becomes one PropertyValue, added in the order given. The caller gets the owning
// pointer; where a test passes node(...).get() straight to a constructor, the temporary lives
// until the full expression ends, so the node is still there while the constructor reads it.
SmartPtr<PropertyNode> node(const char* type, std::initializer_list<std::pair<const char*, const char*>> keys)
{
    SmartPtr<PropertyNode> out(new PropertyNode("", type));
    for (const auto& [key, value] : keys)
        out->add(new PropertyValue(key, "", value));
    return out;
}

class SpriteResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = fs::current_path();
        // The relative name pic.png, used for writing and in the node's file key, resolves inside
        // this temporary directory.
        fs::current_path(kv::test::makeTempDir("sprites"));
        kv::test::PngSpec spec;
        spec.width = 64;
        spec.height = 32;
        spec.colorType = PNG_COLOR_TYPE_RGBA;
        // 64 * 32 pixels of four bytes each make 8192 bytes, all 255: opaque white.
        spec.pixels.assign(64 * 32 * 4, 255);
        kv::test::writeFile("pic.png", kv::test::encodePng(spec));
        resources = ResourceManagerWin32::createInstance();
        auto* section = new ResourceSection("sec", false);
        section->addResource("PIC", new ResourceImage(node("Image", {{"file", "pic.png"}}).get()));
        resources->registerSection(section);
    }
    void TearDown() override
    {
        // The manager goes while the temporary directory is still current; the old directory is
        // restored after that.
        ResourceManagerWin32::destroyInstance();
        fs::current_path(previous);
    }

    kv::test::RenderServices services{true};
    ResourceManagerWin32* resources = nullptr;
    fs::path previous;
};

TEST_F(SpriteResources, ImageSizeWinsOverTheSizeKeys)
{
    SmartPtr<Sprite> s(new Sprite(node("Sprite", {{"width", "100"}, {"image", "PIC"}, {"section", "sec"}}).get()));
    ASSERT_NE(s->getImage(), nullptr);
    // The width key says 100, but the 64 by 32 picture decides.
    EXPECT_FLOAT_EQ(s->getWidth(), 64.0f);
    EXPECT_FLOAT_EQ(s->getHeight(), 32.0f);
    EXPECT_EQ(s->frame, s->getImage()->getFirstFrame());
}

TEST_F(SpriteResources, MissingImageOrSheetLeavesTheSizeKeys)
{
    // First an image name the section does not have, then an image that exists with a sheet that
    // does not; either way the sprite ends up without an image.
    const struct {
        const char* image;
        const char* sheet;
    } cases[] = {{"NOPE", nullptr}, {"PIC", "nosheet"}};
    for (const auto& k : cases) {
        SmartPtr<PropertyNode> data = node("Sprite", {{"width", "100"}, {"height", "10"}, {"image", k.image},
                                                      {"section", "sec"}});
        // Adding the key only when a sheet is given keeps the first case free of sheetid.
        if (k.sheet)
            data->add(new PropertyValue("sheetid", "", k.sheet));
        SmartPtr<Sprite> s(new Sprite(data.get()));
        EXPECT_EQ(s->getImage(), nullptr) << k.image;
        EXPECT_FLOAT_EQ(s->getWidth(), 100.0f) << k.image;
    }
}

} // namespace
