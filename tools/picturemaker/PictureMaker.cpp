// Picture maker: renders SVG drawings with librsvg on cairo and assembles them
// into the pictures the game loads: single pictures, frame grids (buttons'
// states, animations) and sprite sheets with their description.
//
//   kv_picturemaker <recipe.pic> <data folder> <stamp> <depfile>
//
// Recipe statements, in order:
//   set <name> <value>            default for a {{name}} placeholder
//   output <path>                 starts a picture: <path>.png (and <path>.xml
//                                 when it has named sheets)
//   sheet <name> cell=WxH columns=N   starts a block of frames; a named block
//                                 becomes an element of the sprite-sheet
//                                 description, "-" leaves it unnamed
//   frame <file.svg> [name=value ...] [crop=x,y,w,h] [size=W,H]
//                                 one cell: the drawing with its placeholders
//                                 filled, fitted to the cell, or the crop of it
//                                 drawn at size W,H
//   over <file.svg> at=X,Y [size=W,H] [name=value ...]
//                                 another drawing on the frame before, its
//                                 top-left corner at X,Y in the cell, at its own
//                                 size or fitted into W,H (a help page's figures
//                                 drawn from the characters' own rigs)
// Every drawing is cut at its cell's edges. Blocks of one picture stack from top to bottom. A drawing is text with
// placeholders, so one drawing posed by numbers (angles, offsets, colours)
// gives every frame of an animation.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "tools/common/PngFile.h"
#include "tools/common/Recipe.h"

namespace {

using kvtools::Picture;
using kvtools::Recipe;
using kvtools::Statement;
namespace fs = std::filesystem;

// One cell: its drawing and the drawings laid over it.
struct Frame {
    const Statement* statement = nullptr;
    std::vector<const Statement*> overs;
};

struct Block {
    std::string name;
    int cellWidth = 0;
    int cellHeight = 0;
    int columns = 1;
    std::vector<Frame> frames;
    int y = 0; // place in the picture
};

struct Output {
    std::string path;
    std::vector<Block> blocks;
};

bool parsePair(const std::string& text, char separator, int& a, int& b)
{
    const size_t at = text.find(separator);
    if (at == std::string::npos)
        return false;
    a = int(kvtools::parseNumber(text.substr(0, at), -1));
    b = int(kvtools::parseNumber(text.substr(at + 1), -1));
    return a > 0 && b > 0;
}

std::vector<double> parseList(const std::string& text)
{
    std::vector<double> values;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find(',', start), text.size());
        values.push_back(kvtools::parseNumber(text.substr(start, end - start), 0.0));
        start = end + 1;
    }
    return values;
}

// Fills {{name}} placeholders; an unknown name is an error.
bool fillPlaceholders(std::string& text, const std::map<std::string, std::string>& values, std::string& unknown)
{
    std::string out;
    size_t at = 0;
    while (true) {
        const size_t open = text.find("{{", at);
        if (open == std::string::npos) {
            out += text.substr(at);
            break;
        }
        const size_t close = text.find("}}", open);
        if (close == std::string::npos)
            return false;
        out += text.substr(at, open - at);
        const std::string name = text.substr(open + 2, close - open - 2);
        const auto found = values.find(name);
        if (found == values.end()) {
            unknown = name;
            return false;
        }
        out += found->second;
        at = close + 2;
    }
    text = std::move(out);
    return true;
}

