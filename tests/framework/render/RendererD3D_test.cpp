// The renderer against the recording device: start-up errors, state caching,
// texture sizes, the device reset and the window's messages.
#include <gtest/gtest.h>

#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/platform/Message.h"
#include "framework/render/Image.h"
#include "tests/support/DebugCapture.h"
#include "host/MessageBox.h"
#include "tests/framework/render/RenderTestSupport.h"

using namespace QZ2;
using kv::gpu::RecordingOptions;
using kv::test::RenderServices;

namespace {

struct StartCase {
    const char* name;
    // Changes options that start out describing a working device, so a row states only what it
    // breaks.
    void (*configure)(RecordingOptions&);
    int code;
    const char* text;
};

// Each failing row spoils one option, which ties its code to one start-up step. Code 3 has no row;
// its text is checked in ErrorTextsOutsideInitialisation.
const StartCase kStartCases[] = {
    {"Success", [](RecordingOptions&) {}, 0, "None"},
    {"LibraryMissing", [](RecordingOptions& o) { o.loads = false; }, 1, "DirectX DLL not found"},
    {"NoCreateFunction", [](RecordingOptions& o) { o.hasCreateFunction = false; }, 2, "No DirectX create function"},
    {"NoInterface", [](RecordingOptions& o) { o.createsApi = false; }, 4, "Failed to create a DirectX object"},
    {"CapsUnreadable", [](RecordingOptions& o) { o.capsReadable = false; }, 5,
     "Failed to read the device capabilities"},
    {"SmallTextures", [](RecordingOptions& o) { o.caps.maxTextureWidth = 512; }, 6,
     "This video card does not support the minimum texture size"},
    {"AdapterUnreadable", [](RecordingOptions& o) { o.adapterReadable = false; }, 7, "Could not read the adapter ID"},
    {"NoDevice", [](RecordingOptions& o) { o.createsDevice = false; }, 8, "Failed to create a DirectX device"},
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.name;
}

class RendererStart : public ::testing::TestWithParam<StartCase> {};

// Matches by the start of a log line, so a short prefix gathers several kinds of call: "reset"
// counts both "reset windowed" and "reset fullscreen".
int countOf(const kv::gpu::RecordingDevice& device, const std::string& prefix)
{
    return device.count(prefix);
}

} // namespace

TEST_P(RendererStart, ReportsEachFailureWithItsCodeAndText)
{
    RecordingOptions options;
    GetParam().configure(options);
    // The constructor already runs initialize and keeps its result in code, so the options must be
    // complete before this line.
    RenderServices services(true, options);
    EXPECT_EQ(services.code, GetParam().code);
    EXPECT_EQ(Renderer::getErrorText(services.code), GetParam().text);
    EXPECT_EQ(services.renderer->initialised, GetParam().code == 0);
}

// The row names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Codes, RendererStart, ::testing::ValuesIn(kStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Renderer, ErrorTextsOutsideInitialisation)
{
    EXPECT_EQ(Renderer::getErrorText(3), "Re-initialization failed");
    // 9 lies just past the highest code in kStartCases and -1 below the lowest; both ends must
    // fall back to the same text.
    EXPECT_EQ(Renderer::getErrorText(9), "Unknown error");
    EXPECT_EQ(Renderer::getErrorText(-1), "Unknown error");
}

TEST(Renderer, ReadsTheTextureRulesFromTheDevice)
{
    RecordingOptions options;
    options.caps.powerOfTwoTextures = true;
    options.caps.separateAlphaBlend = false;
    RenderServices services(true, options);
    ASSERT_EQ(services.code, 0);
    EXPECT_TRUE(services.renderer->powerOfTwoTextures);
    EXPECT_FALSE(services.renderer->squareTextures);
    EXPECT_FALSE(services.renderer->separateAlphaSupported);

    // Each side is rounded up to a power of two by itself: 300 to 512 and 20 to 32. The image
    // keeps its requested size, and uScale, 300 / 512 or about 0.586, tells which part of the
    // texture it fills.
    SmartPtr<ImageData> texture = services.renderer->createTexture(300, 20);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width, 300);
    EXPECT_EQ(texture->height, 20);
    EXPECT_EQ(texture->textureWidth, 512);
    EXPECT_EQ(texture->textureHeight, 32);
    EXPECT_FLOAT_EQ(texture->uScale, 300.0f / 512.0f);
    // Set directly on the running renderer, so the same device serves both rules. The square rule
    // takes the larger side for both, so a height of 20 now gives 512 and not 32.
    services.renderer->squareTextures = true;
    SmartPtr<ImageData> square = services.renderer->createRenderTarget(300, 20, true);
    ASSERT_TRUE(square);
    EXPECT_EQ(square->textureWidth, 512);
    EXPECT_EQ(square->textureHeight, 512);
}

