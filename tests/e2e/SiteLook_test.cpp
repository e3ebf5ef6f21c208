// The seven dig sites as the built pictures show them: each country has a ground
// of its own tone, light enough that a dug pit and the dig meter's ink outline
// stand out from it, a landmark that fills the sky above the tables instead of a
// strip along the horizon, holes whose heaps stand out from the ground, finds large
// enough to read, and a landmark and ground of its own shape, not another's tinted.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "game/level/SceneGame.h"
#include "tests/e2e/FirstFrameRun.h"
#include "tests/support/PictureCompare.h"
#include "tools/common/Contrast.h"
#include "tools/common/SiteMeasure.h"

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

// A hole's heap of dug soil reads apart from the ground it lies on in every country:
// the heap round the deepest pit's opening against the ground's median.
TEST(SiteLook, EveryHolesHeapStandsOutFromItsCountrysGround)
{
    const std::vector<Site> sites = readSites();
    ASSERT_EQ(sites.size(), kCountries.size());
    for (const Site& site : sites)
        for (int n = 1; n <= 3; ++n) {
            const std::string file = site.country + "_hole_back" + std::to_string(n) + ".png";
            const Picture heap = load(fs::path("site") / file);
            ASSERT_EQ(heap.width, 120) << file;
            const kvtools::site::Rgb ground{site.ground.r, site.ground.g, site.ground.b};
            EXPECT_GE(kvtools::site::heapContrast(heap, 60, 46, 50, 29.6, ground), 1.8) << file;
        }
}

// A constant of the built tuning file, as its text.
std::string tuning(const std::string& id)
{
    std::ifstream in(kv::test::buildRoot() / "data" / "properties" / "tuning.xml");
    std::stringstream text;
    text << in.rdbuf();
    std::smatch found;
    const std::string all = text.str();
    const std::regex value("id=\"" + id + "\" value=\"([-0-9.]+)\"");
    return std::regex_search(all, found, value) ? found[1].str() : std::string();
}

// A find Lucy uncovers reads as a find: every country's finds drawn at the hole's
// scale are 36 px or more on their long side and 400 px² or more of paint, stand
// inside the pit's opening above the meter plate, and no dirt overlay hides more
// than a quarter of one.
TEST(SiteLook, AFindInAHoleIsLargeAndMostlyUncovered)
{
    ASSERT_FALSE(tuning("HOLE_ARTIFACT_SCALE").empty());
    const double scale = std::stod(tuning("HOLE_ARTIFACT_SCALE"));
    const double x = std::stod(tuning("HOLE_ARTIFACT_X"));
    const double y = std::stod(tuning("HOLE_ARTIFACT_Y"));
    const double meterTop = std::stod(tuning("HOLE_METER_Y"));
    const double pitX = (x - 60) / 50;
    const double pitY = (y - 46) / 29.6;
    EXPECT_LE(pitX * pitX + pitY * pitY, 1.0) << "the find's middle lies outside the pit";
    std::vector<Picture> dirt;
    for (int n = 1; n <= 3; ++n)
        dirt.push_back(load("site/artifact_dirty" + std::to_string(n) + ".png"));
    for (const char* country : kCountries)
        for (int n = 1; n <= 10; ++n) {
            const std::string file = std::string(country) + "_artifact" + std::to_string(n) + ".png";
            const Picture find = load(fs::path("site") / file);
            ASSERT_GT(find.width, 0) << file;
            int left = find.width, top = find.height, right = -1, bottom = -1, paint = 0;
            for (int py = 0; py < find.height; ++py)
                for (int px = 0; px < find.width; ++px)
                    if (kvtools::site::alpha(kvtools::site::pixel(find, px, py)) >= 128) {
                        left = std::min(left, px);
                        right = std::max(right, px);
                        top = std::min(top, py);
                        bottom = std::max(bottom, py);
                        ++paint;
                    }
            EXPECT_GE(std::max(right - left + 1, bottom - top + 1) * scale, 36.0) << file;
            EXPECT_GE(paint * scale * scale, 400.0) << file;
            EXPECT_LE(y + (bottom + 1 - find.height / 2.0) * scale, meterTop) << file << " reaches the meter plate";
            for (size_t d = 0; d < dirt.size(); ++d)
                EXPECT_LE(kvtools::site::coveredShare(find, scale, dirt[d]), 0.25) << file << " under dirt " << d + 1;
        }
}

