#pragma once
// WCAG's relative luminance of an sRGB colour and the contrast ratio of two: the
// screen tour's text check and the dig sites' ground check read colours alike.
#include <algorithm>
#include <cmath>

namespace kvtools {

inline double luminance(int r, int g, int b)
{
    const auto linear = [](int c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

inline double contrastRatio(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

} // namespace kvtools
