// Notice font maker: renders the printable ASCII characters of the game's body
// text face with FreeType into the C++ table that the game's data-free notice draws
// with (framework/app/NoticeFont.inc), so that a notice about a damaged data folder
// needs no font of that folder and still reads in the game's own face. The face and
// the pixel size come from the body font's recipe (data/sources/fonts/plain.font).
//
//   kv_noticefont <body font recipe> <output.inc> [font folder]
//
// Each glyph keeps its advance, its bitmap's offset from the pen and its coverage
// in 16 steps, one hexadecimal digit a pixel.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "tools/common/Recipe.h"

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: kv_noticefont <body font recipe> <output.inc> [font folder]\n");
        return 2;
    }
    const std::optional<kvtools::Recipe> recipe = kvtools::Recipe::read(argv[1]);
    if (!recipe)
        return 1;
    const kvtools::Statement* faceLine = recipe->find("face");
    const kvtools::Statement* sizeLine = recipe->find("size");
    if (!faceLine || !sizeLine) {
        std::fprintf(stderr, "%s: needs face and size\n", argv[1]);
        return 1;
    }
    const std::string faceName = faceLine->word(1);
    const std::string fontFile = kvtools::findFontFile(faceName, argc > 3 ? argv[3] : "/usr/share/fonts");
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (fontFile.empty() || FT_Init_FreeType(&library) != 0 || FT_New_Face(library, fontFile.c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "cannot open the face %s\n", faceName.c_str());
        return 1;
    }
    const int size = int(sizeLine->number(1, 0));
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
    std::string pixels;
    std::string glyphs;
    // The line box holds every glyph whole: the face's own ascent and line height, or
    // more where a letter's top or tail reaches past them.
    int ascent = int(std::lround(face->size->metrics.ascender / 64.0));
    int descent = int(std::lround(face->size->metrics.height / 64.0)) - ascent;
    for (int c = 0x20; c <= 0x7E; ++c) {
        if (FT_Load_Char(face, FT_ULong(c), FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) {
            std::fprintf(stderr, "no glyph for %d\n", c);
            return 1;
        }
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        glyphs += "    {" + std::to_string(int(std::lround(slot->advance.x / 64.0))) + ", " +
                  std::to_string(slot->bitmap_left) + ", " + std::to_string(slot->bitmap_top) + ", " +
                  std::to_string(bitmap.width) + ", " + std::to_string(bitmap.rows) + ", " +
                  std::to_string(pixels.size()) + "}, // '" + (c == '\\' ? std::string("backslash") : std::string(1, char(c))) + "'\n";
        ascent = std::max(ascent, slot->bitmap_top);
        descent = std::max(descent, int(bitmap.rows) - slot->bitmap_top);
        for (unsigned y = 0; y < bitmap.rows; ++y)
            for (unsigned x = 0; x < bitmap.width; ++x)
                pixels += "0123456789abcdef"[bitmap.buffer[y * unsigned(bitmap.pitch) + x] >> 4];
    }
    std::ofstream out(argv[2]);
    out << "// Made by tools/noticefont from " << std::string(argv[1]).substr(std::string(argv[1]).rfind('/') + 1)
        << ": " << faceName << " at " << size << " pixels; do not edit.\n";
    out << "constexpr int kNoticeAscent = " << ascent << ";\n";
    out << "constexpr int kNoticeLineHeight = " << ascent + descent << ";\n";
    out << "constexpr NoticeGlyph kNoticeGlyphs[] = {\n" << glyphs << "};\n";
    out << "constexpr const char* kNoticeCoverage =\n";
    for (size_t i = 0; i < pixels.size(); i += 96)
        out << "    \"" << pixels.substr(i, 96) << "\"\n";
    out << "    ;\n";
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 0;
}