// Each country is a place of its own, not one camp in other colours: its landmark's
// outline against the sky (which a tint keeps) stands 25 px or more on average from
// every other country's over the free sky x 230-660, and its ground between and
// round the holes carries floors, plants or stones (6 % or more of it stands apart
// from the ground's own colour), laid out unlike every other country's (half or
// more of the detail only one of two grounds has).
TEST(SiteLook, EachCountrysLandmarkAndGroundDifferFromEveryOthersByMoreThanATint)
{
    struct Place {
        std::string country;
        std::vector<int> skyline;
        std::vector<bool> detail;
    };
    std::vector<Place> places;
    const kvtools::site::Box ground{0, 170, 800, 600};
    for (const char* country : kCountries) {
        const Picture back = load(fs::path("site") / (std::string(country) + "_back.png"));
        ASSERT_EQ(back.width, 800) << country;
        ASSERT_EQ(back.height, 600) << country;
        places.push_back({country, kvtools::site::skyline(back, 230, 660, 150), kvtools::site::detailMask(back, ground)});
        EXPECT_GE(kvtools::site::share(places.back().detail), 0.06) << country << ": flat ground";
    }
    for (size_t a = 0; a < places.size(); ++a)
        for (size_t b = a + 1; b < places.size(); ++b) {
            const std::string pair = places[a].country + " and " + places[b].country;
            EXPECT_GE(kvtools::site::skylineDistance(places[a].skyline, places[b].skyline), 25.0)
                << pair << ": one landmark's outline";
            EXPECT_GE(kvtools::site::maskDifference(places[a].detail, places[b].detail), 0.5) << pair << ": one ground";
        }
}

// Each country furnishes its camp its own way: Lucy's, the cook's and Hannah's
// tables, the crate for the finds and the crate's lid are drawings of its own (a
// tint keeps every ink line; 30 % or more of the lines of two countries' props lie
// in only one of them), each at the size the camp lays it out at, so the items on
// the tables and the lid's frames stay where they were.
TEST(SiteLook, EachCountrysTablesAndCratesAreDrawingsOfTheirOwn)
{
    struct Prop {
        const char* name;
        int width, height;
    };
    const Prop props[] = {{"table_lucy", 150, 60}, {"table_cookie", 140, 60}, {"table_hannah", 170, 60},
                          {"crate", 50, 40}, {"crate_lid", 200, 24}};
    constexpr double kLeast = 0.3;
    for (const Prop& prop : props) {
        std::vector<std::vector<bool>> lines;
        for (const char* country : kCountries) {
            const std::string file = std::string(country) + "_" + prop.name + ".png";
            const Picture picture = load(fs::path("site") / file);
            ASSERT_EQ(picture.width, prop.width) << file;
            ASSERT_EQ(picture.height, prop.height) << file;
            lines.push_back(kvtools::site::inkMask(picture));
            EXPECT_GE(kvtools::site::share(lines.back()), 0.03) << file << ": hardly any lines";
        }
        for (size_t a = 0; a < lines.size(); ++a)
            for (size_t b = a + 1; b < lines.size(); ++b)
                EXPECT_GE(kvtools::site::maskDifference(lines[a], lines[b]), kLeast)
                    << kCountries[a] << " and " << kCountries[b] << " share the " << prop.name << "'s drawing";
    }
}

// The drink on the food table and in a thirsty worker's balloon reads as a drink:
// besides its flask it shows a drop of the water the bottle holds (#3E9CC9). A
// grey-blue disc with a ring alone read as a clock or a coin.
TEST(SiteLook, TheCanteenShowsItsWater)
{
    for (const char* file : {"camp/req_canteen.png", "camp/obj_canteen.png", "camp/req_canteen_up2.png"}) {
        const Picture icon = load(file);
        ASSERT_EQ(icon.width, 40) << file;
        int water = 0;
        for (int y = 0; y < icon.height; ++y)
            for (int x = 0; x < icon.width; ++x) {
                const uint32_t argb = icon.pixels[static_cast<size_t>(y) * icon.width + x];
                const Rgb c = at(icon, x, y);
                if ((argb >> 24) > 200 && std::abs(c.r - 0x3E) < 24 && std::abs(c.g - 0x9C) < 24 &&
                    std::abs(c.b - 0xC9) < 24)
                    ++water;
            }
        EXPECT_GE(water, 20) << file;
    }
}

// How many pixels of `icon` are opaque and within 24 of `rgb` (0xRRGGBB) in every channel.
int pixelsNear(const Picture& icon, uint32_t rgb)
{
    const Rgb want{int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)};
    int count = 0;
    for (int y = 0; y < icon.height; ++y)
        for (int x = 0; x < icon.width; ++x) {
            const Rgb c = at(icon, x, y);
            if ((icon.pixels[static_cast<size_t>(y) * icon.width + x] >> 24) > 200 && std::abs(c.r - want.r) < 24 &&
                std::abs(c.g - want.g) < 24 && std::abs(c.b - want.b) < 24)
                ++count;
        }
    return count;
}

