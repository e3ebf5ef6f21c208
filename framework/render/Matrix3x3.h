#pragma once
// The affine 3x3 float matrix of the scene graph, the graphics settings and the
// drawing context's transform stack. Nine floats in row-major order a..i; a point
// (x, y) maps to (a*x + b*y + c, d*x + e*y + f); every matrix built here keeps
// the last row 0 0 1. Header only (no library needed), so that every layer from
// the geometry up can use it.
//
// A plain value; any thread.
#include <cmath>

namespace QZ2 {

class Matrix3x3 {
public:
    Matrix3x3() { setIdentity(); }
    Matrix3x3(float a_, float b_, float c_, float d_, float e_, float f_, float g_ = 0, float h_ = 0, float i_ = 1)
        : a(a_), b(b_), c(c_), d(d_), e(e_), f(f_), g(g_), h(h_), i(i_)
    {
    }
    Matrix3x3(const Matrix3x3&) = default;
    virtual ~Matrix3x3() = default;

    Matrix3x3& operator=(const Matrix3x3& m)
    {
        if (this != &m) {
            a = m.a, b = m.b, c = m.c, d = m.d, e = m.e, f = m.f, g = m.g, h = m.h, i = m.i;
        }
        return *this;
    }
    bool operator==(const Matrix3x3& m) const
    {
        return a == m.a && b == m.b && c == m.c && d == m.d && e == m.e && f == m.f && g == m.g && h == m.h &&
               i == m.i;
    }

    void setIdentity() { *this = identity(); }
    static const Matrix3x3& identity()
    {
        static const Matrix3x3 table(1, 0, 0, 0, 1, 0, 0, 0, 1);
        return table;
    }

    // this x m.
    Matrix3x3 operator*(const Matrix3x3& m) const
    {
        return Matrix3x3(a * m.a + b * m.d + c * m.g, a * m.b + b * m.e + c * m.h, a * m.c + b * m.f + c * m.i,
                         d * m.a + e * m.d + f * m.g, d * m.b + e * m.e + f * m.h, d * m.c + e * m.f + f * m.i,
                         g * m.a + h * m.d + i * m.g, g * m.b + h * m.e + i * m.h, g * m.c + h * m.f + i * m.i);
    }
    // this becomes this x m; returns a copy of the result.
    Matrix3x3 operator*=(const Matrix3x3& m)
    {
        *this = *this * m;
        return *this;
    }

    // Skew by (1, skewX; skewY, 1), scale, rotate (radians), all about the pivot,
    // then move by (x, y).
    void setTransform(float px, float py, float x, float y, float rotation, float scaleX, float scaleY, float skewX,
                      float skewY)
    {
        const float s = std::sin(rotation), k = std::cos(rotation);
        a = k * scaleX - s * scaleY * skewY;
        b = k * scaleX * skewX - s * scaleY;
        d = s * scaleX + k * scaleY * skewY;
        e = s * scaleX * skewX + k * scaleY;
        c = px + x - (a * px + b * py);
        f = py + y - (d * px + e * py);
        g = 0, h = 0, i = 1;
    }

    // The inverse of setTransform with the same values; exact when at most one
    // skew is non-zero (the skew is undone without 1 / (1 - skewX * skewY)).
    void setInverseTransform(float px, float py, float x, float y, float rotation, float scaleX, float scaleY,
                             float skewX, float skewY)
    {
        const float s = std::sin(-rotation), k = std::cos(-rotation);
        const float tx = -(px + x), ty = -(py + y);
        const Matrix3x3 p(1, -skewX, px, -skewY, 1, py);
        const Matrix3x3 q(k / scaleX, -s / scaleX, tx * k / scaleX - ty * s / scaleX, s / scaleY, k / scaleY,
                          tx * s / scaleY + ty * k / scaleY);
        *this = p * q;
    }

    // Maps a point.
    void apply(float& x, float& y) const
    {
        const float nx = a * x + b * y + c;
        y = d * x + e * y + f;
        x = nx;
    }

    float a, b, c, d, e, f, g, h, i;
};

} // namespace QZ2
