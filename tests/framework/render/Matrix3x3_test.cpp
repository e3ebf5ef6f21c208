/*
 * Checks matrices that move, turn, scale and skew points about a pivot. The tests build them with
 * setTransform, setInverseTransform or plain coefficients, then compare whole matrices or send
 * points through expectPoint. Turned and skewed results are judged by points within a tolerance,
 * since floats round; plain translations and products are also compared exactly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/render/Matrix3x3.h"

using QZ2::Matrix3x3;

namespace {

void expectPoint(const Matrix3x3& m, float x, float y, float ex, float ey)
{
    m.apply(x, y);
    EXPECT_NEAR(x, ex, 1e-4f);
    EXPECT_NEAR(y, ey, 1e-4f);
}

} // namespace

TEST(Matrix3x3, PlainTransformIsATranslation)
{
    Matrix3x3 m;
    // With no turn, scale or skew the pivot (5, 7) cancels out, so only the move (10, -3) is left.
    m.setTransform(5, 7, 10, -3, 0, 1, 1, 0, 0);
    EXPECT_EQ(m, Matrix3x3(1, 0, 10, 0, 1, -3));
    Matrix3x3 inverse;
    inverse.setInverseTransform(5, 7, 10, -3, 0, 1, 1, 0, 0);
    EXPECT_EQ(inverse * m, Matrix3x3::identity());
}

TEST(Matrix3x3, RotationScaleAndOneSkewAreUndoneByTheInverse)
{
    struct Case {
        float rotation, scaleX, scaleY, skewX, skewY;
    };
    // Each case has at most one skew; (17, 9) must survive the round trip.
    for (const Case& c : {Case{0.7f, 2, 0.5f, 0, 0}, Case{-1.2f, 1, 3, 0.25f, 0}, Case{3.0f, 0.5f, 0.5f, 0, -0.4f}}) {
        Matrix3x3 m, inverse;
        m.setTransform(12, -4, 30, 40, c.rotation, c.scaleX, c.scaleY, c.skewX, c.skewY);
        inverse.setInverseTransform(12, -4, 30, 40, c.rotation, c.scaleX, c.scaleY, c.skewX, c.skewY);
        float x = 17, y = 9;
        m.apply(x, y);
        expectPoint(inverse, x, y, 17, 9);
    }
}

TEST(Matrix3x3, RotatesAboutThePivotAndThenMoves)
{
    Matrix3x3 m;
    m.setTransform(10, 10, 100, 0, float(M_PI / 2), 1, 1, 0, 0);
    // A quarter turn clockwise on screen (y down) about (10, 10), then 100 right.
    expectPoint(m, 10, 10, 110, 10);
    expectPoint(m, 20, 10, 110, 20);
    m.setTransform(0, 0, 0, 0, 0, 2, 3, 0.5f, 0);
    expectPoint(m, 1, 1, 3, 3); // skew x by y, then scale
}

TEST(Matrix3x3, ProductOrderAndCompoundAssignment)
{
    const Matrix3x3 move(1, 0, 5, 0, 1, 0);
    const Matrix3x3 scale(2, 0, 0, 0, 2, 0);
    expectPoint(move * scale, 1, 1, 7, 2); // scale first, then move
    // Moving first gives (6, 1), which then doubles to (12, 2).
    expectPoint(scale * move, 1, 1, 12, 2);
    Matrix3x3 m = move;
    const Matrix3x3 result = (m *= scale);
    EXPECT_EQ(result, m);
    EXPECT_EQ(m, move * scale);
}
