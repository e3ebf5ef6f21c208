// The request balloon of a dig hole: which icons it shows, where, and on which
// balloon picture.
#include <gtest/gtest.h>

#include <string>

#include "CampFixture.h"
#include "framework/core/BasicProperties.h"
#include "framework/scene/Sprite.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinReqBalloon.h"

namespace {

using QZ2::SmartPtr;

// Checks how showRequests turns two request codes into a return value, a balloon picture, a move
// of the balloon and the state of two icons. The fixture first fills the constants, then builds a
// camp and takes the balloon of one of its holes, and the tests read expected positions back from
// the same constants. Icon 0 belongs to the first code and icon 1 to the second, in every test.
// What a call leaves in iconShown is what setVisibleWithIcons later goes by.
class Balloon : public kv::test::CampTest {
protected:
    void SetUp() override
    {
        // Has to come first: constants() dereferences the BasicProperties instance without a
        // check.
        CampTest::SetUp();
        // Every position constant gets its own value, so a wrong key shows.
        int value = 3;
        // X and Y take consecutive numbers, eight per place: SHOVEL_ONEP is (3, 4),
        // SHOVEL_TWOP_LEFT (5, 6), PICK_ONEP (11, 12), and WATER_TWOP_CENTER ends the run at (81,
        // 82).
        for (const char* place : {"SHOVEL", "PICK", "LUCY", "SIFTER", "BRUSH", "BOTTLE", "MEDICINE", "APPLE",
                                  "SANDWICH", "WATER"}) {
            for (const char* layout : {"ONEP", "TWOP_LEFT", "TWOP_RIGHT", "TWOP_CENTER"}) {
                const std::string key = std::string("DIGGER_REQBALLOON_REQ_") + place + "_" + layout;
                constants().setInt(key + "_X", value++);
                constants().setInt(key + "_Y", value++);
            }
        }
        // The count runs on from 83, with Y negated so that swapped axes or a lost sign show too:
        // HOLE_REQBALLOON is (85, -86).
        for (const char* offset : {"LUCY_REQBALLOON_LARGE", "HOLE_REQBALLOON", "DIGGER_REQBALLOON_TWOP",
                                   "DIGGER_REQBALLOON_LEFT_ONEP", "DIGGER_REQBALLOON_RIGHT_ONEP"}) {
            constants().setInt(std::string(offset) + "_X", value++);
            constants().setInt(std::string(offset) + "_Y", -(value++));
        }
        level = makeCamp();
        // A plain pointer that doesn't keep the balloon alive; TearDown clears it before letting
        // go of the level.
        balloon = level->getHole(1, false)->balloon.get();
        ASSERT_NE(balloon, nullptr);
    }

    void TearDown() override
    {
        balloon = nullptr;
        level = nullptr;
        CampTest::TearDown();
    }

    static QZ2::BasicProperties& constants() { return *QZ2::BasicProperties::instance; }
    static int constant(const std::string& key) { return constants().getInt(key); }
    // Tests compare the returned pointers, so they rely on the same name giving the same Image
    // object each time.
    QZ2::Image* image(const std::string& name) const { return resources->getImage(name, "kavrin"); }

    SmartPtr<SceneGame> level;
    KavrinReqBalloon* balloon = nullptr;
};

TEST_F(Balloon, SetHoleMakesTwoHiddenIconsOnTheBalloon)
{
    KavrinHole* hole = level->getHole(1, false);
    EXPECT_EQ(balloon->getOwner(), hole);
    const SmartPtr<KavrinReqBalloon> fresh(new KavrinReqBalloon(0.0f, 0.0f, image("REQ_SPEECH_HOLE")));
    fresh->setHole(hole);
    EXPECT_EQ(fresh->getOwner(), hole);
    for (const SmartPtr<QZ2::Sprite>& icon : fresh->icons) {
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->parent, fresh.get());
        EXPECT_FALSE(icon->visible);
        // Before any request both icons wait at the sifter's one-icon place, x = 27, with the
        // ITEM_ picture and not the REQ_SIFTER one that showRequests sets.
        EXPECT_EQ(icon->getX(), constant("DIGGER_REQBALLOON_REQ_SIFTER_ONEP_X"));
        EXPECT_EQ(icon->getImage(), image("ITEM_SIFTER"));
    }
    EXPECT_FALSE(fresh->visible);
    EXPECT_TRUE(fresh->isRequestBalloon());
    EXPECT_TRUE(fresh->isHoverable());
}

