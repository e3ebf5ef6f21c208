/*
 * Paints the notice pixel by pixel from compiled-in glyphs, then shows it as a scene made of one
 * background sprite and an OK button. Text passes through NoticeText in a fixed order: plain
 * reduces it to the font's characters, wrap splits it by glyph widths, and draw blends each line
 * into a locked picture. The entry point is showIfNeeded: the first call that finds a fault builds
 * the scene or falls back to a message box, and later calls only keep the scene in front. That
 * memory lives in g_shown and g_text until reset.
 */
#include "framework/app/DataFaultScreen.h"

#include <algorithm>

#include "framework/app/Application.h"
#include "framework/core/DataFaults.h"
#include "framework/core/Platform.h"
#include "framework/gui/Button.h"
#include "framework/platform/GameWindow.h"
#include "framework/render/Image.h"
#include "framework/render/ImageData.h"
#include "framework/render/ImageFrame.h"
#include "framework/render/Renderer.h"
#include "framework/scene/Sprite.h"
#include "framework/scenes/SceneManager.h"

namespace QZ2 {

namespace {

// Where one character's bitmap lies and how it sits on the line; the bitmap holds one coverage
// digit per pixel, row after row.
struct NoticeGlyph {
    int advance;
    int left;
    // Rows from the baseline up to the bitmap's first row, so a larger value sits higher.
    int top;
    int width;
    int height;
    // Index of the glyph's first digit in kNoticeCoverage.
    int offset;
};

#include "framework/app/NoticeFont.inc"

const NoticeGlyph& glyphOf(char c)
{
    const auto code = static_cast<unsigned char>(c);
    // The table starts at the space: 'A' (0x41) is entry 33, and a byte outside 0x20 to 0x7E takes
    // entry 31, the '?'.
    return kNoticeGlyphs[(code < 0x20 || code > 0x7E ? '?' : code) - 0x20];
}

// Mixes each of the three colour bytes by alpha, 0 to 255, and makes the result opaque. For 200
// under 100 at alpha 51 the byte becomes (100 * 51 + 200 * 204) / 255 = 180.
uint32_t blend(uint32_t under, uint32_t rgb, int alpha)
{
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = int((under >> shift) & 0xFF);
        const int b = int((rgb >> shift) & 0xFF);
        out |= uint32_t((b * alpha + a * (255 - alpha)) / 255) << shift;
    }
    return out;
}

// Where a line of `text` from `begin` ends (exclusive) so that it fits `maxWidth`,
// and where the next line starts.
std::pair<size_t, size_t> breakLine(const std::string& text, size_t begin, int maxWidth)
{
    int used = 0;
    size_t lastSpace = std::string::npos;
    size_t lastSlash = std::string::npos;
    for (size_t i = begin; i < text.size(); ++i) {
        // The newline belongs to neither line, so two in a row give an empty line.
        if (text[i] == '\n')
            return {i, i + 1};
        used += glyphOf(text[i]).advance;
        // The test on i lets a line hold at least one character even when that glyph alone is too
        // wide; without it wrap would never advance.
        if (used > maxWidth && i > begin) {
            // A space is preferred even when a slash comes later, and it is dropped at the break.
            // A slash stays at the end of its line: with glyphs 10 wide and a limit of 50,
            // "data/maps" becomes "data/" and "maps".
            if (lastSpace != std::string::npos)
                return {lastSpace, lastSpace + 1};
            if (lastSlash != std::string::npos)
                return {lastSlash + 1, lastSlash + 1};
            return {i, i};
        }
        if (text[i] == ' ')
            lastSpace = i;
        else if (text[i] == '/')
            lastSlash = i;
    }
    return {text.size(), text.size()};
}

// Does not clip: the caller must keep the rectangle inside the picture. The pitch counts pixels,
// not bytes.
void fill(uint32_t* pixels, int pitch, int x, int y, int w, int h, uint32_t argb)
{
    for (int row = y; row < y + h; ++row)
        std::fill_n(pixels + ptrdiff_t(row) * pitch + x, w, argb);
}

// A picture of the renderer's, filled by `paint` (pixels, pitch in pixels); null when
// the renderer cannot make or lock one.
template <class Paint>
SmartPtr<Image> makePicture(int width, int height, Paint paint)
{
    Renderer* renderer = Renderer::instance;
    SmartPtr<Image> image(renderer ? renderer->createImage(width, height) : nullptr);
    ImageFrame* frame = image ? image->getFirstFrame() : nullptr;
    ImageData* data = frame ? frame->imageData.get() : nullptr;
    // The pixels may be touched only between lock and unlock, so paint must not keep the pointer
    // it is given.
    if (!data || !data->lock(false))
        return nullptr;
    // The data's pitch is in bytes and a pixel takes four, hence the division.
    paint(static_cast<uint32_t*>(data->getBits()), data->pitch / 4);
    data->unlock();
    // The painted picture is opaque throughout: the fills cover it with alpha 0xFF and blend
    // writes the same.
    data->useAlpha = false;
    return image;
}

constexpr uint32_t kScreenColour = 0xFF3C4650;
constexpr uint32_t kPanelColour = 0xFFF0E2C0;
constexpr uint32_t kFrameColour = 0xFF5A3A1C;
// The text colours carry no alpha byte: blend reads only the lower three and takes the strength
// from the glyph's coverage.
constexpr uint32_t kTextColour = 0x2E2014;
constexpr uint32_t kButtonColour = 0xFF5A3A1C;
constexpr uint32_t kButtonText = 0xFFF8EA;
constexpr int kPanelWidth = 600;
constexpr int kMargin = 20;
constexpr int kButtonWidth = 120;
constexpr int kButtonHeight = 36;

bool g_shown = false;
std::string g_text;

void onOk(void*, void*) { Application::requestQuit(); }

// The scene of the notice, on top of everything: false when the window, the
// renderer or the scene manager is missing.
bool showScene(const std::string& caption, const std::string& text)
{
    GameWindow* window = GameWindow::instance;
    SceneManager* scenes = SceneManager::instance;
    // Checked before anything is built; on false the caller tells the player by other means.
    if (!window || !scenes || !Renderer::instance || window->width <= 0 || window->height <= 0)
        return false;
    const int screenWidth = window->width;
    const int screenHeight = window->height;
    // Leaves at least 10 pixels on either side: a screen 800 wide gives a panel of 600 and text of
    // 560, one of 320 gives 300 and 260.
    const int panelWidth = std::min(kPanelWidth, screenWidth - 20);
    const int textWidth = panelWidth - 2 * kMargin;
    // The text is made plain before it is wrapped, so the widths measured are those drawn; an
    // ellipsis, for one, turns into three dots.
    const std::vector<std::string> captionLines = NoticeText::wrap(NoticeText::plain(caption), textWidth);
    const std::vector<std::string> lines = NoticeText::wrap(NoticeText::plain(text), textWidth);
    const int lineHeight = NoticeText::lineHeight();
    // With a line height of 20, one caption line and three text lines this is 20 + 20 + 10 + 60 +
    // 20 + 36 + 20 = 186.
    const int panelHeight = kMargin + int(captionLines.size()) * lineHeight + lineHeight / 2 +
                            int(lines.size()) * lineHeight + kMargin + kButtonHeight + kMargin;
    const int panelX = (screenWidth - panelWidth) / 2;
    // A panel taller than the screen starts at the top edge, and the fills below cut its height to
    // what the screen has, since fill does not clip.
    const int panelY = std::max(0, (screenHeight - panelHeight) / 2);

    const SmartPtr<Image> background = makePicture(screenWidth, screenHeight, [&](uint32_t* pixels, int pitch) {
        fill(pixels, pitch, 0, 0, screenWidth, screenHeight, kScreenColour);
        fill(pixels, pitch, panelX, panelY, panelWidth, std::min(panelHeight, screenHeight - panelY), kFrameColour);
        // Inset by 3 on every side, which leaves the frame colour showing as a border.
        fill(pixels, pitch, panelX + 3, panelY + 3, panelWidth - 6, std::min(panelHeight, screenHeight - panelY) - 6,
             kPanelColour);
        int y = panelY + kMargin;
        for (const std::string& line : captionLines) {
            // Drawn twice a pixel apart: the caption stands out without a second font.
            NoticeText::draw(pixels, pitch, screenWidth, screenHeight, panelX + kMargin, y, line, kTextColour);
            NoticeText::draw(pixels, pitch, screenWidth, screenHeight, panelX + kMargin + 1, y, line, kTextColour);
            y += lineHeight;
        }
        y += lineHeight / 2;
        for (const std::string& line : lines) {
            NoticeText::draw(pixels, pitch, screenWidth, screenHeight, panelX + kMargin, y, line, kTextColour);
            y += lineHeight;
        }
    });
    const SmartPtr<Image> okPicture = makePicture(kButtonWidth, kButtonHeight, [](uint32_t* pixels, int pitch) {
        fill(pixels, pitch, 0, 0, kButtonWidth, kButtonHeight, kButtonColour);
        const int x = (kButtonWidth - NoticeText::width("OK")) / 2;
        NoticeText::draw(pixels, pitch, kButtonWidth, kButtonHeight, x, (kButtonHeight - NoticeText::lineHeight()) / 2,
                         "OK", kButtonText);
    });
    // Both pictures exist before a scene is made, so a failure here leaves the scene manager as it
    // was.
    if (!background || !okPicture)
        return false;

    SmartPtr<Scene> scene(new Scene(nullptr));
    scene->name = DataFaultScreen::kSceneName;
    scene->setWidth(float(screenWidth));
    scene->setHeight(float(screenHeight));
    SmartPtr<Sprite> panel(new Sprite(0.0f, 0.0f, background.get()));
    scene->addComponent(panel.get(), false);
    SmartPtr<Button> ok(new Button(nullptr));
    ok->name = DataFaultScreen::kOkName;
    ok->setImage(okPicture.get());
    // The button is measured from the panel's bottom or the screen's, whichever is higher, so it
    // stays visible when the text is too long. With the panel of 186 on a screen 600 high, the top
    // is 207 and the button sits at 393 - 20 - 36 = 337.
    ok->setPosition(float(panelX + (panelWidth - kButtonWidth) / 2),
                    float(std::min(panelY + panelHeight, screenHeight) - kMargin - kButtonHeight));
    ok->function = &onOk;
    ok->object = nullptr;
    // Return, Escape and Space confirm it too.
    for (const int key : {13, 27, 32})
        ok->fireKeys.pushBack(key);
    scene->addComponent(ok.get(), false);

    scenes->transition = nullptr; // straight to it: a fade would need the data
    // Added under its name first: the activation below and keepOnScreen both find the scene by
    // that name.
    scenes->addScene(DataFaultScreen::kSceneName, scene.get());
    scenes->activateScene(DataFaultScreen::kSceneName);
    return true;
}

} // namespace

