#pragma once
// The affine 3x3 float matrix of the scene graph, the drawing context's transform
// stack and polygon transforms. A value: copy it freely, from any thread.
// Nine floats in row-major order a..i; a point (x, y) maps to
// (a*x + b*y + c, d*x + e*y + f). Every matrix the system builds keeps the last
// row 0 0 1. A new matrix is the identity.
#include <cmath>

#include "framework/core/Point.h"

namespace QZ2 {

class Matrix3x3 {
public:
    float a = 1, b = 0, c = 0;
    float d = 0, e = 1, f = 0;
    float g = 0, h = 0, i = 1;

    Matrix3x3() = default;
    Matrix3x3(float a_, float b_, float c_, float d_, float e_, float f_, float g_, float h_, float i_)
        : a(a_), b(b_), c(c_), d(d_), e(e_), f(f_), g(g_), h(h_), i(i_)
    {
    }
    Matrix3x3(const Matrix3x3&) = default;
    Matrix3x3& operator=(const Matrix3x3&) = default;
    virtual ~Matrix3x3() = default;

    static const Matrix3x3& identity();
    void setIdentity() { *this = identity(); }

    // this x m (inline: drawing multiplies per sprite)
    Matrix3x3 operator*(const Matrix3x3& m) const
    {
        Matrix3x3 r(a * m.a + b * m.d + c * m.g, a * m.b + b * m.e + c * m.h, a * m.c + b * m.f + c * m.i,
                    d * m.a + e * m.d + f * m.g, d * m.b + e * m.e + f * m.h, d * m.c + e * m.f + f * m.i,
                    g * m.a + h * m.d + i * m.g, g * m.b + h * m.e + i * m.h, g * m.c + h * m.f + i * m.i);
        return r;
    }
    // this becomes this x m; returns a copy of the result
    Matrix3x3 operator*=(const Matrix3x3& m)
    {
        *this = *this * m;
        return *this;
    }
    bool operator==(const Matrix3x3& m) const;

    // Skew by the rows (1, skewX) / (skewY, 1), scale, rotate (radians), all about
    // `pivot`, then move by (x, y).
    // (Inline: the drawing context rebuilds a placement per sprite.)
    void setTransform(const PointF& pivot, float x, float y, float rotation, float scaleX, float scaleY,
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
    // The placement that undoes setTransform with the same values (exactly so when at
    // most one skew is non-zero).
    void setInverseTransform(const PointF& pivot, float x, float y, float rotation, float scaleX, float scaleY,
                             float skewX, float skewY);

    // Only a move: the linear part is the identity.
    [[nodiscard]] bool isTranslation() const { return a == 1 && b == 0 && d == 0 && e == 1 && g == 0 && h == 0 && i == 1; }
    // The affine image of a point.
    [[nodiscard]] PointF map(float x, float y) const { return PointF(a * x + b * y + c, d * x + e * y + f); }
};

} // namespace QZ2
