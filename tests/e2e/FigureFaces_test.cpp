// The faces of the camp's figures as the built pictures draw them: the box that
// pop-ups, find names and notes keep off holds every face whole, its chin too, in
// every frame of every figure with a face of skin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/SmartPtr.h"
#include "framework/scene/Sprite.h"
#include "game/objects/SiteSupport.h"
#include "tests/e2e/FirstFrameRun.h"
#include "tests/support/PictureCompare.h"

namespace {

namespace fs = std::filesystem;
using kv::test::Picture;

// One frame of a figure's strip.
constexpr int kFrameWidth = 64;
constexpr int kFrameHeight = 96;
// The ink outline round the skin: 3 px wide about the edge, so 2 px outside it.
constexpr int kOutline = 2;
// A face's skin is a disc of about 24 px; a fill larger than this ran into the body.
constexpr size_t kMostFacePixels = 700;

struct Face {
    int left = 0, top = 0, right = 0, bottom = 0; // inclusive, in the frame
};

// The face in a frame: the skin colour most common between the eyes' rows, filled
// from there; none when the frame shows no face-sized blob of it.
std::optional<Face> faceIn(const Picture& strip, int frame)
{
    const int ox = frame * kFrameWidth;
    const auto pixel = [&](int x, int y) { return strip.pixels[size_t(y) * size_t(strip.width) + size_t(ox + x)]; };
    std::map<uint32_t, int> counts;
    for (int y = 12; y < 28; ++y)
        for (int x = 24; x < 40; ++x)
            if ((pixel(x, y) >> 24) == 0xFF)
                ++counts[pixel(x, y) & 0xFFFFFF];
    if (counts.empty())
        return std::nullopt;
    const uint32_t skin =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    const auto isSkin = [&](int x, int y) {
        const uint32_t p = pixel(x, y);
        if ((p >> 24) < 200)
            return false;
        int distance = 0;
        for (int shift : {0, 8, 16})
            distance += std::abs(int(p >> shift & 0xFF) - int(skin >> shift & 0xFF));
        return distance < 40;
    };
    std::vector<std::pair<int, int>> open;
    for (int y = 12; y < 28 && open.empty(); ++y)
        for (int x = 24; x < 40 && open.empty(); ++x)
            if (isSkin(x, y))
                open.emplace_back(x, y);
    std::vector<bool> seen(size_t(kFrameWidth * kFrameHeight), false);
    Face face{kFrameWidth, kFrameHeight, -1, -1};
    size_t pixels = 0;
    while (!open.empty()) {
        const auto [x, y] = open.back();
        open.pop_back();
        if (x < 0 || y < 0 || x >= kFrameWidth || y >= kFrameHeight || seen[size_t(y * kFrameWidth + x)] || !isSkin(x, y))
            continue;
        seen[size_t(y * kFrameWidth + x)] = true;
        ++pixels;
        face = {std::min(face.left, x), std::min(face.top, y), std::max(face.right, x), std::max(face.bottom, y)};
        for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}})
            open.emplace_back(x + dx, y + dy);
    }
    if (pixels == 0 || pixels > kMostFacePixels)
        return std::nullopt;
    return face;
}

// A pop-up over a figure's chin hides his face as much as one over his eyes: the head
// box covers the face with its outline, down to the chin, in every frame (bobbing,
// tilted, turned) of the crew, Lucy, Hannah, the cook and the toolmaker.
TEST(FigureFaces, TheHeadBoxHoldsEveryFaceDownToItsChin)
{
    const fs::path folder = kv::test::buildRoot() / "data" / "characters";
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    QZ2::SmartPtr<QZ2::Sprite> figure(new QZ2::Sprite(0.0f, 0.0f, float(kFrameWidth), float(kFrameHeight)));
    const QZ2::RectF head = site::headBox(*figure);
    const auto corner = figure->localToGlobal(0, 0);
    int faces = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const bool skinFaced = name.rfind("digger", 0) == 0 || name.rfind("picker", 0) == 0 ||
                               name.rfind("lucy", 0) == 0 || name.rfind("hannah", 0) == 0 ||
                               name.rfind("cookie", 0) == 0 || name.rfind("toolmaker", 0) == 0;
        if (!skinFaced || entry.path().extension() != ".png")
            continue;
        Picture strip;
        ASSERT_TRUE(kv::test::readPng(entry.path(), strip)) << name;
        if (strip.height != kFrameHeight || strip.width % kFrameWidth != 0)
            continue;
        for (int frame = 0; frame < strip.width / kFrameWidth; ++frame) {
            const std::optional<Face> face = faceIn(strip, frame);
            if (!face)
                continue;
            ++faces;
            const float left = corner.x + float(face->left - kOutline);
            const float right = corner.x + float(face->right + 1 + kOutline);
            const float bottom = corner.y + float(face->bottom + 1 + kOutline);
            EXPECT_TRUE(head.x <= left && right <= head.x + head.width && bottom <= head.y + head.height)
                << name << " frame " << frame << ": the face " << left << "-" << right << " down to " << bottom
                << " outside the head box " << head.x << "-" << head.x + head.width << " down to "
                << head.y + head.height;
        }
    }
    EXPECT_GT(faces, 500) << "faces measured";
    // The box stays a face's: well above the figure's middle.
    EXPECT_LT(head.y + head.height - corner.y, kFrameHeight * 0.45f);
}

} // namespace
