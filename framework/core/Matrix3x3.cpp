/*
 * Compares matrices and builds the inverse of a setTransform placement as a product of two
 * matrices.
 */
#include "framework/core/Matrix3x3.h"

#include <cmath>

namespace QZ2 {

const Matrix3x3& Matrix3x3::identity()
{
    static const Matrix3x3 table(1, 0, 0, 0, 1, 0, 0, 0, 1);
    return table;
}

bool Matrix3x3::operator==(const Matrix3x3& m) const
{
    return a == m.a && b == m.b && c == m.c && d == m.d && e == m.e && f == m.f && g == m.g && h == m.h &&
           i == m.i;
}

void Matrix3x3::setInverseTransform(const PointF& pivot, float x, float y, float rotation, float scaleX,
                                    float scaleY, float skewX, float skewY)
{
    // Read right to left: unplace moves the placed pivot to the origin, turns back and divides by
    // the scales, which must not be 0; unskew then removes the skew and puts the pivot back.
    const float s = std::sin(-rotation);
    const float k = std::cos(-rotation);
    const float tx = -(pivot.x + x);
    const float ty = -(pivot.y + y);
    const Matrix3x3 unskew(1, -skewX, pivot.x, -skewY, 1, pivot.y, 0, 0, 1);
    const Matrix3x3 unplace(k / scaleX, -s / scaleX, tx * k / scaleX - ty * s / scaleX, //
                            s / scaleY, k / scaleY, tx * s / scaleY + ty * k / scaleY, //
                            0, 0, 1);
    *this = unskew * unplace;
}

} // namespace QZ2