TEST(Renderer, TexturesAreLimitedTo1024AndClearedToTransparentWhite)
{
    RenderServices services(true);
    // The limit is inclusive and holds for either side: 1025 is refused as a width here and as a
    // height below, while 1024 x 1024 is made.
    EXPECT_EQ(services.renderer->createTexture(1025, 16), nullptr);
    EXPECT_EQ(services.renderer->createRenderTarget(16, 1025, false), nullptr);
    SmartPtr<ImageData> big = services.renderer->createTexture(1024, 1024);
    ASSERT_TRUE(big);
    SmartPtr<ImageData> small = services.renderer->createTexture(3, 2);
    ASSERT_TRUE(small->beginAccess(true));
    const auto* bits = static_cast<const uint32_t*>(small->getBits());
    // The flat index over 3 x 2 texels relies on a pitch of 12 bytes, with no padding between the
    // rows.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bits[i], 0x00FFFFFFu);
    small->endAccess();
    EXPECT_TRUE(small->managed);
    // Only big and small are counted; the two refused requests above left nothing registered with
    // the manager.
    EXPECT_EQ(ImageManager::instance->managedCount(), 2);

    // Without a texture the image has no frame.
    SmartPtr<Image> none = services.renderer->createImage(2000, 10);
    EXPECT_EQ(none->getFirstFrame(), nullptr);
    SmartPtr<Image> one = services.renderer->createRenderTargetImage(64, 32, true);
    ASSERT_NE(one->getFirstFrame(), nullptr);
    EXPECT_EQ(one->getFirstFrame()->width, 64);
    EXPECT_EQ(ImageManager::instance->renderTargetCount(), 1);
}

TEST(Renderer, RenderTargetFailureGivesNoImageData)
{
    RenderServices services(true);
    // Makes the device refuse the next render target, after a start that succeeded. The failure
    // must come back as null and leave no entry in the image manager.
    services.device->failNextRenderTarget = kv::gpu::Result::OutOfVideoMemory;
    EXPECT_EQ(services.renderer->createRenderTarget(16, 16, true), nullptr);
    EXPECT_EQ(ImageManager::instance->renderTargetCount(), 0);
}

TEST(Renderer, BlendModesSendOnlyWhatChanges)
{
    RenderServices services(true);
    auto& device = *services.device;
    RendererD3D& r = *services.renderer;
    struct Mode {
        int mode;
        uint32_t src, dst;
        bool separate;
    };
    // The order matters: 0 follows 5 to show that separate alpha is switched off again, and the
    // unknown mode 7 must end with the same states as mode 0.
    const Mode table[] = {{1, 5, 2, false}, {2, 9, 1, false}, {3, 2, 1, false}, {4, 2, 1, false},
                          {5, 5, 6, true},  {0, 5, 6, false}, {7, 5, 6, false}};
    for (const Mode& m : table) {
        r.setBlendMode(m.mode);
        EXPECT_EQ(device.getRenderState(kv::gpu::RenderState::SrcBlend), m.src) << m.mode;
        EXPECT_EQ(device.getRenderState(kv::gpu::RenderState::DestBlend), m.dst) << m.mode;
        EXPECT_EQ(device.getRenderState(kv::gpu::RenderState::SeparateAlphaBlendEnable), m.separate ? 1u : 0u)
            << m.mode;
    }
    // Mode 5 turned on MAX for alpha; going back to 0 turned separate alpha off again.
    EXPECT_EQ(device.getRenderState(kv::gpu::RenderState::BlendOpAlpha), uint32_t(kv::gpu::BlendOpMax));

    // The table ended on mode 7, whose states equal those of mode 0, and blending is already on.
    // So none of the next three calls has anything to send.
    device.log.clear();
    r.setBlendMode(0);
    r.setBlendMode(0);
    r.setAlphaBlending(true);
    EXPECT_TRUE(device.log.empty());
    r.setBlendMode(5);
    r.setBlendMode(5);
    EXPECT_EQ(countOf(device, "setRenderState SeparateAlphaBlendEnable"), 1);
    EXPECT_EQ(countOf(device, "setRenderState BlendOpAlpha"), 0); // still MAX from before
    // Of two equal calls only the first reaches the device, as the renderer compares with the
    // value it sent last.
    r.setAlphaBlending(false);
    r.setAlphaBlending(false);
    EXPECT_EQ(countOf(device, "setRenderState AlphaBlendEnable"), 1);
}