TEST_F(Balloon, RequestsPickIconsPlacesAndPicture)
{
    struct Icon {
        const char* image; // null: hidden
        const char* place;
    };
    struct Case {
        int r1, r2;
        // Expected both as the return value of showRequests and as the balloon's visibility.
        bool shown;
        const char* picture;
        const char* offset; // null: no move
        Icon icons[2];
    };
    // With two icons the first takes the TWOP_LEFT place and the second TWOP_RIGHT; a lone icon
    // takes ONEP in whichever slot it sits. The last two rows stay hidden, yet their balloon
    // picture is still checked, and {0, 0} is still moved.
    const Case cases[] = {
        {1, 0, true, "REQ_SPEECH_HOLE", "HOLE_REQBALLOON", {{"REQ_SHOVEL", "SHOVEL_ONEP"}, {nullptr, nullptr}}},
        {2, 0, true, "REQ_SPEECH_HOLE", "HOLE_REQBALLOON", {{"REQ_PICK", "PICK_ONEP"}, {nullptr, nullptr}}},
        {0, 102, true, "REQ_SPEECH_RIGHT_1P", "DIGGER_REQBALLOON_RIGHT_ONEP",
         {{nullptr, nullptr}, {"REQ_CANTEEN", "WATER_ONEP"}}},
        {101, 10, true, "REQ_SPEECH_2P", "DIGGER_REQBALLOON_TWOP",
         {{"REQ_SANDWICH", "SANDWICH_TWOP_LEFT"}, {"REQ_MEDICINE", "MEDICINE_TWOP_RIGHT"}}},
        {4, 5, true, "REQ_SPEECH_LUCY_2ITEM", "LUCY_REQBALLOON_LARGE",
         {{"REQ_SIFTER", "SIFTER_TWOP_LEFT"}, {"REQ_BRUSH", "BRUSH_TWOP_RIGHT"}}},
        {4, 0, true, "REQ_SPEECH_LEFT_1P", "DIGGER_REQBALLOON_LEFT_ONEP", {{"REQ_SIFTER", "SIFTER_ONEP"}, {nullptr, nullptr}}},
        {0, 7, true, "REQ_SPEECH_LEFT_1P", "DIGGER_REQBALLOON_LEFT_ONEP", {{nullptr, nullptr}, {"REQ_BOTTLE", "BOTTLE_ONEP"}}},
        {100, 0, true, "REQ_SPEECH_LEFT_1P", "DIGGER_REQBALLOON_LEFT_ONEP", {{"REQ_APPLE", "APPLE_ONEP"}, {nullptr, nullptr}}},
        {3, 0, false, "REQ_LUCY", nullptr, {{"REQ_LUCY", "LUCY_ONEP"}, {nullptr, nullptr}}},
        {0, 0, false, "REQ_SPEECH_RIGHT_1P", "DIGGER_REQBALLOON_RIGHT_ONEP", {{nullptr, nullptr}, {nullptr, nullptr}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.r1) + ", " + std::to_string(c.r2));
        // The offset is added to where the balloon stands, so each row starts afresh: {1, 0} ends
        // at (285, 14). Without this, {3, 0} would start from the (289, 10) left by the row before
        // it.
        balloon->setPosition(200.0f, 100.0f);
        EXPECT_EQ(balloon->showRequests(c.r1, c.r2), c.shown);
        EXPECT_EQ(balloon->visible, c.shown);
        EXPECT_EQ(balloon->getImage(), image(c.picture));
        const std::string offset = c.offset ? c.offset : "";
        EXPECT_EQ(balloon->getX(), 200.0f + (c.offset ? constant(offset + "_X") : 0));
        EXPECT_EQ(balloon->getY(), 100.0f + (c.offset ? constant(offset + "_Y") : 0));
        for (int i = 0; i < 2; ++i) {
            const Icon& expected = c.icons[i];
            EXPECT_EQ(balloon->iconShown[i], expected.image != nullptr) << "icon " << i;
            // iconShown tells whether the slot has a picture, visible whether it can be seen now.
            // For {3, 0} the first is true and the second false, as the balloon stays hidden.
            EXPECT_EQ(balloon->icons[i]->visible, c.shown && expected.image != nullptr) << "icon " << i;
            // A hidden slot has a null place, which must not reach the string concatenation below.
            if (!expected.image)
                continue;
            const std::string key = std::string("DIGGER_REQBALLOON_REQ_") + expected.place;
            EXPECT_EQ(balloon->icons[i]->getImage(), image(expected.image)) << "icon " << i;
            EXPECT_EQ(balloon->icons[i]->getX(), constant(key + "_X")) << "icon " << i;
            EXPECT_EQ(balloon->icons[i]->getY(), constant(key + "_Y")) << "icon " << i;
        }
    }
}

TEST_F(Balloon, UpgradedIconLooks)
{
    achieveUpgrade("shovel1", 7, 0);
    EXPECT_TRUE(balloon->showRequests(1, 0));
    EXPECT_EQ(balloon->icons[0]->getImage(), image("REQ_SHOVEL_UP1"));
    // Code 1 stays the same while the picture follows the upgrades achieved by the time of the
    // call; with both achieved, the second one's look wins.
    achieveUpgrade("shovel2", 7, 0);
    EXPECT_TRUE(balloon->showRequests(1, 0));
    EXPECT_EQ(balloon->icons[0]->getImage(), image("REQ_SHOVEL_UP2"));
}

TEST_F(Balloon, CodesWithoutIconHideTheirIcon)
{
    // Food and drink stand for their detail; an unknown code has no picture either:
    // the icon is hidden rather than showing the other request's picture again.
    for (const int code : {8, 9, 11, 55, 103, -4}) {
        SCOPED_TRACE(code);
        // The valid 100 in the first slot keeps the balloon shown, so the result is true although
        // the second code yields nothing.
        EXPECT_TRUE(balloon->showRequests(100, code));
        EXPECT_TRUE(balloon->iconShown[0]);
        EXPECT_FALSE(balloon->iconShown[1]);
        EXPECT_FALSE(balloon->icons[1]->visible);
        EXPECT_EQ(balloon->icons[0]->getImage(), image("REQ_APPLE"));
    }
}

TEST_F(Balloon, ShowingAgainShowsOnlyIconsWithARequest)
{
    EXPECT_TRUE(balloon->showRequests(0, 100));
    balloon->setVisibleWithIcons(false);
    EXPECT_FALSE(balloon->visible);
    EXPECT_FALSE(balloon->icons[1]->visible);
    // Hiding must not forget which slots are in use: iconShown is still {false, true} after (0,
    // 100), so only icon 1 comes back.
    balloon->setVisibleWithIcons(true);
    EXPECT_TRUE(balloon->visible);
    EXPECT_FALSE(balloon->icons[0]->visible);
    EXPECT_TRUE(balloon->icons[1]->visible);
}

} // namespace
