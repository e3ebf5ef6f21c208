#include "host/System.h"

#include <gtest/gtest.h>

#include "host/Window.h"
#include "kv_version.h"

namespace {

using namespace kv::host;

TEST(System, FileVersionHalvesHoldTheProjectVersion)
{
    const FileVersion v = fileVersion();
    EXPECT_EQ(v.ms >> 16, unsigned(KV_VERSION_MAJOR));
    EXPECT_EQ(v.ms & 0xFFFF, unsigned(KV_VERSION_MINOR));
    EXPECT_EQ(v.ls >> 16, unsigned(KV_VERSION_PATCH));
    EXPECT_EQ(v.ls & 0xFFFF, unsigned(KV_VERSION_TWEAK));
}

TEST(System, CurrentDisplayModeIsReadable)
{
    DisplayMode mode;
    ASSERT_TRUE(currentDisplayMode(mode));
    EXPECT_GT(mode.width, 0);
    EXPECT_GT(mode.height, 0);
    for (const DisplayMode& m : displayModes()) {
        EXPECT_GT(m.width, 0);
        EXPECT_GT(m.height, 0);
    }
}

TEST(System, ClipboardKeepsUtf8WithAndWithoutWindow)
{
    const std::string text = "Grabung \xC3\xA4\xE2\x82\xAC";
    EXPECT_TRUE(setClipboardText(text));
    EXPECT_EQ(clipboardText(), text);

    Window window;
    Window::Settings settings;
    settings.visible = false;
    ASSERT_TRUE(window.open(settings)) << window.error();
    EXPECT_TRUE(setClipboardText("zwei"));
    EXPECT_EQ(clipboardText(), "zwei");
    EXPECT_TRUE(setClipboardText(""));
    EXPECT_EQ(clipboardText(), "");
}

} // namespace