// Draws one frame into its cell of the cairo surface.
bool drawFrame(cairo_t* cr, const Statement& frame, const std::map<std::string, std::string>& defaults,
               const std::string& folder, double x, double y, double w, double h, kvtools::BuildRecord& record)
{
    const std::string file = kvtools::joinPath(folder, frame.word(1));
    const std::optional<std::string> source = kvtools::readText(file);
    if (!source) {
        std::cerr << frame.where() << file << " cannot be read\n";
        return false;
    }
    record.addInput(file);
    std::map<std::string, std::string> values = defaults;
    for (const auto& [key, value] : frame.options)
        values[key] = value;
    std::string text = *source;
    std::string unknown;
    if (!fillPlaceholders(text, values, unknown)) {
        std::cerr << frame.where() << file << ": placeholder {{" << unknown << "}} has no value\n";
        return false;
    }
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), &error);
    if (!handle) {
        std::cerr << frame.where() << file << ": " << (error ? error->message : "not SVG") << "\n";
        if (error)
            g_error_free(error);
        return false;
    }
    RsvgRectangle viewport{x, y, w, h};
    // The drawing's full size: "size" when given, else its own.
    const auto drawingSize = [&](double& fullW, double& fullH) {
        if (frame.hasOption("size")) {
            const std::vector<double> size = parseList(frame.option("size"));
            fullW = size.size() > 0 ? size[0] : 0.0;
            fullH = size.size() > 1 ? size[1] : 0.0;
            return true;
        }
        if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &fullW, &fullH))
            return true;
        std::cerr << frame.where() << file << ": the drawing has no size of its own; give size=W,H\n";
        g_object_unref(handle);
        return false;
    };
    if (frame.verb() == "over") {
        const std::vector<double> at = parseList(frame.option("at"));
        double fullW = 0.0;
        double fullH = 0.0;
        if (!drawingSize(fullW, fullH))
            return false;
        if (at.size() != 2) {
            std::cerr << frame.where() << "over needs at=X,Y\n";
            g_object_unref(handle);
            return false;
        }
        viewport = RsvgRectangle{x + at[0], y + at[1], fullW, fullH};
    } else if (frame.hasOption("crop")) {
        // The drawing at its full size (or "size"), shifted so that the crop
        // rectangle lands in the cell.
        const std::vector<double> crop = parseList(frame.option("crop"));
        double fullW = 0.0;
        double fullH = 0.0;
        if (!drawingSize(fullW, fullH))
            return false;
        if (crop.size() != 4) {
            std::cerr << frame.where() << "crop needs x,y,w,h\n";
            g_object_unref(handle);
            return false;
        }
        viewport = RsvgRectangle{x - crop[0], y - crop[1], fullW, fullH};
    }
    // Every drawing stays in its own cell: what a pose swings past the cell's side is
    // cut there instead of showing in the neighbouring frame.
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    const gboolean drawn = rsvg_handle_render_document(handle, cr, &viewport, &error);
    cairo_restore(cr);
    g_object_unref(handle);
    if (!drawn) {
        std::cerr << frame.where() << file << ": " << (error ? error->message : "cannot be drawn") << "\n";
        if (error)
            g_error_free(error);
        return false;
    }
    return true;
}

// Cairo's premultiplied native-endian ARGB into straight RGBA.
Picture toPicture(cairo_surface_t* surface)
{
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    Picture picture(w, h, 4);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < w; ++x) {
            const uint32_t p = row[x];
            const unsigned a = p >> 24;
            std::uint8_t* out = picture.at(x, y);
            if (a == 0) {
                out[0] = out[1] = out[2] = out[3] = 0;
                continue;
            }
            out[0] = std::uint8_t(std::min(255u, (((p >> 16) & 0xFF) * 255 + a / 2) / a));
            out[1] = std::uint8_t(std::min(255u, (((p >> 8) & 0xFF) * 255 + a / 2) / a));
            out[2] = std::uint8_t(std::min(255u, ((p & 0xFF) * 255 + a / 2) / a));
            out[3] = std::uint8_t(a);
        }
    }
    return picture;
}

