#include <gtest/gtest.h>

#include "framework/core/SmartPtr.h"
#include "framework/scene/ModifierLocation.h"
#include "tests/framework/scene/SceneTestSupport.h"

namespace {

using QZ2::ModifierLocationLine;
using QZ2::SmartPtr;
using scenetest::ProbeNode;

TEST(ModifierLocationLine, PositionsAtChosenTimes)
{
    // From (0, 0) to (100, 50) over 400 ms.
    const struct {
        const char* what;
        QZ2::ModifierFraction::Curve curve;
        std::vector<int> frames;
        float x, y;
        bool finished;
    } cases[] = {
        {"linear quarter", nullptr, {100}, 25.0f, 12.5f, false},
        {"linear half in two frames", QZ2::linearCurve, {100, 100}, 50.0f, 25.0f, false},
        {"eased quarter", QZ2::easeInOutCurve, {100}, 15.625f, 7.8125f, false},
        {"eased half", QZ2::easeInOutCurve, {200}, 50.0f, 25.0f, false},
        {"overshooting frame ends on the target", nullptr, {300, 300}, 100.0f, 50.0f, true},
        {"exact end", nullptr, {400}, 100.0f, 50.0f, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        SmartPtr<ProbeNode> node(new ProbeNode);
        SmartPtr<ModifierLocationLine> m(new ModifierLocationLine(400, 0, 0, 100, 50, k.curve));
        m->setClient(node);
        for (int f : k.frames)
            m->update(f);
        EXPECT_FLOAT_EQ(node->x, k.x);
        EXPECT_FLOAT_EQ(node->y, k.y);
        EXPECT_EQ(m->isFinished(), k.finished);
    }
}

TEST(ModifierLocationLine, ZeroDurationAndOutsideFinishPutTheClientOnTheTarget)
{
    for (int duration : {0, 1000}) {
        SmartPtr<ProbeNode> node(new ProbeNode);
        SmartPtr<ModifierLocationLine> m(new ModifierLocationLine(duration, 5, 5));
        m->targetX = -20;
        m->targetY = 30;
        m->setClient(node);
        if (duration == 0)
            m->update(16);
        else
            m->finish();
        EXPECT_TRUE(m->isFinished());
        EXPECT_FLOAT_EQ(node->x, -20.0f);
        EXPECT_FLOAT_EQ(node->y, 30.0f);
        EXPECT_FLOAT_EQ(m->fraction, 1.0f);
        EXPECT_EQ(m->elapsed, duration);
    }
}

TEST(ModifierLocationLine, AxisThatDoesNotMoveIsLeftAlone)
{
    SmartPtr<ProbeNode> node(new ProbeNode);
    node->y = 99;
    SmartPtr<ModifierLocationLine> m(new ModifierLocationLine(100, 0, 0, 10, 10, nullptr));
    m->moveY = false;
    m->setClient(node);
    m->update(50);
    EXPECT_FLOAT_EQ(node->x, 5.0f);
    EXPECT_FLOAT_EQ(node->y, 99.0f);
    std::string text;
    m->describe(text);
    EXPECT_TRUE(text.ends_with("> in 100ms; ")) << text;
}

} // namespace
