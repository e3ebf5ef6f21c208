// GUI controls drawn through the real drawing path (OpenGL under the offscreen
// video driver): a painted dialog against its expected picture, the buffered
// composition of a dialog, labels drawn directly and from their own image, and a
// marked-up label against its expected picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "framework/gui/Dialog.h"
#include "framework/gui/DialogPainter.h"
#include "framework/gui/Label.h"
#include "framework/gui/LabelStyle.h"
#include "framework/resources/ResourceImage.h"
#include "framework/resources/ResourceManagerWin32.h"
#include "framework/resources/ResourceSection.h"
#include "framework/render/Image.h"
#include "framework/render/ImageData.h"
#include "tests/framework/gui/GuiTestSupport.h"
#include "tests/framework/render/RenderTestSupport.h"
#include "tests/support/MemoryFont.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace QZ2;
using guitest::parseNode;

// A dialog that counts its compositions.
class CountingDialog : public Dialog {
public:
    explicit CountingDialog(const PropertyNode* node) : Dialog(node) {}
    // Counts first and then composes as usual, so the pictures stay real while the tests can tell
    // a fresh composition from a reused one.
    void redrawBuffer() override
    {
        ++redraws;
        Dialog::redrawBuffer();
    }
    int redraws = 0;
};

using GuiDrawing = guitest::DrawingTest;

