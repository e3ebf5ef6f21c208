// Sliders: projection of the pointer on the track, dragging, steps, enabling,
// the default layout and data that lacks parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "framework/gui/Button.h"
#include "framework/gui/Slider.h"
#include "tests/support/DebugCapture.h"
#include "tests/framework/gui/GuiTestSupport.h"

namespace {

using namespace QZ2;
using guitest::mouse;
using guitest::parseNode;

struct Changes {
    int count = 0;
    // Static with two untyped pointers so that it fits the control's function field; the object
    // field comes back as self.
    static void record(void* self, void*) { ++static_cast<Changes*>(self)->count; }
};

// A 220 x 20 slider at the origin, track (10, 0) - (210, 0), a 10 x 10 thumb.
SmartPtr<Slider> horizontalSlider(const std::string& extra = "", const std::string& children = "")
{
    // The opening tag ends in a space so that extra attributes can follow directly; extra children
    // come after the thumb button.
    return new Slider(parseNode(R"(<Slider width="220" height="20" minx="10" maxx="210" )" + extra + ">" +
                                R"(<Button id="button" width="10" height="10"/>)" + children + "</Slider>")
                          .get());
}

TEST(Slider, APressOnTheTrackJumpsThereAndDraggingClampsToTheEnds)
{
    SmartPtr<Slider> slider = horizontalSlider();
    ASSERT_NE(slider->thumb, nullptr);
    Changes changes;
    slider->object = &changes;
    slider->function = &Changes::record;

    // The value is the pointer's projection on the track as a fraction of its length: (110 - 10) /
    // 200 = 0.5. The 15 in y has no effect on a horizontal track, so the holder stays at y 0.
    auto press = mouse(110, 15);
    EXPECT_TRUE(slider->onMouseDown(&press));
    EXPECT_FLOAT_EQ(slider->value, 0.5f);
    EXPECT_FLOAT_EQ(slider->thumbHolder->getX(), 110);
    EXPECT_FLOAT_EQ(slider->thumbHolder->getY(), 0);
    EXPECT_TRUE(slider->thumb->isPressed());

    // Unclamped this would be (300 - 10) / 200 = 1.45, and the move to -50 below would be -0.3. A
    // drag goes on when the pointer leaves the slider's shape, and the move is reported as not
    // handled even though it changes the value.
    auto far = mouse(300, 15, true);
    EXPECT_FALSE(slider->onMouseMove(&far));
    EXPECT_FLOAT_EQ(slider->value, 1.0f);
    auto before = mouse(-50, 15, true);
    slider->onMouseMove(&before);
    EXPECT_FLOAT_EQ(slider->value, 0.0f);
    EXPECT_FLOAT_EQ(slider->thumbHolder->getX(), 10);
    // One call for each change: the press to 0.5, then the drags to 1 and to 0.
    EXPECT_EQ(changes.count, 3);

    auto release = mouse(-50, 15);
    EXPECT_FALSE(slider->onMouseUp(&release));
    EXPECT_FALSE(slider->thumb->isPressed());
    // If the drag were still on, this position would give (150 - 10) / 200 = 0.7.
    auto after = mouse(150, 15);
    slider->onMouseMove(&after);
    EXPECT_FLOAT_EQ(slider->value, 0.0f) << "no drag after the release";
    EXPECT_EQ(changes.count, 3);
}

TEST(Slider, APressOnTheThumbKeepsItUnderThePointer)
{
    SmartPtr<Slider> slider = horizontalSlider();
    // Writing the field does not move the thumb, so placeThumb has to follow: 10 + 0.25 * 200 =
    // 60.
    slider->value = 0.25f;
    slider->placeThumb();
    ASSERT_FLOAT_EQ(slider->thumbHolder->getX(), 60);
    // The press lands 3 pixels right of the holder. That offset is kept for the drag; a jump as on
    // the bare track would give 53 / 200 = 0.265 instead of 0.25.
    auto press = mouse(63, 7);
    EXPECT_TRUE(slider->onMouseDown(&press));
    EXPECT_FLOAT_EQ(slider->thumbHolder->getX(), 60);
    EXPECT_FLOAT_EQ(slider->value, 0.25f);
    // The offset of 3 is taken off again: 83 - 3 = 80, and (80 - 10) / 200 = 0.35.
    auto move = mouse(83, 7, true);
    slider->onMouseMove(&move);
    EXPECT_FLOAT_EQ(slider->thumbHolder->getX(), 80);
    EXPECT_FLOAT_EQ(slider->value, 0.35f);
}

TEST(Slider, ADiagonalTrackFollowsTheProjection)
{
    SmartPtr<Slider> slider(new Slider(
        parseNode(R"(<Slider width="100" height="100" maxx="100" maxy="100"><Button id="button" width="4" height="4"/></Slider>)")
            .get()));
    // The track runs from (0, 0) to (100, 100), so the fraction is (50 * 100 + 0 * 100) / (100 *
    // 100 + 100 * 100) = 0.25 and the thumb lands on (25, 25), the foot of the perpendicular from
    // the pointer.
    auto press = mouse(50, 0);
    EXPECT_TRUE(slider->onMouseDown(&press));
    EXPECT_NEAR(slider->value, 0.25f, 1e-5);
    EXPECT_NEAR(slider->thumbHolder->getX(), 25, 1e-4);
    EXPECT_NEAR(slider->thumbHolder->getY(), 25, 1e-4);
}

TEST(Slider, StepsMoveByATenthAndClamp)
{
    SmartPtr<Slider> slider = horizontalSlider();
    Changes changes;
    slider->object = &changes;
    slider->function = &Changes::record;
    // A step of 0.1 would reach 1.05, and the one down from 0.05 would reach -0.05; both stop at
    // the end of the range. The direct writes to value make no call, so the count of 3 below is
    // for the three steps alone.
    slider->value = 0.95f;
    Slider::stepUp(slider.get(), nullptr);
    EXPECT_FLOAT_EQ(slider->value, 1.0f);
    EXPECT_FLOAT_EQ(slider->thumbHolder->getX(), 210);
    slider->value = 0.05f;
    Slider::stepDown(slider.get(), nullptr);
    EXPECT_FLOAT_EQ(slider->value, 0.0f);
    slider->value = 0.5f;
    Slider::stepUp(slider.get(), nullptr);
    EXPECT_FLOAT_EQ(slider->value, 0.6f);
    EXPECT_EQ(changes.count, 3);
}

TEST(Slider, StepButtonsCallTheStepsAndSitOutsideTheEnds)
{
    SmartPtr<Slider> slider = horizontalSlider(
        "", R"(<Button id="incbutton" width="8" height="8"/><Button id="decbutton" width="8" height="8"/>)");
    ASSERT_NE(slider->incButton, nullptr);
    ASSERT_NE(slider->decButton, nullptr);
    EXPECT_EQ(slider->incButton->object, slider.get());
    EXPECT_EQ(slider->incButton->function, &Slider::stepUp);
    EXPECT_EQ(slider->decButton->function, &Slider::stepDown);
    EXPECT_EQ(slider->incButton->parent, slider.get());
    // The anchor is the side that faces the slider: the decrement button's right edge sits on x 0
    // and the increment button's left edge on x 220, both at half the height. They line up with
    // the ends of the shape, not with the track's 10 and 210.
    EXPECT_EQ(slider->decButton->anchor.kind, AnchorPoint::Right);
    EXPECT_FLOAT_EQ(slider->decButton->getX(), 0);
    EXPECT_FLOAT_EQ(slider->decButton->getY(), 10);
    EXPECT_EQ(slider->incButton->anchor.kind, AnchorPoint::Left);
    EXPECT_FLOAT_EQ(slider->incButton->getX(), 220);

    // A click on the increment button moves the value through its call-back.
    slider->incButton->iInputListener::enabled = true;
    // The point lies in the increment button, which starts at x 220 and is 8 wide. Press and
    // release are both needed, as the button calls back on the release; the value goes from 0 to
    // 0.1.
    auto down = mouse(224, 10), up = mouse(224, 10);
    slider->incButton->onMouseDown(&down);
    EXPECT_TRUE(slider->incButton->onMouseUp(&up));
    EXPECT_FLOAT_EQ(slider->value, 0.1f);

    // Disabling the slider passes on to the thumb and both step buttons, so none of them keeps an
    // enabled look or reacts alone.
    slider->setEnabled(false);
    EXPECT_FALSE(slider->thumb->isEnabled());
    EXPECT_FALSE(slider->incButton->isEnabled());
    EXPECT_FALSE(slider->decButton->isEnabled());
}

TEST(Slider, VerticalStepButtonsSitAboveAndBelow)
{
    SmartPtr<Slider> slider(new Slider(parseNode(R"(<Slider width="20" height="200" vertical="true" maxy="190">
        <Button id="button" width="10" height="10"/><Button id="incbutton" width="8" height="8"/>
        <Button id="decbutton" width="8" height="8"/></Slider>)")
                                           .get()));
    ASSERT_NE(slider->decButton, nullptr);
    EXPECT_EQ(slider->decButton->anchor.kind, AnchorPoint::Bottom);
    // Half the width of 20. For a vertical slider the decrement button stands above y 0 by its
    // bottom edge, and the increment button hangs below y 200 by its top edge.
    EXPECT_FLOAT_EQ(slider->decButton->getX(), 10);
    EXPECT_FLOAT_EQ(slider->decButton->getY(), 0);
    EXPECT_EQ(slider->incButton->anchor.kind, AnchorPoint::Top);
    EXPECT_FLOAT_EQ(slider->incButton->getY(), 200);
    // The track is 190 long and runs downwards, so 95 / 190 = 0.5; a larger y means a larger
    // value.
    auto press = mouse(5, 95);
    EXPECT_TRUE(slider->onMouseDown(&press));
    EXPECT_FLOAT_EQ(slider->value, 0.5f);
}

TEST(Slider, DisabledIgnoresTheMouseButAReleaseClearsTheThumb)
{
    SmartPtr<Slider> slider = horizontalSlider(R"(enabled="false")");
    EXPECT_FALSE(slider->enabled);
    // Set by hand to stand for a thumb that was held when the slider became disabled, as a
    // disabled slider starts no press itself.
    slider->thumb->setFlag(Button::Pressed | Button::Hover, true);
    auto press = mouse(110, 15);
    EXPECT_FALSE(slider->onMouseDown(&press));
    auto move = mouse(150, 15, true);
    slider->onMouseMove(&move);
    EXPECT_FLOAT_EQ(slider->value, 0.0f);
    auto release = mouse(150, 15);
    // The release has to clear both flags even while disabled; otherwise the thumb would keep its
    // pressed look after the button is up.
    slider->onMouseUp(&release);
    EXPECT_FALSE(slider->thumb->isPressed());
    EXPECT_FALSE(slider->thumb->isHovered());
}

TEST(Slider, TheThumbTakesNoInputOfItsOwn)
{
    SmartPtr<Slider> slider = horizontalSlider();
    // The slider handles presses and drags itself and sets the thumb's state; a listening thumb
    // would take the same events a second time.
    EXPECT_FALSE(slider->thumb->iInputListener::enabled);
    // The holder is what moves along the track, and the thumb hangs beneath it, so the positions
    // in these tests are read from the holder.
    EXPECT_EQ(slider->thumb->parent, slider->thumbHolder);
    EXPECT_EQ(slider->thumbHolder->parent, slider.get());
}

TEST(Slider, PlaceThumbUsesTheFractionsAbsoluteValue)
{
    SmartPtr<Slider> slider = horizontalSlider();
    // placeThumb does not clamp: 10 + 1.5 * 200 = 310, beyond the end of the track. For -0.5 the
    // sign is dropped, giving 10 + 0.5 * 200 = 110. Code that writes value directly has to keep it
    // in range.
    slider->value = 1.5f;
    slider->placeThumb();
    EXPECT_FLOAT_EQ(slider->thumbHolder->getX(), 310);
    slider->value = -0.5f;
    slider->placeThumb();
    EXPECT_FLOAT_EQ(slider->thumbHolder->getX(), 110);
}

TEST(Slider, DegenerateTracksAndRangesGiveTheMinimum)
{
    // The track starts and ends at the same point, so its squared length, the divisor of the
    // projection, is 0. The press must give the minimum, 2, and not a NaN from the division.
    SmartPtr<Slider> flat(new Slider(parseNode(
        R"(<Slider width="50" height="20" minx="10" maxx="10" minvalue="2" maxvalue="4"><Button id="button" width="4" height="4"/></Slider>)")
                                         .get()));
    auto press = mouse(30, 10);
    EXPECT_TRUE(flat->onMouseDown(&press));
    EXPECT_FLOAT_EQ(flat->value, 2.0f);

    // With equal limits the fraction would be (3 - 3) / (3 - 3), which is NaN in floating point;
    // the thumb goes to the start of the track instead. A press halfway along still gives 3, as
    // there is no range to add.
    SmartPtr<Slider> empty = horizontalSlider(R"(minvalue="3" maxvalue="3")");
    empty->value = 3.0f;
    empty->placeThumb();
    EXPECT_FLOAT_EQ(empty->thumbHolder->getX(), 10);
    auto somewhere = mouse(110, 15);
    empty->onMouseDown(&somewhere);
    EXPECT_FLOAT_EQ(empty->value, 3.0f);
    EXPECT_FALSE(std::isnan(empty->thumbHolder->getX()));
}

// Range and track values from data that are no numbers are refused with a
// message and leave the value finite.
class SliderNotANumber : public ::testing::TestWithParam<guitest::RefusedValue> {};

TEST_P(SliderNotANumber, IsRefusedAndNamed)
{
    const guitest::RefusedValue& c = GetParam();
    kv::test::DebugCapture debug;
    // The key of the case is added as one more attribute, for example minvalue="nan". The second
    // argument of parseNode is the file name that the message has to carry.
    SmartPtr<Slider> slider(new Slider(parseNode(std::string(R"(<Slider id="VOL" name="VOL" width="220" height="20" )") +
                                                 c.key + "=\"" + c.value +
                                                 R"("><Button id="button" width="10" height="10"/></Slider>)",
                                             "sliders-under-test.xml")
                                           .get()));
    // Ended right after construction, so that only messages from reading the data are judged.
    debug.end();
    EXPECT_TRUE(std::isfinite(slider->minValue) && std::isfinite(slider->maxValue));
    EXPECT_TRUE(std::isfinite(slider->trackStart.x) && std::isfinite(slider->trackStart.y));
    EXPECT_TRUE(std::isfinite(slider->trackEnd.x) && std::isfinite(slider->trackEnd.y));
    // The press runs range and track through the value's calculation, where a NaN left in any of
    // them would spread to the result.
    auto press = mouse(100, 5);
    slider->onMouseDown(&press);
    EXPECT_TRUE(std::isfinite(slider->value));
    guitest::expectRefusedOnce(debug, "Slider 'VOL'", "sliders-under-test.xml", c);
}