TEST(Renderer, StageModesFollowTheTextureAndSendOnlyDifferences)
{
    RenderServices services(true);
    auto& device = *services.device;
    RendererD3D& r = *services.renderer;
    SmartPtr<ImageData> texture = r.createTexture(8, 8);
    SmartPtr<ImageData> mask = r.createTexture(8, 8);
    mask->alphaOnly = true;
    // The mode is chosen from the texture alone: 2 without one, 1 for an ordinary one, 0 for one
    // marked alphaOnly. The function is static, so no renderer state takes part.
    EXPECT_EQ(RendererD3D::stageModeFor(nullptr), 2);
    EXPECT_EQ(RendererD3D::stageModeFor(texture), 1);
    EXPECT_EQ(RendererD3D::stageModeFor(mask), 0);

    using kv::gpu::StageState;
    device.log.clear();
    r.setStageMode(2);
    EXPECT_EQ(device.getTextureStageState(StageState::ColorOp), uint32_t(kv::gpu::StageSelectArg1));
    EXPECT_EQ(device.getTextureStageState(StageState::ColorArg1), uint32_t(kv::gpu::ArgDiffuse));
    EXPECT_EQ(device.getTextureStageState(StageState::AlphaOp), uint32_t(kv::gpu::StageSelectArg1));
    EXPECT_EQ(device.getTextureStageState(StageState::AlphaArg1), uint32_t(kv::gpu::ArgDiffuse));
    // All four states are sent, so each of them held another value before this call.
    EXPECT_EQ(device.log.size(), 4u);
    device.log.clear();
    // Coming from mode 2 only AlphaOp and AlphaArg1 differ, hence two log lines where the first
    // switch needed four.
    r.setStageMode(0); // colour stays diffuse, alpha modulates the texture
    EXPECT_EQ(device.log.size(), 2u);
    EXPECT_EQ(device.getTextureStageState(StageState::AlphaOp), uint32_t(kv::gpu::StageModulate));
    EXPECT_EQ(device.getTextureStageState(StageState::AlphaArg1), uint32_t(kv::gpu::ArgTexture));
    device.log.clear();
    r.setStageMode(0);
    EXPECT_TRUE(device.log.empty());
}

TEST(Renderer, TexturesAreSentOnceAndStampedOnEveryUse)
{
    RenderServices services(true);
    RendererD3D& r = *services.renderer;
    SmartPtr<ImageData> target = r.createRenderTarget(16, 16, true);
    // The test drives the clock by hand. The second setTexture is not sent again, yet it must
    // still move lastUsed from 1000 to 2000, or a texture that stays current would look idle.
    services.tasks->now = 1000;
    services.device->log.clear();
    r.setTexture(target);
    services.tasks->now = 2000;
    r.setTexture(target);
    EXPECT_EQ(services.device->count("setTexture"), 1);
    EXPECT_EQ(target->lastUsed, 2000);
    // So a render target drawn every frame is never released as idle.
    ImageManager::instance->releaseIdle(2400);
    EXPECT_FALSE(target->released);
    // At 2400 the target has been unused for 400 and is kept; at 2501 it has been unused for 501
    // and is released, so the limit lies between the two.
    ImageManager::instance->releaseIdle(2501);
    EXPECT_TRUE(target->released);
    // If the released texture stayed current, the next setTexture could pass for a repeat and send
    // nothing. Clearing it is what makes the second send counted below happen.
    EXPECT_EQ(r.currentTexture, nullptr); // forgotten with its texture
    r.setTexture(target);                 // restored at its next use
    EXPECT_FALSE(target->released);
    EXPECT_EQ(services.device->count("setTexture 16x16"), 2);
}