TEST_F(GuiDrawing, APaintedDialogMatchesItsPicture)
{
    // Corners 8 x 8 red, top and bottom edges 4 x 8 green, left and right edges
    // 8 x 4 blue, no centre picture: the centre is filled grey.
    SmartPtr<DialogPainter> painter(new DialogPainter(parseNode(R"(<DialogPainter centercolor="#808080"/>)").get()));
    // The parts run row by row from the top left. A width of zero marks the missing centre, which
    // gets a null frame so that the later parts keep their index.
    const struct {
        int w, h;
        uint32_t argb;
    } parts[9] = {{8, 8, 0xFFFF0000}, {4, 8, 0xFF00FF00}, {8, 8, 0xFFFF0000}, {8, 4, 0xFF0000FF}, {0, 0, 0},
                  {8, 4, 0xFF0000FF}, {8, 8, 0xFFFF0000}, {4, 8, 0xFF00FF00}, {8, 8, 0xFFFF0000}};
    for (const auto& part : parts) {
        painter->imageNames.pushBack(part.w ? "part" : "");
        SmartPtr<Image> image = part.w ? kv::test::solidImage(renderer(), part.w, part.h, part.argb) : nullptr;
        painter->frames.pushBack(image ? image->getFirstFrame() : nullptr);
    }
    painter->loaded = true;

    SmartPtr<CountingDialog> dialog(new CountingDialog(parseNode(R"(<Dialog x="12" y="8" width="38" height="30"/>)").get()));
    dialog->setPainter(painter.get());
    // The corners take 16 of the 38, and the remaining 22 needs six tiles of 4, giving 40. For the
    // height, 30 leaves 14, which needs four tiles and gives 32.
    EXPECT_FLOAT_EQ(dialog->getWidth(), 40) << "fitted to whole edge tiles";
    EXPECT_FLOAT_EQ(dialog->getHeight(), 32);
    dialog->show();

    const kv::test::Picture first = draw(dialog.get());
    EXPECT_TRUE(kv::test::picturesMatch(first, kv::test::testDataPath("framework/gui/pictures/painted_dialog.png"), 2));
    // The dialog covers x 12 to 51 and y 8 to 39. The probes take a corner, the top edge, the left
    // edge, the centre, the very last pixel at the bottom right, and the first column beyond it,
    // which must stay black.
    EXPECT_EQ(rgbAt(first, 12, 8), 0xFF0000u);
    EXPECT_EQ(rgbAt(first, 30, 8), 0x00FF00u);
    EXPECT_EQ(rgbAt(first, 12, 20), 0x0000FFu);
    EXPECT_EQ(rgbAt(first, 30, 20), 0x808080u);
    EXPECT_EQ(rgbAt(first, 51, 39), 0xFF0000u);
    EXPECT_EQ(rgbAt(first, 52, 20), 0x000000u);
    EXPECT_EQ(dialog->redraws, 1);
    // Drawing clears the flags of both dialog and painter. If either stayed set, the second draw
    // would compose again.
    EXPECT_FALSE(dialog->changed);
    EXPECT_FALSE(painter->changed);

    draw(dialog.get());
    EXPECT_EQ(dialog->redraws, 1) << "nothing changed: nothing composed";
}

TEST_F(GuiDrawing, APainterWithABackgroundPaintsTheFrameOverAScreenSizedLayer)
{
    SmartPtr<DialogPainter> painter(new DialogPainter(parseNode(R"(<DialogPainter centercolor="#808080"/>)").get()));
    for (int part = 0; part < 9; ++part) {
        // Only the corners get pictures. With no edge tiles to round to, the dialog keeps its 24 x
        // 20.
        const bool corner = part == 0 || part == 2 || part == 6 || part == 8;
        SmartPtr<Image> image = corner ? kv::test::solidImage(renderer(), 8, 8, 0xFFFF0000) : nullptr;
        painter->frames.pushBack(image ? image->getFirstFrame() : nullptr);
    }
    painter->loaded = true;
    painter->setBackground(kv::test::solidImage(renderer(), 64, 48, 0xFF000080).get());
    ASSERT_TRUE(painter->hasBackground());

    SmartPtr<CountingDialog> dialog(new CountingDialog(parseNode(R"(<Dialog x="12" y="8" width="24" height="20"/>)").get()));
    dialog->setPainter(painter.get());
    dialog->show();
    // The second pass composes over the existing layer and must give the same picture as the
    // first.
    for (int pass = 0; pass < 2; ++pass) {
        const kv::test::Picture picture = draw(dialog.get());
        // The layer takes the width of the background, 64, and not the dialog's 24.
        EXPECT_EQ(dialog->layer->getFirstFrame()->width, 64) << pass;
        EXPECT_EQ(rgbAt(picture, 12, 8), 0xFF0000u) << pass;
        // (35, 27) is the last pixel of the frame: 12 + 24 - 1 and 8 + 20 - 1. A frame stretched
        // to the size of the layer would have its corner elsewhere.
        EXPECT_EQ(rgbAt(picture, 35, 27), 0xFF0000u) << pass << ": the frame keeps the dialog's size";
        EXPECT_EQ(rgbAt(picture, 24, 18), 0x808080u) << pass;
        EXPECT_EQ(rgbAt(picture, 40, 30), 0x000080u) << pass << ": the background beyond the frame";
        // The layer starts at the dialog's position, (12, 8), so the screen above and to the left
        // of it stays black.
        EXPECT_EQ(rgbAt(picture, 5, 5), 0x000000u) << pass;
        // Both flags are set by hand, since the draw cleared them and nothing else changes between
        // the passes.
        dialog->changed = true;
        painter->changed = true;
    }
    EXPECT_EQ(dialog->redraws, 2);
}

TEST_F(GuiDrawing, ABufferedDialogComposesOnlyWhenAComponentChanged)
{
    SmartPtr<FontBitmap> font = kv::test::monospaceFont(4, 6, true);
    // The solid layer fills the cells of the letters, so any pixel within a letter has the full
    // text colour and the probes need no knowledge of letter shapes.
    ASSERT_TRUE(kv::test::addSolidLayer(*font, renderer(), 0xFFFFFF));
    SmartPtr<CountingDialog> dialog(new CountingDialog(parseNode(R"(<Dialog x="4" y="4" width="40" height="20" usebuffer="true"/>)").get()));
    // There is no painter here to provide a layer, so the dialog gets a dark grey one of its own
    // size to compose its components on.
    dialog->setLayer(kv::test::solidImage(renderer(), 40, 20, 0xFF202020).get());
    auto* label = new Label(font.get(), 2, 2, 36, 16, Label::AutoWidth);
    label->setColor(0x00FF00, 0);
    label->setText("ab");
    dialog->addComponent(label, false);
    dialog->show();

    kv::test::Picture picture = draw(dialog.get());
    EXPECT_EQ(dialog->redraws, 1);
    // The text starts at (6, 6), the dialog's 4 plus the label's 2. This probe is one pixel into
    // the first letter. The next is nine pixels along, past the eight pixels of "ab", and so shows
    // the layer until a third letter is added.
    EXPECT_EQ(rgbAt(picture, 4 + 2 + 1, 4 + 2 + 1), 0x00FF00u) << "the label is in the picture";
    EXPECT_EQ(rgbAt(picture, 4 + 2 + 9, 4 + 2 + 1), 0x202020u);

    draw(dialog.get());
    draw(dialog.get());
    EXPECT_EQ(dialog->redraws, 1);

    // Only the label is touched. Its change has to reach the dialog, or the buffered picture would
    // go on showing the old text.
    label->setText("abc");
    picture = draw(dialog.get());
    EXPECT_EQ(dialog->redraws, 2);
    EXPECT_EQ(rgbAt(picture, 4 + 2 + 9, 4 + 2 + 1), 0x00FF00u);
    // One more draw shows that the label's change was used up by the composition and does not
    // trigger another.
    draw(dialog.get());
    EXPECT_EQ(dialog->redraws, 2);
}

TEST_F(GuiDrawing, LabelsDrawDirectlyAndFromTheirOwnImage)
{
    SmartPtr<FontBitmap> font = kv::test::monospaceFont(4, 6, true);
    ASSERT_TRUE(kv::test::addSolidLayer(*font, renderer(), 0xFFFFFF));
    SmartPtr<GameNode> root(new GameNode());
    // The size is given as zero and AutoWidth lets the text set it.
    auto* direct = new Label(font.get(), 10, 10, 0, 0, Label::AutoWidth);
    direct->setColor(0xFF0000, 0);
    direct->setText("ab");
    auto* painted = new Label(font.get(), 10, 30, 0, 0, Label::AutoWidth);
    // This label paints its text into an image of its own and then draws that image, while the
    // other draws its letters straight to the screen. Both must fill the same kind of area.
    painted->renderToImage = true;
    painted->setColor(0x0000FF, 0);
    painted->setText("abc");
    GameNode::addChild(direct, root.get());
    GameNode::addChild(painted, root.get());

    const kv::test::Picture picture = draw(root.get());
    // "ab" is two letters of 4 x 6, covering x 10 to 17 and y 10 to 15. The probes take its first
    // and last pixel, then one just past it to the right and one just below.
    EXPECT_EQ(rgbAt(picture, 10, 10), 0xFF0000u);
    EXPECT_EQ(rgbAt(picture, 17, 15), 0xFF0000u);
    EXPECT_EQ(rgbAt(picture, 18, 12), 0x000000u);
    EXPECT_EQ(rgbAt(picture, 10, 16), 0x000000u);
    EXPECT_EQ(rgbAt(picture, 10, 30), 0x0000FFu);
    EXPECT_EQ(rgbAt(picture, 21, 35), 0x0000FFu);
    EXPECT_EQ(rgbAt(picture, 22, 32), 0x000000u);
    ASSERT_NE(painted->getImage(), nullptr);
    // The image is as wide as the text, three letters of 4 pixels.
    EXPECT_EQ(painted->getImage()->getFirstFrame()->width, 12);
    EXPECT_FALSE(painted->changed);
}

// A styled label at (10, 10) of the width under `root`, in a font of 4 x 6 pixel
// letters painted white, holding `text`.
LabelStyle* styledOnScreen(GameNode* root, SmartPtr<FontBitmap>& font, Renderer& renderer, float width,
                           int wrap, const std::string& text)
{
    // The font goes into the caller's pointer, so the caller keeps it alive for as long as the
    // label is drawn.
    font = kv::test::monospaceFont(4, 6, true);
    // EXPECT and not ASSERT, because an ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(kv::test::addSolidLayer(*font, renderer, 0xFFFFFF));
    auto* label = new LabelStyle(nullptr);
    label->setPosition(10, 10);
    label->setSize(width, 6);
    label->font = font.get();
    label->wrapStyle = wrap;
    label->setText(text);
    GameNode::addChild(label, root);
    // The root holds the label, so the returned pointer is good for as long as the label stays in
    // that tree.
    return label;
}

TEST_F(GuiDrawing, AStyledLabelPaintsItsRunsInTheirColours)
{
    SmartPtr<GameNode> root(new GameNode());
    SmartPtr<FontBitmap> font;
    // The tags take no room: a is at x 10, b at 14, the space at 18, c at 22 and d at 26. The line
    // break puts e at (10, 16) while the second colour is still open.
    styledOnScreen(root.get(), font, renderer(), 60, Label::AutoWidth, "[color=ff0000]ab[/color] [color=0000ff]cd\nef");

    const kv::test::Picture picture = draw(root.get());
    EXPECT_EQ(rgbAt(picture, 10, 10), 0xFF0000u) << "a";
    EXPECT_EQ(rgbAt(picture, 17, 15), 0xFF0000u) << "b";
    EXPECT_EQ(rgbAt(picture, 19, 12), 0x000000u) << "the space";
    EXPECT_EQ(rgbAt(picture, 22, 10), 0x0000FFu) << "c";
    EXPECT_EQ(rgbAt(picture, 10, 16), 0x0000FFu) << "e on the second line keeps the open colour";
}

// Colours, a line break, right and centre alignment, a tab stop and a picture from
// the resource manager pushing the text aside, painted into the label's buffer.
TEST_F(GuiDrawing, AMarkedUpLabelMatchesItsPicture)
{
    const std::filesystem::path previous = std::filesystem::current_path();
    // The resource names its file by a relative path, so the test works from a temporary directory
    // and returns to the previous one at the end.
    std::filesystem::current_path(kv::test::makeTempDir("markup"));
    kv::test::PngSpec icon;
    icon.width = 5;
    icon.height = 5;
    for (int i = 0; i < 25; ++i)
        icon.pixels.insert(icon.pixels.end(), {0x00, 0xC0, 0x00});
    kv::test::writeFile("icon.png", kv::test::encodePng(icon));
    ResourceManagerWin32* resources = ResourceManagerWin32::createInstance();
    auto* section = new ResourceSection("ui", false);
    // The names registered here are the ones the markup uses: [image=ICON,ui] gives the resource
    // first and then its section.
    section->addResource("ICON", new ResourceImage(parseNode(R"(<Image file="icon.png"/>)").get()));
    resources->registerSection(section);

    SmartPtr<FontBitmap> font = kv::test::monospaceFont(4, 6, true);
    ASSERT_TRUE(kv::test::addSolidLayer(*font, renderer(), 0xFFFFFF));
    SmartPtr<GameNode> root(new GameNode());
    auto* label = new LabelStyle(nullptr);
    label->setPosition(2, 2);
    label->setSize(56, 40);
    label->font = font.get();
    // This makes five lines: two coloured runs, "ef" at the right, "mid" in the centre, "g" and
    // "h" parted by a tab stop at 32, and "x" and "y" with the picture between them. The breaks of
    // the aligned lines stand inside their alignment tags.
    label->setText("[color=ff0000]ab[/color] [color=0000ff]cd[/color][br]"
                   "[alignh=right]ef[br][/alignh]"
                   "[alignh=center][color=ffff00]mid[/color]\n[/alignh]"
                   "[tabs=32]g[tab]h[br]"
                   "x[image=ICON,ui]y");
    GameNode::addChild(label, root.get());

    // Drawn while the resource manager still exists, because the label's picture comes from it.
    const kv::test::Picture picture = draw(root.get());
    EXPECT_TRUE(kv::test::picturesMatch(picture, kv::test::testDataPath("framework/gui/pictures/markup_label.png"), 2));
    ResourceManagerWin32::destroyInstance();
    std::filesystem::current_path(previous);
}

} // namespace

namespace {

// A colour left open in one text does not paint the next text of the label, and a
// word wider than the label is drawn over two lines.
TEST_F(GuiDrawing, AStyledLabelsNextTextKeepsNothingOfTheLast)
{
    SmartPtr<GameNode> root(new GameNode());
    SmartPtr<FontBitmap> font;
    // The width of 20 holds exactly five letters, and the colour tag is left unclosed on purpose.
    LabelStyle* label = styledOnScreen(root.get(), font, renderer(), 20, Label::WordWrap, "[color=ff0000]ab");
    EXPECT_EQ(rgbAt(draw(root.get()), 10, 10), 0xFF0000u);
    label->setText("cd");
    EXPECT_EQ(rgbAt(draw(root.get()), 10, 10), 0xFFFFFFu) << "c in the label's own colour";
    // Seven letters need 28 pixels. The first five fill x 10 to 29 of the first line, and "fg"
    // goes to x 10 to 17 of the second, at y 16 to 21. The last two probes are the final pixels of
    // e and g.
    label->setText("abcdefg");
    const kv::test::Picture picture = draw(root.get());
    EXPECT_EQ(rgbAt(picture, 10, 10), 0xFFFFFFu) << "a in the label's own colour";
    EXPECT_EQ(rgbAt(picture, 29, 15), 0xFFFFFFu) << "e, the last letter of the first line";
    EXPECT_EQ(rgbAt(picture, 17, 21), 0xFFFFFFu) << "g on the second line";
}

// A label emptied, hidden, changed while hidden and shown again shows what it
// holds each time, drawn directly and from its own picture.
TEST_F(GuiDrawing, ALabelShowsItsTextThroughEmptyingAndHiding)
{
    SmartPtr<FontBitmap> font = kv::test::monospaceFont(4, 6, true);
    ASSERT_TRUE(kv::test::addSolidLayer(*font, renderer(), 0xFFFFFF));
    SmartPtr<GameNode> root(new GameNode());
    // Both ways of drawing run through the same steps, since a label with its own picture could go
    // on showing an outdated one.
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own ? "own picture" : "direct");
        auto* label = new Label(font.get(), 10, 10, 0, 0, Label::AutoWidth);
        label->renderToImage = own;
        label->setColor(0xFF0000, 0);
        label->setText("abc");
        GameNode::addChild(label, root.get());
        EXPECT_EQ(rgbAt(draw(root.get()), 21, 15), 0xFF0000u);
        label->setText("");
        EXPECT_EQ(rgbAt(draw(root.get()), 10, 10), 0x000000u) << "emptied";
        label->setText("ab");
        EXPECT_EQ(rgbAt(draw(root.get()), 17, 15), 0xFF0000u);
        // The last pixel of the former c must be blank again, so nothing of the longer text is
        // left behind.
        EXPECT_EQ(rgbAt(draw(root.get()), 21, 15), 0x000000u);
        label->setVisible(false);
        EXPECT_EQ(rgbAt(draw(root.get()), 10, 10), 0x000000u) << "hidden";
        // The text changes while the label is not drawn, and the change must still be there when
        // it is shown. (25, 15) is the last pixel of the fourth letter, which no earlier text
        // reached.
        label->setText("abcd");
        label->setVisible(true);
        EXPECT_EQ(rgbAt(draw(root.get()), 25, 15), 0xFF0000u) << "changed while hidden";
        // Takes the label out of the tree before the next round. Otherwise the second label would
        // share its position with the first, and the probes could not tell them apart.
        label->setObsolete(true);
        GameNode::purgeObsolete(root.get());
    }
}

} // namespace
