#pragma once
// The affine 3x3 float matrix of the scene graph, the drawing context's transform
// stack and polygon transforms. A value: copy it freely, from any thread.
// Nine floats in row-major order a..i; a point (x, y) maps to
// (a*x + b*y + c, d*x + e*y + f). Every matrix the system builds keeps the last
// row 0 0 1. A new matrix is the identity.
#include "framework/core/Point.h"

namespace QZ2 {

class Matrix3x3 {
public:
    float a = 1, b = 0, c = 0;
    float d = 0, e = 1, f = 0;
    float g = 0, h = 0, i = 1;

    Matrix3x3() = default;
    Matrix3x3(float a, float b, float c, float d, float e, float f, float g, float h, float i);
    Matrix3x3(const Matrix3x3&) = default;
    Matrix3x3& operator=(const Matrix3x3&) = default;
    virtual ~Matrix3x3() = default;

    static const Matrix3x3& identity();
    void setIdentity() { *this = identity(); }

    // this x m
    Matrix3x3 operator*(const Matrix3x3& m) const;
    // this becomes this x m; returns a copy of the result
    Matrix3x3 operator*=(const Matrix3x3& m);
    bool operator==(const Matrix3x3& m) const;

    // Skew by the rows (1, skewX) / (skewY, 1), scale, rotate (radians), all about
    // `pivot`, then move by (x, y).
    void setTransform(const PointF& pivot, float x, float y, float rotation, float scaleX, float scaleY,
                      float skewX, float skewY);
    // The placement that undoes setTransform with the same values (exactly so when at
    // most one skew is non-zero).
    void setInverseTransform(const PointF& pivot, float x, float y, float rotation, float scaleX, float scaleY,
                             float skewX, float skewY);

    // The affine image of a point.
    [[nodiscard]] PointF map(float x, float y) const { return PointF(a * x + b * y + c, d * x + e * y + f); }
};

} // namespace QZ2
