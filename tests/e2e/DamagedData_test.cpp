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

template <class Sample>
std::string caseName(const testing::TestParamInfo<std::tuple<Sample, Damage>>& info)
{
    std::string name = std::string(std::get<0>(info.param).file) + "_" + kvtools::damageName(std::get<1>(info.param));
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryKind, DamagedData, testing::Combine(testing::ValuesIn(kCases), testing::ValuesIn(kDamages)),
                         caseName<Case>);

// Files only a later world or the card game reads, met where the game reads them:
// the player's progress reaches that world's first day, and the card game is opened
// in it as the day's end opens it.
struct Reach {
    const char* file;
    const char* day;   // the day the run must reach
    bool cards;        // and its card game
    bool essential;
};

const Reach kReaches[] = {
    {"music/siam.ogg", "LEVEL3_1", false, false},
    {"cards/minigame_egypt_face_1.png", "LEVEL2_1", true, true},
};

class DamagedDataReached : public testing::TestWithParam<std::tuple<Reach, Damage>> {};

TEST_P(DamagedDataReached, IsToldWhereTheGameReadsIt)
{
    const auto [sample, damage] = GetParam();
    const kv::test::FreshHome home;
    const fs::path copy = kv::test::makeTempDir("damaged") / "data";
    ASSERT_TRUE(kvtools::copyDataFolder(kvtools::builtDataFolder(), copy));
    ASSERT_TRUE(kvtools::damageFile(copy / sample.file, damage));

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

INSTANTIATE_TEST_SUITE_P(LaterWorldsAndCards, DamagedDataReached,
                         testing::Combine(testing::ValuesIn(kReaches), testing::Values(Damage::Missing, Damage::Corrupt)),
                         caseName<Reach>);

} // namespace
