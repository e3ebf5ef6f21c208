// Font maker: renders a free font with FreeType into the bitmap-font pictures
// and descriptions the game draws its texts with.
//
//   kv_fontmaker <recipe.font> <data folder> <stamp> <depfile> [font folder]
//
// A recipe names the face, the pixel size, the characters, the layers (the face
// itself, an outline grown around it, a soft shadow below it; all share one
// padding so their cells match) and the colour variants; each variant becomes
// one description file over the same layer pictures. Kerning comes from the
// font's own tables through HarfBuzz. Every character asked for must be in the
// face, else nothing is written and the tool fails.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/common/PngFile.h"
#include "tools/common/Recipe.h"

namespace {

using kvtools::findFontFile;
using kvtools::Picture;
using kvtools::Recipe;
using kvtools::Statement;
namespace fs = std::filesystem;

// Latin-1 without its two spaces (the description's "spacewidth" makes those).
std::vector<int> latin1()
{
    std::vector<int> codes;
    for (int c = 0x21; c <= 0x7E; ++c)
        codes.push_back(c);
    // Starting at 0xA1 leaves out 0x7F to 0x9F, which are control codes, and the no-break space at
    // 0xA0. With 94 codes from each range the set holds 188.
    for (int c = 0xA1; c <= 0xFF; ++c)
        if (c != 0xAD) // the soft hyphen is never drawn
            codes.push_back(c);
    return codes;
}

// The typographic marks of everyday texts: dashes, quotes, bullets, the ellipsis,
// the euro and trade marks, and the few letters Western texts borrow beyond Latin-1.
std::vector<int> typographic()
{
    return {0x2013, 0x2014, 0x2018, 0x2019, 0x201A, 0x201C, 0x201D, 0x201E, 0x2020, 0x2021, 0x2022, 0x2026,
            0x2030, 0x2039, 0x203A, 0x20AC, 0x2122, 0x0152, 0x0153, 0x0160, 0x0161, 0x0178, 0x017D, 0x017E,
            0x0192, 0x02C6, 0x02DC};
}

// Lengths are in pixels, with y growing downwards. The outline reads only radius, the shadow only
// dx, dy and blur, and the face none of them. Their growth is cut at the cell's edge, so the
// recipe's padding has to cover the radius, or the shadow's offset plus its blur.
struct Layer {
    std::string name;
    std::string kind; // face, outline, shadow
    double radius = 0.0;
    double dx = 0.0;
    double dy = 0.0;
    double blur = 0.0;
};

// Filled in two passes: the measures and coverage when FreeType renders the character, the grid
// place once all glyphs are known and packed. Coverage is stored row by row with no gaps, so pixel
// (x, y) is at y * width + x.
struct Glyph {
    int code = 0;
    int width = 0;  // ink width in pixels
    int left = 0;   // bearing from the pen
    int top = 0;    // rows above the baseline
    int advance = 0;
    std::vector<std::uint8_t> coverage; // width x rows
    int rows = 0;
    // Place in the grid.
    int sx = 0;
    // Glyphs to the left on the same shelf. sx adds up ink widths alone, so the cell really begins
    // at sx + 2 * padding * ix; with padding 3, a glyph after one 10 pixels wide has sx 10, ix 1
    // and starts at 16.
    int ix = 0;
    int iy = 0;
};

// Rounds to two decimals and drops trailing zeros: 14.0 gives "14", 2.50 gives "2.5" and 1/3 gives
// "0.33".
std::string numberText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", std::round(value * 100.0) / 100.0);
    return text;
}

// The lowest byte, the alpha, is shifted out and not written: 0x336699FF becomes "#336699".
std::string hexColour(unsigned rgba)
{
    char text[16];
    std::snprintf(text, sizeof text, "#%06X", rgba >> 8);
    return text;
}

