#pragma once
// Measures of the dig sites' pictures as a player sees them: how far a hole's heap
// stands out from the ground, whether a backdrop's ground carries detail, whether
// two landmarks or two props differ in shape (a tint keeps a skyline and every ink
// line), and how much of a find the dirt over it hides. Pictures are ARGB words, row 0 at the top (any type with
// `width`, `height` and `pixels`).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tools/common/Contrast.h"

namespace kvtools::site {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0; // right and bottom excluded
};

template <class P> std::uint32_t pixel(const P& p, int x, int y)
{
    return p.pixels[static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)];
}

inline Rgb rgb(std::uint32_t argb) { return {int(argb >> 16 & 0xFF), int(argb >> 8 & 0xFF), int(argb & 0xFF)}; }
inline int alpha(std::uint32_t argb) { return int(argb >> 24); }
inline double luminance(Rgb c) { return kvtools::luminance(c.r, c.g, c.b); }
inline int channelDistance(Rgb a, Rgb b)
{
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}
// The shared outline colour, #3A2410, give or take what antialiasing leaves.
inline bool isInk(Rgb c) { return channelDistance(c, {0x3A, 0x24, 0x10}) < 40; }

// The per-channel median of a set of colours; black when empty.
inline Rgb median(std::vector<Rgb> colours)
{
    if (colours.empty())
        return {};
    const auto mid = [&colours](int Rgb::*channel) {
        std::vector<int> v;
        v.reserve(colours.size());
        for (const Rgb& c : colours)
            v.push_back(c.*channel);
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    return {mid(&Rgb::r), mid(&Rgb::g), mid(&Rgb::b)};
}

template <class P> Rgb median(const P& p, Box box)
{
    std::vector<Rgb> colours;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            colours.push_back(rgb(pixel(p, x, y)));
    return median(std::move(colours));
}

// The contrast ratio between a hole's heap and the ground: the heap is what is
// opaque, not ink and outside the deepest pit's opening (an ellipse), taken at its
// median colour. 1 when the picture shows no heap at all.
template <class P>
double heapContrast(const P& heap, double pitX, double pitY, double pitRx, double pitRy, Rgb ground)
{
    std::vector<Rgb> body;
    for (int y = 0; y < heap.height; ++y)
        for (int x = 0; x < heap.width; ++x) {
            const std::uint32_t c = pixel(heap, x, y);
            const double dx = (x + 0.5 - pitX) / pitRx;
            const double dy = (y + 0.5 - pitY) / pitRy;
            if (alpha(c) >= 224 && !isInk(rgb(c)) && dx * dx + dy * dy > 1.0)
                body.push_back(rgb(c));
        }
    if (body.empty())
        return 1.0;
    return contrastRatio(luminance(median(std::move(body))), luminance(ground));
}

// Which pixels of a box stand apart from the box's own median colour by more than
// `threshold` in a channel: the ground's detail (stones, tufts, cracks, paths).
template <class P> std::vector<bool> detailMask(const P& p, Box box, int threshold = 24)
{
    const Rgb ground = median(p, box);
    std::vector<bool> mask;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            mask.push_back(channelDistance(rgb(pixel(p, x, y)), ground) > threshold);
    return mask;
}

inline double share(const std::vector<bool>& mask)
{
    return mask.empty() ? 0.0 : double(std::count(mask.begin(), mask.end(), true)) / double(mask.size());
}

// Which pixels are the drawing's ink lines: more than half opaque and of the shared
// outline colour (a soft shadow in ink is not a line). A drawing tinted another way
// keeps every one of them.
template <class P> std::vector<bool> inkMask(const P& p)
{
    std::vector<bool> mask;
    mask.reserve(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const std::uint32_t c = pixel(p, x, y);
            mask.push_back(alpha(c) > 128 && isInk(rgb(c)));
        }
    return mask;
}

// The share of two masks' set pixels that only one of them has: 0 for one drawing
// in two tints, 1 for drawings that share no pixel; 0 when both are empty.
inline double maskDifference(const std::vector<bool>& a, const std::vector<bool>& b)
{
    int either = 0;
    int one = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        either += a[i] || b[i];
        one += a[i] != b[i];
    }
    return either > 0 ? double(one) / either : 0.0;
}

// Per column of [left, right), the first row above `bottom` whose colour stands
// apart from the sky (that row's colour in column 0, behind the HUD) by more than
// 24 in a channel: the landmark's outline against the sky; `bottom` where none does.
template <class P> std::vector<int> skyline(const P& back, int left, int right, int bottom)
{
    std::vector<int> top;
    for (int x = left; x < right; ++x) {
        int y = 0;
        while (y < bottom && channelDistance(rgb(pixel(back, x, y)), rgb(pixel(back, 0, y))) <= 24)
            ++y;
        top.push_back(y);
    }
    return top;
}

// The mean distance in pixels between two skylines of the same columns.
inline double skylineDistance(const std::vector<int>& a, const std::vector<int>& b)
{
    const size_t n = std::min(a.size(), b.size());
    if (n == 0)
        return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i)
        sum += std::abs(a[i] - b[i]);
    return sum / double(n);
}

// A find drawn at `scale` about its centre with the dirt overlay unscaled over the
// same centre: the share of the find's opaque pixels that opaque dirt covers.
template <class P> double coveredShare(const P& find, double scale, const P& dirt)
{
    int shown = 0;
    int covered = 0;
    for (int y = 0; y < find.height; ++y)
        for (int x = 0; x < find.width; ++x) {
            if (alpha(pixel(find, x, y)) < 128)
                continue;
            ++shown;
            const int dx = int(std::floor(dirt.width / 2.0 + (x + 0.5 - find.width / 2.0) * scale));
            const int dy = int(std::floor(dirt.height / 2.0 + (y + 0.5 - find.height / 2.0) * scale));
            if (dx >= 0 && dy >= 0 && dx < dirt.width && dy < dirt.height && alpha(pixel(dirt, dx, dy)) >= 128)
                ++covered;
        }
    return shown > 0 ? double(covered) / shown : 0.0;
}

} // namespace kvtools::site
