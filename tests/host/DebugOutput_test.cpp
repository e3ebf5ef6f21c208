// The debug output and the tests' capture of it.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "host/DebugOutput.h"
#include "tests/support/DebugCapture.h"

namespace {

using kv::host::debugOutput;
using kv::test::DebugCapture;

TEST(DebugCapture, TakesEveryThreadsTextAndGivesTheOutputBackWhenItGoes)
{
    std::string outer;
    // The lambda holds a reference to outer, so the previous sink must be put back before outer
    // goes out of scope.
    const kv::host::DebugSink previous = kv::host::setDebugSink([&outer](std::string_view text) { outer += text; });
    {
        DebugCapture capture;
        debugOutput("one\n");
        // Joining before the check ensures the thread's text has arrived and fixes its place after
        // "one".
        std::thread([] { debugOutput("from a thread\n"); }).join();
        EXPECT_EQ(capture.text(), "one\nfrom a thread\n");
        EXPECT_EQ(capture.lines(), 2);
        {
            // Captures nest: the inner one takes the text alone, and its destructor hands output
            // back to the outer capture, whose text therefore never contains "inner".
            DebugCapture inner;
            debugOutput("inner\n");
            EXPECT_EQ(inner.text(), "inner\n");
        }
        debugOutput("two\n");
        EXPECT_EQ(capture.text(), "one\nfrom a thread\ntwo\n");
        capture.end();
        debugOutput("after the end\n");
        EXPECT_EQ(capture.text(), "one\nfrom a thread\ntwo\n");
        capture.end(); // a second end changes nothing
        debugOutput("still\n");
    }
    debugOutput("outside\n");
    kv::host::setDebugSink(previous);
    // Only text written while no capture was active reaches this sink, starting right after the
    // first end().
    EXPECT_EQ(outer, "after the end\nstill\noutside\n");
}

TEST(DebugCapture, SaidFindsAllItsWordsOnOneLine)
{
    DebugCapture capture;
    // With nothing captured there is no line to match, so even an empty word list fails; once a
    // line exists, the same list succeeds.
    EXPECT_FALSE(capture.said({}));
    // The second line has no closing newline and must still be searched.
    debugOutput("Error: 'a.xml': \"width\" is \"6o\"\nWarning: the rest");
    const struct {
        std::vector<std::string> words;
        bool said;
    } cases[] = {
        {{}, true},
        {{"'a.xml'", "\"width\"", "\"6o\""}, true},
        {{"Warning", "the rest"}, true},
        {{"'a.xml'", "the rest"}, false}, // on two lines
        {{"\"height\""}, false},
        {{"6o\"\nWarning"}, false}, // a word is never split over lines
    };
    for (const auto& c : cases)
        EXPECT_EQ(capture.said(c.words), c.said) << ::testing::PrintToString(c.words);
    capture.clear();
    EXPECT_EQ(capture.text(), "");
    EXPECT_FALSE(capture.said({"Warning"}));
}

} // namespace
