/*
 * Reports data files as faulty and checks where each report ends up: a Missable file becomes a
 * notice queued in Platform, while the first Essential one is kept as the fault whose text closes
 * the game. The faults, the marks and the notice queue are shared by the whole process, so the
 * fixture empties them before and after each test.
 */
#include "framework/core/DataFaults.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "framework/core/Platform.h"

namespace {

using namespace QZ2;

// Taking a notice removes it from the queue, so a second call returns only what was reported in
// between.
std::vector<Platform::Notice> takeNotices()
{
    std::vector<Platform::Notice> notices;
    while (Platform::hasUnshownNotice())
        notices.push_back(Platform::takeUnshownNotice());
    return notices;
}

class DataFaultsTest : public testing::Test {
protected:
    void SetUp() override
    {
        DataFaults::clear();
        takeNotices();
    }
    void TearDown() override
    {
        DataFaults::clear();
        takeNotices();
    }
};

// Reports are matched by file name alone: the third one gives another reason and still adds no
// notice. The thread is joined before the queue is read, so its report is certain to be in.
TEST_F(DataFaultsTest, AFileTheGameGoesOnWithoutIsToldOnceInTheWindow)
{
    DataFaults::report("sounds/ui/click.ogg", "File not found.", DataFaults::Need::Missable);
    DataFaults::report("sounds/ui/click.ogg", "File not found.", DataFaults::Need::Missable);
    // Reported from the loader's thread as well: still once.
    std::thread([] { DataFaults::report("sounds/ui/click.ogg", "Invalid format.", DataFaults::Need::Missable); }).join();
    const std::vector<Platform::Notice> notices = takeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].caption, DataFaults::kDamagedDataCaption);
    EXPECT_NE(notices[0].text.find("\"sounds/ui/click.ogg\""), std::string::npos) << notices[0].text;
    EXPECT_NE(notices[0].text.find("goes on without it"), std::string::npos) << notices[0].text;
    EXPECT_NE(notices[0].text.find("Reinstalling"), std::string::npos) << notices[0].text;
    EXPECT_FALSE(DataFaults::firstEssential());
}

TEST_F(DataFaultsTest, TheFirstFileTheGameCannotDoWithoutIsKeptForItsEndNotice)
{
    DataFaults::report("gui/button_play.png", "Invalid format.", DataFaults::Need::Essential);
    DataFaults::report("properties/dialogs.xml", "not found", DataFaults::Need::Essential);
    EXPECT_TRUE(takeNotices().empty()) << "the end notice is the application's, not a box among others";
    // The second Essential report does not replace the first, so the end notice names the button
    // image and not the dialogs file.
    const auto fault = DataFaults::firstEssential();
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->file, "gui/button_play.png");
    const std::string text = DataFaults::essentialText(*fault, {});
    EXPECT_NE(text.find("\"gui/button_play.png\""), std::string::npos) << text;
    EXPECT_NE(text.find("Invalid format."), std::string::npos) << text;
    EXPECT_NE(text.find("reinstall the game's data"), std::string::npos) << text;
}

// The notice ends the game: it says the progress is kept only when nothing is lost.
TEST_F(DataFaultsTest, TheEndNoticeSaysWhatTheEndingLoses)
{
    // The fault is built by hand, without a report, because essentialText works from its two
    // arguments. An empty losses string selects the "kept" wording; otherwise the string is put
    // unchanged after "lost:".
    const DataFaults::Fault fault{"cards/minigame_card_back_greece.png", "damaged"};
    const struct {
        std::string losses;
        std::string says;
        std::string never;
    } cases[] = {
        {"", "The game ends now; your progress so far is kept.", "lost"},
        {"today's dig", "The game ends now; not saved, and lost: today's dig.", "kept"},
        {"the high scores (cannot write in the folder /x)",
         "not saved, and lost: the high scores (cannot write in the folder /x).", "kept"},
    };
    // Each text is also searched for the opposite word, so a notice that claimed both "kept" and
    // "lost" would fail.
    for (const auto& c : cases) {
        const std::string text = DataFaults::essentialText(fault, c.losses);
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        EXPECT_EQ(text.find(c.never), std::string::npos) << text;
    }
}

// Having been told once must not hide the later, graver report: the same file still becomes the
// first essential fault. The single notice counted at the end comes from the Missable report, as
// the Essential one queues none.
TEST_F(DataFaultsTest, AFileToldAsMissableThatTurnsOutEssentialEndsTheGame)
{
    DataFaults::report("fonts/plain16.png", "File not found.", DataFaults::Need::Missable);
    EXPECT_FALSE(DataFaults::firstEssential());
    DataFaults::report("fonts/plain16.png", "File not found.", DataFaults::Need::Essential);
    ASSERT_TRUE(DataFaults::firstEssential());
    EXPECT_EQ(DataFaults::firstEssential()->file, "fonts/plain16.png");
    EXPECT_EQ(takeNotices().size(), 1u);
}

// Marks apply to one exact file name, so splash2 is unaffected by splash1, and clear() drops them
// along with the faults.
TEST_F(DataFaultsTest, MarkedFilesAreMissableUntilCleared)
{
    EXPECT_FALSE(DataFaults::isMarkedMissable("splash/splash1.png"));
    DataFaults::markMissable("splash/splash1.png");
    EXPECT_TRUE(DataFaults::isMarkedMissable("splash/splash1.png"));
    EXPECT_FALSE(DataFaults::isMarkedMissable("splash/splash2.png"));
    DataFaults::clear();
    EXPECT_FALSE(DataFaults::isMarkedMissable("splash/splash1.png"));
}

} // namespace
