// GUI controls that take pictures and sounds from the resource manager: button
// sounds on the mixer's null output, a dialog's background picture, and painter
// pictures looked up by name.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "framework/gui/Button.h"
#include "framework/gui/Dialog.h"
#include "framework/gui/DialogPainter.h"
#include "framework/gui/Label.h"
#include "framework/gui/LabelInput.h"
#include "framework/resources/ResourceImage.h"
#include "framework/resources/ResourceManagerWin32.h"
#include "framework/resources/ResourceSection.h"
#include "framework/resources/ResourceSound.h"
#include "tests/framework/gui/GuiTestSupport.h"
#include "tests/framework/sound/SoundFixture.h"
#include "tests/support/PictureFiles.h"

namespace {

using namespace QZ2;
using guitest::mouse;
using guitest::parseNode;
namespace fs = std::filesystem;

// Every byte is 255, so the picture is opaque white, and a 16 x 16 one takes 1024 bytes. The name
// is relative, so the file lands in whatever directory is current, and SetUp must change directory
// before it calls this.
void writePicture(const char* name, int width, int height)
{
    kv::test::PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.colorType = PNG_COLOR_TYPE_RGBA;
    spec.pixels.assign(size_t(width * height * 4), 255);
    kv::test::writeFile(name, kv::test::encodePng(spec));
}

// Each test gets its own directory of small pictures and tones, and a resource manager with one
// section, "ui", that names them. Controls are built after SetUp has registered that section,
// because they look names up in it. Tests hear a control only by pulling audio through peak().
class GuiResources : public QZ2::test::SoundFixture {
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        previous = fs::current_path();
        // Everything below uses bare file names: the writers here and the Image and Sound nodes
        // that name the same files. The old directory is kept first so that TearDown can go back
        // to it.
        fs::current_path(dir);
        writePicture("corner.png", 16, 16);
        writePicture("edge.png", 10, 16);
        writePicture("back.png", 120, 90);
        toneFile("click.wav", 1000); // shorter than one peak() call
        toneFile("denied.wav", 1000);
        // The manager is reached through static calls, so one left over from an earlier test would
        // be shared with the next. TearDown ends it for that reason.
        resources = ResourceManagerWin32::createInstance();
        auto* section = new ResourceSection("ui", false);
        // Builds the same one-attribute node a resource file would hold and files the picture
        // under id. The sizes written above matter to the tests: 16 for corners, 10 for the edge,
        // 120 x 90 for the background.
        auto image = [&](const char* id, const char* file) {
            section->addResource(id, new ResourceImage(parseNode(std::string("<Image file=\"") + file + "\"/>").get()));
        };
        image("CORNER", "corner.png");
        image("EDGE", "edge.png");
        image("BACK", "back.png");
        section->addResource("CLICK", new ResourceSound(parseNode(R"(<Sound file="click.wav"/>)").get()));
        section->addResource("DENIED", new ResourceSound(parseNode(R"(<Sound file="denied.wav"/>)").get()));
        resources->registerSection(section);
    }
    // SetUp undone in reverse: the manager with its sounds goes while the base fixture is still
    // up, then the working directory is restored, and the base fixture is torn down last.
    void TearDown() override
    {
        ResourceManagerWin32::destroyInstance();
        fs::current_path(previous);
        SoundFixture::TearDown();
    }

