/*
 * Checks the settings that drawables and the drawing context have in common: anchor, pivot, shape,
 * image frame and the matrices cached from them. Setting a frame also sets the shape to the
 * frame's rectangle, named anchors resolve against that size, and the pivot follows the anchor
 * until it is set by itself. Setters mark the cached matrix as dirty, and queries such as
 * isTransformed rebuild it with the owner's position. Copies take over the values and share frame
 * and shape by reference, but rebuild their own matrices. No device is needed, since the image
 * data here has a size but no pixels.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/core/PolygonF.h"
#include "framework/core/SmartPtr.h"
#include "framework/render/Graphics.h"
#include "framework/render/GraphicsSettings.h"
#include "framework/render/ImageFrame.h"

using namespace QZ2;

namespace {

// Settings with a position of their own, which the base class asks for through the two virtual
// getters. Assigning x or y does not mark the cached matrix as dirty, so the tests set them before
// the matrix is next rebuilt.
class OwnedSettings : public GraphicsSettings {
public:
    float getOwnerX() const override { return x; }
    float getOwnerY() const override { return y; }
    float x = 0, y = 0;
};

// Image data of a given picture size that never locks.
class BlankData : public ImageData {
public:
    BlankData(int w, int h) : ImageData(w, h, w, h, true) {}
    // Null bits and refused locks leave the size as all that a test can use.
    void* getBits() override { return nullptr; }
    bool lock(bool) override { return false; }
    bool unlock() override { return false; }
};

} // namespace

TEST(GraphicsSettings, FreshSettingsLeaveTheMatrixAlone)
{
    GraphicsSettings s;
    EXPECT_FALSE(s.isTransformed());
    Matrix3x3 m(1, 2, 3, 4, 5, 6, 0, 0, 1);
    const Matrix3x3 before = m;
    EXPECT_FALSE(s.applyTransform(m));
    EXPECT_EQ(m, before);
}

TEST(GraphicsSettings, PlacementIsNeededBeyondTheTolerance)
{
    struct Case {
        float scale, rotation;
        bool needed;
    };
    // The scale tolerance lies between 0.0005 and 0.002, and a full turn counts as no turn.
    // Rotation is not symmetric: -0.0005 needs placement where +0.0005 does not.
    for (const Case& c : {Case{1.0005f, 0, false}, Case{1.002f, 0, true}, Case{1, 6.2831855f, false},
                          Case{1, -0.0005f, true}, Case{1, 0.0005f, false}}) {
        GraphicsSettings s;
        s.setScaleX(c.scale);
        s.setRotation(c.rotation);
        EXPECT_EQ(s.isTransformed(), c.needed) << c.scale << " " << c.rotation;
    }
}

TEST(GraphicsSettings, AnchorsOfAFrameRoundDownUnlessAsked)
{
    // Odd sizes put the centre on half pixels, (50.5, 25.5), so that rounding down shows as (50,
    // 25).
    SmartPtr<ImageData> data = new BlankData(101, 51);
    SmartPtr<ImageFrame> frame = new ImageFrame(data.get());
    GraphicsSettings s;
    s.setImageFrame(frame);
    s.setAnchor(AnchorPoint::Center);
    EXPECT_EQ(s.anchor.point, PointF(50, 25));
    EXPECT_EQ(s.pivot.point, PointF(50, 25));
    // The flag is read when the anchor is resolved, so the anchor has to be set again before its
    // point changes.
    s.anchor.roundDown = false;
    s.setAnchor(AnchorPoint::Center);
    EXPECT_EQ(s.anchor.point, PointF(50.5f, 25.5f));
    EXPECT_STREQ(AnchorPoint::names[4], "center");
    // A null entry ends the table of names.
    EXPECT_EQ(AnchorPoint::names[9], nullptr);
}

TEST(GraphicsSettings, PivotPointStopsFollowingTheAnchor)
{
    SmartPtr<ImageData> data = new BlankData(40, 20);
    SmartPtr<ImageFrame> frame = new ImageFrame(data.get());
    GraphicsSettings s;
    s.setImageFrame(frame);
    s.setPivotPoint(3, 4);
    EXPECT_FALSE(s.isPivotFollowingAnchor());
    s.setAnchor(AnchorPoint::BottomRight);
    EXPECT_EQ(s.anchor.point, PointF(40, 20));
    EXPECT_EQ(s.pivot.point, PointF(3, 4));
    EXPECT_EQ(s.pivot.kind, AnchorPoint::Explicit);
}

// A shape is copied on write: copyFrom takes a reference and sets shapeShared, and the next
// setBounds gives the copy a new polygon instead of changing the one the source still draws with.
TEST(GraphicsSettings, CopiesShareTheShapeUntilTheyReshapeIt)
{
    GraphicsSettings source;
    source.setBounds(0, 0, 10, 10);
    EXPECT_FALSE(source.shapeShared);
    PolygonF* original = source.shape;
    GraphicsSettings copy;
    copy.copyFrom(source);
    EXPECT_EQ(copy.shape, original);
    EXPECT_TRUE(copy.shapeShared);
    copy.setBounds(0, 0, 50, 50);
    EXPECT_NE(copy.shape, original);
    EXPECT_EQ(source.shape, original);
    // The bounds are cached and must be refreshed before they are read.
    original->updateBounds();
    EXPECT_FLOAT_EQ(original->bounds.width, 10.0f);
    // An owned shape is reshaped in place.
    PolygonF* owned = copy.shape;
    copy.setBounds(1, 1, 5, 5);
    EXPECT_EQ(copy.shape, owned);
    // A reset lets the shape go, so the next setBounds has to create one.
    copy.reset();
    EXPECT_EQ(copy.shape, nullptr);
    copy.setBounds(0, 0, 1, 1);
    EXPECT_NE(copy.shape, nullptr);
}

// Every field a copy must carry, each set apart from the target's own value.
// A field added to the settings changes their size: it must then be copied by
// copyFrom and listed here, or the size check below stops the build.
static_assert(sizeof(GraphicsSettings) == 256, "settings changed: copy the new field and check it below");

TEST(GraphicsSettings, CopyCarriesEverySettingButNotTheCachedMatrices)
{
    SmartPtr<ImageData> data = new BlankData(40, 30);
    SmartPtr<ImageFrame> sourceFrame = new ImageFrame(data.get(), FrameRect{0, 0, 16, 8});
    SmartPtr<ImageFrame> targetFrame = new ImageFrame(data.get());
    // The source stands at (10, 20) and the target at (0, 0), so a matrix copied by mistake would
    // differ from one rebuilt for the target.
    OwnedSettings source;
    source.setImageFrame(sourceFrame);
    source.setColor(0x123456);
    source.setAlpha(77);
    source.setFactorX(2.5f);
    source.setFactorY(0.25f);
    source.setFlipHorizontal(true);
    source.setFlipVertical(true);
    source.setBlendMode(4);
    source.setUseAlphaChannel(false);
    source.setSolidFill(true);
    source.setSkewX(0.5f);
    source.setSkewY(-0.25f);
    source.setScaleX(3.0f);
    source.setScaleY(0.5f);
    source.setRotation(1.25f);
    AnchorPoint anchor;
    anchor.kind = AnchorPoint::Explicit;
    anchor.point = PointF(3, 4);
    anchor.roundDown = false;
    source.setAnchor(anchor);
    AnchorPoint pivot;
    pivot.kind = AnchorPoint::Explicit;
    pivot.point = PointF(-7, 9);
    pivot.roundDown = false;
    source.setPivot(pivot); // the pivot stops following the anchor
    source.x = 10;
    source.y = 20;
    source.updateTransform();

    OwnedSettings target;
    target.setImageFrame(targetFrame);
    target.setPivotPoint(1, 1);
    // The opposite of the source's flag; otherwise the copied value could not be told from the
    // target's own.
    target.setPivotFollowsAnchor(true);
    // The cache must be clean here, or the dirty flag checked after the copy would prove nothing.
    target.updateTransform(); // clean and untransformed
    ASSERT_FALSE(target.transformDirty);
    target.copyFrom(source);

    EXPECT_EQ(target.colour, 0x123456u);
    EXPECT_EQ(target.alpha, 77);
    EXPECT_EQ(target.factorX, 2.5f);
    EXPECT_EQ(target.factorY, 0.25f);
    EXPECT_EQ(target.flipFlags, uint32_t(GraphicsSettings::FlipHorizontal | GraphicsSettings::FlipVertical));
    EXPECT_EQ(target.blendMode, 4);
    EXPECT_FALSE(target.useAlphaChannel);
    EXPECT_TRUE(target.solidFill);
    EXPECT_EQ(target.skewX, 0.5f);
    EXPECT_EQ(target.skewY, -0.25f);
    EXPECT_EQ(target.scaleX, 3.0f);
    EXPECT_EQ(target.scaleY, 0.5f);
    EXPECT_EQ(target.rotation, 1.25f);
    auto expectPoint = [](const AnchorPoint& copied, const AnchorPoint& expected) {
        EXPECT_EQ(copied.kind, expected.kind);
        EXPECT_EQ(copied.point, expected.point);
        EXPECT_EQ(copied.roundDown, expected.roundDown);
    };
    expectPoint(target.anchor, anchor);
    expectPoint(target.pivot, pivot);
    EXPECT_FALSE(target.pivotFollowsAnchor);
    // Frame and shape are shared, one reference each; the target's own are let go.
    EXPECT_EQ(target.frame, sourceFrame.get());
    EXPECT_EQ(target.shape, source.shape);
    EXPECT_TRUE(target.shapeShared);
    // Three holders: the local pointer, the source and the target. The target's former frame is
    // back to its local pointer alone.
    EXPECT_EQ(sourceFrame->refCount(), 3);
    EXPECT_EQ(targetFrame->refCount(), 1);
    EXPECT_EQ(source.shape->refCount(), 2);
    // The cached matrices are the target's own, rebuilt for its owner on demand.
    EXPECT_TRUE(target.transformDirty);
    // This query also rebuilds the dirty matrix, so it has to come before the comparison of
    // target.transform.
    EXPECT_TRUE(target.isTransformed());
    Matrix3x3 expected;
    // The first argument is the pivot relative to the anchor: (-7 - 3, 9 - 4) = (-10, 5). The
    // zeros are the target's own position.
    expected.setTransform(PointF(-10, 5), 0, 0, 1.25f, 3.0f, 0.5f, 0.5f, -0.25f);
    EXPECT_EQ(target.transform, expected);
    EXPECT_FALSE(target.transform == source.transform); // the source's owner stands elsewhere
}

// The context stores the position in a field. copyFrom reads it from the source's getters at that
// moment, and it ends up in the matrix's translation elements c and f.
TEST(GraphicsSettings, ContextTakesTheOwnersPositionWithTheSettings)
{
    OwnedSettings source;
    source.x = 12;
    source.y = -3;
    source.setAlpha(9);
    SmartPtr<Graphics> g = new Graphics(nullptr);
    g->copyFrom(source);
    EXPECT_EQ(g->position, PointF(12, -3));
    EXPECT_EQ(g->alpha, 9);
    g->updateTransform();
    EXPECT_EQ(g->transform.c, 12.0f);
    EXPECT_EQ(g->transform.f, -3.0f);
}

TEST(GraphicsSettings, ShapeIsPlacedAtTheOwnerAboutTheAnchor)
{
    SmartPtr<ImageData> data = new BlankData(20, 10);
    SmartPtr<ImageFrame> frame = new ImageFrame(data.get());
    OwnedSettings s;
    s.setImageFrame(frame);
    s.setAnchor(AnchorPoint::Center); // (10, 5)
    s.x = 100;
    s.y = 50;
    s.setRotation(float(M_PI / 2));
    PolygonF out;
    ASSERT_TRUE(s.getTransformedShape(out));
    // Top-left corner (-10, -5) from the centre turns a quarter to (5, -10).
    EXPECT_NEAR(out.points[0].x + out.points[1].x + out.points[2].x + out.points[3].x, 400, 1e-3);
    out.updateBounds();
    // The 20 x 10 shape turned a quarter is 10 wide and 20 high around (100, 50), so it starts at
    // (95, 40).
    EXPECT_NEAR(out.bounds.x, 95, 1e-3);
    EXPECT_NEAR(out.bounds.y, 40, 1e-3);
    EXPECT_NEAR(out.bounds.width, 10, 1e-3);
    // The inverse takes a placed point back (relative to the anchor).
    const PointF back = s.getInverseMatrix().map(100, 40);
    // The point (100, 40) is (0, -10) from the owner; turning it back a quarter gives (-10, 0).
    EXPECT_NEAR(back.x, -10, 1e-3);
    EXPECT_NEAR(back.y, 0, 1e-3);
    GraphicsSettings empty;
    EXPECT_FALSE(empty.getTransformedShape(out));
    // With no shape to place, the output is emptied too, so the four points of the earlier call do
    // not linger.
    EXPECT_EQ(out.points.count, 0);
}

TEST(GraphicsSettings, SetImageFrameHoldsTheFrameAndTakesItsRectangle)
{
    SmartPtr<ImageData> data = new BlankData(30, 20);
    SmartPtr<ImageFrame> first = new ImageFrame(data.get(), FrameRect{0, 0, 12, 8});
    SmartPtr<ImageFrame> second = new ImageFrame(data.get());
    {
        GraphicsSettings s;
        s.setImageFrame(first);
        EXPECT_EQ(first->refCount(), 2);
        s.setImageFrame(second);
        // The replaced frame is let go at once, not when the settings are destroyed.
        EXPECT_EQ(first->refCount(), 1);
        EXPECT_EQ(s.getFrameWidth(), 30);
        s.shape->updateBounds();
        EXPECT_FLOAT_EQ(s.shape->bounds.height, 20.0f);
    }
    // The block above has destroyed the settings, which released their reference.
    EXPECT_EQ(second->refCount(), 1);
}
