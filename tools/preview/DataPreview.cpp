// Data preview: starts the game from the built data folder, headless, and draws
// the data set with the game's own renderer into PNG pages for people to look
// at: every font with a sample text, every image resource frame by frame, a
// dialog assembled from the painter's nine parts with its buttons, and the
// splash pictures.
//
//   kv_preview <output folder>
//
// Run under SDL's offscreen video driver (scripts/render-data.sh does).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "framework/app/Application.h"
#include "framework/app/ApplicationServices.h"
#include "framework/core/BasicProperties.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"
#include "framework/files/DataManager.h"
#include "framework/platform/iTask.h"
#include "framework/render/FontBitmap.h"
#include "framework/render/Graphics.h"
#include "framework/render/Image.h"
#include "framework/render/ImageFrame.h"
#include "framework/render/RendererD3D.h"
#include "framework/resources/ResourceFont.h"
#include "framework/resources/ResourceImage.h"
#include "framework/resources/ResourceManager.h"
#include "host/gpu/GpuDevice.h"
#include "tools/common/PngFile.h"

namespace {

using namespace QZ2;
namespace fs = std::filesystem;

// The font and image pages break rows and pages against this size, less a margin of 10, while
// savePage takes its size from the back buffer; the two have to agree for a page to fill its
// picture.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr uint32_t kSand = 0xE8C98E;
constexpr uint32_t kDusk = 0x3A2410;

// main makes this path absolute before the application starts, so a later change of working folder
// cannot send the pages elsewhere.
std::string g_out;
// A failure is counted and the run goes on, so that one bad picture does not cost the other pages;
// main turns a count above zero into exit code 1.
int g_failures = 0;
std::chrono::steady_clock::time_point g_start;

// Reads the presented back buffer into a PNG file.
void savePage(const std::string& name)
{
    kv::gpu::Device* device = RendererD3D::currentDevice();
    if (!device) {
        ++g_failures;
        return;
    }
    kv::gpu::Surface& source = *device->getBackBuffer();
    // The pixels are read from an offscreen copy of the same size. ARGB8 gives one 32-bit word a
    // pixel, which the loop below relies on.
    auto copy = device->createOffscreenPlainSurface(source.width(), source.height(), kv::gpu::Format::ARGB8);
    if (device->getRenderTargetData(source, *copy) != kv::gpu::Result::Ok) {
        std::cerr << name << ": the screen cannot be read back\n";
        ++g_failures;
        return;
    }
    kvtools::Picture picture(source.width(), source.height(), 4);
    const std::vector<uint32_t>& pixels = copy->pixels();
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            // Rows follow each other without padding: on a page 800 wide, the pixel at x 3, y 2 is
            // word 1603.
            const uint32_t p = pixels[size_t(y) * size_t(picture.width) + size_t(x)];
            std::uint8_t* out = picture.at(x, y);
            // The casts keep the low byte of each shift, so 0xFFE8C98E becomes E8, C9, 8E.
            out[0] = std::uint8_t(p >> 16);
            out[1] = std::uint8_t(p >> 8);
            out[2] = std::uint8_t(p);
            // The buffer's own alpha is dropped, since a page is an opaque picture whatever
            // blending left there.
            out[3] = 255;
        }
    const std::string file = (fs::path(g_out) / (name + ".png")).string();
    if (kvtools::writePng(file, picture))
        std::cout << file << "\n";
    else
        ++g_failures;
}

// One page: cleared to the ground colour, drawn, presented and saved.
void page(const std::string& name, uint32_t ground, const std::function<void(Graphics&)>& draw)
{
    Graphics& g = *Renderer::instance->screenGraphics;
    g.begin();
    // Alpha is put back before the clear because the Graphics object is shared by all pages and
    // keeps what the last one set.
    g.setAlpha(255);
    g.setColor(ground);
    g.clear();
    // The clear used the ground colour. Without this line, whatever draws in the current colour,
    // such as a caption before the first frame, would start out in that of the ground.
    g.setColor(0xFFFFFF);
    draw(g);
    // The frame has to be ended before savePage, which reads the finished back buffer.
    g.end();
    savePage(name);
}

// Sets the whole drawing state itself, so callers can mix it with drawText in any order. The frame
// is not tested here; callers pass one they have found.
void drawFrame(Graphics& g, ImageFrame* frame, float x, float y)
{
    g.setColor(0xFFFFFF);
    g.setAlpha(255);
    g.setImageFrame(frame);
    g.position = PointF(x, y);
    // The position is written straight into the member, so the flag has to be raised by hand for
    // the transform to follow.
    g.transformDirty = true;
    g.drawImage();
}