// The sifter reads as a sieve, not a grey plate: a wooden rim (warm brown, no steel
// grey) round a wire mesh, whose pale gaps and dark wires alternate at least four
// times along one row at the icon's own size.
TEST(SiteLook, TheSifterShowsItsRimAndMesh)
{
    const auto brightness = [](const Rgb& c) { return c.r + c.g + c.b; };
    for (const char* file : {"camp/req_sifter.png", "camp/obj_sifter.png", "camp/req_sifter_up2.png"}) {
        const Picture icon = load(file);
        ASSERT_EQ(icon.width, 40) << file;
        int wood = 0;
        int mostWires = 0;
        for (int y = 0; y < icon.height; ++y) {
            int wires = 0;
            for (int x = 0; x < icon.width; ++x) {
                const Rgb c = at(icon, x, y);
                if ((icon.pixels[static_cast<size_t>(y) * icon.width + x] >> 24) > 200 && c.r > c.g && c.g > c.b &&
                    c.r - c.b >= 60 && c.r >= 0x80 && c.r <= 0xD0)
                    ++wood;
                if (x > 0) {
                    const Rgb before = at(icon, x - 1, y);
                    if (brightness(before) >= 420 && brightness(c) < brightness(before) - 90)
                        ++wires;
                }
            }
            mostWires = std::max(mostWires, wires);
        }
        EXPECT_GE(wood, 12) << file << ": its wooden rim";
        EXPECT_GE(mostWires, 4) << file << ": wires between the mesh's gaps along its best row";
    }
}

// The sandwich reads as a sandwich, not a burger: a slice of toast with its pale face
// (#FFF1D2) and brown crust (#C98E4A), and lettuce, tomato and cheese along the cut.
TEST(SiteLook, TheSandwichShowsItsToastAndFilling)
{
    for (const char* file : {"camp/req_sandwich.png", "camp/obj_sandwich.png", "camp/req_sandwich_up2.png"}) {
        const Picture icon = load(file);
        ASSERT_EQ(icon.width, 40) << file;
        EXPECT_GE(pixelsNear(icon, 0xFFF1D2), 25) << file << ": the toast's face";
        EXPECT_GE(pixelsNear(icon, 0xC98E4A), 20) << file << ": its crust";
        EXPECT_GE(pixelsNear(icon, 0x5BAA4A), 12) << file << ": lettuce";
        EXPECT_GE(pixelsNear(icon, 0xE0492E), 8) << file << ": tomato";
        EXPECT_GE(pixelsNear(icon, 0xFFD36B), 8) << file << ": cheese";
    }
}

// The map's pinned photo of a country shows its landmark closer: the landmark's top
// stands in the middle third of the print, not cut off at one edge with empty sky
// beside it (Greece's temple showed its right half only). Landmark pixels are those
// of the top rows, inside the print's white border, unlike the photos' sky (#9CCBEA).
TEST(SiteLook, EachMapPhotoHasItsLandmarkInTheMiddle)
{
    constexpr int kBorder = 24;
    const Rgb sky{0x9C, 0xCB, 0xEA};
    for (const char* file : {"shell/photo_greece.png", "shell/photo_egypt.png"}) {
        const Picture photo = load(file);
        ASSERT_EQ(photo.width, 360) << file;
        double sum = 0;
        int count = 0;
        for (int y = kBorder; y < 64; ++y)
            for (int x = kBorder; x < photo.width - kBorder; ++x) {
                const Rgb c = at(photo, x, y);
                if (std::max({std::abs(c.r - sky.r), std::abs(c.g - sky.g), std::abs(c.b - sky.b)}) > 24) {
                    sum += x;
                    ++count;
                }
            }
        ASSERT_GT(count, 400) << file << ": hardly any landmark";
        const double middle = sum / count;
        EXPECT_GT(middle, photo.width / 3.0) << file;
        EXPECT_LT(middle, photo.width * 2 / 3.0) << file;
    }
}

// Two finds read as something else at the size they are shown: Tahiti's pearl disc
// as an eye (a dark pupil with a glint in its middle) and Peru's spondylus pendant as
// a beetle (spikes sticking out of its sides like legs). The disc's middle is a
// light pearl; nothing stands beside the pendant's shell below the cord.
TEST(SiteLook, NoFindLooksLikeAnEyeOrABeetle)
{
    const Picture disc = load("site/tahiti_artifact3.png");
    ASSERT_EQ(disc.width, 64);
    double light = 0;
    for (int y = 29; y < 36; ++y)
        for (int x = 29; x < 36; ++x)
            light += luminance(at(disc, x, y));
    EXPECT_GT(light / 49, 0.5) << "a dark pupil in the pearl disc's middle";

    const Picture pendant = load("site/peru_artifact6.png");
    ASSERT_EQ(pendant.width, 64);
    int beside = 0;
    for (int y = 38; y < 52; ++y)
        for (int x = 12; x < 64 - 12; ++x)
            if ((x < 21 || x > 43) && (pendant.pixels[static_cast<size_t>(y) * pendant.width + x] >> 24) > 64)
                ++beside;
    EXPECT_EQ(beside, 0) << "legs beside the spondylus pendant";
}

} // namespace

