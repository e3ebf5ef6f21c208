#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/SmartPtr.h"
#include "framework/scene/ModifierFrame.h"
#include "framework/scene/Sprite.h"
#include "tests/support/DebugCapture.h"

namespace {

using namespace QZ2;

// A sprite that records every frame it is asked to show.
class FrameProbe : public Sprite {
public:
    FrameProbe() : Sprite(0, 0, 10, 10) {}
    void setFrame(int32_t index) override
    {
        shown.push_back(index);
        Sprite::setFrame(index);
    }
    std::vector<int> shown;
};

struct Played {
    std::vector<int> shown; // frames asked for, one entry per update
    int finishedAt = 0;     // 1-based update, 0: not finished
};

Played play(ModifierFrame* m, int updates, int frameMs)
{
    SmartPtr<FrameProbe> probe(new FrameProbe);
    SmartPtr<ModifierFrame> keep(m);
    m->setClient(probe);
    Played run;
    for (int i = 1; i <= updates && !run.finishedAt; ++i) {
        probe->shown.clear();
        m->update(frameMs);
        run.shown.push_back(probe->shown.empty() ? -1 : probe->shown.back());
        if (m->isFinished())
            run.finishedAt = i;
    }
    return run;
}

TEST(ModifierFrame, DirectionsLoopsAndTheFinishFrame)
{
    // Each update adds 100 ms, so update k shows the frame of time k x 100.
    const struct {
        const char* what;
        int first, last, direction, loops;
        std::vector<int> shown;
        int finishedAt;
    } cases[] = {
        {"forward x2", 0, 3, 0, 2, {1, 2, 3, 0, 1, 2, 3, 3}, 8},
        {"switch x2", 0, 3, 2, 2, {1, 2, 3, 2, 1, 0, 0}, 7},
        {"switch x1", 0, 3, 2, 1, {1, 2, 3, 3}, 4},
        {"switch x3 ends at the far end", 0, 2, 2, 3, {1, 2, 1, 0, 1, 2, 2}, 7},
        {"backward from 7", 7, 10, 1, 1, {9, 8, 7, 7}, 4},
        {"one frame", 5, 5, 0, 2, {5, 5}, 2},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        auto* m = new ModifierFrame(100, k.first, k.last, k.direction);
        m->loopCount = k.loops;
        Played run = play(m, 20, 100);
        EXPECT_EQ(run.shown, k.shown);
        EXPECT_EQ(run.finishedAt, k.finishedAt);
    }
}

TEST(ModifierFrame, FrameListAndEndlessLoop)
{
    auto* m = new ModifierFrame(100, 0, 0, 0);
    SmartPtr<ModifierFrame> held(m);
    m->frameCount = -1;
    m->loopCount = -1;
    for (int f : {5, 9, 2})
        m->frames.pushBack(f);
    Played run = play(m, 7, 100);
    EXPECT_EQ(run.shown, (std::vector<int>{9, 2, 5, 9, 2, 5, 9}));
    EXPECT_EQ(run.finishedAt, 0);
    m->setClient(nullptr); // its sprite is gone
    std::string text;
    m->describe(text);
    EXPECT_TRUE(text.ends_with("[5, 9, 2] looped forward")) << text;
}

TEST(ModifierFrame, LongRunsKeepCountingRight)
{
    // Four frames played a loop count of the largest int: years of play, not one update.
    auto* huge = new ModifierFrame(100, 0, 3, ModifierFrame::Forward);
    huge->loopCount = 2147483647;
    Played run = play(huge, 3, 100);
    EXPECT_EQ(run.shown, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(run.finishedAt, 0);

    // Endless loops driven in steps of about 11.6 days: the step is a whole number
    // of cycles plus one frame, so each update shows the next frame, past the 24.8
    // days an int of milliseconds holds.
    const int step = 250000000 * 4 + 100; // forward: 4 frames of 100 ms; switch: 3 steps there and 3 back
    const struct {
        const char* what;
        int direction;
        std::vector<int> shown;
    } cases[] = {
        {"forward", ModifierFrame::Forward, {1, 2, 3, 0, 1, 2}},
        {"backward", ModifierFrame::Backward, {2, 1, 0, 3, 2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* m = new ModifierFrame(100, 0, 3, c.direction);
        m->loopCount = -1;
        run = play(m, 6, step);
        EXPECT_EQ(run.shown, c.shown);
        EXPECT_EQ(run.finishedAt, 0);
    }
    auto* swing = new ModifierFrame(100, 0, 3, ModifierFrame::Switch);
    swing->loopCount = 0;
    run = play(swing, 8, 600000000 + 100); // a whole number of 600 ms cycles plus one frame
    EXPECT_EQ(run.shown, (std::vector<int>{1, 2, 3, 2, 1, 0, 1, 2}));
}

TEST(ModifierFrame, DoesNothingWithoutSpriteFrameTimeOrFrames)
{
    SmartPtr<GameNode> plain(new GameNode);
    SmartPtr<ModifierFrame> notSprite(new ModifierFrame(1, 100, 0));
    notSprite->setClient(plain);
    notSprite->update(1000);
    EXPECT_FALSE(notSprite->isFinished());

    auto* zeroTime = new ModifierFrame(0, 0, 3, 0);
    Played run = play(zeroTime, 3, 100);
    EXPECT_EQ(run.shown, (std::vector<int>{-1, -1, -1}));

    auto* noFrames = new ModifierFrame(1, 100, 0); // the probe has no image: one frame
    run = play(noFrames, 2, 100);
    EXPECT_EQ(run.finishedAt, 1);
}

TEST(ModifierFrame, FromData)
{
    SmartPtr<PropertyNode> node(new PropertyNode("", "ModifierFrame"));
    node->add(new PropertyValue("loopcount", "", "0x3"));
    node->add(new PropertyValue("frametime", "", "40"));
    node->add(new PropertyValue("framedirection", "", "switch"));
    SmartPtr<BaseObject> built(ObjectFactory::get().createObject(node));
    ASSERT_NE(built.get(), nullptr);
    auto* m = static_cast<ModifierFrame*>(built.get());
    EXPECT_EQ(m->loopCount, 3);
    EXPECT_EQ(m->frameTime, 40);
    EXPECT_EQ(m->direction, ModifierFrame::Switch);
    SmartPtr<PropertyNode> empty(new PropertyNode("WALK", "ModifierFrame"));
    empty->add(new PropertyValue("framedirection", "", "sideways"));
    empty->setSourceFile("modifiers-under-test.xml");
    kv::test::DebugCapture debug;
    SmartPtr<BaseObject> defaults(ObjectFactory::get().createObject(empty));
    debug.end();
    // The unknown word is said with the modifier, its file, the key and the word.
    EXPECT_EQ(debug.text(), "ModifierFrame 'WALK' in 'modifiers-under-test.xml': \"framedirection\" \"sideways\" is a word "
                            "it does not know; its default is used.\n");
    auto* d = static_cast<ModifierFrame*>(defaults.get());
    EXPECT_EQ(d->loopCount, -1);
    EXPECT_EQ(d->frameTime, 100);
    EXPECT_EQ(d->direction, ModifierFrame::Forward);
}

} // namespace