// A missing font draws nothing and counts as no failure, so the rest of the page still appears.
void drawText(Graphics& g, Font* font, const std::string& text, float x, float y)
{
    if (!font)
        return;
    FontText block;
    FontLine line;
    line.text = text;
    line.position = PointF(x, y);
    block.lines.pushBack(line);
    // The place is already in the line. Without the zero, the position left by the last drawFrame
    // would be added to it.
    g.position = PointF(0, 0);
    g.transformDirty = true;
    font->draw(g, block);
}

// Gives null when the resource is not found. The cast is unchecked, so the name has to be that of
// a font resource.
Font* fontOf(const std::string& name, const std::string& section)
{
    ResourceObject* resource = ResourceManager::instance->getResource(name, section);
    return resource ? static_cast<Font*>(resource->getData()) : nullptr;
}

// Gives null for a missing image and for an index past its last frame: index 1 of a one-frame
// image is null. The pointer is borrowed from the image, and the caller must not delete it.
ImageFrame* frameOf(const std::string& name, const std::string& section, int index = 0)
{
    Image* image = ResourceManager::instance->getImage(name, section);
    return image && index < image->frames.count ? image->frames[index].get() : nullptr;
}

// The resource pointer is borrowed from its section and holds only as long as the section keeps
// that resource.
struct Entry {
    std::string section;
    std::string name;
    ResourceObject* resource;
};

// Walks every section in the manager's own order, which therefore also sets the order of entries
// on the pages. It loads nothing; the sections were loaded before the pages began.
std::vector<Entry> resourcesOfKind(const std::function<bool(ResourceObject*)>& wanted)
{
    std::vector<Entry> out;
    for (auto& [sectionName, section] : ResourceManager::instance->sections)
        for (auto& [name, resource] : section->resources)
            if (wanted(resource.get()))
                out.push_back({sectionName, name, resource.get()});
    return out;
}

void fontPages()
{
    const std::vector<Entry> fonts =
        resourcesOfKind([](ResourceObject* r) { return dynamic_cast<ResourceFont*>(r) != nullptr; });
    Font* caption = fontOf("FONT_SMALL", "default");
    // The escaped bytes are UTF-8 for characters outside ASCII, so the page also shows how each
    // font copes with those.
    const std::string sample = "Digging \xE2\x80\x9C" "Kavrin\xE2\x80\x9D \xE2\x80\x93 0123456789 \xC3\x84\xC3\xA9\xC3\xB1 $250\xE2\x80\xA6";
    // Lives outside the page loop and is captured by reference: each page takes up where the last
    // one stopped. This works because page runs its draw function before it returns.
    size_t at = 0;
    for (int number = 1; at < fonts.size(); ++number) {
        page("fonts" + std::to_string(number), kSand, [&](Graphics& g) {
            float y = 10.0f;
            while (at < fonts.size()) {
                Font* font = static_cast<Font*>(fonts[at].resource->getData());
                // A font without data still gets its caption and a 20-pixel gap, which makes it
                // stand out on the page.
                const float height = font ? font->getLineSpacing() : 20.0f;
                if (y + 16.0f + height > kHeight - 10)
                    break;
                drawText(g, caption, fonts[at].section + "/" + fonts[at].name, 12.0f, y);
                drawText(g, font, sample, 12.0f, y + 16.0f);
                // The caption takes 16 pixels and 6 more part the entries. A line spacing of 30
                // steps y by 52, from 10 to 530, which puts eleven fonts on a page.
                y += 22.0f + height;
                ++at;
            }
        });
    }
}

