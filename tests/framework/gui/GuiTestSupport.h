#pragma once
// Helpers of the GUI tests: property nodes from XML text, synthetic mouse and key
// messages, and a fixture that draws a tree on the OpenGL device and reads the
// picture back.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "framework/core/PropertyNode.h"
#include "framework/core/SmartPtr.h"
#include "framework/files/PropertyStore.h"
#include "framework/platform/Message.h"
#include "framework/render/Graphics.h"
#include "framework/scene/TaskRender.h"
#include "tests/framework/render/RenderTestSupport.h"
#include "tests/host/GlTestContext.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/PictureCompare.h"

namespace guitest {

// The first entry of `<root>xml</root>` as a node (null when it does not parse).
// With a file name the entries are marked as read from that file, as a load from
// it marks them; nothing is written, so test processes running side by side in
// one folder cannot meet in the file.
inline QZ2::SmartPtr<QZ2::PropertyNode> parseNode(const std::string& xml, const std::string& file = std::string())
{
    QZ2::PropertyStore store;
    store.setMode(QZ2::FILEMODE_FILE);
    if (!store.loadFromMemory("<root>" + xml + "</root>"))
        return nullptr;
    if (store.children().count == 0)
        return nullptr;
    QZ2::PropertyNode* node = store.children()[0]->nodeOrEmpty();
    if (node == &QZ2::emptyPropertyNode())
        return nullptr;
    if (!file.empty())
        node->setSourceFile(file);
    return node;
}

// A value from data that an element refuses: the row's name, the key and its text.
struct RefusedValue {
    const char* name;
    const char* key;
    const char* value;
};

inline std::string refusedValueName(const ::testing::TestParamInfo<RefusedValue>& info) { return info.param.name; }
inline void PrintTo(const RefusedValue& row, std::ostream* out) { *out << row.key << "=\"" << row.value << "\""; }

// The refusal is one line, and the only one: it names the element ("Slider 'VOL'"),
// the file it was read from, the key and the text refused.
inline void expectRefusedOnce(const kv::test::DebugCapture& debug, const std::string& element,
                              const std::string& file, const RefusedValue& row)
{
    EXPECT_TRUE(debug.said({element + " in '" + file + "'", "\"" + std::string(row.key) + "\" " + row.value}))
        << debug.text();
    EXPECT_EQ(debug.lines(), 1) << debug.text();
}

inline QZ2::MouseMessageData mouse(float x, float y, bool leftHeld = false)
{
    return QZ2::MouseMessageData(x, y, leftHeld ? QZ2::MouseMessageData::LeftHeld : 0, false);
}

inline QZ2::KeyboardMessageData key(int character)
{
    return QZ2::KeyboardMessageData(character, character, false, 0, character);
}

// A GL renderer of the test context's size; draws trees into the back buffer.
class DrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KV_REQUIRE_GL();
        services = std::make_unique<kv::test::RenderServices>(false, kv::gpu::RecordingOptions{},
                                                              kv::test::GlTestContext::kWidth,
                                                              kv::test::GlTestContext::kHeight);
        ASSERT_EQ(services->code, 0);
    }
    void TearDown() override { services.reset(); }

    QZ2::Renderer& renderer() { return *services->renderer; }

    // Draws the tree as the draw task does (without presenting) over `background`.
    kv::test::Picture draw(QZ2::GameNode* root, uint32_t background = 0x000000)
    {
        QZ2::Graphics& g = *services->renderer->screenGraphics;
        g.begin();
        g.reset();
        g.setColor(background);
        g.clear();
        QZ2::TaskRender::renderTree(root, g, &QZ2::TaskRender::isDrawn, &QZ2::TaskRender::drawNode);
        g.end();
        kv::test::Picture picture;
        picture.width = kv::test::GlTestContext::kWidth;
        picture.height = kv::test::GlTestContext::kHeight;
        if (auto back = services->gpuDevice().getBackBuffer())
            picture.pixels = kv::test::readPixels(services->gpuDevice(), *back);
        return picture;
    }

    static uint32_t rgbAt(const kv::test::Picture& picture, int x, int y)
    {
        return picture.pixels[size_t(y * picture.width + x)] & 0xFFFFFFu;
    }

    std::unique_ptr<kv::test::RenderServices> services;
};

} // namespace guitest
