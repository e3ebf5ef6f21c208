#include "host/MessageBox.h"

#include <gtest/gtest.h>

#include "host/DebugOutput.h"

namespace {

using namespace kv::host;

TEST(MessageBox, HeadlessBoxesGoToTheDebugOutput)
{
    ASSERT_FALSE(canShowDialogs()); // the tests run on the offscreen driver
    std::string written;
    const DebugSink previous = setDebugSink([&](std::string_view text) { written += text; });
    EXPECT_EQ(showMessageBox("Keine Grafik \xE2\x80\x93 \xD0\xA4", "Fehler"), MessageBoxResult::Ok);
    setDebugSink(previous);
    EXPECT_EQ(written, "[Fehler] Keine Grafik \xE2\x80\x93 \xD0\xA4\n");
}

TEST(MessageBox, SinkAnswersInsteadOfADialog)
{
    std::vector<std::string> seen;
    setMessageBoxSink([&](const std::string& text, const std::string& caption) {
        seen.push_back(caption + "|" + text);
        return MessageBoxResult::No;
    });
    EXPECT_EQ(showMessageBox("t", "c"), MessageBoxResult::No);
    setMessageBoxSink({});
    EXPECT_EQ(seen, (std::vector<std::string>{"c|t"}));
}

} // namespace
