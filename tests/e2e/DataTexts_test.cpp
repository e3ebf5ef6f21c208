// The built data set's words against what the game does at that moment: a day's
// intro that counts holes, diggers or pickers counts what that day's blueprint
// opens and brings; a score text shown for both kinds of a worker's need names
// neither; no text names a character by the code's own name, which the player
// never meets.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/DataFiles.h"
#include "tests/e2e/FirstFrameRun.h"

namespace {

namespace fs = std::filesystem;

using kv::test::readWhole;

fs::path properties() { return kv::test::buildRoot() / "data" / "properties"; }

// id -> value of every <String> of texts.xml.
std::map<std::string, std::string> texts()
{
    std::map<std::string, std::string> out;
    const std::string file = readWhole(properties() / "texts.xml");
    static const std::regex entry(R"re(<String id="([^"]+)" value="([^"]*)")re");
    for (std::sregex_iterator it(file.begin(), file.end(), entry), end; it != end; ++it)
        out[(*it)[1]] = (*it)[2];
    return out;
}

struct Day {
    int holes = 0; // open or waiting for the survey at the day's start
    int diggers = 0;
    int pickers = 0;
};

// "LEVELw_d" -> the day as its blueprint builds it.
std::map<std::string, Day> days()
{
    std::map<std::string, Day> out;
    const std::string file = readWhole(properties() / "levels.xml");
    static const std::regex start(R"re(<SceneGame id="(LEVEL\d+_\d+)")re");
    static const std::regex hole(R"re(<KavrinHole [^>]*startstate="(active|survey)")re");
    const auto value = [](const std::string& block, const std::string& key) {
        const std::regex pattern("id=\"" + key + "\" value=\"(\\d+)\"");
        std::smatch found;
        return std::regex_search(block, found, pattern) ? std::stoi(found[1]) : -1;
    };
    std::vector<std::pair<std::string, size_t>> starts;
    for (std::sregex_iterator it(file.begin(), file.end(), start), end; it != end; ++it)
        starts.emplace_back((*it)[1], size_t(it->position()));
    for (size_t i = 0; i < starts.size(); ++i) {
        const size_t to = i + 1 < starts.size() ? starts[i + 1].second : file.size();
        const std::string block = file.substr(starts[i].second, to - starts[i].second);
        Day day;
        day.holes = int(std::distance(std::sregex_iterator(block.begin(), block.end(), hole), std::sregex_iterator()));
        day.diggers = value(block, "num_diggers_male") + value(block, "num_diggers_female");
        day.pickers = value(block, "num_pickers");
        out[starts[i].first] = day;
    }
    return out;
}

int numberWord(std::string word)
{
    for (char& c : word)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    static const char* const words[] = {"one", "two", "three", "four", "five", "six", "seven", "eight"};
    static const char* const ordinals[] = {"first", "second", "third", "fourth", "fifth", "sixth", "seventh", "eighth"};
    for (int n = 0; n < 8; ++n)
        if (word == words[n] || word == ordinals[n])
            return n + 1;
    return word.find_first_not_of("0123456789") == std::string::npos && !word.empty() ? std::stoi(word) : -1;
}

TEST(DataSetTexts, ADaysIntroCountsWhatTheDayOpensAndBrings)
{
    const auto words = texts();
    const auto built = days();
    ASSERT_EQ(built.size(), 60u);
    // "three holes", "a second picker joins", "all eight holes", "6 holes"; not "at one hole".
    static const std::regex count(R"re(\b([A-Za-z]+|\d+) (hole|digger|picker)s?\b)re");
    int counted = 0;
    for (const auto& [level, day] : built) {
        const std::string id = "TEXT_DAY_START_" + level.substr(5);
        const auto text = words.find(id);
        ASSERT_NE(text, words.end()) << id;
        const std::string& line = text->second;
        for (std::sregex_iterator it(line.begin(), line.end(), count), end; it != end; ++it) {
            const int n = numberWord((*it)[1]);
            if (n < 0)
                continue; // "every hole", "new holes": no count
            const size_t at = size_t(it->position());
            if (at >= 3 && line.compare(at - 3, 3, "at ") == 0)
                continue; // "at one hole": a place, not a count
            const std::string what = (*it)[2];
            const int has = what == "hole" ? day.holes : what == "digger" ? day.diggers : day.pickers;
            EXPECT_EQ(n, has) << level << ": \"" << line << "\" counts " << n << " " << what << "s, the day has "
                              << has;
            ++counted;
        }
    }
    EXPECT_GT(counted, 0) << "no intro counts anything: the pattern finds nothing to check";
}

TEST(DataSetTexts, AScoreTextNamesOnlyTheKindOfNeedItIsShownFor)
{
    const auto words = texts();
    const std::regex food(R"(\b(meals?|food|fed|eat\w*|apples?|sandwich\w*|hunger|hungry)\b)", std::regex::icase);
    const std::regex drink(R"(\b(drinks?|thirst\w*|canteens?|water)\b)", std::regex::icase);
    struct Case {
        const char* id;
        bool food; // may name food
        bool drink;
    };
    // A drink delivered scores the food kind's amounts under its own texts; the
    // two-delivery bonus follows any two things Hannah hands over on one trip.
    const Case cases[] = {
        {"TEXT_SCORE_COOKIE_GIVES_FOOD", true, false},
        {"TEXT_SCORE_PENALTY_COOKIE_GIVES_FOOD", true, false},
        {"TEXT_SCORE_COOKIE_GIVES_DRINK", false, true},
        {"TEXT_SCORE_PENALTY_COOKIE_GIVES_DRINK", false, true},
        {"TEXT_SCORE_COOKIE_GIVES_TWO_MEALS", false, false},
        {"TEXT_SCORE_HANNAH_GIVES_TWO_TOOLS", false, false},
    };
    for (const Case& c : cases) {
        const auto text = words.find(c.id);
        ASSERT_NE(text, words.end()) << c.id;
        ASSERT_FALSE(text->second.empty()) << c.id;
        if (!c.food) {
            EXPECT_FALSE(std::regex_search(text->second, food)) << c.id << " \"" << text->second << "\" names food";
        }
        if (!c.drink) {
            EXPECT_FALSE(std::regex_search(text->second, drink)) << c.id << " \"" << text->second << "\" names drink";
        }
    }
}

// A deed done late still pays, less: its pop-up reads "$5" over its caption, so the
// caption says the deed was late ("$5 Kept waiting" read as money for keeping a
// worker waiting).
TEST(DataSetTexts, AReducedRewardsCaptionSaysTheDeedCameLate)
{
    const auto words = texts();
    const std::regex late(R"(\blate\b)", std::regex::icase);
    for (const char* id : {"TEXT_SCORE_PENALTY_PLACE_DIGGER", "TEXT_SCORE_PENALTY_HANNAH_GIVES_TOOL",
                           "TEXT_SCORE_PENALTY_COOKIE_GIVES_FOOD", "TEXT_SCORE_PENALTY_COOKIE_GIVES_DRINK",
                           "TEXT_SCORE_PENALTY_LUCY_DOCUMENT_ARTIFACT"}) {
        const auto text = words.find(id);
        ASSERT_NE(text, words.end()) << id;
        EXPECT_TRUE(std::regex_search(text->second, late)) << id << " \"" << text->second << "\"";
    }
}

// A worker placed after he had waited so long that he grew impatient still earns
// money, less: "$5 Late start, long wait" read as a fine. The caption names the deed
// the money is for, as the full reward's caption does, and then that it came late.
TEST(DataSetTexts, ALateWorkersCaptionReadsAsThePlacingsRewardThatCameLate)
{
    const auto words = texts();
    const auto full = words.find("TEXT_SCORE_PLACE_DIGGER");
    const auto reduced = words.find("TEXT_SCORE_PENALTY_PLACE_DIGGER");
    ASSERT_NE(full, words.end());
    ASSERT_NE(reduced, words.end());
    EXPECT_EQ(reduced->second.rfind(full->second, 0), 0u)
        << "\"" << reduced->second << "\" does not begin with the deed \"" << full->second << "\"";
    EXPECT_TRUE(std::regex_search(reduced->second.substr(std::min(full->second.size(), reduced->second.size())),
                                  std::regex(R"(\blate\b)", std::regex::icase)))
        << "\"" << reduced->second << "\" does not say the placing came late";
}

TEST(DataSetTexts, NoTextNamesACharacterByTheCodesOwnName)
{
    // The makers and the thief are "the cook", "the toolmaker" and "the thief" to the player.
    const std::regex inner(R"(\b(Cookie|Gneaugood|Toolmaker)\b)");
    for (const auto& [id, text] : texts())
        EXPECT_FALSE(std::regex_search(text, inner)) << id << ": \"" << text << "\"";
}

TEST(DataSetTexts, AHintThatHoldsTheCampSaysHowToGoOn)
{
    // A hint shown during play holds every animation of the camp until it is
    // clicked; without a word on it the camp looks frozen.
    const auto words = texts();
    for (int n = 1; n <= 6; ++n) {
        const std::string id = "TEXT_TUTORIAL_CONTEXT_" + std::to_string(n);
        const auto text = words.find(id);
        ASSERT_NE(text, words.end()) << id;
        const std::string tail = "Click this note.";
        const std::string& line = text->second;
        EXPECT_TRUE(line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
            << id << ": \"" << line << "\" does not say how to go on";
        EXPECT_LE(std::count(line.begin(), line.end(), '\\'), 3) << id << ": more than four lines";
    }
}

} // namespace

namespace {

// The card game's end board sums the money its pairs brought beside the "$20" and
// "$100" pop-ups of those pairs: it names the sum as money the same way.
TEST(DataSetTexts, TheCardGamesSumReadsAsMoneyLikeItsPopups)
{
    const std::string earned = texts()["TEXT_MINIGAME_MONEYEARNED"];
    EXPECT_NE(earned.find("$%d"), std::string::npos) << earned;
}

} // namespace

namespace {

// The words of a line that carry its meaning: lower case, a plural's "s" dropped,
// the words that only count or point left out.
std::vector<std::string> meaningWords(const std::string& line)
{
    static const std::vector<std::string> filler{"a", "all", "every", "the", "you", "your", "each", "of"};
    std::vector<std::string> out;
    static const std::regex word(R"([A-Za-z]+)");
    for (std::sregex_iterator it(line.begin(), line.end(), word), end; it != end; ++it) {
        std::string w = it->str();
        std::transform(w.begin(), w.end(), w.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (w.size() > 3 && w.back() == 's')
            w.pop_back();
        if (std::find(filler.begin(), filler.end(), w) == filler.end())
            out.push_back(w);
    }
    return out;
}

// The card game's end board and the pop-up of the bonus for every pair show together:
// the board tells the result, the pop-up what its money is for, not the board's words again.
TEST(DataSetTexts, TheCardGamesBonusPopupDoesNotRepeatItsEndBoard)
{
    auto words = texts();
    const std::string board = words["TEXT_MINIGAME_YOUWIN"];
    const std::string popup = words["TEXT_SCORE_MINIGAME_WIN"];
    ASSERT_FALSE(board.empty());
    ASSERT_FALSE(popup.empty());
    const std::vector<std::string> boardWords = meaningWords(board);
    for (const std::string& w : meaningWords(popup))
        EXPECT_EQ(std::count(boardWords.begin(), boardWords.end(), w), 0)
            << "the pop-up \"" << popup << "\" repeats \"" << w << "\" of the board's \"" << board << "\"";
}

// The story counts no finds: the player's own count ("Artifacts in all" on the
// day-end dialog just read) differs from run to run, with lost days and the thief's
// takings, so any number the story names can be contradicted on screen.
TEST(DataSetTexts, NoStoryCountsTheFindsThePlayersOwnTallyCounts)
{
    static const std::regex claim(
        R"re(\b(\d+|a dozen|dozens|a hundred|hundreds|a thousand|thousands|a million|millions) (of )?(finds|artifacts|treasures)\b)re",
        std::regex::icase);
    int read = 0;
    for (const auto& [id, line] : texts()) {
        if (id.rfind("TEXT_STORY", 0) != 0)
            continue;
        ++read;
        std::smatch found;
        EXPECT_FALSE(std::regex_search(line, found, claim))
            << id << ": \"" << line << "\" counts \"" << found.str() << "\"";
    }
    EXPECT_GT(read, 0) << "no story text read";
}

// The day end's total of finds is the player's kept collection: a won day's best
// count, none from lost days, a replay's lower count changing nothing. Read as a
// sum ("in all") it contradicts the day's "Artifacts found" just above it on a
// replay or after a lost day.
TEST(DataSetTexts, TheDayEndsTotalOfFindsSaysItIsTheKeptCollection)
{
    auto words = texts();
    std::string total = words["TEXT_TOTAL_ARTIFACTS_FOUND"];
    ASSERT_FALSE(total.empty());
    for (char& c : total)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(total.find("in all"), std::string::npos) << total;
    EXPECT_EQ(total.find("total"), std::string::npos) << total;
    EXPECT_NE(total.find("collection"), std::string::npos) << total;
}

} // namespace