namespace NoticeText {

int width(const std::string& line)
{
    int used = 0;
    for (const char c : line)
        used += glyphOf(c).advance;
    return used;
}

std::vector<std::string> wrap(const std::string& text, int maxWidth)
{
    std::vector<std::string> lines;
    size_t begin = 0;
    // Ends because breakLine returns a next start beyond begin each time. Empty text gives no
    // lines, and a newline at the very end adds no empty one.
    while (begin < text.size()) {
        const auto [end, next] = breakLine(text, begin, maxWidth);
        lines.push_back(text.substr(begin, end - begin));
        begin = next;
    }
    return lines;
}

std::string plain(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out += text[i++];
            continue;
        }
        const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // The mask strips the length bits from the lead byte. For the bytes E2 80 99 the length is
        // 3 and the mask 0x0F, so the code grows from 2 to 0x80 to 0x2019 and comes out as an
        // apostrophe.
        char32_t code = lead & (0x7F >> length);
        size_t taken = 1;
        for (; taken < length && i + taken < text.size(); ++taken) {
            const auto next = static_cast<unsigned char>(text[i + taken]);
            // Stops without consuming the byte, so a plain letter after a broken sequence
            // survives: E2 41 gives "?A".
            if ((next & 0xC0) != 0x80)
                break;
            code = (code << 6) | (next & 0x3F);
        }
        if (taken < length)
            code = 0; // cut short or not UTF-8
        i += taken;
        switch (code) {
        case 0x2018: case 0x2019: case 0x201A: case 0x2032: out += '\''; break;
        case 0x201C: case 0x201D: case 0x201E: out += '"'; break;
        case 0x2013: case 0x2014: case 0x2212: out += '-'; break;
        case 0x2026: out += "..."; break;
        case 0x00A0: out += ' '; break;
        default: out += '?'; break;
        }
    }
    return out;
}