void imagePages()
{
    // Resources without a first image are left out here, which is why the loop below can use
    // getFirstImage without a test.
    const std::vector<Entry> images = resourcesOfKind([](ResourceObject* r) {
        auto* image = dynamic_cast<ResourceImage*>(r);
        return image && image->getFirstImage();
    });
    Font* caption = fontOf("FONT_SMALL", "default");
    size_t at = 0;
    for (int number = 1; at < images.size(); ++number) {
        page("images" + std::to_string(number), kSand, [&](Graphics& g) {
            float x = 10.0f;
            float y = 10.0f;
            float rowHeight = 0.0f;
            int placed = 0;
            while (at < images.size()) {
                Image* image = static_cast<ResourceImage*>(images[at].resource)->getFirstImage();
                float width = 0.0f;
                float height = 0.0f;
                // An entry is as wide as all its frames side by side, each with a gap of 4, and as
                // high as its tallest frame.
                for (int i = 0; i < image->frames.count; ++i) {
                    width += float(image->frames[i]->width) + 4.0f;
                    height = std::max(height, float(image->frames[i]->height));
                }
                const float captionWidth = caption ? caption->measure(images[at].name, 0.0f, 1, 0, -1) : 120.0f;
                // A name longer than its picture widens the entry, so that it does not run into
                // the next caption.
                width = std::max(width, captionWidth + 4.0f);
                if (x + width > kWidth - 10) {
                    x = 10.0f;
                    // rowHeight already holds the 18 pixels of the caption, so 22 is the gap
                    // between rows.
                    y += rowHeight + 22.0f;
                    rowHeight = 0.0f;
                }
                // The test on placed lets the first entry through even when it is too tall for a
                // page. It is then cut at the bottom edge; without that, the index would never
                // move on and empty pages would follow without end.
                if (y + 18.0f + height > kHeight - 10 && placed > 0)
                    break;
                ++placed;
                drawText(g, caption, images[at].name, x, y);
                float fx = x;
                for (int i = 0; i < image->frames.count; ++i) {
                    drawFrame(g, image->frames[i].get(), fx, y + 18.0f);
                    fx += float(image->frames[i]->width) + 4.0f;
                }
                x += width + 12.0f;
                rowHeight = std::max(rowHeight, height + 18.0f);
                ++at;
            }
        });
    }
}

// A dialog as the painter will build it: corners, tiled edges and centre.
void dialogPage()
{
    // The parts run row by row, so the indexes below are row times 3 plus column: 0, 2, 6 and 8
    // are the corners, 4 is the centre.
    const char* parts[9] = {"DIALOG_TL", "DIALOG_T", "DIALOG_TR", "DIALOG_L", "DIALOG_C",
                            "DIALOG_R",  "DIALOG_BL", "DIALOG_B", "DIALOG_BR"};
    ImageFrame* f[9];
    // All nine parts are looked up before the page starts, so a missing one gives a message and no
    // half-drawn dialog.
    for (int i = 0; i < 9; ++i) {
        f[i] = frameOf(parts[i], "default");
        if (!f[i]) {
            std::cerr << parts[i] << ": missing\n";
            ++g_failures;
            return;
        }
    }
    page("dialog", kDusk, [&](Graphics& g) {
        const int x0 = 160, y0 = 130, w = 480, h = 320;
        // The top left corner's size stands for all four, so the corner pictures need to share it.
        const int cw = f[0]->width, ch = f[0]->height;
        // Tiles are not cut at the end of a run; later parts cover what sticks out. With a corner
        // 64 wide and tiles of 50, the last tile starts at 574 and ends at 624, past the inner
        // edge at 576 but under the right edge, which reaches 640. Hence the order: centre, edges,
        // corners.
        for (int y = y0 + ch; y < y0 + h - ch; y += f[4]->height)
            for (int x = x0 + cw; x < x0 + w - cw; x += f[4]->width)
                drawFrame(g, f[4], float(x), float(y));
        // The bottom edge is stepped by the top edge's width, and below, the right edge by the
        // left one's height, so opposite edges need equal tile sizes.
        for (int x = x0 + cw; x < x0 + w - cw; x += f[1]->width) {
            drawFrame(g, f[1], float(x), float(y0));
            drawFrame(g, f[7], float(x), float(y0 + h - ch));
        }
        for (int y = y0 + ch; y < y0 + h - ch; y += f[3]->height) {
            drawFrame(g, f[3], float(x0), float(y));
            drawFrame(g, f[5], float(x0 + w - cw), float(y));
        }
        drawFrame(g, f[0], float(x0), float(y0));
        drawFrame(g, f[2], float(x0 + w - cw), float(y0));
        drawFrame(g, f[6], float(x0), float(y0 + h - ch));
        drawFrame(g, f[8], float(x0 + w - cw), float(y0 + h - ch));
        drawText(g, fontOf("FONT_HEADER", "default"), "Quit the Dig?", float(x0 + 130), float(y0 + 40));
        drawText(g, fontOf("FONT_TEXT", "default"), "Your crew keeps today\xE2\x80\x99s finds.", float(x0 + 100),
                 float(y0 + 120));
        drawText(g, fontOf("FONT_TEXT", "default"), "Come back soon \xE2\x80\x94 the sand waits\xE2\x80\xA6",
                 float(x0 + 90), float(y0 + 146));
        if (ImageFrame* yes = frameOf("BUTTON_YES", "default"))
            drawFrame(g, yes, float(x0 + 60), float(y0 + h - 100));
        // This button is drawn in its second frame and the other in its first, so the page shows
        // two frames. A missing button is left out without counting as a failure.
        if (ImageFrame* no = frameOf("BUTTON_NO", "default", 1))
            drawFrame(g, no, float(x0 + w - 228), float(y0 + h - 100));
    });
}

