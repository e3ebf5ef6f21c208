/*
 * Gives two-dimensional code a coordinate pair whose sums and differences are new points, leaving
 * both operands as they were.
 */
#pragma once
// A two-dimensional point of float or int.

namespace QZ2 {

template <class T>
class Point_t {
public:
    Point_t() = default;
    Point_t(T px, T py) : x(px), y(py) {}
    Point_t(const Point_t&) = default;
    Point_t& operator=(const Point_t&) = default;
    virtual ~Point_t() = default;

    Point_t operator-(const Point_t& other) const { return Point_t(x - other.x, y - other.y); }
    Point_t operator+(const Point_t& other) const { return Point_t(x + other.x, y + other.y); }
    // Compares exactly, so float points that differ only by rounding count as unequal.
    bool operator==(const Point_t& other) const { return x == other.x && y == other.y; }

    T x = 0;
    T y = 0;
};

using PointF = Point_t<float>;
using PointI = Point_t<int>;

} // namespace QZ2
