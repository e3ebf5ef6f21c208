/*
 * Writes small grey pictures and XML font descriptions into a temporary folder, loads them as font
 * resources and checks what each font keeps: its layers, colours, error codes and textures. Sound
 * and stream declarations are checked the same way, but without any picture. Some tests call
 * load() on a resource directly, others go through the resource manager, a single instance that
 * each of those tests creates and destroys again. The central subject is sharing: fonts that name
 * the same layer files should end up on one picture or one device texture. Paths are relative, so
 * everything depends on the working folder the fixture sets before a test body runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <png.h>

#include "framework/core/DataFaults.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/render/FontBitmap.h"
#include "framework/render/Image.h"
#include "framework/render/ImageDataD3D.h"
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

// The working folder belongs to the whole process, so the fixture has to put it back for whatever
// test runs next. Relative names such as "fonts/gold.xml" resolve inside the temporary folder only
// between SetUp and TearDown.
class ResourceKindsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Taken before the folder changes, since TearDown has no other record of where the process
        // was.
        previous = fs::current_path();
        fs::current_path(kv::test::makeTempDir("kinds"));
        fs::create_directories("fonts");
    }
    void TearDown() override { fs::current_path(previous); }

    // Makes the node a parsed declaration would give, with one PropertyValue for each pair.
    // Callers pass the result's get() straight into a resource constructor; the temporary SmartPtr
    // keeps the node alive until that full expression ends, so the constructor may read it freely.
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
        // Grey takes one byte a pixel, so 8 x 4 needs exactly 32 bytes.
        kv::test::PngSpec grid;
        grid.width = 8;
        grid.height = 4;
        grid.colorType = PNG_COLOR_TYPE_GRAY;
        grid.pixels.assign(32, 200);
        kv::test::writeFile(file, kv::test::encodePng(grid));
    }

    // A one-glyph font whose two layers are the mask pictures `first` and `second`.
    static void describeFont(const char* file, const char* first, const char* second, const char* colour)
    {
        // The raw string is closed and reopened around each inserted value. Code 65 is 'A', the
        // only glyph, with a 4 x 4 cell that fits the 8 x 4 pictures. Layer files are named
        // without a folder and are found beside the description: "face.png" here means
        // "fonts/face.png". The second layer is black in every font, so a font's own colour shows
        // in layer 0 alone.
        std::ofstream(file) << R"(<root><font id="font">
  <Vector id="chars"><char c="65" sw="4" sh="4" width="6"/></Vector>
  <Vector id="layers">
    <layer mask=")" << first << R"(" padding="1" color=")" << colour << R"("/>
    <layer mask=")" << second << R"(" padding="1" color="#000000"/>
  </Vector>
</font></root>)";
    }

    // A member rather than a local, so the fonts that test bodies hold in local variables are
    // released before the services go.
    kv::test::RenderServices services{true};
    fs::path previous;
};

TEST_F(ResourceKindsTest, FontKeepsTheLayersThatLoaded)
{
    // Only the first of the two layer pictures is written. outline.png stays absent on purpose, so
    // that one layer loads and the other fails.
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
    // A font can be loaded and carry an error at once: the absent layer sets the code, while the
    // layer that did load keeps the font usable. Code that treats any error as "no font" would
    // lose it.
    EXPECT_EQ(resource->errorCode, ResourceObject::kErrorFileNotFound);
    EXPECT_TRUE(resource->isLoaded());
    auto* font = static_cast<QZ2::FontBitmap*>(resource->getData());
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getLayerCount(), 1);
    // The larger padding of 3 belongs to the layer that failed, so it must not count; 1.5 comes
    // from the fill alone.
    EXPECT_FLOAT_EQ(font->getMaxPadding(), 1.5f);
    EXPECT_EQ(font->getTopLayerColour(), 0xFF8000);
    EXPECT_TRUE(font->hasGlyph('A'));
    EXPECT_TRUE(font->hasOwnColours()); // a grey picture is not alpha-only

    // An absent description differs from an absent layer: the error is kErrorSubResource, not
    // kErrorFileNotFound, and there is no font object at all.
    SmartPtr<QZ2::ResourceFont> missing = new QZ2::ResourceFont(declaration("Font", {{"file", "fonts/none.xml"}}).get());
    missing->load();
    EXPECT_EQ(missing->errorCode, ResourceObject::kErrorSubResource);
    EXPECT_EQ(missing->getData(), nullptr);
    std::string text;
    missing->describe(text);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(text.rfind("Object: NULL; ", 0), 0u) << text;
}

// A font's mask layer picture missing or damaged is told by the picture's own name,
// so that the player's notice names the file to get back.
TEST_F(ResourceKindsTest, AFontsDamagedMaskLayerIsToldByItsOwnName)
{
    for (const bool missing : {true, false}) {
        SCOPED_TRACE(missing ? "missing" : "damaged");
        // The record of faults is static and outlives a pass. Without this the second pass would
        // find the first pass's "missing" fault as its first one.
        QZ2::DataFaults::clear();
        writeGreyGrid("fonts/outline.png");
        // On the first pass there is nothing to remove; remove() then returns false and does not
        // throw.
        fs::remove("fonts/face.png");
        if (!missing)
            std::ofstream("fonts/face.png") << "not a picture";
        describeFont("fonts/masked.xml", "face.png", "outline.png", "#FFFFFF");
        SmartPtr<QZ2::ResourceFont> resource =
            new QZ2::ResourceFont(declaration("Font", {{"file", "fonts/masked.xml"}}).get());
        resource->load();
        EXPECT_NE(resource->errorCode, ResourceObject::kErrorNone);
        const auto fault = QZ2::DataFaults::firstEssential();
        ASSERT_TRUE(fault);
        EXPECT_EQ(fault->file, "fonts/face.png");
        EXPECT_EQ(fault->why, missing ? "missing" : "damaged");
    }
    // Leaves no fault behind for tests that run later in the same process.
    QZ2::DataFaults::clear();
}

// Colour variants of one face and one face declared twice draw from one copy of each
// layer picture once shared; each keeps its own colours, and a font whose pictures
// differ keeps its own.
TEST_F(ResourceKindsTest, FontsNamingTheSameLayerPicturesShareThem)
{
    // The three pictures hold identical bytes. PLAIN keeping its own layer 0 below therefore shows
    // that sharing goes by file name and not by content.
    for (const char* file : {"fonts/fill.png", "fonts/edge.png", "fonts/other.png"})
        writeGreyGrid(file);
    describeFont("fonts/gold.xml", "fill.png", "edge.png", "#FFD000");
    describeFont("fonts/light.xml", "fill.png", "edge.png", "#FFFFFF");
    describeFont("fonts/plain.xml", "other.png", "edge.png", "#404040");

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
    // Looks the font up through the manager at every call, so it sees the layers as they are now,
    // before or after sharing. Nothing here calls load(): the lookup has to hand back a loaded
    // font, because its data is used at once.
    const auto layer = [&](const char* id, const char* section, int i) {
        auto* font = static_cast<QZ2::FontBitmap*>(manager->getResource(id, section)->getData());
        return font->layers[i];
    };
    // Holds LIGHT's own fill picture across the sharing. It serves afterwards to count who else
    // still refers to it and to compare sizes.
    const SmartPtr<QZ2::Image> lightFill = layer("LIGHT", "menu", 0)->image;
    ASSERT_NE(lightFill, nullptr);
    (void)layer("LIGHT_AGAIN", "camp", 0);
    (void)layer("PLAIN", "camp", 0);
    // This is also GOLD's first lookup. The two must start with separate images, or the equality
    // after sharing would prove nothing.
    ASSERT_NE(layer("GOLD", "menu", 0)->image.get(), lightFill.get());

    manager->shareFontPictures();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(layer("LIGHT", "menu", i)->image.get(), layer("GOLD", "menu", i)->image.get()) << i;
        EXPECT_EQ(layer("LIGHT_AGAIN", "camp", i)->image.get(), layer("GOLD", "menu", i)->image.get()) << i;
    }
    // Sharing is decided layer by layer: PLAIN names other.png for layer 0 and keeps it, but its
    // layer 1 names edge.png like the rest and is shared.
    EXPECT_NE(layer("PLAIN", "camp", 0)->image.get(), layer("GOLD", "menu", 0)->image.get());
    EXPECT_EQ(layer("PLAIN", "camp", 1)->image.get(), layer("GOLD", "menu", 1)->image.get());
    // LIGHT was looked up first, yet its picture is the one dropped, so load order does not decide
    // which copy stays. A count above 1 would mean that some font still refers to the old copy.
    EXPECT_EQ(lightFill->refCount(), 1) << "only this test holds the copy that was let go";
    EXPECT_EQ(layer("GOLD", "menu", 0)->colour, 0xFFD000);
    EXPECT_EQ(layer("LIGHT", "menu", 0)->colour, 0xFFFFFF);
    const QZ2::ImageFrame* shared = layer("LIGHT", "menu", 0)->image->getFirstFrame();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->width, lightFill->getFirstFrame()->width);
    EXPECT_EQ(shared->height, lightFill->getFirstFrame()->height);

    // Unloaded and loaded again, a font has copies of its own until shared again.
    manager->unloadSection("camp");
    // The lookup loads the font afresh after its section was unloaded, while GOLD, in the other
    // section, still has the shared picture.
    EXPECT_NE(layer("LIGHT_AGAIN", "camp", 0)->image.get(), layer("GOLD", "menu", 0)->image.get());
    manager->shareFontPictures();
    EXPECT_EQ(layer("LIGHT_AGAIN", "camp", 0)->image.get(), layer("GOLD", "menu", 0)->image.get());
    QZ2::ResourceManagerWin32::destroyInstance();
}

// A colour variant loaded after another font that names the same layer files draws
// from that font's device texture instead of decoding them again, with image data
// alike in every field to a decoded one; other files, or a texture nothing holds any
// longer, are decoded.
TEST_F(ResourceKindsTest, FontsLoadedAfterOneNamingTheSameLayerFilesDrawFromItsTextures)
{
    // Two pictures of different sizes and greys, so a mix-up shows in the fields and texels.
    const struct {
        const char* file;
        int width, height, grey;
    } pictures[] = {{"fonts/fill.png", 8, 4, 200}, {"fonts/edge.png", 6, 5, 90}, {"fonts/other.png", 8, 4, 30}};
    for (const auto& p : pictures) {
        kv::test::PngSpec spec;
        spec.width = p.width;
        spec.height = p.height;
        spec.colorType = PNG_COLOR_TYPE_GRAY;
        // One grey byte a pixel: 32 for the 8 x 4 pictures and 30 for the 6 x 5 one. other.png has
        // fill.png's size but another grey, so only its texels tell the two apart.
        spec.pixels.assign(size_t(p.width * p.height), uint8_t(p.grey));
        kv::test::writeFile(p.file, kv::test::encodePng(spec));
    }
    describeFont("fonts/gold.xml", "fill.png", "edge.png", "#FFD000");
    describeFont("fonts/light.xml", "fill.png", "edge.png", "#FFFFFF");
    describeFont("fonts/plain.xml", "other.png", "edge.png", "#404040");
    // Returns the font to the caller, whose SmartPtr then decides how long its textures live. That
    // lifetime is what the later steps test.
    const auto load = [](const char* file) {
        SmartPtr<QZ2::ResourceFont> font = new QZ2::ResourceFont(declaration("Font", {{"file", file}}).get());
        font->load();
        EXPECT_EQ(font->errorCode, ResourceObject::kErrorNone) << file;
        return font;
    };
    // Goes from the font through the layer's image and first frame to the image data, which must
    // be an ImageDataD3D, for the cast is unchecked. The reference is good only while the font
    // keeps its layers; an unload ends it.
    const auto data = [](const QZ2::ResourceFont& font, int layer) -> QZ2::ImageDataD3D& {
        return static_cast<QZ2::ImageDataD3D&>(*font.font->layers[layer]->image->getFirstFrame()->imageData);
    };
    // Every field a draw or a lock reads, and the texels.
    const auto expectAlike = [](QZ2::ImageDataD3D& shared, QZ2::ImageDataD3D& decoded, const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(shared.width, decoded.width);
        EXPECT_EQ(shared.height, decoded.height);
        EXPECT_EQ(shared.textureWidth, decoded.textureWidth);
        EXPECT_EQ(shared.textureHeight, decoded.textureHeight);
        EXPECT_EQ(shared.pitch, decoded.pitch);
        EXPECT_FLOAT_EQ(shared.uScale, decoded.uScale);
        EXPECT_FLOAT_EQ(shared.vScale, decoded.vScale);
        EXPECT_EQ(shared.useAlpha, decoded.useAlpha);
        EXPECT_EQ(shared.alphaOnly, decoded.alphaOnly);
        EXPECT_EQ(shared.managed, decoded.managed);
        EXPECT_FALSE(shared.modified);
        // Both are opened for reading only, and each beginAccess is paired with an endAccess
        // below. The two are open at the same time, which is why callers make sure beforehand that
        // the textures differ.
        ASSERT_TRUE(shared.beginAccess(true));
        ASSERT_TRUE(decoded.beginAccess(true));
        for (int y = 0; y < decoded.textureHeight; ++y) {
            // Each side steps by its own pitch, the distance in bytes between rows. The comparison
            // covers textureWidth * 4 bytes, four a texel, so any texels beyond the picture's own
            // width are compared too.
            const auto* a = static_cast<const uint8_t*>(shared.getBits()) + ptrdiff_t(y) * shared.pitch;
            const auto* b = static_cast<const uint8_t*>(decoded.getBits()) + ptrdiff_t(y) * decoded.pitch;
            EXPECT_TRUE(std::equal(a, a + decoded.textureWidth * 4, b)) << "row " << y;
        }
        shared.endAccess();
        decoded.endAccess();
    };

    // Gold has to load first: it decodes the files, and the fonts after it find its textures in
    // use.
    SmartPtr<QZ2::ResourceFont> gold = load("fonts/gold.xml");
    SmartPtr<QZ2::ResourceFont> light = load("fonts/light.xml");
    SmartPtr<QZ2::ResourceFont> plain = load("fonts/plain.xml");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(data(*light, i).texture, data(*gold, i).texture) << i;
        // Image objects of its own: the font may load while another thread draws the other.
        EXPECT_NE(light->font->layers[i]->image.get(), gold->font->layers[i]->image.get()) << i;
        EXPECT_NE(&data(*light, i), &data(*gold, i)) << i;
    }
    // Plain shares nothing for layer 0, whose file no other font names, but takes edge.png's
    // texture from gold.
    EXPECT_NE(data(*plain, 0).texture, data(*gold, 0).texture);
    EXPECT_EQ(data(*plain, 1).texture, data(*gold, 1).texture);
    EXPECT_EQ(light->font->layers[0]->colour, 0xFFFFFF);
    EXPECT_EQ(gold->font->layers[0]->colour, 0xFFD000);

    // With every font that held them gone, the files are decoded again; what the
    // sharing handed out is alike to that in every field and texel.
    SmartPtr<QZ2::ResourceFont> keptLight = light;
    // The light font survives its variable through keptLight, so fill.png and edge.png still have
    // a holder when gold is loaded again. That reload must pick up the kept textures.
    gold = nullptr;
    light = nullptr;
    plain = nullptr;
    SmartPtr<QZ2::ResourceFont> goldAgain = load("fonts/gold.xml");
    EXPECT_EQ(data(*goldAgain, 0).texture, data(*keptLight, 0).texture) << "the light font still holds it";
    // A weak pointer watches the texture without keeping it alive; a shared one here would stop it
    // from ever expiring.
    const std::weak_ptr<kv::gpu::Texture> before = data(*goldAgain, 1).texture;
    keptLight->unload();
    keptLight = nullptr;
    // Only unloaded, not released: the resource object lives on, so this also shows that unload()
    // itself lets the textures go.
    goldAgain->unload();
    EXPECT_TRUE(before.expired()) << "the offer holds no texture of its own";
    // With no holder left this load decodes both files anew, and the gold font after it draws from
    // the result.
    SmartPtr<QZ2::ResourceFont> shared = load("fonts/light.xml");
    ASSERT_NE(data(*shared, 1).texture, nullptr);
    SmartPtr<QZ2::ResourceFont> viaShare = load("fonts/gold.xml");
    EXPECT_EQ(data(*viaShare, 0).texture, data(*shared, 0).texture);
    // The same bytes under other names are decoded on their own: the reference.
    fs::copy_file("fonts/fill.png", "fonts/fill_copy.png");
    fs::copy_file("fonts/edge.png", "fonts/edge_copy.png");
    describeFont("fonts/copy.xml", "fill_copy.png", "edge_copy.png", "#FFD000");
    SmartPtr<QZ2::ResourceFont> decoded = load("fonts/copy.xml");
    for (int i = 0; i < 2; ++i) {
        // Were both sides one texture, expectAlike would compare it with itself and pass whatever
        // it held.
        ASSERT_NE(data(*viaShare, i).texture, data(*decoded, i).texture) << i;
        expectAlike(data(*viaShare, i), data(*decoded, i), i == 0 ? "fill" : "edge");
    }
    // Confirms that the reference has its layers in the right order, 8 wide for the fill and 6 for
    // the edge. A swap on both sides would go unnoticed in the comparison above.
    EXPECT_EQ(data(*decoded, 0).width, 8);
    EXPECT_EQ(data(*decoded, 1).width, 6);
}

// The same through the loader thread: a section of colour variants queued and waited for.
TEST_F(ResourceKindsTest, VariantsTheLoaderThreadLoadsDrawFromOneTexture)
{
    for (const char* file : {"fonts/fill.png", "fonts/edge.png"})
        writeGreyGrid(file);
    describeFont("fonts/gold.xml", "fill.png", "edge.png", "#FFD000");
    describeFont("fonts/light.xml", "fill.png", "edge.png", "#FFFFFF");
    QZ2::ResourceManagerWin32* manager = QZ2::ResourceManagerWin32::createInstance();
    manager->setIndexLoaded();
    // The section is filled before it is registered and queued, so the loader thread finds both
    // fonts in it.
    auto* section = new QZ2::ResourceSection("menu", false);
    section->addResource("GOLD", new QZ2::ResourceFont(declaration("Font", {{"file", "fonts/gold.xml"}}).get()));
    section->addResource("LIGHT", new QZ2::ResourceFont(declaration("Font", {{"file", "fonts/light.xml"}}).get()));
    manager->registerSection(section);
    ASSERT_TRUE(manager->queueSection("menu"));
    // Must come before any look at the fonts, as until then the loader thread may still be filling
    // them.
    manager->waitForSections();
    const auto texture = [&](const char* id, int layer) {
        auto* font = static_cast<QZ2::FontBitmap*>(manager->getResource(id, "menu")->getData());
        return static_cast<QZ2::ImageDataD3D&>(*font->layers[layer]->image->getFirstFrame()->imageData).texture;
    };
    for (int i = 0; i < 2; ++i) {
        // Two null textures would compare equal, so the first is checked before the pair.
        ASSERT_NE(texture("GOLD", i), nullptr);
        EXPECT_EQ(texture("LIGHT", i), texture("GOLD", i)) << i;
    }
    QZ2::ResourceManagerWin32::destroyInstance();
}

TEST_F(ResourceKindsTest, SoundAndStreamDeclarations)
{
    SmartPtr<QZ2::ResourceSound> sound =
        new QZ2::ResourceSound(declaration("Sound", {{"file", "SFX/Click.ogg"}, {"volume", "0.5"}, {"pitch", "2"}}).get());
    // The file name is put in lower case, which decides the file looked for on a file system that
    // tells cases apart.
    EXPECT_EQ(sound->fileName, "sfx/click.ogg");
    EXPECT_FLOAT_EQ(sound->volume, 0.5f);
    // No panning is declared, so this is the default: 1 for a sound, whereas the stream below
    // defaults to 0.
    EXPECT_FLOAT_EQ(sound->panning, 1.0f);
    EXPECT_FLOAT_EQ(sound->pitch, 2.0f);
    sound->load();
    EXPECT_EQ(sound->errorCode, ResourceObject::kErrorFileNotFound);
    // A sound keeps a data object even when its file is not found, so callers have to look at
    // errorCode and not just at getData(). Unloading drops the object and sets the code back to
    // -1.
    EXPECT_NE(sound->getData(), nullptr);
    sound->unload();
    EXPECT_EQ(sound->getData(), nullptr);
    EXPECT_EQ(sound->errorCode, -1);

    std::ofstream("tune.ogg") << "not really music";
    // Neither the invalid music nor the absent sync point file may fail the load. The archive
    // value "zip" selects the storage mode when the stream is constructed.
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