void splashPages()
{
    // Counts up from 1 and stops at the first number without a file, so a gap in the numbering
    // hides the pictures after it. The path is relative and depends on the working folder.
    for (int n = 1;; ++n) {
        const std::string file = "splash/splash" + std::to_string(n) + ".png";
        if (!fs::exists(file))
            break;
        // This resource is made here and not fetched from the manager, so it has to be loaded by
        // hand. It must outlive the page call, which draws a frame it owns.
        SmartPtr<ResourceImage> picture = new ResourceImage(file, std::string(), 1);
        picture->load();
        Image* image = picture->getFirstImage();
        if (!image || image->frames.count == 0) {
            ++g_failures;
            continue;
        }
        page("splash" + std::to_string(n), 0x000000, [&](Graphics& g) { drawFrame(g, image->frames[0].get(), 0, 0); });
    }
}

// The camp of a country's last day laid out from its level blueprint the way
// the dig site will stand: components at their places with their pictures,
// holes in every state, items on the tables, and the figures at their homes
// and in the waiting line. Drawn from the data alone, so it shows the layout
// before the dig-site classes draw it themselves.
void drawCampNode(Graphics& g, const AbstractProperty* entry, const std::string& world, float ox, float oy, int& hole)
{
    if (!entry || entry->kind() != PropertyKind::Node)
        return;
    const auto* node = static_cast<const PropertyNode*>(entry);
    // A hidden node returns before its children are reached, so the whole branch stays off the
    // page.
    if (node->getValue("visible")->text() == "false")
        return;
    // Places are relative to the parent: a child at 20 inside a node at 100 is drawn at 120.
    const float x = ox + node->getValue("x")->getFloat();
    const float y = oy + node->getValue("y")->getFloat();
    const std::string name = node->getString("name");
    const std::string& type = node->typeName();
    const std::string level = "level_" + world;
    std::string upper = world;
    // Picture names spell the world in capitals while the section keeps it as given: egypt leads
    // to HOLES_EGYPT_BACK1 in level_egypt. The cast is needed because toupper is undefined for
    // negative char values.
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    if (type == "KavrinHole") {
        const std::string start = node->getString("startstate");
        if (start == "inactive")
            return;
        // The counter is shared through the whole tree of a page, so holes are numbered in
        // blueprint order at any depth. Inactive ones have returned above and take no number.
        const int n = hole++;
        // The three backs take turns: holes 0, 1, 2 and 3 get BACK1, BACK2, BACK3 and BACK1.
        if (ImageFrame* back = frameOf("HOLES_" + upper + "_BACK" + std::to_string(n % 3 + 1), level))
            drawFrame(g, back, x, y);
        // Later holes show later frames: 2, 4, 6 and 8 for holes 0 to 3, then 9 for the rest
        // because of the cap. The pit goes over the back and under the tile.
        if (ImageFrame* pit = start == "survey" ? frameOf("HOLES_SURVEY", "kavrin") : frameOf("HOLES_HOLE1", "kavrin", std::min(9, 2 + 2 * n)))
            drawFrame(g, pit, x, y);
        if (ImageFrame* tile = frameOf("HOLES_" + upper + "_TILE" + std::to_string(n % 3 + 1), level))
            drawFrame(g, tile, x, y);
        BasicProperties& k = *BasicProperties::instance;
        if (ImageFrame* meter = frameOf("METER_BACKGROUND", "kavrin"))
            drawFrame(g, meter, x + float(k.getInt("HOLE_METER_X")), y + float(k.getInt("HOLE_METER_Y")));
        // Holes 1, 2 and 3 each show one extra, the ropes, the request balloon or the artifact, so
        // that one page lets their offsets be judged. A camp with fewer holes shows fewer of them.
        if (n == 1)
            if (ImageFrame* ropes = frameOf("HOLES_FINISHED_ROPES", "kavrin"))
                drawFrame(g, ropes, x + float(k.getInt("HOLE_ROPES_X")), y + float(k.getInt("HOLE_ROPES_Y")));
        if (n == 2) {
            if (ImageFrame* balloon = frameOf("REQ_SPEECH_HOLE", "kavrin"))
                drawFrame(g, balloon, x + float(k.getInt("HOLE_REQBALLOON_X")), y + float(k.getInt("HOLE_REQBALLOON_Y")));
            if (ImageFrame* icon = frameOf("REQ_SHOVEL", "kavrin"))
                drawFrame(g, icon, x + float(k.getInt("HOLE_REQBALLOON_X")) + 8, y + float(k.getInt("HOLE_REQBALLOON_Y")) + 4);
        }
        if (n == 3)
            if (ImageFrame* artifact = frameOf("ARTIFACT_" + upper + "1", level))
                drawFrame(g, artifact, x + float(k.getInt("HOLE_ARTIFACT_X")) - 32, y + float(k.getInt("HOLE_ARTIFACT_Y")) - 32);
        return;
    }
    // A picture named by the node wins; the item icons below are used only for items without one.
    if (node->hasProperty("image")) {
        if (ImageFrame* frame = frameOf(node->getString("image"), node->getString("section")))
            drawFrame(g, frame, x, y);
    } else if (type == "KavrinItem") {
        static const char* const kinds[] = {"SIFTER", "BRUSH", "BOTTLE", "MEDICINE", "CANTEEN", "SANDWICH", "APPLE"};
        // rfind from position 0 matches only at the start, so ITEM_BRUSH with any ending takes
        // OBJ_BRUSH. No kind begins with another, so at most one icon is drawn.
        for (const char* kind : kinds)
            if (name.rfind(std::string("ITEM_") + kind, 0) == 0)
                if (ImageFrame* icon = frameOf(std::string("OBJ_") + kind, "kavrin"))
                    drawFrame(g, icon, x, y);
    }
    // Labels get sample text in place of values from a running game; any label other than the two
    // named shows 840.
    if (type == "Label")
        drawText(g, fontOf(node->getString("font"), node->getString("section")),
                 name == "DAY_TEXT" ? "Day 10" : name == "FUNDS_GOAL_TEXT" ? "Goal: 1200" : "840", x, y);
    // Children come after their parent and so lie on top of it, with the parent's place as their
    // origin.
    const PropertyVector* children = node->getVector("children");
    for (int i = 0; i < children->count(); ++i)
        drawCampNode(g, children->getItem(i), world, x, y, hole);
}

