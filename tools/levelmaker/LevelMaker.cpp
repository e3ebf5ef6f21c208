// Level maker: writes the level blueprints of every day from one recipe, so that
// the difficulty of the whole game is a handful of ramps a designer can read.
//
//   kv_levelmaker <recipe.lvl> <data folder> <stamp> <depfile>
//
// Recipe statements:
//   output <path>                    the property file to write (a "scenes" node)
//   camp <file.xml>                  the camp's components, a template with
//                                    {{world}} (lower-case country), {{WORLD}}
//                                    (upper case) and {{holes}} (the hole nodes)
//   tuning <file.xml>                the game's constants (speeds, times, scores)
//                                    the estimates read
//   hole <n> x=X y=Y                 where hole n stands; holes open in number order
//   world <n> name=<country> days=N key=A..B ...
//                                    a day's value runs from A on day 1 to B on the
//                                    last day (rounded for whole numbers); a single
//                                    value holds for every day
//   day <world> <day> key=V ...      a value for one day only; a day may also name
//                                    its open holes, open=4,3 (in that order, the
//                                    first `survey` of them to be surveyed)
// Keys: the level variables under their own names, plus the maker's own:
//   holes (open holes), survey (of them, holes Lucy must survey first),
//   artifacts (per open hole, may be fractional), gold and silver (shares of the
//   artifacts), goal and expert (shares of the day's estimated best score),
//   thief (1 from this day on; 0 none), slack (the clock's total_seconds as a
//   multiple of the estimated day, rounded to 10 s; without it total_seconds
//   is taken as given).
// The clock, goal and expert figures come from an estimate of how long a good
// player needs for the day and what he earns in it (see estimateDay), so they
// follow the other values.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tools/common/Recipe.h"

namespace {

using kvtools::Recipe;
using kvtools::Statement;

struct Range {
    double first = 0.0;
    double last = 0.0;
    bool whole = true; // printed as a whole number
};

struct World {
    int number = 0;
    std::string name;
    int days = 0;
    std::map<std::string, Range> ranges;
};

struct HolePlace {
    int x = 0;
    int y = 0;
};

// The day's values: every key of the recipe, interpolated and overridden.
class DayValues {
public:
    std::map<std::string, double> numbers;
    std::map<std::string, bool> whole;