namespace {

// The opaque rows of a picture's column (x, from `left`, `width` wide): its first and
// one past its last, or {0, 0} for a clear column.
std::pair<int, int> opaqueRows(const Picture& p, int left, int x)
{
    int first = -1, last = -1;
    for (int y = 0; y < p.height; ++y)
        if ((p.pixels[static_cast<size_t>(y) * p.width + left + x] >> 24) > 128) {
            if (first < 0)
                first = y;
            last = y + 1;
        }
    return first < 0 ? std::pair{0, 0} : std::pair{first, last};
}

// How far down a column of a picture is solid from its first opaque row.
int solidFrom(const Picture& p, int x, int top)
{
    int y = top;
    while (y < p.height && (p.pixels[static_cast<size_t>(y) * p.width + x] >> 24) > 128)
        ++y;
    return y;
}

} // namespace

// The toolmaker stands behind his table, not on it: in every level its top crosses
// him at his waist, hiding his legs (a quarter of his height, in every frame of his
// pictures), and its top board is solid down to where the camp cuts him, so no foot
// shows under it.
TEST(SiteLook, TheToolmakerStandsBehindHisTableWithHisLegsHidden)
{
    std::ifstream in(kv::test::buildRoot() / "data" / "properties" / "levels.xml");
    ASSERT_TRUE(in) << "the built levels";
    std::stringstream text;
    text << in.rdbuf();
    const std::string levels = text.str();
    const std::regex entry(R"re(<Sprite name="TABLE_HANNAH" image="TABLE_HANNAH" section="level_(\w+)" x="(-?\d+)" y="(-?\d+)">\s*<Vector id="children">\s*<KavrinGenerator name="TOOLMAKER" image="TOOLMAKER_DEFAULT" section="kavrin" x="(-?\d+)" y="(-?\d+)")re");
    const Picture standing = load("characters/toolmaker_default.png");
    const Picture working = load("characters/toolmaker_generate_tools.png");
    ASSERT_GT(standing.width, 0);
    ASSERT_EQ(working.width % standing.width, 0);
    std::vector<std::pair<const Picture*, int>> frames{{&standing, 0}};
    for (int left = 0; left < working.width; left += standing.width)
        frames.push_back({&working, left});

    int seen = 0;
    for (auto it = std::sregex_iterator(levels.begin(), levels.end(), entry); it != std::sregex_iterator(); ++it, ++seen) {
        const std::smatch& m = *it;
        const std::string country = m[1];
        const int makerX = std::stoi(m[4]);
        const int makerY = std::stoi(m[5]);
        const Picture table = load(fs::path("site") / (country + "_table_hannah.png"));
        ASSERT_GT(table.width, 0) << country;
        for (const auto& [picture, left] : frames) {
            SCOPED_TRACE(country + ", frame at " + std::to_string(left));
            int top = picture->height, bottom = 0;
            for (int x = 0; x < standing.width; ++x) {
                const auto [first, last] = opaqueRows(*picture, left, x);
                if (first == last)
                    continue;
                top = std::min(top, first);
                bottom = std::max(bottom, last);
                const int tx = makerX + x; // his column in the table's picture
                if (tx < 0 || tx >= table.width)
                    continue;
                const auto [boardTop, tableEnd] = opaqueRows(table, 0, tx);
                if (boardTop == tableEnd)
                    continue; // beside the table
                // What is drawn of him under the board's top edge down to the cut is
                // behind the board.
                const int shownTo = std::min(makerY + last, int(SceneGame::kTableTopDepth));
                if (std::max(boardTop, makerY + first) < shownTo) {
                    EXPECT_GE(solidFrom(table, tx, boardTop), shownTo)
                        << "he shows under the table's top board at its column " << tx;
                }
            }
            ASSERT_LT(top, bottom);
            const int boardTop = opaqueRows(table, 0, std::clamp(makerX + standing.width / 2, 0, table.width - 1)).first;
            const int hidden = makerY + bottom - boardTop;
            EXPECT_GE(hidden * 4, bottom - top) << "the table's top hides only " << hidden << " px of his "
                                                << bottom - top << ": he reads as standing on it";
        }
    }
    EXPECT_EQ(seen, 60) << "every level's tool table and toolmaker";
}
