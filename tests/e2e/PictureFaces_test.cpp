// The words drawn into the data set's pictures are set in the game's own faces: the
// help's lines of advice in the face of every other dialog's running text (the
// plain face), measured in the built pictures against the width that face gives
// the same words; and no drawing letters anything in the system's sans face.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/DataFiles.h"
#include "tests/e2e/FirstFrameRun.h"
#include "tests/support/PictureCompare.h"

namespace {

namespace fs = std::filesystem;

using kv::test::readWhole;

// The plain face's advance of each character, and of a space.
struct Advances {
    std::map<int, float> of;
    float space = 0;
    float spacing = 0;
};

Advances plainFace()
{
    Advances out;
    const std::string file = readWhole(kv::test::buildRoot() / "data" / "fonts" / "plain16_dark.xml");
    static const std::regex glyph(R"re(<char c="(\d+)"[^>]* width="([-\d.]+)")re");
    for (std::sregex_iterator it(file.begin(), file.end(), glyph), end; it != end; ++it)
        out.of[std::stoi((*it)[1])] = std::stof((*it)[2]);
    std::smatch found;
    if (std::regex_search(file, found, std::regex(R"re(id="spacewidth" value="([-\d.]+)")re")))
        out.space = std::stof(found[1]);
    if (std::regex_search(file, found, std::regex(R"re(id="charspacing" value="([-\d.]+)")re")))
        out.spacing = std::stof(found[1]);
    return out;
}

float widthIn(const Advances& face, const std::string& text)
{
    float width = 0;
    for (unsigned char c : text) {
        const auto found = face.of.find(c);
        width += (c == ' ' ? face.space : found != face.of.end() ? found->second : 0) + face.spacing;
    }
    return width;
}

// The columns between the first and the last dark letter pixel in rows [top, bottom).
int inkWidth(const kv::test::Picture& page, int top, int bottom)
{
    int left = page.width;
    int right = -1;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < page.width; ++x) {
            const uint32_t p = page.pixels[size_t(y) * size_t(page.width) + size_t(x)];
            const int a = int(p >> 24), r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
            if (a > 160 && r + g + b < 3 * 110) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    return right < left ? 0 : right - left + 1;
}

struct Line {
    std::string text;
    int top;
    int bottom;
};

TEST(PictureFaces, EachPagesAdviceIsSetInThePlainFaceOfTheDialogs)
{
    const Advances face = plainFace();
    ASSERT_GT(face.of.size(), 60u) << "the plain face's characters";
    // The three lines' baselines lie at 226, 249 and 272 of each 480 x 280 page.
    const std::vector<std::pair<std::string, std::vector<Line>>> pages = {
        {"help_screen1.png",
         {{"Click a waiting worker, then a hole: he works there.", 210, 231},
          {"Diggers (ochre) dig the dirt, pickers (green) break rocks.", 233, 254}}},
        {"help_screen3.png",
         {{"At a find, click the hole: with the tools Hannah brings,", 233, 254},
          {"Lucy frees it, photographs it and sends it to a crate.", 256, 277}}},
    };
    for (const auto& [file, lines] : pages) {
        kv::test::Picture page;
        ASSERT_TRUE(kv::test::readPng(kv::test::buildRoot() / "data" / "shell" / file, page)) << file;
        for (const Line& line : lines) {
            const float wanted = widthIn(face, line.text);
            const int drawn = inkWidth(page, line.top, line.bottom);
            // A letter's ink is a pixel or two narrower than its advance; another face
            // of the same size differs by a tenth and more over a line this long.
            EXPECT_NEAR(float(drawn), wanted, wanted * 0.04f) << file << ": \"" << line.text << "\"";
        }
    }
}

// Each line of a help page's advice ends at a sentence's or a clause's mark: a line
// cut mid-clause runs into the next one's subject ("Lucy frees it with the tools /
// Hannah brings, photographs it ..." read as Hannah photographing the find).
TEST(PictureFaces, EachLineOfAdviceEndsAtAMark)
{
    const std::string recipe = readWhole(kv::test::testDataPath("../data/sources/pictures/shell/help.pic"));
    ASSERT_FALSE(recipe.empty());
    static const std::regex line(R"re("l[123]=([^"]*)")re");
    int lines = 0;
    for (std::sregex_iterator it(recipe.begin(), recipe.end(), line), end; it != end; ++it, ++lines) {
        const std::string text = (*it)[1];
        ASSERT_FALSE(text.empty());
        EXPECT_NE(std::string(".,:;!?").find(text.back()), std::string::npos) << "\"" << text << "\"";
    }
    EXPECT_EQ(lines, 12) << "three lines on each of the four pages";
}

} // namespace

namespace {

// Every word drawn into the game's pictures is set in the designed family, Cabin: a
// system face, sans or serif, reads as a program's text beside it (the ancient map's
// and the story book's captions were once set in the system serif).
std::vector<std::string> facesNamedIn(const std::string& drawing)
{
    std::vector<std::string> faces;
    static const std::regex family(R"re(font-family\s*[=:]\s*["']?([^"';>]+))re");
    for (std::sregex_iterator it(drawing.begin(), drawing.end(), family), end; it != end; ++it)
        faces.push_back((*it)[1]);
    return faces;
}

TEST(PictureFaces, FacesNamedInADrawingAreFoundInAttributesAndStyles)
{
    const std::vector<std::string> faces = facesNamedIn(
        R"(<text font-family="DejaVu Serif">a</text><g style="font-family:'DejaVu Sans';fill:#000"/>)"
        R"(<text font-family="Cabin">b</text>)");
    EXPECT_EQ(faces, (std::vector<std::string>{"DejaVu Serif", "DejaVu Sans", "Cabin"}));
}

TEST(PictureFaces, NoPictureSetsItsWordsInTheSystemSansFace)
{
    const char* source = std::getenv("KAVRIN_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const fs::path pictures = fs::path(source) / "data" / "sources" / "pictures";
    ASSERT_TRUE(fs::is_directory(pictures)) << pictures;
    int drawings = 0;
    int lettered = 0;
    for (const auto& entry : fs::recursive_directory_iterator(pictures)) {
        if (entry.path().extension() != ".svg")
            continue;
        ++drawings;
        const std::vector<std::string> faces = facesNamedIn(readWhole(entry.path()));
        lettered += faces.empty() ? 0 : 1;
        for (const std::string& face : faces)
            EXPECT_EQ(face, "Cabin") << entry.path();
    }
    EXPECT_GT(drawings, 20);
    EXPECT_GT(lettered, 5);
}

} // namespace