// The cases cover both the range and the track. The usual C conversions such as strtod accept
// these spellings as numbers, so a check that the text parses would not refuse them.
INSTANTIATE_TEST_SUITE_P(Table, SliderNotANumber,
                         ::testing::Values(guitest::RefusedValue{"minvalue", "minvalue", "nan"},
                                           guitest::RefusedValue{"maxvalue", "maxvalue", "inf"},
                                           guitest::RefusedValue{"minx", "minx", "nan"},
                                           guitest::RefusedValue{"maxy", "maxy", "-inf"}),
                         guitest::refusedValueName);

TEST(Slider, WithoutAThumbTheTrackStillWorks)
{
    SmartPtr<Slider> slider(new Slider(parseNode(R"(<Slider width="220" height="20" minx="10" maxx="210"/>)").get()));
    EXPECT_EQ(slider->thumb, nullptr);
    // The value comes from the track alone, so (110 - 10) / 200 = 0.5 holds with no thumb. Press,
    // move and release each have to cope with the null pointer.
    auto press = mouse(110, 15);
    EXPECT_TRUE(slider->onMouseDown(&press));
    EXPECT_FLOAT_EQ(slider->value, 0.5f);
    auto move = mouse(150, 15, true);
    EXPECT_FALSE(slider->onMouseMove(&move));
    auto release = mouse(150, 15);
    EXPECT_FALSE(slider->onMouseUp(&release));
}

