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
//   hole <n> x=X y=Y                 where hole n stands; holes open in number order
//   world <n> name=<country> days=N key=A..B ...
//                                    a day's value runs from A on day 1 to B on the
//                                    last day (rounded for whole numbers); a single
//                                    value holds for every day
//   day <world> <day> key=V ...      a value for one day only
// Keys: the level variables under their own names, plus the maker's own:
//   holes (open holes), survey (of them, holes Lucy must survey first),
//   artifacts (per open hole, may be fractional), gold and silver (shares of the
//   artifacts), goal and expert (shares of the day's estimated best score),
//   thief (1 from this day on; 0 none).
// The goal and expert figures come from an estimate of what a good player can
// score in the day (see estimateBestScore), so they follow the other values.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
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

// What a good player earns in the day with the score constants of tuning.xml:
// every worker placed at every layer he is needed for, every artifact surveyed,
// uncovered with a tool Hannah brought, documented and put in a crate, the
// workers fed twice each, and the bonus for finishing every hole.
int estimateBestScore(const DayValues& v)
{
    const int holes = v.integer("holes");
    const int artifacts = v.integer("num_artifacts_total");
    const int gold = v.integer("num_artifacts_gold");
    const int silver = v.integer("num_artifacts_silver");
    const int bronze = std::max(0, artifacts - gold - silver);
    const int workers = v.integer("num_diggers_male") + v.integer("num_diggers_female") + v.integer("num_pickers");
    const double rocks = v.get("rock_chance_per_hole") * 0.5 *
                         (v.get("min_rocks_per_hole") + v.get("max_rocks_per_hole")) * holes;
    const double placements = holes * 2.0 + artifacts + rocks;
    double score = placements * 10.0;                                // SCORE_PLACE_DIGGER
    score += v.integer("survey") * 25.0;                             // SCORE_LUCY_SURVEYS_HOLE
    score += artifacts * (15.0 + 30.0);                              // a tool given, documented
    score += bronze * 50.0 + silver * 95.0 + gold * 160.0;           // the crates' mean amounts
    score += workers * 2.0 * 15.0;                                   // SCORE_COOKIE_GIVES_FOOD
    score += 150.0;                                                  // SCORE_FINISHED_ALL_HOLES
    return int(score);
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
    std::vector<World> worlds;
    std::map<std::pair<int, int>, std::map<std::string, Range>> dayValues;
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
    static const char* const ownKeys[] = {"holes", "survey", "artifacts", "gold", "silver", "goal", "expert", "thief"};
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

            const int open = std::clamp(v.integer("holes", 1), 1, int(holes.size()));
            v.numbers["holes"] = open;
            const int survey = std::clamp(v.integer("survey"), 0, open);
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
            const int best = estimateBestScore(v);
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
                const char* start = n > open ? "inactive" : (n <= survey ? "survey" : "active");
                holeNodes << "                <KavrinHole name=\"HOLE" << n << "\" x=\"" << holes[n - 1].x << "\" y=\""
                          << holes[n - 1].y << "\" startstate=\"" << start << "\"/>\n";
            }
            std::string camp = replaceAll(campTemplate, "{{world}}", world.name);
            camp = replaceAll(camp, "{{WORLD}}", upper(world.name));
            camp = replaceAll(camp, "{{holes}}", holeNodes.str());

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