TEST(Renderer, DrawSliceIssuesThePrimitiveOfTheRecord)
{
    RenderServices services(true);
    RendererD3D& r = *services.renderer;
    services.device->beginScene();
    VertexBufferSlice slice;
    slice.vertexCount = 8;
    slice.indexCount = 12;
    slice.firstIndex = 6;
    slice.firstVertex = 4;
    // Pairs of kind and primitive. The last two, {1, 3} and {7, 0}, are unknown and must be
    // ignored, which leaves five draws.
    const std::pair<int, int> kinds[] = {{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {1, 3}, {7, 0}};
    for (auto [kind, primitive] : kinds) {
        slice.kind = kind;
        slice.primitive = primitive;
        r.drawSlice(slice);
    }
    // Kind 0 clears with the record's own colour and does not count as a draw.
    slice.kind = 0;
    slice.clearColour = 0x80102030;
    r.drawSlice(slice);
    const auto& log = services.device->log;
    auto has = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); };
    // The last figure is the primitive count, worked out from the record: 12 indices / 3 = 4
    // triangles here. Below, 8 vertices give 8 - 2 = 6 for a strip or fan, 8 / 2 = 4 separate
    // lines and 8 - 1 = 7 joined lines.
    EXPECT_TRUE(has("drawIndexedPrimitive 4 0 4 8 6 4"));
    EXPECT_TRUE(has("drawPrimitive 5 4 6"));
    EXPECT_TRUE(has("drawPrimitive 6 4 6"));
    EXPECT_TRUE(has("drawPrimitive 2 4 4"));
    EXPECT_TRUE(has("drawPrimitive 3 4 7"));
    EXPECT_TRUE(has("clear 80102030"));
    EXPECT_EQ(services.device->count("draw"), 5); // unknown kinds and primitives draw nothing
}

TEST(Renderer, LostDeviceDrawsNothingAndIsResetAtTheEndOfTheScene)
{
    RenderServices services(true);
    RendererD3D& r = *services.renderer;
    SmartPtr<ImageData> target = r.createRenderTarget(32, 32, true);
    // With false the device is lost and not yet ready for a reset, so the attempt at the end of
    // the scene fails and the renderer has to stay lost.
    services.device->loseDevice(false);
    r.beginScene();
    EXPECT_FALSE(r.endScene());
    EXPECT_TRUE(r.isDeviceLost()); // still lost: the reset returned 3
    // Render targets are given up before the reset is tried, so they are released even when it
    // fails.
    EXPECT_TRUE(target->released);
    services.device->log.clear();
    VertexBufferSlice slice;
    slice.vertexCount = 4;
    slice.indexCount = 6;
    // The record is a drawable quad, so only the lost state can be the reason that nothing is
    // logged.
    r.drawSlice(slice);
    EXPECT_EQ(services.device->count("draw"), 0);

    services.device->setReadyForReset(true);
    r.beginScene();
    EXPECT_FALSE(r.endScene()); // the reset happens now; this frame is not presented
    EXPECT_FALSE(r.isDeviceLost());
    EXPECT_EQ(services.device->count("reset windowed"), 1);
    EXPECT_FALSE(services.device->isLost());
    // The first full frame after the reset is the first one endScene reports as drawn.
    r.beginScene();
    EXPECT_TRUE(r.endScene());
    // Render targets come back at their next use.
    r.setTexture(target);
    EXPECT_FALSE(target->released);
}