    // The loudest sample of the next 2000 frames of the null output.
    int peak()
    {
        // Two samples for each frame, so 2000 frames need 4000 entries; the two numbers must
        // change together.
        std::vector<std::int16_t> out(4000);
        // Mixing moves playback on, so each call hears the next stretch of output. A sound started
        // before one call is used up by it, and a second call then reads 0 unless something
        // started again. The tests rely on this to tell one play from two.
        mixer->mix(out.data(), 2000);
        int loudest = 0;
        // Widened to int first, a sample of -32768 has the magnitude 32768, which 16 bits could
        // not hold.
        for (std::int16_t sample : out)
            loudest = std::max(loudest, std::abs(int(sample)));
        return loudest;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so it outlives the
    // resource manager and the pictures registered there.
    kv::test::RenderServices services{true};
    ResourceManagerWin32* resources = nullptr;
    fs::path previous;
};

TEST_F(GuiResources, ButtonsPlayTheirSoundsFromTheirSection)
{
    SmartPtr<Button> button(new Button(
        parseNode(R"(<Button width="10" height="10" clicksound="CLICK" disabledsound="DENIED" soundsection="ui"/>)").get()));
    // Silence before the press, so that the sound heard next can only come from it.
    EXPECT_EQ(peak(), 0);
    auto down = mouse(5, 5);
    button->onMouseDown(&down);
    EXPECT_GT(peak(), 0) << "the press plays the click";
    EXPECT_EQ(peak(), 0) << "once";
    button->playSound("over"); // no entry for it
    EXPECT_EQ(peak(), 0);
    button->setEnabled(false);
    // The same event object is sent again; only the enabled state differs from the first press,
    // and the disabled button still answers with a sound.
    button->onMouseDown(&down);
    EXPECT_GT(peak(), 0) << "a disabled press plays its own sound";

    // Two buttons that cannot find their sound: one names no section, the other a name the section
    // lacks. Both are pressed before the single reading, so silence there covers the two of them.
    SmartPtr<Button> noSection(new Button(parseNode(R"(<Button width="10" height="10" clicksound="CLICK"/>)").get()));
    noSection->onMouseDown(&down);
    SmartPtr<Button> unknown(new Button(parseNode(R"(<Button width="10" height="10" clicksound="NONE" soundsection="ui"/>)").get()));
    unknown->onMouseDown(&down);
    EXPECT_EQ(peak(), 0);
}

// The hover sound greets the pointer coming onto the button, once: a click that
// leaves the pointer on it does not play it again at the next small move.
TEST_F(GuiResources, TheHoverSoundPlaysWhenThePointerComesOnOnly)
{
    SmartPtr<Button> button(
        new Button(parseNode(R"(<Button width="10" height="10" oversound="DENIED" soundsection="ui"/>)").get()));
    // The button covers 10 x 10 at the origin: (5, 5) and (6, 5) are on it, (50, 50) is off it.
    auto over = mouse(5, 5), nudge = mouse(6, 5), away = mouse(50, 50), down = mouse(5, 5), up = mouse(5, 5);
    button->onMouseMove(&over);
    EXPECT_GT(peak(), 0) << "the pointer comes on";
    button->onMouseMove(&nudge);
    EXPECT_EQ(peak(), 0);
    button->onMouseDown(&down);
    button->onMouseUp(&up);
    // After the release come two moves, both on the button. Either would be heard if the click had
    // made the button forget that the pointer was already there.
    button->onMouseMove(&over);
    button->onMouseMove(&nudge);
    EXPECT_EQ(peak(), 0) << "still on it after the click";
    button->onMouseMove(&away);
    button->onMouseMove(&over);
    EXPECT_GT(peak(), 0) << "off and on again";
}

TEST_F(GuiResources, ADialogBackgroundGivesTheLayerAndTheSize)
{
    // The picture's 120 x 90 wins over the 10 x 10 in the data.
    SmartPtr<Dialog> dialog(new Dialog(parseNode(R"(<Dialog width="10" height="10" background="BACK" section="ui"/>)").get()));
    ASSERT_NE(dialog->layer, nullptr);
    EXPECT_FLOAT_EQ(dialog->getWidth(), 120);
    EXPECT_FLOAT_EQ(dialog->getHeight(), 90);
    EXPECT_TRUE(dialog->changed);

    // With a picture that is not found there is no layer, and the size from the data stays.
    SmartPtr<Dialog> missing(new Dialog(parseNode(R"(<Dialog width="10" height="10" background="NONE" section="ui"/>)").get()));
    EXPECT_EQ(missing->layer, nullptr);
    EXPECT_FLOAT_EQ(missing->getWidth(), 10);
}

TEST_F(GuiResources, PaintersLookTheirPicturesUpOnceAndFitToThem)
{
    // Nine names, row by row from the top left. Left and centre are empty, and the right one names
    // a picture the section does not have.
    SmartPtr<DialogPainter> painter(new DialogPainter(parseNode(R"(<DialogPainter section="ui"><Vector id="images">
        <String value="CORNER"/><String value="EDGE"/><String value="CORNER"/><String value=""/><String value=""/>
        <String value="MISSING"/><String value="CORNER"/><String value="EDGE"/><String value="CORNER"/></Vector></DialogPainter>)")
                                                      .get()));
    // Building the painter looks nothing up; the first fitWidth() does.
    EXPECT_FALSE(painter->loaded);
    // The corners take 16 + 16 = 32 and leave 68 of the wanted 100. Edge pieces are 10 wide, so
    // seven are needed: 32 + 70 = 102.
    EXPECT_FLOAT_EQ(painter->fitWidth(100), 102);
    EXPECT_TRUE(painter->loaded);
    EXPECT_NE(painter->getFrame(AbstractPainter::TopLeft), nullptr);
    EXPECT_EQ(painter->getFrame(AbstractPainter::Left), nullptr);
    EXPECT_EQ(painter->getFrame(AbstractPainter::Right), nullptr) << "a missing picture leaves the part out";
    EXPECT_FLOAT_EQ(painter->fitHeight(50), 50) << "no side edges and no centre: corners and the wanted height";

    // The width of 60 is below the minimum of 100, so 100 is wanted, and the painter's top row
    // rounds that up to 102 as above.
    SmartPtr<Dialog> dialog(new Dialog(parseNode(R"(<Dialog width="60" height="40" minwidth="100" minheight="20">
        <DialogPainter id="painter" section="ui"><Vector id="images"><String value="CORNER"/><String value="EDGE"/>
        <String value="CORNER"/></Vector></DialogPainter></Dialog>)")
                                        .get()));
    EXPECT_FLOAT_EQ(dialog->getWidth(), 102);
    // The wanted width keeps the figure from before the rounding.
    EXPECT_FLOAT_EQ(dialog->wantedWidth, 100);
}

TEST_F(GuiResources, ALabelWithoutItsFontResourceHasNoFont)
{
    SmartPtr<Label> label(new Label(parseNode(R"(<Label font="NOFONT" section="ui" text="hello"/>)").get()));
    EXPECT_EQ(label->getFont(), nullptr);
    // Laying out text without a font must neither crash nor produce a picture.
    label->updateLayout();
    EXPECT_EQ(label->getImage(), nullptr);
}

TEST_F(GuiResources, ATextFieldTakesItsCursorPictureFromItsSection)
{
    SmartPtr<LabelInput> field(
        new LabelInput(parseNode(R"(<LabelInput width="100" height="20" cursorimage="EDGE" section="ui"/>)").get()));
    ASSERT_NE(field->cursorSprite, nullptr);
    // The very image the manager holds, not merely an equal one.
    EXPECT_EQ(field->cursorSprite->getImage(), resources->getImage("EDGE", "ui"));
    EXPECT_EQ(field->cursorSprite->parent, field.get());
    EXPECT_FALSE(field->cursorSprite->visible) << "no focus yet";

    // An unknown picture leaves the field without a cursor sprite, so the pointer can be null in a
    // field that is otherwise usable.
    SmartPtr<LabelInput> missing(
        new LabelInput(parseNode(R"(<LabelInput cursorimage="NOPE" section="ui"/>)").get()));
    EXPECT_EQ(missing->cursorSprite, nullptr);
}

} // namespace