void campPages()
{
    static const char* const worlds[] = {"greece", "egypt", "siam", "tahiti", "usa", "peru", "atlantis"};
    // Runs parallel to the worlds above, so both lists must keep the same length and order: index
    // 1 gives egypt and LEVEL2_6.
    static const int lastDay[] = {4, 6, 10, 10, 10, 10, 10};
    for (int w = 0; w < 7; ++w) {
        const std::string levelName = "LEVEL" + std::to_string(w + 1) + "_" + std::to_string(lastDay[w]);
        PropertyNode* blueprint = DataManager::instance->getScenes()->getNode(levelName);
        const PropertyVector* components = blueprint->getVector("scenecomponents");
        if (components->count() == 0) {
            std::cerr << levelName << ": no camp\n";
            ++g_failures;
            continue;
        }
        page(std::string("camp_") + worlds[w], 0x000000, [&](Graphics& g) {
            BasicProperties& k = *BasicProperties::instance;
            // Starts again at 0 on each page, so every camp shows the hole states from the first.
            int hole = 0;
            for (int i = 0; i < components->count(); ++i) {
                const AbstractProperty* item = components->getItem(i);
                drawCampNode(g, item, worlds[w], 0, 0, hole);
                // The figures stand in front of the tables, before the holes.
                if (item->name() == "TABLE_HANNAH" ||
                    (item->kind() == PropertyKind::Node &&
                     static_cast<const PropertyNode*>(item)->getString("name") == "TABLE_HANNAH")) {
                    auto figure = [&](const char* image, const char* xKey, const char* yKey) {
                        if (ImageFrame* f = frameOf(image, "kavrin"))
                            drawFrame(g, f, float(k.getInt(xKey)), float(k.getInt(yKey)));
                    };
                    figure("LUCY_DEFAULT", "LUCY_HOME_X", "LUCY_HOME_Y");
                    figure("HANNAH_DEFAULT", "HANNAH_HOME_X", "HANNAH_HOME_Y");
                }
            }
            const char* crew[] = {"DIGGER_MALE1_WAIT", "DIGGER_MALE2_WAIT", "DIGGER_FEMALE1_WAIT", "DIGGER_FEMALE3_WAIT",
                                  "PICKER1_WAIT", "PICKER2_WAIT"};
            // The line fills from the right end of the area to the left. An area at 500 that is
            // 200 wide puts the first worker at 636, and a step of 40 the next at 596.
            float x = float(k.getInt("WORKER_WAITAREA_X") + k.getInt("WORKER_WAITAREA_WIDTH")) - 64;
            for (const char* worker : crew) {
                if (ImageFrame* f = frameOf(worker, "kavrin"))
                    drawFrame(g, f, x, float(k.getInt("DIGGER_WAITAREA_Y")));
                // The step is taken even when a picture is missing, so the gap shows where that
                // worker belongs.
                x -= float(k.getInt("DIGGER_WAITAREA_DELTA_X"));
            }
            if (ImageFrame* thief = frameOf("GNEAUGOOD_DEFAULT", "kavrin"))
                drawFrame(g, thief, 720, 420);
        });
    }
}