TEST(Renderer, WindowMessagesResetTheDevice)
{
    RenderServices services(true, {}, 800, 600, true);
    RendererD3D& r = *services.renderer;
    auto send = [&](int kind) {
        Message message(nullptr, kind);
        r.handleMessage(&message);
    };
    // Counts resets of both kinds since the start, so the expected figures below are running
    // totals.
    auto resets = [&] { return services.device->count("reset"); };
    send(MessageType::Minimised);
    send(MessageType::WorkstationUnlocked);
    EXPECT_EQ(resets(), 0); // windowed: nothing to rebuild
    // This message rebuilds the device even when windowed, unlike the two before it.
    send(MessageType::FullScreenChanged);
    EXPECT_EQ(resets(), 1);
    services.window->fullScreen = true;
    // The flags are set before the message is sent, because the reset picks windowed or full
    // screen from the window's state at that time.
    services.window->minimised = true;
    send(MessageType::Minimised);
    EXPECT_EQ(services.device->count("reset windowed"), 2); // minimised full screen runs windowed
    services.window->minimised = false;
    send(MessageType::Minimised);
    EXPECT_EQ(services.device->count("reset fullscreen"), 1);
    send(MessageType::WorkstationUnlocked);
    EXPECT_EQ(resets(), 4);
    // A message of another kind leaves the total at 4.
    send(MessageType::Focus);
    EXPECT_EQ(resets(), 4);
}

TEST(Renderer, VertexSettingIsClampedToWhatSixteenBitIndicesReach)
{
    RenderServices services(true);
    services.renderer->setVertexCount(100000);
    // Sixteen-bit indices run from 0 to 65535, which reaches 65536 vertices. The lower bound of 4
    // is one quad.
    EXPECT_EQ(services.renderer->vertexCount, 65536);
    services.renderer->setVertexCount(-5);
    EXPECT_EQ(services.renderer->vertexCount, 4);
    services.renderer->setVertexCount(1000);
    // The buffers are checked after a reset. A quad takes 4 vertices and 6 indices, so the index
    // buffer holds one and a half times the vertex count: 1000 gives 1500.
    EXPECT_EQ(services.renderer->resetDevice(), 0);
    EXPECT_EQ(services.renderer->vertexBuffer->capacity, 1000);
    EXPECT_EQ(services.renderer->indexBuffer->capacity, 1500);
}

TEST(Renderer, SharedBuffersLockWithDiscardOrKeepTheirRanges)
{
    RenderServices services(true);
    VertexBuffer& vb = *services.renderer->vertexBuffer;
    EXPECT_EQ(vb.stride, 28);
    EXPECT_EQ(vb.capacity, 40000);
    EXPECT_EQ(services.renderer->indexBuffer->capacity, 60000);
    ASSERT_TRUE(vb.lock(true));
    // Stands in for a writer that has filled 12 vertices; the locks below show when that position
    // is kept and when it is lost.
    vb.used = 12;
    // A refused second lock must not disturb the first: the data pointer stays valid and one
    // unlock still ends it.
    EXPECT_FALSE(vb.lock(false)); // already locked: the lock stays
    EXPECT_TRUE(vb.locked);
    EXPECT_NE(vb.getData(), nullptr);
    ASSERT_TRUE(vb.unlock());
    EXPECT_FALSE(vb.unlock());
    EXPECT_EQ(vb.getData(), nullptr);
    ASSERT_TRUE(vb.lock(false));
    EXPECT_EQ(vb.used, 12); // no-overwrite keeps the earlier ranges
    vb.unlock();
    // Locking with discard starts the buffer afresh, so used returns to 0 and writing begins at
    // the front.
    ASSERT_TRUE(vb.lock(true));
    EXPECT_EQ(vb.used, 0);
    vb.unlock();
}

TEST(Renderer, CommandShowsTheFailureAndTakesTheVertexCount)
{
    std::vector<std::string> shown;
    // Takes the place of the real message box and answers Ok at once, so the test does not wait
    // for a click. It refers to the local list shown, so the previous sink must be put back before
    // the test ends.
    auto previous = kv::host::setMessageBoxSink([&](const std::string& text, const std::string& caption) {
        shown.push_back(caption + "|" + text);
        return kv::host::MessageBoxResult::Ok;
    });
    SmartPtr<PropertyNode> entry = new PropertyNode("renderer", "Command");
    entry->add(new PropertyValue("width", "Integer", "320"));
    entry->add(new PropertyValue("height", "Integer", "200"));
    entry->add(new PropertyValue("vertices", "Integer", "50000"));

    RecordingOptions broken;
    broken.capsReadable = false;
    kv::gpu::installRecordingLibrary(broken);
    EXPECT_FALSE(runRendererCommand(*entry, false));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Graphics initialization failed|5 [Failed to read the device capabilities].\n"
                        "Be sure DirectX is enabled.");
    // Needed after a failed command as well, so that the second run starts without a renderer.
    destroyRenderer();

    std::shared_ptr<kv::gpu::RecordingDevice> device;
    kv::gpu::installRecordingLibrary({}, &device);
    // The same entry now succeeds, so the first failure came from the device and not from the
    // settings. The vertex count of 50000 is taken over too.
    EXPECT_TRUE(runRendererCommand(*entry, false));
    ASSERT_NE(Renderer::instance, nullptr);
    EXPECT_EQ(Renderer::instance->width, 320);
    EXPECT_EQ(Renderer::instance->vertexCount, 50000);
    EXPECT_EQ(device->presentParameters().backBufferHeight, 200);
    destroyRenderer();
    EXPECT_EQ(Renderer::instance, nullptr);
    // Still the one message of the failed run: a successful start shows no box.
    EXPECT_EQ(shown.size(), 1u);
    kv::gpu::setLibraryLoader({});
    kv::host::setMessageBoxSink(previous);
}