bool makeOutput(const Output& output, const std::map<std::string, std::string>& defaults, const std::string& folder,
                const std::string& dataFolder, kvtools::BuildRecord& record)
{
    int width = 0;
    int height = 0;
    std::vector<Block> blocks = output.blocks;
    for (Block& b : blocks) {
        const int count = int(b.frames.size());
        const int rows = (count + b.columns - 1) / b.columns;
        b.y = height;
        width = std::max(width, b.cellWidth * std::min(count, b.columns));
        height += b.cellHeight * rows;
    }
    if (width <= 0 || height <= 0) {
        std::cerr << output.path << ": no frames\n";
        return false;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    bool ok = true;
    for (const Block& b : blocks)
        for (size_t i = 0; i < b.frames.size() && ok; ++i) {
            const double x = double(int(i) % b.columns * b.cellWidth);
            const double y = double(b.y + int(i) / b.columns * b.cellHeight);
            ok = drawFrame(cr, *b.frames[i].statement, defaults, folder, x, y, b.cellWidth, b.cellHeight, record);
            for (size_t k = 0; k < b.frames[i].overs.size() && ok; ++k)
                ok = drawFrame(cr, *b.frames[i].overs[k], defaults, folder, x, y, b.cellWidth, b.cellHeight, record);
        }
    cairo_destroy(cr);
    if (ok)
        ok = kvtools::writePng(kvtools::joinPath(dataFolder, output.path + ".png"), toPicture(surface));
    cairo_surface_destroy(surface);
    if (!ok)
        return false;

    bool named = false;
    for (const Block& b : blocks)
        named = named || b.name != "-";
    if (!named)
        return true;
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n  <Node id=\"sheet\">\n";
    xml += "    <String id=\"image\" value=\"" + fs::path(output.path).filename().string() + ".png\"/>\n";
    xml += "    <Vector id=\"sheets\">\n";
    for (const Block& b : blocks) {
        if (b.name == "-")
            continue;
        const int count = int(b.frames.size());
        const int columns = std::min(count, b.columns);
        const int rows = (count + b.columns - 1) / b.columns;
        xml += "      <Node name=\"" + b.name + "\" x=\"0\" y=\"" + std::to_string(b.y) + "\" width=\"" +
               std::to_string(columns * b.cellWidth) + "\" height=\"" + std::to_string(rows * b.cellHeight) +
               "\" framecount=\"" + std::to_string(count) + "\" rowcount=\"" + std::to_string(rows) + "\"/>\n";
    }
    xml += "    </Vector>\n  </Node>\n</root>\n";
    return kvtools::writeFileAtomically(kvtools::joinPath(dataFolder, output.path + ".xml"), xml);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::cerr << "usage: kv_picturemaker <recipe> <data folder> <stamp> <depfile>\n";
        return 1;
    }
    const std::optional<Recipe> recipe = Recipe::read(argv[1]);
    if (!recipe)
        return 1;
    kvtools::BuildRecord record;
    record.addInput(argv[1]);
    const std::string folder = kvtools::folderOf(argv[1]);

    std::map<std::string, std::string> defaults;
    std::vector<Output> outputs;
    for (const Statement& s : recipe->statements) {
        if (s.verb() == "set") {
            defaults[s.word(1)] = s.word(2);
        } else if (s.verb() == "output") {
            outputs.push_back(Output{s.word(1), {}});
        } else if (s.verb() == "sheet") {
            if (outputs.empty()) {
                std::cerr << s.where() << "sheet before output\n";
                return 1;
            }
            Block b;
            b.name = s.word(1, "-");
            b.columns = std::max(1, int(s.optionNumber("columns", 1)));
            if (!parsePair(s.option("cell"), 'x', b.cellWidth, b.cellHeight)) {
                std::cerr << s.where() << "sheet needs cell=WxH\n";
                return 1;
            }
            outputs.back().blocks.push_back(b);
        } else if (s.verb() == "frame") {
            if (outputs.empty() || outputs.back().blocks.empty()) {
                std::cerr << s.where() << "frame before sheet\n";
                return 1;
            }
            outputs.back().blocks.back().frames.push_back(Frame{&s, {}});
        } else if (s.verb() == "over") {
            if (outputs.empty() || outputs.back().blocks.empty() || outputs.back().blocks.back().frames.empty()) {
                std::cerr << s.where() << "over before frame\n";
                return 1;
            }
            outputs.back().blocks.back().frames.back().overs.push_back(&s);
        } else {
            std::cerr << s.where() << "unknown statement " << s.verb() << "\n";
            return 1;
        }
    }
    for (const Output& output : outputs)
        if (!makeOutput(output, defaults, folder, argv[2], record))
            return 1;
    return record.write(argv[3], argv[4]) ? 0 : 1;
}
