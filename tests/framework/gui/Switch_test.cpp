// Switches: checked frames, radio groups through the global list, clicks,
// sounds keys and the extra hit node.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/gui/Switch.h"
#include "tests/framework/gui/GuiTestSupport.h"
#include "tests/framework/scene/SceneTestSupport.h"

namespace {

using namespace QZ2;
using guitest::mouse;
using guitest::parseNode;

struct Clicks {
    int count = 0;
    static void record(void* self, void*) { ++static_cast<Clicks*>(self)->count; }
};

// A 10 x 10 switch at (0, 0) from the given attributes.
SmartPtr<Switch> makeSwitch(const std::string& attributes, Clicks* clicks = nullptr, int frames = 8)
{
    SmartPtr<Switch> s(new Switch(parseNode("<Switch " + attributes + "/>").get()));
    // The image provides the 10 x 10 area the clicks below aim at, and the frames from which the
    // look is chosen.
    s->setImage(scenetest::imageOf(10, 10, frames).get());
    // Connected after construction, so a switch that starts out checked adds nothing to the count.
    if (clicks) {
        s->object = clicks;
        s->function = &Clicks::record;
    }
    return s;
}

void click(Switch& s)
{
    // The switch acts on the release, and only after a press. The release must be reported as
    // handled even when it leaves the state alone, as with a checked radio switch.
    auto down = mouse(5, 5), up = mouse(5, 5);
    s.onMouseDown(&down);
    EXPECT_TRUE(s.onMouseUp(&up));
}

TEST(Switch, ReadsItsKeysAndJoinsTheListUntilDestroyed)
{
    // The list is global, so counts are compared with this starting value and not with zero.
    const int before = Switch::switches().count;
    {
        SmartPtr<Switch> s(new Switch(parseNode(R"(<Switch groupid="3" checked="yes" onsound="on" offsound="off"/>)").get()));
        EXPECT_EQ(s->groupId, 3);
        EXPECT_TRUE(s->isChecked());
        EXPECT_EQ(s->sounds.at("on"), "on");
        EXPECT_EQ(s->sounds.at("off"), "off");
        EXPECT_EQ(Switch::switches().count, before + 1);
        SmartPtr<Switch> plain(new Switch(nullptr));
        EXPECT_EQ(plain->groupId, -1);
        EXPECT_FALSE(plain->isChecked());
        // A new switch joins at the end of the list.
        EXPECT_EQ(Switch::switches()[Switch::switches().count - 1], plain.get());
    }
    EXPECT_EQ(Switch::switches().count, before);
    // Text that is no number gives group 0, not the -1 of a switch without the key.
    SmartPtr<Switch> unreadable(new Switch(parseNode(R"(<Switch groupid="x"/>)").get()));
    EXPECT_EQ(unreadable->groupId, 0);
}

// The image's frame count, the state to set, and the frame index expected from them.
struct SwitchFrameCase {
    int frames;
    bool checked;
    int flags;
    int frame;
};

class SwitchFrames : public ::testing::TestWithParam<SwitchFrameCase> {};

TEST_P(SwitchFrames, CheckedFramesFollowTheUncheckedOnes)
{
    const SwitchFrameCase& c = GetParam();
    SmartPtr<Switch> s = makeSwitch("", nullptr, c.frames);
    s->setChecked(c.checked);
    s->setFlag(c.flags, true);
    EXPECT_EQ(s->getFrameIndex(), c.frame);
}

// The frames form two halves, unchecked then checked, each in the order normal, hover, pressed,
// disabled. So hover on a checked switch is 3 + 1 = 4 of six frames and 4 + 1 = 5 of eight, and
// disabled is 4 + 3 = 7. Pressed wins over hover when both are set.
const SwitchFrameCase kSwitchFrames[] = {
    {6, true, Button::Hover, 4},
    {6, true, 0, 3},
    {6, false, Button::Hover | Button::Pressed, 2},
    {8, true, Button::Disabled, 7},
    {8, true, Button::Hover, 5},
    {8, false, Button::Disabled, 3},
    // Six frames have no disabled look: the normal frame of the half stands in.
    {6, true, Button::Disabled, 3},
    {6, false, Button::Disabled, 0},
    // Too few frames: clamped to the last one.
    {4, true, Button::Hover, 3},
};
INSTANTIATE_TEST_SUITE_P(Table, SwitchFrames, ::testing::ValuesIn(kSwitchFrames));

TEST(Switch, SupportsSixAndEightOrMoreFrames)
{
    SmartPtr<Switch> s(new Switch(nullptr));
    std::vector<bool> answers;
    // Six frames give three looks per half and eight give four. Seven is refused between them, as
    // it does not split into equal halves.
    for (int count : {3, 5, 6, 7, 8, 12})
        answers.push_back(s->isFrameCountSupported(count));
    EXPECT_EQ(answers, (std::vector<bool>{false, false, true, false, true, true}));
}

TEST(Switch, RadioGroupStaysExclusive)
{
    Clicks clicks;
    SmartPtr<Switch> first = makeSwitch(R"(groupid="1" checked="true")", &clicks);
    SmartPtr<Switch> second = makeSwitch(R"(groupid="1")", &clicks);
    SmartPtr<Switch> third = makeSwitch(R"(groupid="1")", &clicks);
    SmartPtr<Switch> elsewhere = makeSwitch(R"(groupid="2" checked="true")", &clicks);

    // The check passes to the second switch and the first loses it, while group 2 is left alone.
    // All four switches share one counter, so a count of 1 shows that the switch unchecked along
    // the way makes no call.
    click(*second);
    EXPECT_FALSE(first->isChecked());
    EXPECT_TRUE(second->isChecked());
    EXPECT_FALSE(third->isChecked());
    EXPECT_TRUE(elsewhere->isChecked());
    EXPECT_EQ(clicks.count, 1);

    click(*second); // a checked radio switch clicked again: nothing, yet handled
    EXPECT_TRUE(second->isChecked());
    EXPECT_EQ(clicks.count, 1);

    // This lifts the rule that a click cannot uncheck a radio switch, so the group may end up with
    // no member checked.
    second->allowUncheck = true;
    click(*second);
    EXPECT_FALSE(second->isChecked());
    EXPECT_FALSE(first->isChecked()) << "unchecking never checks another";
    EXPECT_EQ(clicks.count, 2);
}

TEST(Switch, ABuiltCheckedMemberUnchecksEarlierOnes)
{
    SmartPtr<Switch> first = makeSwitch(R"(groupid="5" checked="true")");
    // Being built as checked follows the same group rule as a later setChecked, so with several
    // checked members in the data the last one built stays.
    SmartPtr<Switch> second = makeSwitch(R"(groupid="5" checked="true")");
    EXPECT_FALSE(first->isChecked());
    EXPECT_TRUE(second->isChecked());
    second->setChecked(true); // already checked: the others stay as they are
    // setFlag goes round the group rule, which leaves both switches checked. setChecked on the
    // second then finds nothing to change and returns without touching the group; that is how the
    // first can stay checked.
    first->setFlag(Button::Checked, true);
    second->setChecked(true);
    EXPECT_TRUE(first->isChecked());
}

TEST(Switch, DestroyingACheckedMemberLeavesTheOthers)
{
    SmartPtr<Switch> first = makeSwitch(R"(groupid="7")");
    {
        SmartPtr<Switch> second = makeSwitch(R"(groupid="7" checked="true")");
    }
    EXPECT_FALSE(first->isChecked());
    // This goes through the group's members again, so the destroyed switch must have left the
    // global list by now.
    first->setChecked(true);
    EXPECT_TRUE(first->isChecked());
}

TEST(Switch, WithoutGroupEachClickToggles)
{
    Clicks clicks;
    SmartPtr<Switch> box = makeSwitch("", &clicks);
    click(*box);
    EXPECT_TRUE(box->isChecked());
    click(*box);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(clicks.count, 2);
    // A completed click clears hover as well as pressed, unlike the release without a press in the
    // next test.
    EXPECT_FALSE(box->isPressed());
    EXPECT_FALSE(box->isHovered());
}

TEST(Switch, ReleaseWithoutPressOrWhenDisabledDoesNotToggle)
{
    Clicks clicks;
    SmartPtr<Switch> box = makeSwitch("", &clicks);
    auto up = mouse(5, 5), away = mouse(50, 50);
    // A release over the switch with no press before it only sets the hover state and is not
    // handled; one outside clears it.
    EXPECT_FALSE(box->onMouseUp(&up));
    EXPECT_TRUE(box->isHovered());
    EXPECT_FALSE(box->onMouseUp(&away));
    EXPECT_FALSE(box->isHovered());
    box->setEnabled(false);
    auto down = mouse(5, 5);
    box->onMouseDown(&down);
    EXPECT_FALSE(box->onMouseUp(&up));
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(clicks.count, 0);
}

TEST(Switch, FireKeysFireWithoutToggling)
{
    Clicks clicks;
    SmartPtr<Switch> box = makeSwitch(R"(firekey="32")", &clicks);
    // The key goes down and up once, and both events are handled, yet the call-back runs once for
    // the pair. Only the mouse toggles the state.
    auto space = guitest::key(32);
    EXPECT_TRUE(box->onKeyDown(&space));
    EXPECT_TRUE(box->onKeyUp(&space));
    EXPECT_EQ(clicks.count, 1);
    EXPECT_FALSE(box->isChecked());
}

TEST(Switch, TheExtraHitNodeCountsAsHittingTheSwitch)
{
    SmartPtr<Switch> box = makeSwitch("");
    SmartPtr<Sprite> caption(new Sprite(20, 0, 30, 10));
    EXPECT_FALSE(box->hitTest(25, 5));
    box->extraHitNode = caption.get();
    EXPECT_TRUE(box->hitTest(25, 5));
    EXPECT_TRUE(box->hitTest(5, 5));
    // The gap between the switch, which ends at x 10, and the caption, which starts at 20, does
    // not count: the two areas are tested one by one, not as one enclosing box.
    EXPECT_FALSE(box->hitTest(15, 5));
}

} // namespace
