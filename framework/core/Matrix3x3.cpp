#include "framework/core/Matrix3x3.h"

#include <cmath>

namespace QZ2 {

Matrix3x3::Matrix3x3(float a, float b, float c, float d, float e, float f, float g, float h, float i)
    : a(a), b(b), c(c), d(d), e(e), f(f), g(g), h(h), i(i)
{
}

const Matrix3x3& Matrix3x3::identity()
{
    static const Matrix3x3 table(1, 0, 0, 0, 1, 0, 0, 0, 1);
    return table;
}

Matrix3x3 Matrix3x3::operator*(const Matrix3x3& m) const
{
    return Matrix3x3(a * m.a + b * m.d + c * m.g, a * m.b + b * m.e + c * m.h, a * m.c + b * m.f + c * m.i,
                     d * m.a + e * m.d + f * m.g, d * m.b + e * m.e + f * m.h, d * m.c + e * m.f + f * m.i,
                     g * m.a + h * m.d + i * m.g, g * m.b + h * m.e + i * m.h, g * m.c + h * m.f + i * m.i);
}

Matrix3x3 Matrix3x3::operator*=(const Matrix3x3& m)
{
    *this = *this * m;
    return *this;
}

bool Matrix3x3::operator==(const Matrix3x3& m) const
{
    return a == m.a && b == m.b && c == m.c && d == m.d && e == m.e && f == m.f && g == m.g && h == m.h &&
           i == m.i;
}

void Matrix3x3::setTransform(const PointF& pivot, float x, float y, float rotation, float scaleX, float scaleY,
                             float skewX, float skewY)
{
    // sin and cos of 0 are exact: an unturned placement needs neither.
    const float s = rotation == 0.0f ? rotation : std::sin(rotation);
    const float k = rotation == 0.0f ? 1.0f : std::cos(rotation);
    a = k * scaleX - s * scaleY * skewY;
    b = k * scaleX * skewX - s * scaleY;
    d = s * scaleX + k * scaleY * skewY;
    e = s * scaleX * skewX + k * scaleY;
    c = pivot.x + x - (a * pivot.x + b * pivot.y);
    f = pivot.y + y - (d * pivot.x + e * pivot.y);
    g = 0;
    h = 0;
    i = 1;
}

void Matrix3x3::setInverseTransform(const PointF& pivot, float x, float y, float rotation, float scaleX,
                                    float scaleY, float skewX, float skewY)
{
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
