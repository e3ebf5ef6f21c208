// A damaged data folder as a player meets it: a copy of the built data set with one
// file missing, empty, cut short or with spoilt bytes, for a sample of every kind of
// file the game reads (a button's picture, a sound, a tune, a font's description and
// its picture, the dialogs' and the days' data files), and the game itself played on
// it headless through the window's events by a player who answers every notice, makes
// a player, clicks Play where the button is and plays into the first day, then closes
// the window. The game either goes on and tells the file once in its window, or ends
// after a notice drawn without the data that names the file and says to reinstall
// the data, confirmed by a click on its OK; never a screen that ignores clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/support/FreshHome.h"
#include "tests/support/TestEnvironment.h"
#include "tools/common/DamageRun.h"

namespace {

namespace fs = std::filesystem;
using kvtools::Damage;
using kvtools::DamageOutcome;

struct Case {
    const char* file;
    bool essential;
};

// A sample of each kind: a picture, a sound, a tune, a font (description and its
// picture), the dialogs and the days.
const Case kCases[] = {
    {"gui/button_play.png", true},   {"sounds/ui/click.ogg", false},     {"music/menu.ogg", false},
    {"fonts/plain16_dark.xml", true}, {"properties/dialogs.xml", true}, {"properties/levels.xml", true},
};

const Damage kDamages[] = {Damage::Missing, Damage::Empty, Damage::CutShort, Damage::Corrupt};

class DamagedData : public testing::TestWithParam<std::tuple<Case, Damage>> {};

TEST_P(DamagedData, EndsWithANoticeOrGoesOnAndSaysSo)
{
    const auto [sample, damage] = GetParam();
    const kv::test::FreshHome home;
    const fs::path copy = kv::test::makeTempDir("damaged") / "data";
    ASSERT_TRUE(kvtools::copyDataFolder(kvtools::builtDataFolder(), copy));
    ASSERT_TRUE(fs::is_regular_file(copy / sample.file)) << sample.file;
    ASSERT_TRUE(kvtools::damageFile(copy / sample.file, damage));

    const DamageOutcome outcome = kvtools::playDamagedData(copy);
    SCOPED_TRACE(std::string("outcome ") + kvtools::outcomeName(outcome.kind) + ", last step: " + outcome.lastStep);
    ASSERT_NE(outcome.kind, DamageOutcome::Stuck) << "nothing moved on: a dead button or a frozen screen";
    ASSERT_NE(outcome.kind, DamageOutcome::EndedUntold);
    if (sample.essential) {
        ASSERT_EQ(outcome.kind, DamageOutcome::EndedWithNotice);
        EXPECT_NE(outcome.endNotice.find(sample.file), std::string::npos) << outcome.endNotice;
        EXPECT_NE(outcome.endNotice.find("reinstall"), std::string::npos) << outcome.endNotice;
        EXPECT_GT(outcome.noticeInk, 800) << "the notice's words drawn on the screen";
        return;
    }
    // A sound or tune cut short is told too, never played shorter without a word.
    ASSERT_EQ(outcome.kind, DamageOutcome::WentOnTold);
    EXPECT_EQ(outcome.told.size(), 1u) << "told once";
    EXPECT_NE(outcome.told.front().find(sample.file), std::string::npos) << outcome.told.front();
    EXPECT_NE(outcome.told.front().find("Reinstalling"), std::string::npos) << outcome.told.front();
}

std::string caseName(std::string name)
{
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryKind, DamagedData, testing::Combine(testing::ValuesIn(kCases), testing::ValuesIn(kDamages)),
                         [](const testing::TestParamInfo<std::tuple<Case, Damage>>& info) {
                             return caseName(std::string(std::get<0>(info.param).file) + "_" +
                                             kvtools::damageName(std::get<1>(info.param)));
                         });

// A damaged-data notice is told at every start while the damage stands: a player who
// closed the game with the notice on screen, never confirmed, meets it again at the
// next start in the same home.
TEST(DamagedDataAgain, ANoticeLeftOnScreenAtTheEndIsToldAgainAtTheNextStart)
{
    const kv::test::FreshHome home;
    const fs::path copy = kv::test::makeTempDir("damaged") / "data";
    ASSERT_TRUE(kvtools::copyDataFolder(kvtools::builtDataFolder(), copy));
    const std::string file = "sounds/ui/click.ogg";
    ASSERT_TRUE(kvtools::damageFile(copy / file, Damage::Corrupt));

    const DamageOutcome first = kvtools::playDamagedData(copy, false, std::string(), true);
    SCOPED_TRACE("first start, last step: " + first.lastStep);
    ASSERT_EQ(first.kind, DamageOutcome::WentOnTold);
    ASSERT_EQ(first.told.size(), 1u);
    EXPECT_NE(first.told.front().find(file), std::string::npos) << first.told.front();

    const DamageOutcome second = kvtools::playDamagedData(copy);
    SCOPED_TRACE("second start, last step: " + second.lastStep);
    ASSERT_EQ(second.kind, DamageOutcome::WentOnTold);
    ASSERT_EQ(second.told.size(), 1u);
    EXPECT_EQ(second.told.front(), first.told.front());
}

// Files only a later world or the card game reads, met where the game reads them:
// the player's progress reaches that world's first day, and the card game is opened
// in it as the day's end opens it.
struct Reach {
    const char* file;
    Damage damage;
    const char* day; // the day the run must reach
    bool cards;      // and its card game
    bool essential;
};

// A world's tune missing (its day plays a stream without a file) and a card's face
// damaged (read only when the card game opens).
const Reach kReaches[] = {
    {"music/siam.ogg", Damage::Missing, "LEVEL3_1", false, false},
    {"cards/minigame_egypt_face_1.png", Damage::Corrupt, "LEVEL2_1", true, true},
};

class DamagedDataReached : public testing::TestWithParam<Reach> {};

TEST_P(DamagedDataReached, IsToldWhereTheGameReadsIt)
{
    const Reach sample = GetParam();
    const kv::test::FreshHome home;
    const fs::path copy = kv::test::makeTempDir("damaged") / "data";
    ASSERT_TRUE(kvtools::copyDataFolder(kvtools::builtDataFolder(), copy));
    ASSERT_TRUE(kvtools::damageFile(copy / sample.file, sample.damage));

    const DamageOutcome outcome = kvtools::playDamagedData(copy, true, sample.file);
    SCOPED_TRACE(std::string("outcome ") + kvtools::outcomeName(outcome.kind) + ", last step: " + outcome.lastStep);
    EXPECT_EQ(outcome.reached, std::string(sample.day) + (sample.cards ? " and its card game" : ""));
    if (sample.essential) {
        ASSERT_EQ(outcome.kind, DamageOutcome::EndedWithNotice);
        EXPECT_NE(outcome.endNotice.find(sample.file), std::string::npos) << outcome.endNotice;
        return;
    }
    ASSERT_EQ(outcome.kind, DamageOutcome::WentOnTold);
    ASSERT_EQ(outcome.told.size(), 1u) << "told once: " << outcome.told.back();
    EXPECT_NE(outcome.told.front().find(sample.file), std::string::npos) << outcome.told.front();
}

INSTANTIATE_TEST_SUITE_P(LaterWorldsAndCards, DamagedDataReached, testing::ValuesIn(kReaches),
                         [](const testing::TestParamInfo<Reach>& info) {
                             return caseName(std::string(info.param.file) + "_" + kvtools::damageName(info.param.damage));
                         });

} // namespace