TEST(Slider, ComponentsThatAreNoButtonsAreSkipped)
{
    // The ids match but the types do not. A matching id is not enough: the pointer stays null and
    // the slider works as if the part were absent.
    SmartPtr<Slider> slider(new Slider(
        parseNode(R"(<Slider width="220" height="20"><Sprite id="button" width="4" height="4"/><GameNode id="incbutton"/></Slider>)")
            .get()));
    EXPECT_EQ(slider->thumb, nullptr);
    EXPECT_EQ(slider->incButton, nullptr);
}

TEST(Slider, WithoutDataTheDefaultTrackSpansTheShape)
{
    SmartPtr<Slider> slider(new Slider(nullptr));
    EXPECT_FLOAT_EQ(slider->trackEnd.x, 0);
    EXPECT_FLOAT_EQ(slider->trackEnd.y, 0);
    slider->setSize(100, 10);
    // Called again after the size and after the direction change. A horizontal track ends at
    // (width, 0), here (100, 0), and a vertical one at (0, height), here (0, 10).
    slider->setDefaultTrack();
    EXPECT_FLOAT_EQ(slider->trackEnd.x, 100);
    slider->vertical = true;
    slider->setDefaultTrack();
    EXPECT_FLOAT_EQ(slider->trackEnd.x, 0);
    EXPECT_FLOAT_EQ(slider->trackEnd.y, 10);
    // With several base classes the interface's address can differ from the object's, so the
    // answer must equal the static_cast and not merely be non-null.
    EXPECT_EQ(slider->queryInterface<iInputListener>(), static_cast<iInputListener*>(slider.get()));
    EXPECT_EQ(slider->queryInterface<iGuiMethod>(), static_cast<iGuiMethod*>(slider.get()));
}

} // namespace