    [[nodiscard]] double get(const std::string& key, double fallback = 0.0) const
    {
        const auto found = numbers.find(key);
        return found == numbers.end() ? fallback : found->second;
    }
    [[nodiscard]] int integer(const std::string& key, int fallback = 0) const
    {
        return int(std::lround(get(key, fallback)));
    }
};

bool parseRange(const std::string& text, Range& range)
{
    const size_t dots = text.find("..");
    const std::string a = dots == std::string::npos ? text : text.substr(0, dots);
    const std::string b = dots == std::string::npos ? text : text.substr(dots + 2);
    range.first = kvtools::parseNumber(a, NAN);
    range.last = kvtools::parseNumber(b, NAN);
    range.whole = a.find('.') == std::string::npos && b.find('.') == std::string::npos;
    return !std::isnan(range.first) && !std::isnan(range.last);
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string upper(std::string text)
{
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string formatNumber(double value, bool whole)
{
    char text[32];
    if (whole)
        std::snprintf(text, sizeof text, "%ld", std::lround(value));
    else
        std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The game's tuning constants (tuning.xml's whole numbers), read so that the
// estimates below follow the same speeds, times and score amounts the game uses.
class Tuning {
public:
    std::map<std::string, double> values;

    // Every `<Integer id="KEY" value="N"/>` of the file.
    void read(const std::string& text)
    {
        static const std::regex entry(R"re(<Integer\s+id="([A-Z0-9_]+)"\s+value="(-?[0-9]+)")re");
        for (std::sregex_iterator it(text.begin(), text.end(), entry), end; it != end; ++it)
            values[(*it)[1]] = std::stod((*it)[2]);
    }
    [[nodiscard]] double operator()(const std::string& key) const
    {
        const auto found = values.find(key);
        if (found != values.end())
            return found->second;
        std::cerr << "tuning: no constant " << key << "\n";
        missing = true;
        return 1.0;
    }
    mutable bool missing = false;
};

// Frames of a dig, pick and eat stroke in the character sheets (one way; a
// stroke plays them forward and back).
constexpr double kStrokeFrames = 6.0;
// The dig meter fills one layer of dirt in 16 dig frames of one digger; a second
// digger at the hole adds half as much again.
constexpr double kFramesPerLayer = 16.0;
constexpr double kSecondDiggerShare = 0.5;

struct Point {
    double x = 0;
    double y = 0;
};

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// How long a good player needs for the day and what he earns in it.
struct DayEstimate {
    double seconds = 0;     // from the first order to the last artifact in its crate
    double digSeconds = 0;  // the diggers' share of the work, spread over them
    double lucySeconds = 0; // the surveyor's share, one person for every hole
    double holeSeconds = 0; // the busiest hole, step after step
    int bestScore = 0;
};

// The day's work, from the speeds and times of tuning.xml: each artifact lies
// under `depth` layers of dirt that the diggers' meter clears, rocks wait for a
// picker's strokes, every artifact calls Lucy (walk, tool, photo, crate) and
// every worker stops now and then for a meal or a drink that Hannah brings. A
// good player overlaps all of it, so the day takes as long as its longest strand
// (all digging shared by the diggers, all of Lucy's errands, the busiest hole)
// plus the first walk and the last artifact's errand. Distances are the mean
// over the open holes from the wait area, Lucy's and Hannah's places (Lucy's
// stands for her walk from one hole to the next).
DayEstimate estimateDay(const DayValues& v, const Tuning& k, const std::vector<HolePlace>& places)
{
    const int open = v.integer("holes");
    const int artifacts = v.integer("num_artifacts_total");
    const int diggers = v.integer("num_diggers_male") + v.integer("num_diggers_female");
    const int pickers = v.integer("num_pickers");
    const int workers = diggers + pickers;
    const int busiest = (artifacts + open - 1) / open;

    const Point waitArea{k("WORKER_WAITAREA_X") + k("WORKER_WAITAREA_WIDTH") / 2, k("DIGGER_WAITAREA_Y")};
    const Point lucyHome{k("LUCY_HOME_X"), k("LUCY_HOME_Y")};
    const Point hannahHome{k("HANNAH_HOME_X"), k("HANNAH_HOME_Y")};
    double toWait = 0, toLucy = 0, toHannah = 0;
    for (int n = 0; n < open && n < int(places.size()); ++n) {
        const Point hole{double(places[size_t(n)].x), double(places[size_t(n)].y)};
        toWait += distance(waitArea, hole) / open;
        toLucy += distance(lucyHome, hole) / open;
        toHannah += distance(hannahHome, hole) / open;
    }
    const double workerWalk = toWait / k("DIGGER_MALE_WALKSPEED") + k("TIME_DIGGER_WORK_BREAK") / 1000.0;
    const double lucyWalk = toLucy / k("LUCY_WALKSPEED");
    const double hannahTrip = 2.0 * toHannah / k("HANNAH_WALKSPEED") + k("TIME_BOSS_USE_ITEM") / 1000.0;

    // Needs: a worker asks after the mean of his hunger or thirst time; each need
    // costs him Hannah's trip and the meal itself.
    const double hungerChance = v.get("digger_hunger_chance", 0.5);
    const double needEvery = (hungerChance * (k("DIGGER_MALE_HUNGER_BASE") + k("DIGGER_MALE_HUNGER_RANGE") / 2) +
                              (1 - hungerChance) * (k("DIGGER_MALE_THIRST_BASE") + k("DIGGER_MALE_THIRST_RANGE") / 2)) /
                             1000.0;
    const double meal = 2.0 * kStrokeFrames * k("DIGGER_EATDRINK_FRAMESPEED") * k("DIGGER_EATDRINK_NUMLOOPS") / 2000.0;
    const double busyShare = needEvery / (needEvery + hannahTrip + meal);

    const double layer = kFramesPerLayer * k("DIGGER_MALE_DIG_FRAMESPEED") / 1000.0 / busyShare;
    const double depth = (v.get("min_excavation_depth", 12) + v.get("max_excavation_depth", 12)) / 2.0;
    const double minRocks = v.get("min_rocks_per_hole");
    const double maxRocks = v.get("max_rocks_per_hole");
    const double rocksPerHole =
        pickers == 0 || maxRocks <= 0
            ? 0.0
            : (minRocks > 0 ? 1.0 : v.get("rock_chance_per_hole")) * (std::max(minRocks, 1.0) + maxRocks) / 2.0;
    const double pickStroke = 2.0 * kStrokeFrames * k("PICKER_PICK_FRAMESPEED") / 1000.0 / busyShare;
    const double rockTime =
        workerWalk + pickStroke * (v.get("min_picks_per_rock", 1) + v.get("max_picks_per_rock", 1)) / 2.0;
    const double photo = (k("TIME_PHOTO_ZOOM_UP") + k("TIME_PHOTO_PAUSE_BEFORE_PIC") + k("TIME_PHOTO_PAUSE_DURING_PIC") +
                          k("TIME_PHOTO_PAUSE_AFTER_PIC")) /
                         1000.0;
    // To the hole (from the one before), the notes, one tool or two (sifter,
    // brush, bottle), the photo; the artifact flies into its crate by itself.
    const double tools = 1.0 + v.get("chance_lucy_wants_two_items");
    const double lucyErrand = lucyWalk + k("TIME_NOTES") / 1000.0 + tools * k("TIME_SIFTING_ONEP") / 1000.0 + photo;
    const double survey = v.integer("survey") * (lucyWalk + v.get("lucy_time_to_survey_hole", 6000) / 1000.0);

    DayEstimate e;
    const double shared = std::min(diggers, open) + kSecondDiggerShare * std::clamp(diggers - open, 0, open);
    e.digSeconds = artifacts * (depth * layer + workerWalk) / std::max(shared, 1.0);
    e.lucySeconds = artifacts * lucyErrand + survey;
    const double rockSeconds = pickers > 0 ? open * rocksPerHole * rockTime / pickers : 0.0;
    e.holeSeconds = busiest * (depth * layer + workerWalk + lucyErrand) + rocksPerHole * rockTime;
    // The thief's deeds each cost a trip of Hannah's to replace what he took.
    const double thief = v.integer("thief") > 0 ? v.get("gneaugood_max_deeds_total") * hannahTrip : 0.0;
    e.seconds = std::max({e.digSeconds + rockSeconds * 0.5, e.lucySeconds, e.holeSeconds, rockSeconds}) + workerWalk +
                lucyErrand + thief;

    // The score: every worker placed at every layer he is needed for, every hole
    // surveyed, every artifact uncovered with a tool Hannah brought, documented and
    // put in a crate, every need met once per need time of the day, and the bonus
    // for finishing every hole.
    const int gold = v.integer("num_artifacts_gold");
    const int silver = v.integer("num_artifacts_silver");
    const int bronze = std::max(0, artifacts - gold - silver);
    const double placements = open * 2.0 + artifacts + open * rocksPerHole;
    const auto mean = [&k](const std::string& kind) {
        return (k("SCORE_ARTIFACT_IN_CRATE_" + kind + "_MIN") + k("SCORE_ARTIFACT_IN_CRATE_" + kind + "_MAX")) / 2.0;
    };
    double score = placements * k("SCORE_PLACE_DIGGER");
    score += v.integer("survey") * k("SCORE_LUCY_SURVEYS_HOLE");
    score += artifacts * (k("SCORE_HANNAH_GIVES_TOOL") + k("SCORE_LUCY_DOCUMENT_ARTIFACT"));
    score += bronze * mean("BRONZE") + silver * mean("SILVER") + gold * mean("GOLD");
    score += workers * std::floor(e.seconds / needEvery) * k("SCORE_COOKIE_GIVES_FOOD");
    score += k("SCORE_FINISHED_ALL_HOLES");
    e.bestScore = int(score);
    return e;
}

int roundTo(double value, int step) { return int(std::lround(value / step)) * step; }

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::cerr << "usage: kv_levelmaker <recipe.lvl> <data folder> <stamp> <depfile>\n";
        return 2;
    }
    const std::string recipePath = argv[1];
    const std::string dataFolder = argv[2];
    std::optional<Recipe> recipe = Recipe::read(recipePath);
    if (!recipe)
        return 1;
    kvtools::BuildRecord record;
    record.addInput(recipePath);

    std::string outputPath;
    std::string campTemplate;
    std::vector<HolePlace> holes;
    Tuning tuning;
    std::vector<World> worlds;
    std::map<std::pair<int, int>, std::map<std::string, Range>> dayValues;
    std::map<std::pair<int, int>, std::vector<int>> dayOpenHoles;
    bool ok = true;
    for (const Statement& s : recipe->statements) {
        if (s.verb() == "output") {
            outputPath = s.word(1);
        } else if (s.verb() == "camp") {
            const std::string file = kvtools::joinPath(kvtools::folderOf(recipePath), s.word(1));
            std::optional<std::string> text = kvtools::readText(file);
            if (!text) {
                std::cerr << s.where() << "cannot read " << file << "\n";
                return 1;
            }
            campTemplate = *text;
            record.addInput(file);
        } else if (s.verb() == "tuning") {
            const std::string file = kvtools::joinPath(kvtools::folderOf(recipePath), s.word(1));
            std::optional<std::string> text = kvtools::readText(file);
            if (!text) {
                std::cerr << s.where() << "cannot read " << file << "\n";
                return 1;
            }
            tuning.read(*text);
            record.addInput(file);
        } else if (s.verb() == "hole") {
            const int n = int(s.number(1, 0));
            if (n != int(holes.size()) + 1) {
                std::cerr << s.where() << "holes are listed in order from 1\n";
                ok = false;
                continue;
            }
            holes.push_back({int(s.optionNumber("x", 0)), int(s.optionNumber("y", 0))});
        } else if (s.verb() == "world" || s.verb() == "day") {
            std::map<std::string, Range> ranges;
            for (const auto& [key, text] : s.options) {
                if (key == "name" || key == "days")
                    continue;
                if (key == "open" && s.verb() == "day") {
                    std::vector<int>& open = dayOpenHoles[{int(s.number(1, 0)), int(s.number(2, 0))}];
                    std::stringstream list(text);
                    for (std::string item; std::getline(list, item, ',');) {
                        const double n = kvtools::parseNumber(item, NAN);
                        if (std::isnan(n) || n < 1 || n > 8 || std::find(open.begin(), open.end(), int(n)) != open.end()) {
                            std::cerr << s.where() << "bad hole " << item << " in open=" << text << "\n";
                            ok = false;
                        } else {
                            open.push_back(int(n));
                        }
                    }
                    continue;
                }
                Range range;
                if (!parseRange(text, range)) {
                    std::cerr << s.where() << "bad value " << key << "=" << text << "\n";
                    ok = false;
                }
                ranges[key] = range;
            }
            if (s.verb() == "world") {
                World world;
                world.number = int(s.number(1, 0));
                world.name = s.option("name");
                world.days = int(s.optionNumber("days", 0));
                world.ranges = std::move(ranges);
                if (world.name.empty() || world.days < 1) {
                    std::cerr << s.where() << "a world needs a name and days\n";
                    ok = false;
                }
                worlds.push_back(std::move(world));
            } else {
                dayValues[{int(s.number(1, 0)), int(s.number(2, 0))}] = std::move(ranges);
            }
        } else {
            std::cerr << s.where() << "unknown statement " << s.verb() << "\n";
            ok = false;
        }
    }
    if (!ok || outputPath.empty() || campTemplate.empty() || holes.empty()) {
        std::cerr << recipePath << ": needs output, camp and holes\n";
        return 1;
    }

    // Keys the maker consumes itself; every other key is a level variable.
    static const char* const ownKeys[] = {"holes", "survey",  "artifacts", "gold", "silver",
                                          "goal",  "expert", "thief",     "slack"};
    auto isOwnKey = [](const std::string& key) {
        return std::find(std::begin(ownKeys), std::end(ownKeys), key) != std::end(ownKeys);
    };

    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- Made by kv_levelmaker from " << "levels.lvl"
        << "; edit the recipe, not this file. -->\n<root>\n    <Node id=\"scenes\">\n";
    for (const World& world : worlds) {
        for (int day = 1; day <= world.days; ++day) {
            const double t = world.days > 1 ? double(day - 1) / double(world.days - 1) : 0.0;
            DayValues v;
            for (const auto& [key, range] : world.ranges) {
                v.numbers[key] = range.first + (range.last - range.first) * t;
                // Whole numbers round; times and other large figures to hundreds.
                if (range.whole)
                    v.numbers[key] = std::max(std::abs(range.first), std::abs(range.last)) >= 1000
                                         ? std::round(v.numbers[key] / 100.0) * 100.0
                                         : std::round(v.numbers[key]);
                v.whole[key] = range.whole;
            }
            if (const auto found = dayValues.find({world.number, day}); found != dayValues.end())
                for (const auto& [key, range] : found->second) {
                    v.numbers[key] = range.first;
                    v.whole[key] = range.whole;
                }

            // The open holes in the order they count: named for the day, else from hole 1 on.
            std::vector<int> openHoles;
            if (const auto named = dayOpenHoles.find({world.number, day}); named != dayOpenHoles.end())
                for (int n : named->second)
                    if (n <= int(holes.size()))
                        openHoles.push_back(n);
            if (openHoles.empty())
                for (int n = 1; n <= std::clamp(v.integer("holes", 1), 1, int(holes.size())); ++n)
                    openHoles.push_back(n);
            const int open = int(openHoles.size());
            v.numbers["holes"] = open;
            v.whole["holes"] = true;
            const int survey = std::clamp(v.integer("survey"), 0, open);
            std::vector<HolePlace> openPlaces;
            for (int n : openHoles)
                openPlaces.push_back(holes[size_t(n - 1)]);
            // Artifacts spread over the open holes: some get one more than others.
            const int total = std::max(open, int(std::lround(v.get("artifacts", 1.0) * open)));
            const int each = total / open;
            const int extra = total % open;
            std::map<int, int> holesWith;
            holesWith[each] += open - extra;
            if (extra > 0)
                holesWith[each + 1] += extra;
            const int gold = int(std::lround(v.get("gold") * total));
            const int silver = std::min(total - gold, int(std::lround(v.get("silver") * total)));
            v.numbers["num_artifacts_total"] = total;
            v.numbers["num_artifacts_gold"] = gold;
            v.numbers["num_artifacts_silver"] = silver;
            const DayEstimate estimate = estimateDay(v, tuning, openPlaces);
            if (tuning.missing)
                return 1;
            // The clock: the estimated day times the world's slack, in whole 10 s.
            if (v.numbers.count("slack")) {
                v.numbers["total_seconds"] = roundTo(estimate.seconds * v.get("slack"), 10);
                v.whole["total_seconds"] = true;
            }
            const int best = estimate.bestScore;
            const int goal = roundTo(best * v.get("goal", 0.6), 10);
            const int expert = std::max(goal + 50, roundTo(best * v.get("expert", 0.85), 10));
            const bool thief = v.integer("thief") > 0;

            std::ostringstream vars;
            auto item = [&vars](const char* type, const std::string& key, const std::string& value) {
                vars << "                <" << type << " id=\"" << key << "\" value=\"" << value << "\"/>\n";
            };
            item("Integer", "points_win", std::to_string(goal));
            item("Integer", "points_expert", std::to_string(expert));
            for (const auto& [count, n] : holesWith)
                if (count >= 1 && count <= 8)
                    item("Integer", "num_holes_with_" + std::to_string(count) + "_artifacts", std::to_string(n));
            item("Integer", "num_artifacts_gold", std::to_string(gold));
            item("Integer", "num_artifacts_silver", std::to_string(silver));
            item("String", "has_gneaugood", thief ? "true" : "false");
            for (const auto& [key, value] : v.numbers) {
                if (isOwnKey(key) || key.rfind("num_artifacts_", 0) == 0)
                    continue;
                if (!thief && key.rfind("gneaugood_", 0) == 0)
                    continue;
                item(v.whole[key] ? "Integer" : "Float", key, formatNumber(value, v.whole[key]));
            }

            std::ostringstream holeNodes;
            for (int n = 1; n <= int(holes.size()); ++n) {
                const auto at = std::find(openHoles.begin(), openHoles.end(), n);
                const char* start = at == openHoles.end()               ? "inactive"
                                    : at - openHoles.begin() < survey ? "survey"
                                                                        : "active";
                holeNodes << "                <KavrinHole name=\"HOLE" << n << "\" x=\"" << holes[n - 1].x << "\" y=\""
                          << holes[n - 1].y << "\" startstate=\"" << start << "\"/>\n";
            }
            std::string camp = replaceAll(campTemplate, "{{world}}", world.name);
            camp = replaceAll(camp, "{{WORLD}}", upper(world.name));
            camp = replaceAll(camp, "{{holes}}", holeNodes.str());

            char note[200];
            std::snprintf(note, sizeof note,
                          "        <!-- A good player: about %.0f s of work (digging %.0f, Lucy %.0f, busiest hole %.0f), "
                          "best score about %d. -->\n",
                          estimate.seconds, estimate.digSeconds, estimate.lucySeconds, estimate.holeSeconds, best);
            out << note;
            out << "        <SceneGame id=\"LEVEL" << world.number << "_" << day << "\" section=\"level_" << world.name
                << "\">\n            <Vector id=\"variables\">\n"
                << vars.str() << "            </Vector>\n            <Vector id=\"scenecomponents\">\n"
                << camp << "            </Vector>\n        </SceneGame>\n";
        }
    }
    out << "    </Node>\n</root>\n";

    const std::string target = kvtools::joinPath(dataFolder, outputPath);
    if (!kvtools::makeParentFolders(target) || !kvtools::writeFileAtomically(target, out.str())) {
        std::cerr << "cannot write " << target << "\n";
        return 1;
    }
    return record.write(argv[3], argv[4]) ? 0 : 1;
}