int lineHeight() { return kNoticeLineHeight; }

void draw(uint32_t* pixels, int pitch, int width, int height, int x, int y, const std::string& line, uint32_t rgb)
{
    int pen = x;
    const int baseline = y + kNoticeAscent;
    for (const char c : line) {
        const NoticeGlyph& g = glyphOf(c);
        for (int gy = 0; gy < g.height; ++gy) {
            // Clipping is done per pixel, here for rows and below for columns, so a line partly
            // outside the picture still draws the part that fits.
            const int py = baseline - g.top + gy;
            if (py < 0 || py >= height)
                continue;
            for (int gx = 0; gx < g.width; ++gx) {
                const int px = pen + g.left + gx;
                if (px < 0 || px >= width)
                    continue;
                const char digit = kNoticeCoverage[g.offset + gy * g.width + gx];
                // Coverage is one lower-case hexadecimal digit; times 17 it spans 0 to 255, so 'a'
                // is 10 and blends at 170.
                const int level = digit <= '9' ? digit - '0' : digit - 'a' + 10;
                if (level == 0)
                    continue;
                uint32_t& target = pixels[ptrdiff_t(py) * pitch + px];
                target = blend(target, rgb, level * 17);
            }
        }
        pen += g.advance;
    }
}

} // namespace NoticeText

