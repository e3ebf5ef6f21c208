// Clickable objects: hover by the level's state, the press against the pixel mask,
// the click handed to the handler (the thief first), the held worker dragged, input
// only in a running level, the hover glow read back from the screen, and the idle
// cycle's draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/platform/Message.h"
#include "framework/render/Image.h"
#include "framework/scene/InputHandler.h"
#include "framework/scene/ModifierDelay.h"
#include "framework/scene/ModifierFrame.h"
#include "framework/scene/TaskRender.h"
#include "tests/framework/scene/SceneTestSupport.h"
#include "tests/game/objects/SiteTestSupport.h"
#include "tests/host/GlTestContext.h"

namespace {

using QZ2::SmartPtr;
using sitetest::Figure;
using sitetest::Prop;

// A w x h picture in memory; pixels left of `split` get `leftAlpha`, the rest are opaque.
SmartPtr<QZ2::Image> picture(int w, int h, int split = 0, uint32_t leftAlpha = 0)
{
    auto* data = new scenetest::MemoryImageData(w, h);
    // A `split` of 0 leaves no column to its left, so the default picture is opaque throughout.
    // `picture(16, 16, 8, 249)` gives columns 0 to 7 an alpha of 249 and columns 8 to 15 an alpha
    // of 255. The grey is the same in both halves, so a mask test can tell them apart by alpha
    // alone.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            data->pixels[size_t(y * w + x)] = (x < split ? leftAlpha << 24 : 0xFF000000u) | 0x00C8C8C8u;
    return SmartPtr<QZ2::Image>(new QZ2::Image(data, 1, 1));
}

// Returned by value, while the handlers take a pointer: a temporary has no address to take, so the
// tests keep the result in a named local first.
QZ2::MouseMessageData at(float x, float y) { return QZ2::MouseMessageData(x, y, 0, false); }

// Gives the tests a level that knows both women and one opaque 16 x 16 picture to share. The tests
// call the mouse handlers straight on an object, so what one call returns and records belongs to
// that object alone.
class ClickObjects : public sitetest::SiteTest {
protected:
    void SetUp() override
    {
        SiteTest::SetUp();
        image = picture(16, 16);
        lucy = add<sitetest::LucyFigure>();
        hannah = add<sitetest::HannahFigure>();
        level->lucyFigure = lucy;
        level->hannahFigure = hannah;
    }
    void TearDown() override
    {
        // gtest destroys the fixture object only after TearDown has returned, so without this line
        // the picture would outlast the site that the base takes down next.
        image = nullptr;
        SiteTest::TearDown();
    }
    // A member such as `image` cannot be a default argument, so nullptr stands for it and is
    // resolved in the body. `T` picks the kind of prop, such as a hole or an item, and must be
    // constructible from a position and a picture.
    template <class T = Prop>
    T* prop(float x, float y, QZ2::Image* picture = nullptr)
    {
        return add<T>(x, y, picture ? picture : image.get());
    }