// Pair adjustments in pixels, from shaping each pair with and without kerning.
std::map<int, std::map<int, int>> readKerning(FT_Face face, const std::vector<Glyph>& glyphs)
{
    std::map<int, std::map<int, int>> pairs;
    // The HarfBuzz font takes its scale from the face's current size, so the pixel size must be
    // set before this call. It also holds a reference to the face until it is destroyed below.
    hb_font_t* font = hb_ft_font_create_referenced(face);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_feature_t withKerning[4];
    hb_feature_t without[4];
    const char* common[] = {"-liga", "-clig", "-calt"};
    // Ligatures and contextual alternates are off in both lists, so that two characters stay two
    // glyphs and the lists differ in kerning alone.
    for (int i = 0; i < 3; ++i) {
        hb_feature_from_string(common[i], -1, &withKerning[i]);
        hb_feature_from_string(common[i], -1, &without[i]);
    }
    hb_feature_from_string("kern", -1, &withKerning[3]);
    hb_feature_from_string("-kern", -1, &without[3]);

    // Distance from the first glyph's origin to where the second is drawn, in 1/64 pixel. The
    // second glyph's own advance is left out, as it says nothing about the gap between the two.
    auto pairWidth = [&](int a, int b, const hb_feature_t* features) -> int {
        hb_buffer_clear_contents(buffer);
        const uint32_t text[2] = {uint32_t(a), uint32_t(b)};
        hb_buffer_add_utf32(buffer, text, 2, 0, 2);
        // Clearing the buffer also drops its direction, script and language, so they are set again
        // for each pair. Naming the script outright lets pairs of mere punctuation, which belong
        // to no script, follow the Latin rules too.
        hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer, HB_SCRIPT_LATIN);
        hb_buffer_set_language(buffer, hb_language_from_string("en", -1));
        hb_shape(font, buffer, features, 4);
        unsigned count = 0;
        hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
        // The pair did not come out as two glyphs, so there is no gap to measure; the caller skips
        // it on this marker.
        if (count != 2)
            return INT32_MIN;
        return pos[0].x_advance + pos[1].x_offset;
    };

    // Characters lent by a fallback face are left out: this face would shape them as its
    // missing-glyph box, and the kerning would be meaningless.
    std::vector<const Glyph*> own;
    for (const Glyph& g : glyphs)
        if (FT_Get_Char_Index(face, FT_ULong(g.code)) != 0)
            own.push_back(&g);
    for (const Glyph* left : own) {
        for (const Glyph* right : own) {
            const int kerned = pairWidth(left->code, right->code, withKerning);
            const int plain = pairWidth(left->code, right->code, without);
            if (kerned == INT32_MIN || plain == INT32_MIN)
                continue;
            // Hinting or rounding in the plain advances cancels out in the difference. A
            // difference of -40 is -0.625 pixel and becomes -1; -20 rounds to 0 and the pair is
            // not stored.
            const int adjustment = int(std::lround(double(kerned - plain) / 64.0));
            if (adjustment != 0)
                pairs[left->code][right->code] = adjustment;
        }
    }
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    return pairs;
}