namespace DataFaultScreen {

// A scene switch the game asked for after the notice came up would hide it: the
// notice stays until it is confirmed.
void keepOnScreen()
{
    SceneManager* scenes = SceneManager::instance;
    // Acts only when another scene is waiting, so the repeated calls from showIfNeeded do not
    // activate the notice again and again.
    if (scenes && scenes->nextScene && scenes->nextScene->name != kSceneName && scenes->getScene(kSceneName)) {
        scenes->transition = nullptr;
        scenes->activateScene(kSceneName);
    }
}

bool showIfNeeded()
{
    if (g_shown) {
        keepOnScreen();
        return true;
    }
    const std::optional<DataFaults::Fault> fault = DataFaults::firstEssential();
    if (!fault)
        return false;
    // Set before the attempt to draw, so the fault is told once even when it ends in the message
    // box.
    g_shown = true;
    // What the OK's ending loses: the scene's own work (a day under way) and what
    // the saves failed to keep, as the quit question says it.
    const Scene* scene = SceneManager::instance ? SceneManager::instance->activeScene() : nullptr;
    g_text = DataFaults::essentialText(*fault, Platform::describeLosses(scene ? scene->unsavedWork() : std::string()));
    if (!showScene(DataFaults::kDamagedDataCaption, g_text)) {
        // No window to draw in: the system's box, or stderr, and the start ends.
        Platform::showMessageBox(g_text, DataFaults::kDamagedDataCaption);
        Application::running = false;
    }
    return true;
}

bool shown() { return g_shown; }

const std::string& shownText() { return g_text; }

// Clears only the memory of the notice; a scene already handed to the scene manager is not
// removed.
void reset()
{
    g_shown = false;
    g_text.clear();
}

} // namespace DataFaultScreen

} // namespace QZ2
