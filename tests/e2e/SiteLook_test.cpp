// The seven dig sites as the built pictures show them: each country has a ground
// of its own tone, light enough that a dug pit and the dig meter's ink outline
// stand out from it, and a landmark that fills the sky above the tables instead of
// a strip along the horizon.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/FirstFrameRun.h"
#include "tests/support/PictureCompare.h"
#include "tools/common/Contrast.h"

namespace {

namespace fs = std::filesystem;
using kv::test::Picture;

const std::array<const char*, 7> kCountries = {"greece", "egypt", "siam", "tahiti", "usa", "peru", "atlantis"};

struct Rgb {
    int r = 0, g = 0, b = 0;
};

Rgb at(const Picture& p, int x, int y)
{
    const uint32_t argb = p.pixels[static_cast<size_t>(y) * p.width + x];
    return {int(argb >> 16 & 0xFF), int(argb >> 8 & 0xFF), int(argb & 0xFF)};
}

double luminance(Rgb c) { return kvtools::luminance(c.r, c.g, c.b); }

// The per-channel median of a box: the plain ground between pebbles, tufts and paths.
Rgb median(const Picture& p, int left, int top, int right, int bottom)
{
    std::vector<int> r, g, b;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const Rgb c = at(p, x, y);
            r.push_back(c.r);
            g.push_back(c.g);
            b.push_back(c.b);
        }
    const auto mid = [](std::vector<int>& v) {
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    return {mid(r), mid(g), mid(b)};
}

Picture load(const fs::path& relative)
{
    Picture p;
    EXPECT_TRUE(kv::test::readPng(kv::test::buildRoot() / "data" / relative, p)) << relative;
    return p;
}

struct Site {
    std::string country;
    Rgb ground;
    int landmarkPixels = 0;
};

std::vector<Site> readSites()
{
    std::vector<Site> sites;
    for (const char* country : kCountries) {
        const Picture back = load(fs::path("site") / (std::string(country) + "_back.png"));
        if (back.width != 800 || back.height != 600)
            return {};
        Site site{country, median(back, 0, 300, 800, 460), 0};
        // Above the tables, between the HUD and the menu button: what is not sky
        // (the row's colour at the left edge, behind the HUD) is landmark.
        for (int y = 0; y < 90; ++y)
            for (int x = 230; x < 660; ++x) {
                const Rgb sky = at(back, 0, y);
                const Rgb c = at(back, x, y);
                if (std::max({std::abs(c.r - sky.r), std::abs(c.g - sky.g), std::abs(c.b - sky.b)}) > 24)
                    ++site.landmarkPixels;
            }
        sites.push_back(site);
    }
    return sites;
}

TEST(SiteLook, EachCountryHasItsOwnGroundOnWhichPitsAndMetersStandOut)
{
    const std::vector<Site> sites = readSites();
    ASSERT_EQ(sites.size(), kCountries.size());
    // The deepest pit's middle and the meter plate's outline at its left end.
    const Picture pits = load("site/holes_hole1.png");
    const Picture meter = load("camp/meter_background.png");
    ASSERT_EQ(pits.width, 1200);
    ASSERT_GT(meter.width, 4);
    const Rgb pit = at(pits, 9 * 120 + 60, 46);
    Rgb outline = at(meter, 0, meter.height / 2);
    for (int x = 0; x < 4; ++x)
        if (luminance(at(meter, x, meter.height / 2)) < luminance(outline))
            outline = at(meter, x, meter.height / 2);

    for (const Site& site : sites) {
        const double ground = luminance(site.ground);
        EXPECT_GE(kvtools::contrastRatio(ground, luminance(pit)), 3.0) << site.country << ": a deep pit on the ground";
        EXPECT_GE(kvtools::contrastRatio(ground, luminance(outline)), 3.0) << site.country << ": the meter's outline";
    }
    for (size_t a = 0; a < sites.size(); ++a)
        for (size_t b = a + 1; b < sites.size(); ++b) {
            const Rgb& p = sites[a].ground;
            const Rgb& q = sites[b].ground;
            const double distance = std::hypot(p.r - q.r, p.g - q.g, p.b - q.b);
            EXPECT_GE(distance, 40.0) << sites[a].country << " and " << sites[b].country << " share a ground tone";
        }
}

TEST(SiteLook, EachLandmarkFillsAQuarterOfTheSkyAboveTheTables)
{
    const std::vector<Site> sites = readSites();
    ASSERT_EQ(sites.size(), kCountries.size());
    constexpr int kSkyArea = (660 - 230) * 90;
    for (const Site& site : sites)
        EXPECT_GE(site.landmarkPixels, kSkyArea / 4) << site.country;
}

} // namespace