// Coverage of one layer in a padded cell of the glyph.
Picture layerCell(const Glyph& g, const Layer& layer, int padding, int ascent, int cellHeight)
{
    // The width follows the glyph but the height is the same for all, so that shelves are even and
    // baselines line up.
    const int w = g.width + 2 * padding;
    const int h = cellHeight + 2 * padding;
    Picture face(w, h, 1);
    // Puts the baseline at row padding + ascent in every cell. With padding 3, ascent 20 and a
    // glyph rising 14 rows, its ink starts at row 9 and the baseline is at row 23.
    const int top = padding + ascent - g.top;
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.width; ++x) {
            const int py = top + y;
            if (py >= 0 && py < h)
                *face.at(padding + x, py) = g.coverage[size_t(y) * size_t(g.width) + size_t(x)];
        }
    if (layer.kind == "face")
        return face;

    Picture out(w, h, 1);
    if (layer.kind == "outline") {
        // Grows the face by the radius: each pixel takes the strongest
        // neighbour within the disc, softened at the rim.
        const double r = layer.radius;
        // Weights reach zero at radius + 0.5, so this square holds every pixel that can count.
        const int reach = int(std::ceil(r + 1.0));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double best = 0.0;
                for (int oy = -reach; oy <= reach; ++oy)
                    for (int ox = -reach; ox <= reach; ++ox) {
                        const int sx = x + ox;
                        const int sy = y + oy;
                        if (sx < 0 || sy < 0 || sx >= w || sy >= h)
                            continue;
                        const double d = std::sqrt(double(ox * ox + oy * oy));
                        // Full strength up to radius - 0.5, then a one-pixel ramp down to nothing.
                        // With radius 1.5, a solid pixel gives 255 at distances 0 and 1, 149 on
                        // the diagonal (weight 0.586) and 0 at distance 2.
                        const double weight = std::clamp(r + 0.5 - d, 0.0, 1.0);
                        // The maximum, not the sum, so overlapping neighbours do not make the rim
                        // harder or push the value past 255.
                        best = std::max(best, weight * double(*face.at(sx, sy)));
                    }
                *out.at(x, y) = std::uint8_t(std::lround(std::min(best, 255.0)));
            }
        return out;
    }
    // Shadow: the face moved by (dx, dy) and blurred with a box of the blur radius.
    const int dx = int(std::lround(layer.dx));
    const int dy = int(std::lround(layer.dy));
    const int b = int(std::lround(layer.blur));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            int n = 0;
            for (int oy = -b; oy <= b; ++oy)
                for (int ox = -b; ox <= b; ++ox) {
                    // Looks back from the target to its source, so a positive dx moves the shadow
                    // right and a positive dy moves it down.
                    const int sx = x - dx + ox;
                    const int sy = y - dy + oy;
                    // Samples outside the cell count as empty rather than being left out, so the
                    // shadow fades evenly near the edge. With blur 1 there are 9 samples, and one
                    // solid pixel spreads as 255 / 9 = 28 over nine.
                    ++n;
                    if (sx >= 0 && sy >= 0 && sx < w && sy < h)
                        sum += *face.at(sx, sy);
                }
            *out.at(x, y) = std::uint8_t(sum / n);
        }
    return out;
}

// Returns the exit code, so that main can report and leave in one statement.
int fail(const std::string& message)
{
    std::cerr << message << "\n";
    return 1;
}

} // namespace