TEST(Renderer, CommandRefusesAScreenSizeOrVertexCountItCannotTake)
{
    struct Case {
        const char* width;
        const char* height;
        const char* vertices; // null: the key is absent
        const char* named;    // what the message must name
    };
    // setVertexCount clamps numbers out of range, but the command refuses them: 70000 and 3 lie on
    // either side of 4 to 65536. Trailing letters and empty text are refused too.
    const Case cases[] = {
        {"800x", "600", nullptr, "\"width\" is \"800x\""},
        {"800", "", nullptr, "\"height\" is \"\""},
        {"800", "600", "70000", "\"vertices\" is \"70000\"; it must be a whole number from 4 to 65536"},
        {"800", "600", "3", "\"vertices\" is \"3\""},
        {"800", "600", "many", "\"vertices\" is \"many\""},
    };
    std::shared_ptr<kv::gpu::RecordingDevice> device;
    // A library that would start is installed, so a refusal can only come from the setting under
    // test.
    kv::gpu::installRecordingLibrary({}, &device);
    for (const Case& c : cases) {
        kv::test::DebugCapture debug;
        SmartPtr<PropertyNode> entry = new PropertyNode("renderer", "Command");
        entry->add(new PropertyValue("width", "Integer", c.width));
        entry->add(new PropertyValue("height", "Integer", c.height));
        if (c.vertices)
            entry->add(new PropertyValue("vertices", "Integer", c.vertices));
        EXPECT_FALSE(runRendererCommand(*entry, false, "setup/start.xml")) << c.width << " x " << c.height;
        // The capture is ended before its text is read and before destroyRenderer runs.
        debug.end();
        EXPECT_EQ(Renderer::instance, nullptr) << c.width << " x " << c.height;
        // The message must name both the file passed to the command and the faulty setting with
        // its value, so that a user can find it.
        EXPECT_TRUE(debug.said({"setup/start.xml", c.named})) << debug.text();
        destroyRenderer();
    }
    kv::gpu::setLibraryLoader({});
}

TEST(Renderer, DestroyedTexturesAndTargetsAreNotKeptAsCurrent)
{
    RenderServices services(true);
    RendererD3D& r = *services.renderer;
    {
        SmartPtr<ImageData> texture = r.createTexture(4, 4);
        r.setTexture(texture);
        EXPECT_EQ(r.currentTexture, texture.get());
    }
    // The scope dropped the last reference. A pointer left behind would name a destroyed object,
    // and a new texture at the same address could pass for the one already set.
    EXPECT_EQ(r.currentTexture, nullptr);
    {
        SmartPtr<Image> target = r.createRenderTargetImage(4, 4, true);
        // The cast must name the same interface as the type tag, since static_cast checks nothing
        // at run time.
        auto* rt = static_cast<iRenderTarget*>(
            target->getFirstFrame()->imageData->queryInterface(&types::iRenderTarget));
        ASSERT_NE(rt, nullptr);
        r.setRenderTarget(rt);
        EXPECT_EQ(r.currentTarget, rt);
    }
    // The same rule for targets: destroying the image takes its render target with it, and the
    // renderer must forget it.
    EXPECT_EQ(r.currentTarget, nullptr);
}
