// Dialogs: modal input, call-back hooking, dragging, centring, painters and
// sizes, the closing hook and node names.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/files/DataManager.h"
#include "framework/gui/Button.h"
#include "framework/gui/Dialog.h"
#include "framework/gui/DialogPainter.h"
#include "framework/scene/InputHandler.h"
#include "tests/support/DebugCapture.h"
#include "tests/framework/gui/GuiTestSupport.h"
#include "tests/framework/scene/SceneTestSupport.h"

namespace {

using namespace QZ2;
using guitest::mouse;
using guitest::parseNode;

// A dialog that records the commands its components send.
class ProbeDialog : public Dialog {
public:
    explicit ProbeDialog(const PropertyNode* node) : Dialog(node) {}
    // Stores the command instead of acting on it, which shows what the default call-back passes
    // on: the text and the component that sent it.
    void handleCommand(const std::string& text, GameNode* sender) override { commands.emplace_back(text, sender); }
    std::vector<std::pair<std::string, GameNode*>> commands;
};

struct Clicks {
    int count = 0;
    static void record(void* self, void*) { ++static_cast<Clicks*>(self)->count; }
};

// Sends the press and release straight to the button, past the input handler, so it works even on
// a dialog that was not shown. The point is one pixel in from the corner, so the button needs a
// size larger than that.
void click(Button& button)
{
    auto down = mouse(button.getX() + 1, button.getY() + 1), up = down;
    button.onMouseDown(&down);
    button.onMouseUp(&up);
}

TEST(Dialog, IsModalAndStartsWithItsComponentsCutOff)
{
    SmartPtr<Dialog> dialog(new Dialog(nullptr));
    EXPECT_TRUE(dialog->exclusive);
    EXPECT_TRUE(dialog->iInputListener::enabled);
    // recurseChildren decides whether input goes on to the components. It stays off until show()
    // and goes off again with hide(), so the buttons of an unshown dialog cannot be clicked.
    EXPECT_FALSE(dialog->recurseChildren);
    EXPECT_TRUE(dialog->show());
    EXPECT_TRUE(dialog->recurseChildren);
    dialog->hide();
    EXPECT_FALSE(dialog->recurseChildren);
    EXPECT_EQ(dialog->queryInterface<iInputListener>(), static_cast<iInputListener*>(dialog.get()));
    EXPECT_EQ(dialog->queryInterface<iRenderable>(), static_cast<iRenderable*>(dialog.get()));
    // A dialog offers no click call-back of its own, unlike a button, which does answer this
    // interface.
    EXPECT_EQ(dialog->queryInterface<iGuiMethod>(), nullptr);
}

TEST(Dialog, HooksTheDefaultCallBackIntoComponentsBuiltFromItsData)
{
    // Covers each place a button can sit: directly in the components, with and without a command,
    // inside a panel that is itself a component, and in the dialog's own panelcomponents list,
    // which is not hooked.
    SmartPtr<PropertyNode> node = parseNode(R"(<Dialog id="d" name="d" width="100" height="80">
        <Vector id="components">
          <Button id="ok" name="ok" x="0" y="0" width="10" height="10"/>
          <Button id="go" name="go" x="20" y="0" width="10" height="10" command="start"/>
          <Panel id="inner" name="inner"><Vector id="panelcomponents"><Button id="deep" name="deep" x="40" width="10" height="10"/></Vector></Panel>
        </Vector>
        <Vector id="panelcomponents"><Button id="unhooked" name="unhooked" x="60" width="10" height="10"/></Vector>
      </Dialog>)");
    SmartPtr<ProbeDialog> dialog(new ProbeDialog(node.get()));
    // The dialog refers to the very node it was built from, not to a copy.
    EXPECT_EQ(dialog->getDataNode(), node.get());
    for (const char* name : {"ok", "go", "deep"}) {
        // The cast relies on the data above, which declares each of these names as a Button.
        auto* button = static_cast<Button*>(dialog->findComponent(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->function, &Dialog::defaultComponentCallback) << name;
        click(*button);
    }
    // The look-up by name also finds components from the panelcomponents list; only the hooking
    // passes them by.
    auto* unhooked = static_cast<Button*>(dialog->findComponent("unhooked"));
    ASSERT_NE(unhooked, nullptr);
    EXPECT_EQ(unhooked->function, nullptr);
    ASSERT_EQ(dialog->commands.size(), 3u);
    // A component's command text is sent when it has one, otherwise its name: "ok" and "deep" send
    // their names, while "go" sends "start".
    EXPECT_EQ(dialog->commands[0].first, "ok");
    EXPECT_EQ(dialog->commands[1].first, "start");
    EXPECT_EQ(dialog->commands[2].first, "deep");
    EXPECT_EQ(dialog->commands[0].second, dialog->findComponent("ok"));
}

TEST(Dialog, KeepsACallBackGivenBeforeAdding)
{
    SmartPtr<Dialog> dialog(new Dialog(nullptr));
    Clicks clicks;
    auto* button = new Button(nullptr);
    button->object = &clicks;
    button->function = &Clicks::record;
    // Both buttons are added with the same arguments, so the only difference is that this one
    // already has a function. The dialog then leaves both function and object alone.
    dialog->addComponent(button, true);
    EXPECT_EQ(button->function, &Clicks::record);
    EXPECT_EQ(button->object, &clicks);
    auto* other = new Button(nullptr);
    dialog->addComponent(other, true);
    // The object is an untyped pointer, so it must hold the address of the base that the
    // call-backs cast back to. The direct calls of closeByName further down make the same cast by
    // way of GameNode.
    EXPECT_EQ(other->object, static_cast<BaseObject*>(static_cast<GameNode*>(dialog.get())));
    EXPECT_TRUE(dialog->changed);
}

TEST(Dialog, SetComponentCallbackInBothForms)
{
    SmartPtr<Dialog> dialog(
        new Dialog(parseNode(R"(<Dialog><Vector id="components"><Button id="ok" name="ok" width="10" height="10"/></Vector></Dialog>)").get()));
    Clicks clicks;
    // This form sets both object and function, replacing the default call-back that the dialog had
    // hooked in, and returns the component it found.
    Sprite* found = dialog->setComponentCallback("ok", &clicks, &Clicks::record);
    ASSERT_NE(found, nullptr);
    click(*static_cast<Button*>(found));
    EXPECT_EQ(clicks.count, 1);

    auto* button = static_cast<Button*>(found);
    // This form replaces only the function. The button is not clicked after this, because its
    // object is still the Clicks and not a node that closeByName could name.
    EXPECT_EQ(dialog->setComponentCallback("ok", &Dialog::closeByName), found);
    EXPECT_EQ(button->object, &clicks) << "the object stays";
    EXPECT_EQ(button->function, &Dialog::closeByName);

    // An unknown name gives null and leaves the other components as they were.
    EXPECT_EQ(dialog->setComponentCallback("missing", &clicks, &Clicks::record), nullptr);
    EXPECT_EQ(button->function, &Dialog::closeByName);
}

TEST(Dialog, DragsOnlyPastThreePixelsAndGivesInputBackOnRelease)
{
    SmartPtr<Dialog> dialog(new Dialog(parseNode(R"(<Dialog x="100" y="100" width="50" height="40" movable="true"/>)").get()));
    // The dialog has to be shown first: only then do the components get input, so that the drag
    // has something to switch off and the release something to restore.
    dialog->show();
    auto down = mouse(110, 110);
    EXPECT_TRUE(dialog->onMouseDown(&down));
    // Two pixels from the press at 110 is still within the threshold, so the dialog stays put and
    // its components keep their input.
    auto small = mouse(112, 110, true);
    EXPECT_FALSE(dialog->onMouseMove(&small));
    EXPECT_FLOAT_EQ(dialog->getX(), 100);
    EXPECT_TRUE(dialog->recurseChildren);
    // Four pixels is past the threshold. The dialog moves by all four, from 100 to 104, and not
    // just by the part beyond three.
    auto far = mouse(114, 110, true);
    dialog->onMouseMove(&far);
    EXPECT_FLOAT_EQ(dialog->getX(), 104) << "the whole movement since the press";
    EXPECT_FALSE(dialog->recurseChildren) << "components get no input during a drag";
    // Positions are worked out from the press and not from the previous move: 120 - 110 puts x at
    // 110, and 115 - 110 puts y at 105.
    auto further = mouse(120, 115, true);
    dialog->onMouseMove(&further);
    EXPECT_FLOAT_EQ(dialog->getX(), 110);
    EXPECT_FLOAT_EQ(dialog->getY(), 105);
    auto up = mouse(120, 115);
    EXPECT_TRUE(dialog->onMouseUp(&up));
    EXPECT_TRUE(dialog->recurseChildren);
    EXPECT_EQ(dialog->dragState, Dialog::DragNone);
}

TEST(Dialog, PressesOnItAreSwallowedAndOutsideAreNot)
{
    SmartPtr<Dialog> dialog(new Dialog(parseNode(R"(<Dialog x="100" y="100" width="50" height="40"/>)").get()));
    auto on = mouse(110, 110), outside = mouse(10, 10);
    EXPECT_TRUE(dialog->onMouseDown(&on));
    // The press is claimed so that it goes no further, but without movable it does not arm a drag.
    EXPECT_EQ(dialog->dragState, Dialog::DragNone);
    EXPECT_FALSE(dialog->onMouseDown(&outside));
    // A release is claimed only after a press that armed a drag, and the press above did not.
    EXPECT_FALSE(dialog->onMouseUp(&on));

    dialog->movable = true;
    EXPECT_TRUE(dialog->onMouseDown(&on));
    EXPECT_TRUE(dialog->onMouseUp(&on)) << "an armed press released on the dialog";
    // The earlier release ended the first press, so the dialog is armed again before the release
    // outside is tried.
    EXPECT_TRUE(dialog->onMouseDown(&on));
    EXPECT_FALSE(dialog->onMouseUp(&outside));
}

TEST(Dialog, AResetDuringADragGivesTheComponentsTheirInputBack)
{
    SmartPtr<Dialog> dialog(new Dialog(parseNode(R"(<Dialog width="50" height="40" movable="true"/>)").get()));
    dialog->show();
    auto down = mouse(10, 10), away = mouse(30, 10, true);
    dialog->onMouseDown(&down);
    dialog->onMouseMove(&away);
    ASSERT_FALSE(dialog->recurseChildren);
    // The reset stands in for the release that would otherwise end the drag. Without it the
    // components would stay cut off from input.
    dialog->resetInput();
    EXPECT_EQ(dialog->dragState, Dialog::DragNone);
    EXPECT_TRUE(dialog->recurseChildren);
    // The dialog is hidden before the second reset, because switching input on in every reset
    // would wake the components of a hidden dialog.
    dialog->hide();
    dialog->resetInput();
    EXPECT_FALSE(dialog->recurseChildren) << "a reset outside a drag changes nothing";
}

TEST(Dialog, ShowCentresOnTheWindowWhenAsked)
{
    SmartPtr<kv::test::FakeWindow> window(new kv::test::FakeWindow());
    window->width = 800;
    window->height = 600;
    // show() centres on this global window. It is set back to null at the end so that later tests
    // do not find a window that is gone.
    GameWindow::instance = window.get();
    SmartPtr<Dialog> dialog(new Dialog(parseNode(R"(<Dialog width="301" height="200" autocenter="true"/>)").get()));
    dialog->show();
    // (800 - 301) / 2 is 249.5, which is brought down to the whole pixel 249; (600 - 200) / 2 is
    // exactly 200.
    EXPECT_FLOAT_EQ(dialog->getX(), 249);
    EXPECT_FLOAT_EQ(dialog->getY(), 200);
    // The window is still set here, so x stays at 5 only because autocenter is missing.
    SmartPtr<Dialog> stays(new Dialog(parseNode(R"(<Dialog x="5" width="301" height="200"/>)").get()));
    stays->show();
    EXPECT_FLOAT_EQ(stays->getX(), 5);
    GameWindow::instance = nullptr;
}

TEST(Dialog, ReadsItsFlags)
{
    SmartPtr<Dialog> dialog(new Dialog(
        parseNode(R"(<Dialog movable="" usebuffer="yes" autoenlarge="false" autocenter="true"/>)").get()));
    // A present but empty attribute reads as false, as it does for a button's enabled, while "yes"
    // counts as true just like "true".
    EXPECT_FALSE(dialog->movable);
    EXPECT_TRUE(dialog->useBuffer);
    EXPECT_FALSE(dialog->componentContainer->visible) << "buffered components are hidden from the draw walk";
    EXPECT_FALSE(dialog->autoEnlarge);
    EXPECT_TRUE(dialog->autoCenter);
    // Switching buffering off must show the container again, or the components would be drawn
    // neither into the buffer nor directly.
    dialog->setUseBuffer(false);
    EXPECT_TRUE(dialog->componentContainer->visible);
}

// A painter whose nine parts are in-memory frames: corners 16 x 16, edges 10
// wide (top and bottom) and 12 high (left and right), no centre.
SmartPtr<DialogPainter> memoryPainter()
{
    SmartPtr<DialogPainter> painter(new DialogPainter(nullptr));
    // The parts run row by row: top left, top, top right, left, centre, right, bottom left,
    // bottom, bottom right. Index 4 is the centre, and its zero size marks it as absent.
    const int sizes[9][2] = {{16, 16}, {10, 16}, {16, 16}, {16, 12}, {0, 0}, {16, 12}, {16, 16}, {10, 16}, {16, 16}};
    for (const auto& size : sizes) {
        // The absent part still gets an empty name and a null frame, because both lists are
        // indexed by part and a gap would shift the parts after it.
        painter->imageNames.pushBack(size[0] ? "part" : "");
        painter->frames.pushBack(size[0] ? scenetest::imageOf(size[0], size[1], 1)->getFirstFrame() : nullptr);
    }
    // Marks the pictures as already looked up, so the painter uses these frames and does not
    // search for the placeholder names.
    painter->loaded = true;
    return painter;
}

TEST(DialogPainter, FitsSizesToWholeTiles)
{
    SmartPtr<DialogPainter> painter = memoryPainter();
    // The two corners take 32, and the remaining 68 needs seven tiles of 10, giving 102.
    EXPECT_FLOAT_EQ(painter->fitWidth(100), 102);
    // The result is at least the two corners, 32, even when less is asked for.
    EXPECT_FLOAT_EQ(painter->fitWidth(20), 32);
    // 42 is the corners plus exactly one tile, so an exact fit gains no extra tile.
    EXPECT_FLOAT_EQ(painter->fitWidth(42), 42);
    // Heights use the side edges, 12 high: the remaining 68 needs six tiles, so 32 + 72 gives 104.
    EXPECT_FLOAT_EQ(painter->fitHeight(100), 104);

    SmartPtr<DialogPainter> cornersOnly(new DialogPainter(nullptr));
    for (int part = 0; part < 9; ++part) {
        const bool corner = part == 0 || part == 2 || part == 6 || part == 8;
        cornersOnly->frames.pushBack(corner ? scenetest::imageOf(16, 16, 1)->getFirstFrame() : nullptr);
    }
    cornersOnly->loaded = true;
    // Without edge pictures there is no tile size to round to, so the width stays as asked, except
    // that the corners still set a minimum of 32.
    EXPECT_FLOAT_EQ(cornersOnly->fitWidth(100), 100);
    EXPECT_FLOAT_EQ(cornersOnly->fitWidth(10), 32);
}

TEST(DialogPainter, ReadsItsKeys)
{
    SmartPtr<DialogPainter> painter(new DialogPainter(parseNode(R"(<DialogPainter section="ui" centercolor="#A0B0C0" centeralpha="128" clearcolor="0x102030" offsetleft="5">
        <Vector id="images"><String value="tl"/><String value=""/><String value="tr"/></Vector></DialogPainter>)")
                                                      .get()));
    EXPECT_EQ(painter->section, "ui");
    EXPECT_EQ(painter->centreColour, 0xA0B0C0);
    EXPECT_EQ(painter->centreAlpha, 128);
    EXPECT_EQ(painter->clearColour, 0x102030);
    // A single offset key is enough to create the offsets, with the other three at zero. With none
    // of them given the pointer stays null, as the plain painter below shows.
    ASSERT_NE(painter->borderOffsets, nullptr);
    EXPECT_EQ(painter->borderOffsets->left, 5);
    EXPECT_EQ(painter->borderOffsets->right, 0);
    EXPECT_EQ(painter->borderOffsets->top, 0);
    EXPECT_EQ(painter->borderOffsets->bottom, 0);
    // The empty name is kept, since the position in the list says which part a name is for.
    EXPECT_EQ(std::vector<std::string>(painter->imageNames.begin(), painter->imageNames.end()),
              (std::vector<std::string>{"tl", "", "tr"}));
    // Without a resource manager no picture is found; the look-up still counts as done.
    EXPECT_EQ(painter->getFrame(0), nullptr);
    EXPECT_TRUE(painter->loaded);
    // An index beyond the nine parts answers null as well.
    EXPECT_EQ(painter->getFrame(12), nullptr);

    SmartPtr<DialogPainter> plain(new DialogPainter(nullptr));
    EXPECT_EQ(plain->borderOffsets, nullptr);
    EXPECT_FALSE(plain->hasBackground());
}

TEST(Dialog, SizesFollowThePainterFitting)
{
    SmartPtr<Dialog> dialog(new Dialog(parseNode(R"(<Dialog width="100" height="100"/>)").get()));
    dialog->setPainter(memoryPainter().get());
    EXPECT_FLOAT_EQ(dialog->getWidth(), 102);
    EXPECT_FLOAT_EQ(dialog->getHeight(), 104);
    dialog->setWidth(50);
    // The asked width is kept apart from the fitted one: 50 leaves 18 between the corners, which
    // takes two tiles of 10 and makes 52.
    EXPECT_FLOAT_EQ(dialog->wantedWidth, 50);
    EXPECT_FLOAT_EQ(dialog->getWidth(), 52);
    dialog->setAutoEnlarge(false);
    dialog->setWidth(50);
    // With enlarging off the asked width is used as it is, even though it is no whole number of
    // tiles.
    EXPECT_FLOAT_EQ(dialog->getWidth(), 50);
    dialog->setPainter(nullptr);
    EXPECT_EQ(dialog->getPainter(), nullptr);
    EXPECT_TRUE(dialog->changed);
}

TEST(Dialog, PainterFromDataOrFromTheBlueprintsAndOnlyWhenItIsOne)
{
    SmartPtr<Dialog> inline_(new Dialog(
        parseNode(R"(<Dialog width="60" height="40" minwidth="70" minheight="20"><DialogPainter id="painter" name="painter" centercolor="5"/></Dialog>)")
            .get()));
    ASSERT_NE(inline_->getPainter(), nullptr);
    EXPECT_EQ(static_cast<DialogPainter*>(inline_->getPainter())->centreColour, 5);
    // The minimum sizes replace the plain ones here, and are not just a lower bound: 60 becomes
    // 70, but 40 also becomes 20. This painter has no pictures, so no fitting changes them
    // further.
    EXPECT_FLOAT_EQ(inline_->getWidth(), 70) << "the minimum sizes apply with a painter";
    EXPECT_FLOAT_EQ(inline_->getHeight(), 20);

    SmartPtr<Dialog> notAPainter(new Dialog(parseNode(R"(<Dialog width="60" height="40"><Sprite id="painter" name="painter"/></Dialog>)").get()));
    // The node has the right name but builds a Sprite, so it is not taken as a painter and the
    // dialog keeps the size from its data.
    EXPECT_EQ(notAPainter->getPainter(), nullptr);
    EXPECT_FLOAT_EQ(notAPainter->wantedWidth, 60);

    DataManager::createInstance();
    // A painterid is looked up among these blueprints, so the entry has to be there before the
    // dialog is built.
    DataManager::instance->getBlueprints()->add(parseNode(R"(<DialogPainter id="frame" name="frame" centeralpha="7"/>)").get());
    SmartPtr<Dialog> named(new Dialog(parseNode(R"(<Dialog painterid="frame"/>)").get()));
    SmartPtr<Dialog> unknown(new Dialog(parseNode(R"(<Dialog painterid="nothing"/>)").get()));
    // The manager goes before the checks: the painter must outlive it, and a failing assertion
    // cannot leave the instance behind for later tests.
    DataManager::destroyInstance();
    ASSERT_NE(named->getPainter(), nullptr);
    EXPECT_EQ(static_cast<DialogPainter*>(named->getPainter())->centreAlpha, 7);
    EXPECT_EQ(unknown->getPainter(), nullptr);
}

// Frame sizes from data that no picture can take are refused with a message.
class DialogBadSize : public ::testing::TestWithParam<guitest::RefusedValue> {};

TEST_P(DialogBadSize, IsRefusedAndNamed)
{
    const guitest::RefusedValue& c = GetParam();
    kv::test::DebugCapture debug;
    // Only the key under test gets the bad value. The other gets a good one equal to the plain
    // size, so 60 x 40 is the right result for each row.
    const bool width = std::string(c.key) == "minwidth";
    const std::string sizes = width ? std::string("minwidth=\"") + c.value + "\" minheight=\"40\""
                                    : std::string("minwidth=\"60\" minheight=\"") + c.value + "\"";
    // The painter is needed because the minimum sizes are applied together with one.
    const std::string xml = R"(<Dialog id="DLG" name="DLG" width="60" height="40" )" + sizes +
                            R"(><DialogPainter id="painter" name="painter"/></Dialog>)";
    // The second argument names the source of the node, which the message is then expected to
    // mention along with the dialog.
    SmartPtr<Dialog> dialog(new Dialog(parseNode(xml, "dialogs-under-test.xml").get()));
    debug.end();
    // A refused minimum leaves the plain width or height in force.
    EXPECT_FLOAT_EQ(dialog->getWidth(), 60);
    EXPECT_FLOAT_EQ(dialog->getHeight(), 40);
    guitest::expectRefusedOnce(debug, "Dialog 'DLG'", "dialogs-under-test.xml", c);
}

// The rows cover the ways a number can be unusable as a size: not a number, infinite, finite but
// far too large, and negative. The last argument gives each case its readable name.
INSTANTIATE_TEST_SUITE_P(Table, DialogBadSize,
                         ::testing::Values(guitest::RefusedValue{"NotANumber", "minwidth", "nan"},
                                           guitest::RefusedValue{"Endless", "minheight", "inf"},
                                           guitest::RefusedValue{"PastAnyPicture", "minwidth", "1e12"},
                                           guitest::RefusedValue{"Negative", "minheight", "-5"}),
                         guitest::refusedValueName);

TEST(Dialog, RemovingAComponentMarksItObsoleteAndTheDialogChanged)
{
    SmartPtr<Dialog> dialog(new Dialog(nullptr));
    auto* child = new Sprite(0, 0, 1, 1);
    dialog->addComponent(child, false);
    // Adding a component sets the flag too, so it is cleared here to make sure that the check
    // below sees the effect of the removal.
    dialog->changed = false;
    dialog->removeComponent(child);
    // The component can still be read after its removal, because removing marks it rather than
    // destroying it on the spot.
    EXPECT_TRUE(child->obsolete);
    EXPECT_TRUE(dialog->changed);
}

// The close handler is a plain function without a context argument, so it can only record into a
// global. The test clears it first.
std::vector<std::string> g_closed;
void recordClose(const std::string& name) { g_closed.push_back(name); }

TEST(Dialog, CloseByNameAsksTheSceneLayerWithTheNodeName)
{
    g_closed.clear();
    SmartPtr<Dialog> dialog(new Dialog(parseNode(R"(<Dialog id="options" name="options"/>)").get()));
    Dialog::closeByName(static_cast<BaseObject*>(static_cast<GameNode*>(dialog.get())), nullptr);
    EXPECT_TRUE(g_closed.empty()) << "no scene layer: nothing happens";
    setCloseDialogHandler(&recordClose);
    closeDialogCallback(static_cast<BaseObject*>(static_cast<GameNode*>(dialog.get())), nullptr);
    // A null node is passed over, which is why the list below holds the single entry from the call
    // before.
    Dialog::closeByName(nullptr, nullptr);
    // The handler is shared by the process, so it is taken out again before other tests run.
    setCloseDialogHandler(nullptr);
    EXPECT_EQ(g_closed, (std::vector<std::string>{"options"}));
}

TEST(Dialog, NameOfNodeAnswersEmptyForNullAndNonNodes)
{
    SmartPtr<Sprite> sprite(new Sprite(0, 0, 1, 1));
    sprite->name = "logo";
    // A property node is an object but not a scene node, so it has no node name to give.
    SmartPtr<PropertyNode> notANode(new PropertyNode("x", ""));
    EXPECT_EQ(nameOfNode(sprite.get()), "logo");
    EXPECT_EQ(nameOfNode(nullptr), "");
    EXPECT_EQ(nameOfNode(notANode.get()), "");
    // The name is returned by reference, so the empty answer has to be a lasting object and not a
    // temporary. Comparing the addresses shows that both cases share it.
    EXPECT_EQ(&nameOfNode(nullptr), &nameOfNode(notANode.get())) << "one shared empty text";
}

} // namespace

namespace {

// Clicks pushed through the input handler, as the window delivers them.
class DialogInput : public ::testing::Test {
protected:
    // Sends the press and then the release at the same point, and runs one update before the test
    // looks at its counts. Only the message kind and the button argument differ between the two.
    void clickAt(float x, float y)
    {
        for (int kind : {QZ2::MessageType::LeftDown, QZ2::MessageType::LeftUp}) {
            Message message(new MouseMessageData(x, y, kind == QZ2::MessageType::LeftDown ? 1 : 0, false), kind);
            handler->handleMessage(&message);
        }
        handler->update(16);
    }
    // Must be declared before the handler, since members are initialised in order and the handler
    // is built from this root.
    SmartPtr<GameNode> root{new GameNode("root")};
    SmartPtr<InputHandler> handler{new InputHandler(root.get())};
};

TEST_F(DialogInput, AShownModalDialogCutsOffWhatLiesBelowAndFeedsItsComponents)
{
    Clicks below;
    // This button covers 0 to 100 both ways. The dialog covers 20 to 80, and its own button at
    // offset 10 covers 30 to 50. So (35, 35) lies on both buttons and (5, 5) on this one alone.
    auto* under = new Button(parseNode(R"(<Button x="0" y="0" width="100" height="100"/>)").get());
    under->object = &below;
    under->function = &Clicks::record;
    // Added before the dialog, so it is drawn first and lies below it.
    GameNode::addChild(under, root.get());
    auto* dialog = new Dialog(
        parseNode(R"(<Dialog x="20" y="20" width="60" height="60"><Vector id="components"><Button id="ok" name="ok" x="10" y="10" width="20" height="20"/></Vector></Dialog>)")
            .get());
    GameNode::addChild(dialog, root.get());
    Clicks ok;
    dialog->setComponentCallback("ok", &ok, &Clicks::record);

    clickAt(35, 35); // on the dialog's button before the dialog is shown
    clickAt(5, 5);   // beside the dialog, on the button below
    EXPECT_EQ(ok.count, 0);
    EXPECT_EQ(below.count, 0) << "the modal dialog cuts off everything drawn before it";

    dialog->show();
    clickAt(35, 35);
    EXPECT_EQ(ok.count, 1);
    dialog->hide();
    clickAt(35, 35);
    EXPECT_EQ(ok.count, 1);

    // hide() only cuts off the components; the dialog goes on blocking until it is invisible. The
    // final count of one also shows that the click at (35, 35) after hide() did not reach the
    // button below.
    dialog->setVisible(false);
    clickAt(5, 5);
    EXPECT_EQ(below.count, 1) << "a hidden dialog no longer blocks";
}

} // namespace
