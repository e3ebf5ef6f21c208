#pragma once
// WCAG's relative luminance of an sRGB colour and the contrast ratio of two: the
// screen tour's text check and the dig sites' ground check read colours alike. And
// how far apart two colours look (CIE L*a*b*, D65): the card backs' check.
#include <algorithm>
#include <cmath>

namespace kvtools {

// An sRGB channel (0..255) as linear light (0..1).
inline double linearChannel(double c)
{
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

inline double luminance(int r, int g, int b)
{
    return 0.2126 * linearChannel(r) + 0.7152 * linearChannel(g) + 0.0722 * linearChannel(b);
}

inline double contrastRatio(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

struct Lab {
    double l = 0, a = 0, b = 0;
};

inline Lab toLab(double r, double g, double b)
{
    const double lr = linearChannel(r), lg = linearChannel(g), lb = linearChannel(b);
    const double x = (0.4124 * lr + 0.3576 * lg + 0.1805 * lb) / 0.95047;
    const double y = 0.2126 * lr + 0.7152 * lg + 0.0722 * lb;
    const double z = (0.0193 * lr + 0.1192 * lg + 0.9505 * lb) / 1.08883;
    const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// The distance of two sRGB colours in L*a*b* (CIE76): about 2.3 is the least an eye
// tells apart side by side; two tints of one hue at one lightness lie within 20.
inline double colourDistance(const Lab& p, const Lab& q)
{
    return std::sqrt((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b));
}

} // namespace kvtools