// Each stage needs the one before: the recipe gives the characters, rendering gives their sizes,
// the sizes give the common cell and the packing, and the packing fixes both the pictures and the
// descriptions. The stamp comes last, so a run that fails earlier does not write it.
int main(int argc, char** argv)
{
    if (argc < 5)
        return fail("usage: kv_fontmaker <recipe> <data folder> <stamp> <depfile> [font folder]");
    const std::string recipePath = argv[1];
    const std::string dataFolder = argv[2];
    const std::string fontFolder = argc > 5 ? argv[5] : "/usr/share/fonts";
    const std::optional<Recipe> recipe = Recipe::read(recipePath);
    if (!recipe)
        return 1;
    // Collects the recipe and each font file as they are found, to be written with the stamp and
    // depfile at the end.
    kvtools::BuildRecord record;
    record.addInput(recipePath);

    const Statement* faceLine = recipe->find("face");
    const Statement* sizeLine = recipe->find("size");
    const Statement* outputLine = recipe->find("output");
    if (!faceLine || !sizeLine || !outputLine)
        return fail(recipePath + ": needs face, size and output");
    const std::string fontFile = findFontFile(faceLine->word(1), fontFolder);
    if (fontFile.empty())
        return fail(faceLine->where() + "font file " + faceLine->word(1) + " not found under " + fontFolder);
    record.addInput(fontFile);
    const int pixelSize = int(sizeLine->number(1, 0));
    const Statement* paddingLine = recipe->find("padding");
    const int padding = paddingLine ? int(paddingLine->number(1, 0)) : 0;
    const std::string output = outputLine->word(1);

    std::vector<int> codes;
    for (const Statement* s : recipe->all("charset"))
        for (size_t i = 1; i < s->words.size(); ++i) {
            // Sets and single characters may be mixed on a line; "U+20AC" is read as hexadecimal
            // and adds 8364.
            const std::string& set = s->words[i];
            std::vector<int> more;
            if (set == "latin1")
                more = latin1();
            else if (set == "typographic")
                more = typographic();
            else if (set.rfind("U+", 0) == 0)
                more = {int(std::strtol(set.c_str() + 2, nullptr, 16))};
            else
                return fail(s->where() + "unknown character set " + set);
            codes.insert(codes.end(), more.begin(), more.end());
        }
    // Sets may overlap, and unique only removes neighbours, so the sort must come first. The
    // resulting order is also that of the glyphs in the picture and in the descriptions.
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());

    std::vector<Layer> layers;
    for (const Statement* s : recipe->all("layer")) {
        Layer layer;
        layer.name = s->word(1);
        layer.kind = s->option("kind", "face");
        layer.radius = s->optionNumber("radius", 1.5);
        layer.dx = s->optionNumber("dx", 1.0);
        layer.dy = s->optionNumber("dy", 2.0);
        layer.blur = s->optionNumber("blur", 1.0);
        if (layer.kind != "face" && layer.kind != "outline" && layer.kind != "shadow")
            return fail(s->where() + "unknown layer kind " + layer.kind);
        layers.push_back(layer);
    }
    if (layers.empty())
        return fail(recipePath + ": needs at least one layer");

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, fontFile.c_str(), 0, &face))
        return fail(fontFile + ": FreeType cannot open it");
    // A width of 0 means the same as the height.
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize));
    // Faces that lend the few characters the main face lacks, in order.
    std::vector<FT_Face> faces{face};
    for (const Statement* s : recipe->all("fallback")) {
        const std::string file = findFontFile(s->word(1), fontFolder);
        FT_Face extra = nullptr;
        if (file.empty() || FT_New_Face(library, file.c_str(), 0, &extra))
            return fail(s->where() + "fallback font " + s->word(1) + " not found under " + fontFolder);
        // The same pixel size as the main face, since borrowed glyphs share its cells and
        // baseline.
        FT_Set_Pixel_Sizes(extra, 0, FT_UInt(pixelSize));
        record.addInput(file);
        faces.push_back(extra);
    }

    std::vector<Glyph> glyphs;
    std::string missing;
    for (int code : codes) {
        FT_Face from = nullptr;
        FT_UInt index = 0;
        for (FT_Face f : faces) {
            // Index 0 means the face lacks the character. The first face that has it wins, so a
            // fallback never replaces a glyph of the main face.
            index = FT_Get_Char_Index(f, FT_ULong(code));
            if (index != 0) {
                from = f;
                break;
            }
        }
        if (!from) {
            // Goes on after a missing character, so that the message can list them all at once.
            char text[16];
            std::snprintf(text, sizeof text, " U+%04X", code);
            missing += text;
            continue;
        }
        if (FT_Load_Glyph(from, index, FT_LOAD_TARGET_LIGHT) || FT_Render_Glyph(from->glyph, FT_RENDER_MODE_LIGHT))
            return fail(fontFile + ": cannot render a glyph");
        // The slot belongs to the face and is overwritten by its next load, so everything needed
        // is copied out here.
        const FT_GlyphSlot slot = from->glyph;
        Glyph g;
        g.code = code;
        g.width = int(slot->bitmap.width);
        g.rows = int(slot->bitmap.rows);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        // FreeType advances are in 1/64 pixel: 678 is 10.59 pixels and becomes 11.
        g.advance = int(std::lround(double(slot->advance.x) / 64.0));
        g.coverage.resize(size_t(g.width) * size_t(g.rows));
        // Bitmap rows may be padded to a longer pitch, so the pixels are copied one by one into
        // the gapless form layerCell expects.
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x)
                g.coverage[size_t(y) * size_t(g.width) + size_t(x)] =
                    slot->bitmap.buffer[y * slot->bitmap.pitch + x];
        glyphs.push_back(std::move(g));
    }
    if (!missing.empty())
        return fail(recipePath + ": the face lacks" + missing);

    // The space has no ink and gets no cell; its advance from the main face becomes the
    // description's "spacewidth".
    FT_Load_Char(face, ' ', FT_LOAD_TARGET_LIGHT);
    const int spaceWidth = int(std::lround(double(face->glyph->advance.x) / 64.0));
    int ascent = 0;
    int descent = 0;
    for (const Glyph& g : glyphs) {
        ascent = std::max(ascent, g.top);
        // Rows below the baseline: a glyph of 18 rows that rises 14 above it needs 4. Taking the
        // largest of each side fits every glyph into one cell height.
        descent = std::max(descent, g.rows - g.top);
    }
    const int cellHeight = ascent + descent;
    const int lineHeight = int(std::lround(double(face->size->metrics.height) / 64.0));

    // Shelves of padded cells, no wider than the loader's 1024-pixel limit.
    long area = 0;
    for (const Glyph& g : glyphs)
        area += long(g.width + 2 * padding) * long(cellHeight + 2 * padding);
    // Aims a little wider than a square of the same area: 160000 pixels give a limit of 460. Small
    // sets still get 64.
    const int rowLimit = std::min(1024, std::max(64, int(std::sqrt(double(area)) * 1.15)));
    int x = 0;
    int ix = 0;
    int iy = 0;
    int paddedWidth = 0;
    for (Glyph& g : glyphs) {
        const int padded = x + ix * 2 * padding;
        // A glyph that is alone on its shelf stays there even when too wide, as a new shelf would
        // not help; the size check after packing then decides.
        if (padded + g.width + 2 * padding > rowLimit && ix > 0) {
            ++iy;
            x = 0;
            ix = 0;
        }
        g.sx = x;
        g.ix = ix;
        g.iy = iy;
        paddedWidth = std::max(paddedWidth, x + 2 * padding * ix + g.width + 2 * padding);
        x += g.width;
        ++ix;
    }
    const int rows = iy + 1;
    const int paddedHeight = rows * (cellHeight + 2 * padding);
    if (paddedWidth > 1024 || paddedHeight > 1024)
        return fail(recipePath + ": the glyph picture exceeds 1024 pixels; use a smaller size");

    std::vector<std::string> layerFiles;
    // Every layer uses the same cell places, which is why one list of characters can serve all the
    // pictures.
    for (const Layer& layer : layers) {
        Picture picture(paddedWidth, paddedHeight, 1);
        for (const Glyph& g : glyphs) {
            const Picture cell = layerCell(g, layer, padding, ascent, cellHeight);
            const int ox = g.sx + 2 * padding * g.ix;
            const int oy = g.iy * (cellHeight + 2 * padding);
            for (int y = 0; y < cell.height; ++y)
                for (int cx = 0; cx < cell.width; ++cx)
                    *picture.at(ox + cx, oy + y) = *cell.at(cx, y);
        }
        const std::string file = output + "_" + layer.name + ".png";
        if (!kvtools::writePng(kvtools::joinPath(dataFolder, file), picture))
            return 1;
        // The descriptions name the picture by its file name alone, without any folder given in
        // the recipe's output.
        layerFiles.push_back(fs::path(file).filename().string());
    }

    const std::map<int, std::map<int, int>> kerning = readKerning(face, glyphs);

    // The shared part of every variant's description.
    std::string chars = "    <Vector id=\"chars\">\n";
    // sx and sy are places in a grid without padding; ix and iy tell how many paddings to add for
    // a layer. "by" is 0 because each cell already spans the full height, with the glyph at its
    // place above the baseline.
    for (const Glyph& g : glyphs) {
        chars += "      <char c=\"" + std::to_string(g.code) + "\" sx=\"" + std::to_string(g.sx) + "\" sy=\"" +
                 std::to_string(g.iy * cellHeight) + "\" sw=\"" + std::to_string(g.width) + "\" sh=\"" +
                 std::to_string(cellHeight) + "\" width=\"" + std::to_string(g.advance) + "\" ix=\"" +
                 std::to_string(g.ix) + "\" iy=\"" + std::to_string(g.iy) + "\" bx=\"" + std::to_string(g.left) +
                 "\" by=\"0\"/>\n";
    }
    chars += "    </Vector>\n";
    // One group per left character and adjustment: "#0" opens it, the left
    // character follows, then the right ones.
    std::string kern = "    <Vector id=\"kerning\">\n";
    for (const auto& [left, rights] : kerning) {
        // Right characters with the same adjustment share one entry. If 0x41 is drawn one pixel
        // closer to 0x56 and 0x57, the result is width -1 with "#0#41#56#57".
        std::map<int, std::vector<int>> byWidth;
        for (const auto& [right, width] : rights)
            byWidth[width].push_back(right);
        for (const auto& [width, list] : byWidth) {
            char text[16];
            std::snprintf(text, sizeof text, "#0#%x", left);
            std::string codesText = text;
            for (int right : list) {
                std::snprintf(text, sizeof text, "#%x", right);
                codesText += text;
            }
            kern += "      <pair width=\"" + std::to_string(width) + "\" chars=\"" + codesText + "\"/>\n";
        }
    }
    kern += "    </Vector>\n";

    const std::vector<const Statement*> variants = recipe->all("variant");
    if (variants.empty())
        return fail(recipePath + ": needs at least one variant");
    for (const Statement* v : variants) {
        std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n  <Node id=\"font\">\n";
        text += "    <Float id=\"spacewidth\" value=\"" + std::to_string(spaceWidth) + "\"/>\n";
        text += "    <Float id=\"charspacing\" value=\"" + numberText(v->optionNumber("charspacing", 0.0)) + "\"/>\n";
        text += "    <Float id=\"lineheight\" value=\"" +
                numberText(v->optionNumber("lineheight", double(lineHeight))) + "\"/>\n";
        // Measured from the top of the padded cell, matching the row layerCell puts the baseline
        // on.
        text += "    <Float id=\"baseline\" value=\"" + std::to_string(ascent + padding) + "\"/>\n";
        text += chars + kern;
        text += "    <Vector id=\"layers\">\n";
        for (size_t i = 0; i < layers.size(); ++i) {
            // A variant gives each colour under the layer's own name; a layer it does not mention
            // is white.
            const unsigned colour = kvtools::parseColour(v->option(layers[i].name, "#FFFFFF"), 0xFFFFFFFFu);
            text += "      <layer mask=\"" + layerFiles[i] + "\" padding=\"" + std::to_string(padding) +
                    "\" color=\"" + hexColour(colour) + "\"/>\n";
        }
        text += "    </Vector>\n  </Node>\n</root>\n";
        const std::string file = kvtools::joinPath(dataFolder, output + "_" + v->word(1) + ".xml");
        if (!kvtools::writeFileAtomically(file, text))
            return fail(file + ": cannot be written");
    }

    // The list includes the main face. Faces go before the library, which would otherwise free
    // them itself and leave these pointers dangling.
    for (FT_Face f : faces)
        FT_Done_Face(f);
    FT_Done_FreeType(library);
    return record.write(argv[3], argv[4]) ? 0 : 1;
}
