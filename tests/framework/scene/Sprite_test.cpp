/*
 * Checks a sprite directly, without scripts: it is built from an image, from a plain size or from
 * a node of text keys, and its fields, edges, bounds and hit tests are then read back. Position,
 * anchor, pivot, scale and parents together decide where the shape lies, so the geometry cases
 * work out the expected edges from them. Cases about redrawing clear the flag by hand first, since
 * building or changing a sprite may have set it. Modifiers are either found waiting in the
 * sprite's queue or driven by hand, where a client must be set before the first update.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>

#include "framework/core/PolygonF.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/SmartPtr.h"
#include "framework/render/Image.h"
#include "framework/scene/ModifierFrame.h"
#include "framework/scene/ModifierLocation.h"
#include "framework/scene/Sprite.h"
#include "tests/support/DebugCapture.h"
#include "tests/framework/scene/SceneTestSupport.h"

namespace {

using namespace QZ2;
using scenetest::imageOf;

// Builds a sprite the way loaded data does, from a node of type Sprite with one PropertyValue per
// pair. The node is local and its reference goes on return; only the sprite is handed back.
SmartPtr<Sprite> fromData(std::initializer_list<std::pair<const char*, const char*>> keys)
{
    SmartPtr<PropertyNode> node(new PropertyNode("", "Sprite"));
    for (const auto& [key, text] : keys)
        node->add(new PropertyValue(key, "", text));
    return SmartPtr<Sprite>(new Sprite(node.get()));
}

TEST(Sprite, FromAnImageTakesItsFirstFrame)
{
    SmartPtr<Image> image = imageOf(64, 32, 1);
    SmartPtr<Sprite> s(new Sprite(10, 20, image));
    EXPECT_FLOAT_EQ(s->getWidth(), 64.0f);
    EXPECT_FLOAT_EQ(s->getHeight(), 32.0f);
    EXPECT_FLOAT_EQ(s->anchor.point.x, 0.0f);
    EXPECT_EQ(s->frameIndex, 0);
    EXPECT_FLOAT_EQ(s->getLeft(), 10.0f);
    EXPECT_FLOAT_EQ(s->getTop(), 20.0f);
    EXPECT_EQ(s->frame, image->getFirstFrame());
    EXPECT_EQ(s->getFrameCount(), 1);
    // One reference is the test's own, the other the sprite's.
    EXPECT_EQ(image->refCount(), 2);
    std::string text;
    s->describe(text);
    EXPECT_TRUE(text.ends_with("(10.0, 20.0) ")) << text;
}

TEST(Sprite, FramesOutsideTheImageDrawNothingButKeepTheirIndex)
{
    SmartPtr<Image> image = imageOf(40, 10, 4);
    SmartPtr<Sprite> s(new Sprite(0, 0, image));
    EXPECT_EQ(s->getFrameCount(), 4);
    // The image has frames 0 to 3, so 7 finds none: the index is stored all the same and the frame
    // pointer becomes null.
    s->setFrame(7);
    EXPECT_EQ(s->frameIndex, 7);
    EXPECT_EQ(s->frame, nullptr);
    // Cleared by hand so that the next check shows whether setting the same index again asks for a
    // redraw.
    s->needsRedraw = false;
    s->setFrame(7);
    EXPECT_FALSE(s->needsRedraw);
    s->setFrame(2);
    EXPECT_EQ(s->frame, image->frames.items[2].get());
    EXPECT_FLOAT_EQ(s->getWidth(), 40.0f); // the shape stays
    s->setImage(image); // the same image: nothing changes
    EXPECT_EQ(s->frameIndex, 2);
}

TEST(Sprite, SizeAndAnchorKeys)
{
    const struct {
        const char* what;
        std::vector<std::pair<const char*, const char*>> keys;
        // The expected results for the keys of the row. Half of an odd size is rounded down: 101 /
        // 2 = 50.5 gives 50 and 51 / 2 = 25.5 gives 25.
        float anchorX, anchorY, width, height;
    } cases[] = {
        {"center", {{"width", "64"}, {"height", "32"}, {"anchorpoint", "center"}}, 32, 16, 64, 32},
        {"bottomright", {{"width", "64"}, {"height", "32"}, {"anchorpoint", "bottomright"}}, 64, 32, 64, 32},
        {"x alone", {{"width", "64"}, {"height", "32"}, {"anchorpointx", "5"}}, 5, 0, 64, 32},
        {"unknown name keeps the kind", {{"width", "64"}, {"height", "32"}, {"anchorpoint", "middle"}}, 0, 0, 64, 32},
        {"odd size floors", {{"width", "101"}, {"height", "51"}, {"anchorpoint", "center"}}, 50, 25, 101, 51},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        SmartPtr<PropertyNode> node(new PropertyNode("", "Sprite"));
        for (const auto& [key, text] : k.keys)
            node->add(new PropertyValue(key, "", text));
        SmartPtr<Sprite> s(new Sprite(node.get()));
        EXPECT_FLOAT_EQ(s->anchor.point.x, k.anchorX);
        EXPECT_FLOAT_EQ(s->anchor.point.y, k.anchorY);
        EXPECT_FLOAT_EQ(s->getWidth(), k.width);
        EXPECT_FLOAT_EQ(s->getHeight(), k.height);
        // No position is given, so the sprite stands at 0 and its left edge is minus the anchor.
        EXPECT_FLOAT_EQ(s->getLeft(), -k.anchorX);
    }
}

TEST(Sprite, RenderStateKeys)
{
    SmartPtr<Sprite> s = fromData({{"alpha", "#80"}, {"color", "#FF8000"}, {"usealphachannel", "false"},
                                   {"rotation", "0.5"}, {"scale", "2"}, {"scalex", "3"}, {"flip", "vertical"},
                                   {"blendmode", "additive"}, {"command", "go"}, {"tag", "7"}});
    // The text is hex: 80 is 128.
    EXPECT_EQ(s->alpha, 128);
    EXPECT_EQ(s->colour, 0xFF8000u);
    EXPECT_FALSE(s->useAlphaChannel);
    EXPECT_FLOAT_EQ(s->rotation, 0.5f);
    EXPECT_FLOAT_EQ(s->scaleX, 2.0f); // "scale" wins over "scalex"
    // Flip is a pair of bits, 1 for horizontal and 2 for vertical, so both gives 3 further down
    // and an unknown word gives 0.
    EXPECT_EQ(s->flipFlags, 2u);
    EXPECT_EQ(s->blendMode, 1);
    EXPECT_EQ(s->command, "go");
    EXPECT_EQ(s->tag, 7);
    EXPECT_EQ(fromData({{"blendmode", ""}})->blendMode, 6);
    EXPECT_EQ(fromData({{"blendmode", "alpha"}})->blendMode, 0);
    EXPECT_EQ(fromData({{"flip", "both"}})->flipFlags, 3u);
    EXPECT_EQ(fromData({{"flip", "sideways"}})->flipFlags, 0u);
}

// A word a key does not know is said with the sprite, its file, the key and the
// word, and leaves what the sprite had; known words pass without a line.
TEST(Sprite, UnknownWordsAreNamedWithTheirFileAndKeepTheDefault)
{
    // One key with one word. read picks out the field that the key sets, as an int, so that
    // different enums and flags fit one table; known tells whether the word must pass in silence.
    struct Case {
        const char* key;
        const char* word;
        bool known;
        std::function<int(Sprite&)> read;
        int expected;
    };
    // The direction lives in the queued frame animation and not in the sprite. An empty queue
    // gives -1, so a missing animation fails the comparison instead of reading front() of nothing.
    auto direction = [](Sprite& s) {
        return s.modifierQueue.empty() ? -1 : static_cast<ModifierFrame*>(s.modifierQueue.front())->direction;
    };
    const Case cases[] = {
        {"anchorpoint", "middle", false, [](Sprite& s) { return s.anchor.kind; }, AnchorPoint::TopLeft},
        {"anchorpoint", "center", true, [](Sprite& s) { return s.anchor.kind; }, AnchorPoint::Center},
        {"pivotpoint", "middle", false, [](Sprite& s) { return s.pivot.kind; }, AnchorPoint::TopLeft},
        {"blendmode", "alpha", false, [](Sprite& s) { return s.blendMode; }, 0},
        {"blendmode", "", true, [](Sprite& s) { return s.blendMode; }, 6},
        {"flip", "sideways", false, [](Sprite& s) { return int(s.flipFlags); }, 0},
        {"flip", "horizontal", true, [](Sprite& s) { return int(s.flipFlags); }, 1},
        {"framedirection", "sideways", false, direction, ModifierFrame::Forward},
        {"framedirection", "backward", true, direction, ModifierFrame::Backward},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.word);
        SmartPtr<PropertyNode> node(new PropertyNode("LOGO", "Sprite"));
        // Present in every case because the framedirection rows need a frame animation to read the
        // direction from.
        node->add(new PropertyValue("frametime", "", "50"));
        node->add(new PropertyValue(c.key, "", c.word));
        node->setSourceFile("sprites-under-test.xml");
        // The capture spans the constructor alone, since that is where the keys are read.
        kv::test::DebugCapture debug;
        SmartPtr<Sprite> sprite(new Sprite(node.get()));
        debug.end();
        EXPECT_EQ(c.read(*sprite), c.expected);
        if (c.known) {
            EXPECT_EQ(debug.text(), "");
            continue;
        }
        EXPECT_TRUE(debug.said({"'LOGO' in 'sprites-under-test.xml'",
                                std::string("\"") + c.key + "\" \"" + c.word + "\""}))
            << debug.text();
        // One unknown word gives one line, not a line for each place that looks at it.
        EXPECT_EQ(debug.lines(), 1) << debug.text();
    }
}

TEST(Sprite, FrameTimeKeyQueuesOneFrameAnimation)
{
    // A time of 0 means no animation, so nothing is queued.
    EXPECT_TRUE(fromData({{"frametime", "0"}})->modifierQueue.empty());
    SmartPtr<Sprite> s = fromData({{"frametime", "50"}, {"framedirection", "switch"}});
    ASSERT_EQ(s->modifierQueue.size(), 1u);
    auto* frames = static_cast<ModifierFrame*>(s->modifierQueue.front());
    // The cast above is unchecked, so the kind is confirmed before the fields are read.
    ASSERT_TRUE(frames->isKindOf(types::ModifierFrame));
    EXPECT_EQ(frames->frameTime, 50);
    EXPECT_EQ(frames->loopCount, -999);
    EXPECT_EQ(frames->direction, ModifierFrame::Switch);
    EXPECT_EQ(frames->client, s.get());
}

TEST(Sprite, SizeZeroDropsTheShape)
{
    SmartPtr<Sprite> s(new Sprite(0, 0, 10, 10));
    EXPECT_TRUE(s->hitTest(5, 5));
    // A zero size leaves no shape at all: the width reads 0, even the sprite's own origin is no
    // hit, and the bounds stay empty.
    s->setSize(0, 0);
    EXPECT_FLOAT_EQ(s->getWidth(), 0.0f);
    EXPECT_EQ(s->shape, nullptr);
    EXPECT_FALSE(s->hitTest(0, 0));
    BoundingBox box;
    s->getBounds(box, Matrix3x3());
    EXPECT_TRUE(box.isEmpty());
}

TEST(Sprite, SpritesOfOneSizeShareAShapeThatNoneChangesForTheOthers)
{
    SmartPtr<Image> image = imageOf(64, 32, 1);
    SmartPtr<Sprite> a(new Sprite(0, 0, image));
    SmartPtr<Sprite> b(new Sprite(100, 0, image));
    // Without this the next check could pass by comparing two null pointers.
    ASSERT_NE(a->shape, nullptr);
    EXPECT_EQ(a->shape, b->shape);
    EXPECT_TRUE(a->shapeShared);
    // Resizing one gives it a shape of its own; the other keeps its size and hits.
    a->setSize(20, 10);
    // A shared shape must not be changed in place, or b would shrink along with a.
    EXPECT_NE(a->shape, b->shape);
    EXPECT_FLOAT_EQ(a->getWidth(), 20.0f);
    EXPECT_FLOAT_EQ(b->getWidth(), 64.0f);
    EXPECT_FLOAT_EQ(b->getHeight(), 32.0f);
    EXPECT_TRUE(b->hitTest(150, 20));
    // The point (30, 20) was inside the old 64 by 32 shape but is outside the new 20 by 10.
    EXPECT_FALSE(a->hitTest(30, 20));
    // A shape outlives the sprites that shared it while one still holds it.
    SmartPtr<Sprite> c(new Sprite(0, 0, 20, 10));
    // Sharing goes by size and not by image: c has none, yet finds the shape that a got from
    // setSize.
    EXPECT_EQ(c->shape, a->shape);
    a = nullptr;
    EXPECT_FLOAT_EQ(c->getWidth(), 20.0f);
    EXPECT_TRUE(c->hitTest(19, 9));
}

TEST(Sprite, HitTestsFollowAnchorScaleRotationAndParents)
{
    SmartPtr<GameNode> root(new GameNode);
    root->setPosition(50, 0);
    auto* s = new Sprite(100, 100, 20, 20);
    GameNode::addChild(s, root);
    s->setAnchor(AnchorPoint::Center);
    s->setScale(2.0f);
    const struct {
        float x, y;
        bool hit;
    } plain[] = {{150, 100, true}, {169, 119, true}, {171, 100, false}, {129, 100, false}, {131, 81, true}};
    // The parent adds 50, so the centre is at (150, 100). Half of 20, scaled by 2, is 20 each way:
    // x runs from 130 to 170 and y from 80 to 120, which puts 129 and 171 just outside.
    for (const auto& k : plain)
        EXPECT_EQ(s->hitTest(k.x, k.y), k.hit) << k.x << "," << k.y;
    s->setScale(1.0f);
    s->setSize(40, 10); // wide and flat, turned upright by a quarter turn
    // Set again after the new size, so that the centre is that of 40 by 10.
    s->setAnchor(AnchorPoint::Center);
    s->setRotation(float(M_PI / 2));
    // Upright, the shape reaches 20 up and down but only 5 to each side: y = 118 is inside 80 to
    // 120, while x = 165 is beyond 155.
    EXPECT_TRUE(s->hitTest(150, 118));
    EXPECT_FALSE(s->hitTest(165, 100));
}

TEST(Sprite, PivotKeepPositionKeepsATurnedSpriteInPlace)
{
    SmartPtr<Sprite> s(new Sprite(30, 40, 20, 10));
    // The turn comes first: on an unturned, unscaled sprite a change of pivot would not show,
    // whether the position was corrected or not.
    s->setRotation(float(M_PI / 2));
    BoundingBox before, after;
    s->getBounds(before, Matrix3x3());
    s->setPivotKeepPosition(AnchorPoint::Center);
    s->getBounds(after, Matrix3x3());
    // The tolerance allows for rounding in the sine and cosine of the turn.
    EXPECT_NEAR(after.left, before.left, 1e-3);
    EXPECT_NEAR(after.top, before.top, 1e-3);
    EXPECT_NEAR(after.right, before.right, 1e-3);
    EXPECT_NEAR(after.bottom, before.bottom, 1e-3);
    EXPECT_FALSE(s->pivotFollowsAnchor);
}

TEST(Sprite, AnchorKeepPositionKeepsTheShapeOnScreen)
{
    SmartPtr<Sprite> s(new Sprite(30, 40, 20, 10));
    s->setAnchorKeepPosition(AnchorPoint::BottomRight);
    // The anchor goes to (20, 10) inside the shape, so the position must grow by as much, 30 + 20
    // = 50 and 40 + 10 = 50, for the edges to stay at 30 and 40.
    EXPECT_FLOAT_EQ(s->getX(), 50.0f);
    EXPECT_FLOAT_EQ(s->getY(), 50.0f);
    EXPECT_FLOAT_EQ(s->getLeft(), 30.0f);
    EXPECT_FLOAT_EQ(s->getTop(), 40.0f);
}

TEST(Sprite, PartsAndRedrawFlag)
{
    SmartPtr<Sprite> s(new Sprite(0, 0, 10, 10));
    // Each part is a base of its own and may lie at another address than the sprite, so the answer
    // is compared with a proper cast and not with the bare sprite pointer.
    EXPECT_EQ(s->queryInterface<GraphicsSettings>(), static_cast<GraphicsSettings*>(s.get()));
    EXPECT_EQ(s->queryInterface<iRenderable>(), static_cast<iRenderable*>(s.get()));
    EXPECT_EQ(s->queryInterface<iClippable>(), static_cast<iClippable*>(s.get()));
    EXPECT_EQ(s->queryInterface(&types::Sprite), nullptr);
    EXPECT_EQ(s->queryInterface<GraphicsSettings>()->getObject(), s.get());
    EXPECT_EQ(s->getClipObject(), nullptr);
    s->setClipRect(1, 2, 3, 4);
    ASSERT_NE(s->getClipObject(), nullptr);
    // The last two arguments are a width and a height, not a far corner: 1 + 3 = 4.
    EXPECT_FLOAT_EQ(s->getClipObject()->points.items[2].x, 4.0f);
    s->needsRedraw = false;
    // Position 0 and alpha 255 are what the sprite already has, so neither call may ask for a
    // redraw; alpha 10 is a real change and must.
    s->setX(0);
    s->setAlpha(255);
    EXPECT_FALSE(s->needsRedraw);
    s->setAlpha(10);
    EXPECT_TRUE(s->needsRedraw);
    s->setTooltip("tip");
    ASSERT_NE(s->tooltip, nullptr);
    s->setTooltip("");
    EXPECT_EQ(s->tooltip, nullptr);
}

TEST(Sprite, MoveModifierStartsAtTheCurrentPosition)
{
    SmartPtr<Sprite> s(new Sprite(5, 6, 10, 10));
    SmartPtr<ModifierLocationLine> move(s->createMoveModifier(105, 6, 100, "easeInOut"));
    // Creating the move does not attach it; the client is set by hand before time is given to it.
    EXPECT_EQ(move->client, nullptr);
    move->setClient(s);
    move->update(25);
    // A quarter of the time, t = 0.25, gives 3 * t^2 - 2 * t^3 = 0.1875 - 0.03125 = 0.15625 of the
    // way, so x is 20.625.
    EXPECT_FLOAT_EQ(s->getX(), 5.0f + 100.0f * 0.15625f);
    SmartPtr<ModifierLocationLine> linear(s->createMoveModifier(0, 0, 100, "linear"));
    EXPECT_EQ(linear->curve, &linearCurve);
}

} // namespace