    SmartPtr<QZ2::Image> image;
    // Plain pointers to figures added to the site in SetUp. The fixture does not delete them, so
    // they are good only while the site stands.
    Figure* lucy = nullptr;
    Figure* hannah = nullptr;
};

TEST_F(ClickObjects, BuiltWithTheirInputPartsAndAThresholdOf250)
{
    const SmartPtr<QZ2::PropertyNode> node(new QZ2::PropertyNode("THING", "ClickObject"));
    // The node asks for 3, yet the loop below expects 250 of both objects: this property must not
    // reach `threshold`. The press test further down depends on 250, with pixels of alpha 249.
    node->add(new QZ2::PropertyValue("hitmaskthreshold", "Int", "3"));
    SmartPtr<ClickObject> fromNode(new ClickObject(node.get()));
    SmartPtr<ClickObject> placed(new ClickObject(5, 6, image.get()));
    for (ClickObject* object : {fromNode.get(), placed.get()}) {
        EXPECT_EQ(object->threshold, 250);
        EXPECT_TRUE(object->enabled);
        EXPECT_TRUE(object->recurseChildren);
        EXPECT_FALSE(object->exclusive);
        EXPECT_EQ(object->function, nullptr);
        EXPECT_EQ(object->state, 0);
        // The cast is part of the check. An interface base may lie at another address than the
        // whole object, and the query has to answer with the interface's own pointer.
        EXPECT_EQ(object->queryInterface(QZ2::iInputListener::staticTypeRecord()),
                  static_cast<QZ2::iInputListener*>(object));
    }
    EXPECT_EQ(placed->getImage(), image.get());
    EXPECT_FLOAT_EQ(placed->getX(), 5);
    EXPECT_EQ(placed->getOrderTarget(), placed.get());
    EXPECT_EQ(placed->getItemCategory(), -1);
    EXPECT_EQ(placed->getIdleFrameDirection(), 2);
}

TEST_F(ClickObjects, ANewPictureDropsTheCachedMaskOfAGlowingObject)
{
    const SmartPtr<QZ2::Image> other = picture(16, 16, 16, 0); // all clear
    for (bool glows : {true, false}) {
        SCOPED_TRACE(glows);
        Prop* thing = prop(0, 0);
        thing->glows = glows;
        // The first hit test is what builds the mask. Without it nothing would be cached, and the
        // check after `setImage` could not tell a dropped mask from one that never existed.
        EXPECT_TRUE(thing->hitTestMask(QZ2::PointF(4, 4)));
        ASSERT_NE(thing->mask.get(), nullptr);
        thing->setImage(other.get());
        // With `glows` true the mask is gone, so the next hit test reads the new picture, which is
        // clear at (4, 4), and misses. With `glows` false the mask of the first, opaque picture
        // stays in use and the same point still hits.
        EXPECT_EQ(thing->mask.get() == nullptr, glows);
        EXPECT_EQ(thing->hitTestMask(QZ2::PointF(4, 4)), !glows) << "the mask of the picture shown";
    }
}

TEST_F(ClickObjects, HoverReactsInStatesSevenToFifteen)
{
    // The pairs 6 and 7, and 15 and 16, sit on either side of the two limits, so a limit moved by
    // one state fails here.
    const struct {
        int state;
        bool reacts;
    } cases[] = {{6, false}, {7, true}, {8, true}, {12, true}, {15, true}, {16, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        level->state = c.state;
        // A new prop for each case, so `highlights` starts empty and holds just this case's
        // entries.
        Prop* thing = prop(100, 100);
        auto inside = at(105, 105);
        auto outside = at(150, 105);
        // The level's counter runs on through the cases, so each one compares with the value
        // before its own moves.
        const int requests = level->hoverRequests;
        EXPECT_EQ(thing->onMouseMove(&inside), c.reacts);
        // The picture spans x from 100 to 115, so 150 is off it. Leaving returns false even in a
        // state that reacts; the reaction shows in `highlights`, which gets a false after the
        // true. In a state that does not react neither move leaves an entry.
        EXPECT_EQ(thing->onMouseMove(&outside), false);
        // The parentheses round the braced list are needed: the preprocessor would otherwise split
        // the macro's arguments at the comma inside the braces.
        EXPECT_EQ(thing->highlights, c.reacts ? (std::vector<bool>{true, false}) : std::vector<bool>{});
        EXPECT_EQ(level->hoverRequests - requests, c.reacts ? 1 : 0);
    }
    Prop* still = prop(200, 200);
    still->hoverable = false;
    auto over = at(205, 205);
    EXPECT_FALSE(still->onMouseMove(&over));
    EXPECT_TRUE(still->highlights.empty());
}

TEST_F(ClickObjects, AHoveredItemTurnsOffTheOtherItemsOfItsTable)
{
    auto* table = add<QZ2::GameNode>("TABLE_HANNAH");
    auto* first = new sitetest::ItemProp(0, 0, image.get());
    auto* second = new sitetest::ItemProp(100, 0, image.get());
    auto* notAnItem = new Prop(200, 0, image.get());
    // A braced list in a range-for needs one element type, hence the casts to Prop. All three
    // become children of the same table, because the hovered item acts on its neighbours there;
    // the plain Prop is among them to show that it is passed over.
    for (Prop* p : {static_cast<Prop*>(first), static_cast<Prop*>(second), notAnItem})
        QZ2::GameNode::addChild(p, table);
    first->item = true;
    auto over = at(5, 5);
    EXPECT_TRUE(first->onMouseMove(&over));
    // Each list holds one entry: the hovered item is turned on once, and its neighbour gets an
    // explicit false although it was not lit before.
    EXPECT_EQ(first->highlights, std::vector<bool>{true});
    EXPECT_EQ(second->highlights, std::vector<bool>{false});
    EXPECT_TRUE(notAnItem->highlights.empty());
}

TEST_F(ClickObjects, TheHeldWorkerFollowsAnyMoveWhileNotPaused)
{
    Figure* worker = add<sitetest::WorkerFigure>();
    worker->setImage(picture(10, 20).get());
    level->held = worker;
    Prop* still = prop(0, 0);
    // This prop takes no hover of its own, which shows that the dragging does not depend on the
    // object that receives the move.
    still->hoverable = false;
    auto move = at(200, 300);
    EXPECT_FALSE(still->onMouseMove(&move));
    // The picture is centred on the mouse: x is 200 less half the width of 10, so 195. Since y is
    // the figure's lower edge, it is 300 plus half the height of 20, so 310.
    EXPECT_FLOAT_EQ(worker->getX(), 195);
    EXPECT_FLOAT_EQ(worker->getY(), 310);
    level->paused = true;
    auto again = at(400, 300);
    still->onMouseMove(&again);
    // Still 195 after a move to 400: in a paused level the worker stays where he was dropped off
    // last.
    EXPECT_FLOAT_EQ(worker->getX(), 195);
}

TEST_F(ClickObjects, APressNeedsAnOpaquePixelButTheReleaseOnlyTheShape)
{
    // The left half is just below the threshold.
    const SmartPtr<QZ2::Image> halfClear = picture(16, 16, 8, 249);
    auto* hole = prop<sitetest::HoleProp>(100, 100, halfClear.get());
    // With the hole's left edge at 100, x 102 falls on column 2 with alpha 249, one short of the
    // threshold of 250, x 110 on column 10 with alpha 255, and x 130 beyond the 16 columns.
    auto left = at(102, 105);
    auto right = at(110, 105);
    auto beside = at(130, 105);
    EXPECT_FALSE(hole->onMouseDown(&left));
    EXPECT_TRUE(hole->onMouseDown(&right));
    EXPECT_FALSE(hole->onMouseDown(&beside));
    EXPECT_FALSE(hole->onMouseUp(&beside));
    EXPECT_TRUE(hole->onMouseUp(&left)) << "the release is a click";
    // A single entry after three presses and two releases: a press sends nobody, even when it is
    // accepted, and neither does a release beside the shape. Only the release on the hole sends
    // Hannah.
    ASSERT_EQ(level->sent.size(), 1u);
    EXPECT_EQ(level->sent[0], std::make_pair(static_cast<KavrinCharacter*>(hannah), static_cast<ClickObject*>(hole)));
}

TEST_F(ClickObjects, TheThiefIsClickedFirstAndAnItemUnderHimToo)
{
    Figure* thief = add<sitetest::ThiefFigure>(50.0f, 50.0f);
    thief->setImage(image.get());
    thief->stunnable = true;
    level->thief = thief;
    // The thief, the item and the hole share one spot, so a release there concerns the thief as
    // well as the object whose handler is called.
    auto* item = prop<sitetest::ItemProp>(50, 50);
    item->item = true;
    item->holder = hannah;
    auto* hole = prop<sitetest::HoleProp>(50, 50);
    auto over = at(55, 55);

    // One release does two things: it stuns the thief and goes on to the item, whose own true is
    // what comes back. The item is already in Hannah's hands through `holder`.
    EXPECT_TRUE(item->onMouseUp(&over)) << "the item's own answer";
    EXPECT_EQ(thief->stuns, 1);
    EXPECT_EQ(item->pickUps, 1);

    // With no character selected there is nobody to send to the hole, so the release returns false
    // and `sent` stays empty, but the thief is still stunned.
    handler->selectedCharacter = nullptr;
    EXPECT_FALSE(hole->onMouseUp(&over)) << "only the thief is handed over";
    EXPECT_EQ(thief->stuns, 2);
    EXPECT_TRUE(level->sent.empty());

    EXPECT_FALSE(thief->onMouseUp(&over));
    // Three and not four: when the object released on is the thief himself, the step that serves
    // him first must not add a second stun to his own.
    EXPECT_EQ(thief->stuns, 3) << "clicked once as himself";
}

TEST_F(ClickObjects, NoInputOutsideARunningLevel)
{
    auto* hole = prop<sitetest::HoleProp>(100, 100);
    auto over = at(105, 105);
    const SmartPtr<QZ2::PropertyNode> node(new QZ2::PropertyNode("MENU", "SceneKavrin"));
    const SmartPtr<SceneKavrin> other(new SceneKavrin(node.get()));
    const struct {
        const char* what;
        std::function<void()> arrange;
        // A pause and a foreign scene differ here: both stop press and release, but in a paused
        // level a move still gets its hover reaction.
        bool movesReact;
    } cases[] = {
        {"another scene is current (or a transition)", [&] { manager->currentScene = other.get(); }, false},
        {"the level is paused", [&] { level->paused = true; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Run inside the loop rather than when the table is built, so just one obstacle is in
        // place while the handlers are tried.
        c.arrange();
        EXPECT_FALSE(hole->onMouseDown(&over));
        EXPECT_FALSE(hole->onMouseUp(&over));
        EXPECT_EQ(hole->onMouseMove(&over), c.movesReact);
        EXPECT_TRUE(level->sent.empty());
        // Both are put back whichever was changed, so the next case departs from a running level
        // in one thing only.
        manager->currentScene = level.get();
        level->paused = false;
    }
}

// --- the hover glow ---------------------------------------------------------------------------

class HoverGlow : public sitetest::SiteTest {
protected:
    void SetUp() override
    {
        SiteTest::SetUp();
        KV_REQUIRE_GL();
        // The renderer gets the size of the test context, and `drawnAt` finds its pixel with the
        // same `kWidth`. If the two differed, it would read from the wrong place.
        services = std::make_unique<kv::test::RenderServices>(false, kv::gpu::RecordingOptions{},
                                                              kv::test::GlTestContext::kWidth,
                                                              kv::test::GlTestContext::kHeight);
        // A fatal failure here makes gtest skip the test body but still run TearDown, which
        // therefore has to cope with an `input` that was not made yet.
        ASSERT_EQ(services->code, 0);
        input = new QZ2::InputHandler(root);
        QZ2::InputHandler::instance = input.get();
    }
    void TearDown() override
    {
        QZ2::InputHandler::instance = nullptr;
        input = nullptr;
        // The tree and its pictures go before `services.reset()`, since the pictures were created
        // by that object's renderer.
        root = nullptr;
        SiteTest::TearDown();
        services.reset();
    }

    // The colour drawn at (x, y) with the mouse at (mouseX, mouseY).
    uint32_t drawnAt(int x, int y, float mouseX, float mouseY)
    {
        // The position is written straight into the input handler and no move message is sent, so
        // the glow has to come from what the drawing code reads there, not from a stored
        // highlight.
        input->mouseX = mouseX;
        input->mouseY = mouseY;
        QZ2::Graphics& g = *services->renderer->screenGraphics;
        g.begin();
        g.reset();
        // The screen is cleared before each drawing, so a glow left by an earlier call cannot show
        // in this one.
        g.setColor(0);
        g.clear();
        QZ2::TaskRender::renderTree(root.get(), g, &QZ2::TaskRender::isDrawn, &QZ2::TaskRender::drawNode);
        g.end();
        auto back = services->gpuDevice().getBackBuffer();
        // The normal result is masked to 24 bits, so this value with its top byte set cannot be
        // taken for a colour that was drawn.
        if (!back)
            return 0xDEADBEEF;
        const auto pixels = kv::test::readPixels(services->gpuDevice(), *back);
        return pixels[size_t(y * kv::test::GlTestContext::kWidth + x)] & 0xFFFFFFu;
    }

    SmartPtr<QZ2::Image> greyPicture()
    {
        SmartPtr<QZ2::Image> image(services->renderer->createImage(16, 16));
        QZ2::ImageData* data = image->getFirstFrame()->imageData.get();
        if (data->lock(false)) {
            auto* bytes = static_cast<unsigned char*>(data->getBits());
            for (int y = 0; y < 16; ++y) {
                // `pitch` is the length of a row in bytes and may exceed 16 times 4, so the row's
                // start is found in bytes and cast to pixels only afterwards.
                auto* row = reinterpret_cast<uint32_t*>(bytes + y * data->pitch);
                for (int x = 0; x < 16; ++x)
                    row[x] = 0xFFC8C8C8u;
            }
            data->unlock();
        }
        return image;
    }

    // A figure on the ground: a 16 x 16 picture, clear but for a shirt of `shirt`
    // (0xRRGGBB) from 4 to 12 across and down, and a 40 x 40 ground of `ground` under it.
    SmartPtr<QZ2::Image> filledPicture(int w, int h, uint32_t argb)
    {
        // The colour includes its alpha: 0 yields a clear picture, and a caller who wants solid
        // ground has to set the top byte, as the rim test does.
        SmartPtr<QZ2::Image> image(services->renderer->createImage(w, h));
        QZ2::ImageData* data = image->getFirstFrame()->imageData.get();
        if (data->lock(false)) {
            auto* bytes = static_cast<unsigned char*>(data->getBits());
            for (int y = 0; y < h; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(bytes + y * data->pitch);
                for (int x = 0; x < w; ++x)
                    row[x] = argb;
            }
            data->unlock();
        }
        return image;
    }
    SmartPtr<QZ2::Image> figurePicture(uint32_t shirt)
    {
        // Starts from a clear picture and fills rows and columns 4 to 11 only. The four clear
        // pixels left on each side leave room for a rim inside the picture.
        SmartPtr<QZ2::Image> image = filledPicture(16, 16, 0);
        QZ2::ImageData* data = image->getFirstFrame()->imageData.get();
        if (data->lock(false)) {
            auto* bytes = static_cast<unsigned char*>(data->getBits());
            for (int y = 4; y < 12; ++y)
                for (int x = 4; x < 12; ++x)
                    reinterpret_cast<uint32_t*>(bytes + y * data->pitch)[x] = 0xFF000000u | shirt;
            data->unlock();
        }
        return image;
    }

    std::unique_ptr<kv::test::RenderServices> services;
    // Made with the fixture object, so a test can add props at once. The rim test replaces it for
    // every pair of colours.
    SmartPtr<QZ2::GameNode> root{new QZ2::GameNode("root")};
    SmartPtr<QZ2::InputHandler> input;
};

TEST_F(HoverGlow, TheGlowShowsOnlyWhilePlayingUnderTheMouse)
{
    const SmartPtr<QZ2::Image> grey = greyPicture();
    auto* thing = new Prop(20, 20, grey.get());
    QZ2::GameNode::addChild(thing, root.get());
    thing->glows = true;
    // The prop covers 20 to 35 both ways. The pixel read at (28, 28) is inside it, while the mouse
    // at (500, 500) is not, so this is the bare colour that later drawings are compared with.
    const uint32_t plain = drawnAt(28, 28, 500, 500);
    EXPECT_EQ(plain, 0xC8C8C8u);
    const uint32_t lit = drawnAt(28, 28, 25, 25);
    // The tint is added to the grey: red must reach at least 200 + 48 = 248 and green 200 + 32 =
    // 232, while blue stays at exactly 200.
    EXPECT_GE((lit >> 16) & 0xFF, 0xC8u + 0x30u) << std::hex << lit;
    EXPECT_GE((lit >> 8) & 0xFF, 0xC8u + 0x20u) << std::hex << lit;
    EXPECT_EQ(lit & 0xFF, 0xC8u) << "no blue in the tint";

    const struct {
        const char* what;
        std::function<void()> arrange;
    } none[] = {
        {"time up", [&] { level->state = LevelSite::StateTimeUp; }},
        {"paused", [&] { level->paused = true; }},
        {"not a level's name", [&] { currentSceneName = "SCENE_MAP"; }},
        {"the tutorial holds it back", [&] { level->tutorialRefuses = thing; }},
        {"it does not glow", [&] { thing->glows = false; }},
    };
    for (const auto& c : none) {
        SCOPED_TRACE(c.what);
        c.arrange();
        EXPECT_EQ(drawnAt(28, 28, 25, 25), plain);
        // Each case spoils one condition, and all of them are restored here, so every case starts
        // from a prop that would glow.
        level->state = LevelSite::StatePlaying;
        level->paused = false;
        currentSceneName = "LEVEL1_1";
        level->tutorialRefuses = nullptr;
        thing->glows = true;
    }
    EXPECT_EQ(drawnAt(28, 28, 25, 25), lit) << "the former colour and blend mode are restored";
}

// A figure's glow is a rim round his outline, light inside and ink outside, so it reads
// whatever his shirt (a tint alone hardly changes a bright yellow one) and on pale and
// dark ground alike.
TEST_F(HoverGlow, AFiguresGlowIsARimThatReadsOnEveryShirtAndGround)
{
    // Relative luminance, from 0 for black to 1 for white. `channel` keeps the low 8 bits of what
    // it is given, so the shifted colours need no mask of their own.
    const auto lum = [](uint32_t rgb) {
        const auto channel = [](uint32_t v) {
            const double c = double(v & 0xFF) / 255.0;
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(rgb >> 16) + 0.7152 * channel(rgb >> 8) + 0.0722 * channel(rgb);
    };
    // The order of the two colours does not matter. The ratio runs from 1 for equal luminance to
    // 1.05 / 0.05 = 21 for black and white, and the added 0.05 keeps black from dividing by zero.
    const auto contrast = [&lum](uint32_t a, uint32_t b) {
        const double la = lum(a), lb = lum(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    // The shirts of the diggers, pickers, cook and bosses; the grounds of Greece, Egypt,
    // Atlantis and a dark one.
    const uint32_t shirts[] = {0xD9A441, 0x5BAA4A, 0xE0492E, 0x5C7C99, 0xFFF6E4};
    const uint32_t grounds[] = {0xE8E4DC, 0xE3C58F, 0xB9CBD3, 0x4A3A2A};
    for (uint32_t ground : grounds) {
        const SmartPtr<QZ2::Image> floor = filledPicture(40, 40, 0xFF000000u | ground);
        for (uint32_t shirt : shirts) {
            SCOPED_TRACE(::testing::Message() << std::hex << "shirt " << shirt << " on " << ground);
            // A new tree for each pair, so the figures and floors of earlier pairs are not drawn
            // under or over this one.
            root = new QZ2::GameNode("root");
            QZ2::GameNode::addChild(new QZ2::Sprite(8, 8, floor.get()), root.get());
            const SmartPtr<QZ2::Image> figure = figurePicture(shirt);
            auto* thing = new Prop(20, 20, figure.get());
            QZ2::GameNode::addChild(thing, root.get());
            thing->glows = thing->rim = true;
            // The shirt spans 24-31; the ground right beside it, then 3 px out.
            EXPECT_EQ(drawnAt(33, 28, 500, 500), ground) << "no rim without the glow";
            // The shirt ends at column 31, so 33 is two pixels out and 34 three. The mouse at (25,
            // 25) is on column 5, row 5 of the picture, which is on the shirt.
            const uint32_t inner = drawnAt(33, 28, 25, 25);
            const uint32_t outer = drawnAt(34, 28, 25, 25);
            EXPECT_GE(contrast(inner, outer), 4.5) << std::hex << inner << " beside " << outer;
            // One of the two tones is enough against the ground: the light one carries the rim on
            // dark ground, the dark one on pale ground.
            EXPECT_GE(std::max(contrast(inner, ground), contrast(outer, ground)), 3.0)
                << std::hex << inner << ", " << outer << " on " << ground;
            EXPECT_EQ(drawnAt(37, 28, 25, 25), ground) << "the rim is narrow";
        }
    }
}

// --- idle ---------------------------------------------------------------------------------------

class Idle : public sitetest::SiteTest {
protected:
    void SetUp() override
    {
        SiteTest::SetUp();
        // The two delay ranges do not overlap, so a delay tells by itself whether the blink or the
        // plain idle range was used.
        constants->setInt("TIME_BLINK_ANIMATION_MIN", 100);
        constants->setInt("TIME_BLINK_ANIMATION_MAX", 200);
        constants->setInt("TIME_IDLE_ANIMATION_MIN", 300);
        constants->setInt("TIME_IDLE_ANIMATION_MAX", 400);
        constants->setInt("IDLE_IMPATIENT_NUM_LOOPS_MAX", 3);
        constants->setInt("IDLE_FRAMESPEED", 10);
    }
    // The delay and the frame animation of the running idle chain.
    static std::pair<QZ2::ModifierDelay*, QZ2::ModifierFrame*> chain(ClickObject* object)
    {
        // The chain is nested: the container's first child is the delay, and the frame animation
        // is a child of the delay. The result is two nulls without a running delay, and a delay
        // with null when no frame animation hangs below it.
        QZ2::Modifier* delay = object->idleModifier ? object->idleModifier->firstChild : nullptr;
        if (!delay || !delay->isKindOf(QZ2::types::ModifierDelay))
            return {nullptr, nullptr};
        for (QZ2::Modifier* m = delay->firstChild; m; m = m->nextSibling)
            if (m->isKindOf(QZ2::types::ModifierFrame))
                return {static_cast<QZ2::ModifierDelay*>(delay), static_cast<QZ2::ModifierFrame*>(m)};
        return {static_cast<QZ2::ModifierDelay*>(delay), nullptr};
    }
};

TEST_F(Idle, DrawsTheDelayThenTheLoopCountOnlyWhenItCanVary)
{
    QZ2::Rand mirror(1234, 0); // the shared generator's twin
    const SmartPtr<QZ2::Image> frames = scenetest::imageOf(8, 8, 3);
    Prop* blinker = add<Prop>(0.0f, 0.0f, frames.get());
    blinker->blinks = true;
    Prop* idler = add<Prop>(0.0f, 0.0f, frames.get());
    std::set<int> passes;
    // The twin must make the same draws in the same order as the two props: delay and loops for
    // the blinker, then the delay alone for the idler. One draw too many or too few shifts every
    // later value, so a mismatch soon shows.
    for (int round = 0; round < 30; ++round) {
        blinker->startIdleAnimation();
        const int delay = mirror.nextInt(100, 200);
        // The upper bound is not drawn, so a maximum of 3 loops gives 1, 2 or 3, and doubled for
        // the way back 2, 4 or 6, the set expected after the rounds.
        const int loops = mirror.nextInt(1, 4);
        auto [blinkDelay, blinkFrames] = chain(blinker);
        ASSERT_NE(blinkFrames, nullptr);
        EXPECT_EQ(blinkDelay->remaining, delay);
        EXPECT_EQ(blinkFrames->loopCount, 2 * loops) << "ping-pong doubles the loops";
        EXPECT_EQ(blinkFrames->frameTime, 10);
        passes.insert(blinkFrames->loopCount);

        idler->startIdleAnimation();
        const int idleDelay = mirror.nextInt(300, 400);
        auto [plainDelay, plainFrames] = chain(idler);
        ASSERT_NE(plainFrames, nullptr);
        EXPECT_EQ(plainDelay->remaining, idleDelay);
        EXPECT_EQ(plainFrames->loopCount, 2) << "one ping-pong loop";
    }
    EXPECT_EQ(passes, (std::set<int>{2, 4, 6}));

    // An empty range still draws once; no loops still plays one.
    constants->setInt("TIME_BLINK_ANIMATION_MAX", 100);
    // With a maximum of 0 the loop count cannot vary and must not be drawn, so the twin draws just
    // once for the blinker, for its delay. The idler's delay at the end matches only if that is
    // so.
    constants->setInt("IDLE_IMPATIENT_NUM_LOOPS_MAX", 0);
    constants->setInt("IDLE_FRAMESPEED", -5);
    blinker->startIdleAnimation();
    mirror.nextInt(100, 100);
    auto [emptyDelay, oneLoop] = chain(blinker);
    ASSERT_NE(oneLoop, nullptr);
    EXPECT_EQ(emptyDelay->remaining, 100);
    EXPECT_EQ(oneLoop->loopCount, 2);
    // A speed of -5 must not reach the animation as it is; a frame lasts at least 1 ms.
    EXPECT_GE(oneLoop->frameTime, 1);
    idler->startIdleAnimation();
    auto [alignedDelay, unused] = chain(idler);
    EXPECT_EQ(alignedDelay->remaining, mirror.nextInt(300, 400)) << "later draws stay aligned";
}

TEST_F(Idle, NoDelayAndASingleFrameStillLeaveTheTick)
{
    constants->setInt("TIME_IDLE_ANIMATION_MIN", 0);
    constants->setInt("TIME_IDLE_ANIMATION_MAX", 0);
    const SmartPtr<QZ2::Image> still = scenetest::imageOf(8, 8, 1);
    Prop* idler = add<Prop>(0.0f, 0.0f, still.get());
    idler->startIdleAnimation();
    auto [delay, frames] = chain(idler);
    ASSERT_NE(delay, nullptr);
    EXPECT_EQ(delay->remaining, 1) << "a pass waits at least 1 ms";
    tick(10); // used to restart the pass within this tick for ever
    // A pass of at least 1 ms fits ten times at most into the tick of 10 ms, and each pass leaves
    // two looks, on and off, hence the bound of 20.
    EXPECT_LE(idler->idleLooks.size(), 20u);
}

TEST_F(Idle, TheCycleShowsTheIdleLookThenStartsAgain)
{
    const SmartPtr<QZ2::Image> frames = scenetest::imageOf(8, 8, 3);
    Prop* idler = add<Prop>(0.0f, 0.0f, frames.get());
    idler->startIdleAnimation();
    // Held by a smart pointer for two reasons: `removed` can still be read once the prop has let
    // go of the chain, and a new chain cannot come to lie at the same address and pass for the old
    // one.
    const SmartPtr<QZ2::Modifier> first = idler->idleModifier;
    ASSERT_NE(first.get(), nullptr);
    // The delay is drawn below 400 ms, so this many steps are enough for the idle look to come on.
    for (int elapsed = 0; elapsed < 400 && idler->idleLooks.empty(); elapsed += 10)
        tick(10);
    EXPECT_EQ(idler->idleLooks, std::vector<bool>{true});
    for (int elapsed = 0; elapsed < 1000 && idler->idleLooks.size() < 2; elapsed += 10)
        tick(10);
    EXPECT_EQ(idler->idleLooks, (std::vector<bool>{true, false}));
    EXPECT_EQ(idler->getFrameIndex(), 0);
    ASSERT_NE(idler->idleModifier.get(), nullptr);
    EXPECT_NE(idler->idleModifier.get(), first.get()) << "a fresh chain";
    EXPECT_TRUE(first->removed);

    // A reset leaves the prop with an empty container already in place, ready for a caller to
    // fill. It is the same object that `idleModifier` then points to.
    QZ2::ModifierContainer* fresh = idler->resetIdleModifier();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->firstChild, nullptr);
    EXPECT_TRUE(fresh->removeWhenEmpty);
    EXPECT_EQ(idler->idleModifier.get(), fresh);
}

} // namespace