// Does all the work of the tool inside the game's first frame, when renderer and resources are up,
// then asks the application to quit.
struct PreviewOnFirstFrame : iTask {
    void update(int) override
    {
        if (!done) {
            // Set before the work starts, so that another update cannot begin the pages again.
            // main also reads it to learn whether a first frame ever came.
            done = true;
            // Taken before the sections below are loaded, so their loading time is not part of the
            // figure.
            const auto startUp = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - g_start);
            std::cout << "start-up to the first frame: " << startUp.count() << " ms\n";
            ResourceManager* manager = ResourceManager::instance;
            // Every section is queued and then waited for, as the page functions read fonts and
            // images straight from the sections and would miss what is not loaded yet.
            for (auto& [name, section] : manager->sections)
                manager->queueSection(name);
            manager->waitForSections();
            fontPages();
            imagePages();
            dialogPage();
            splashPages();
            campPages();
        }
        // Outside the test, so a further frame before the application stops only repeats the
        // request.
        Application::requestQuit();
    }
    bool done = false;
};

// Global because the task function registered in main captures nothing, and owned here so that the
// task outlives the application.
SmartPtr<PreviewOnFirstFrame> g_preview;

// The game's own manifest, less the settings: the preview has none of its own to
// keep (the base application supplies no settings object).
class PreviewApplication : public Application {
public:
    using Application::Application;
    bool isEntryEnabled(const AbstractProperty* entry) override
    {
        // The kind is tested before the cast, since only a node has a name to ask for. All other
        // entries are left to the base class.
        if (entry && entry->kind() == PropertyKind::Node &&
            static_cast<const PropertyNode*>(entry)->getString("name") == "settingsmanager")
            return false;
        return Application::isEntryEnabled(entry);
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: kv_preview <output folder>\n";
        return 1;
    }
    g_start = std::chrono::steady_clock::now();
    g_out = fs::absolute(argv[1]).string();
    fs::create_directories(g_out);
    // The data folder is found from the program's own place, two levels up: /build/bin/kv_preview
    // leads to /build/data. The link under /proc ties this to Linux.
    const fs::path data = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "data";
    g_preview = new PreviewOnFirstFrame();
    // The task has to be registered before the application runs, or no frame would reach it.
    ApplicationServices::registerTask(TaskSlot::Render, [] { return static_cast<iTask*>(g_preview.get()); });
    Application::running = true;
    {
        // The inner block ends the application before the task is released below.
        SmartPtr<Application> app = new PreviewApplication("properties/application.xml");
        app->dataFolderCandidates = {data.string()};
        app->run();
    }
    // Read before the reset, which may delete the task along with its flag.
    const bool ran = g_preview->done;
    g_preview.reset();
    if (!ran) {
        std::cerr << "the game never reached its first frame\n";
        return 1;
    }
    return g_failures == 0 ? 0 : 1;
}
