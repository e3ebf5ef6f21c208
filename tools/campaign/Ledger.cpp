/*
 * Models what the game's stored state should hold as the campaign player acts, as a map of text
 * facts keyed by player and item. Each action rewrites facts in the done state; those that the
 * game saves at once also call saved(), while the others leave their change pending. After a kill,
 * afterKill() holds the facts found against both the kept and the done state, since a pending
 * change may or may not have been stored, and makes the outcome the new starting point for both.
 */
#include "tools/campaign/Ledger.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "game/common/KVUpgradeHandler.h"
#include "game/common/KavrinPlayer.h"
#include "game/common/WorldTables.h"

namespace kv::campaign {

namespace {

std::string prefixOf(const std::string& name) { return "player." + name + "."; }

using Level = Ledger::Level;

Level readLevel(const Facts& state, const std::string& key)
{
    const auto found = state.find(key);
    if (found == state.end())
        return {};
    Level level;
    // A text that parses only in part may already have filled some fields, so a fresh Level is
    // returned instead of this one.
    if (std::sscanf(found->second.c_str(), "%d/%d/%d", &level.total, &level.expert, &level.artifacts) != 3)
        return {};
    return level;
}

int rowScore(const std::string& row)
{
    // For "Ann|1200|text" the number is read from after the first bar and stops at the second,
    // giving 1200; a row without a bar ranks as 0.
    const size_t bar = row.find('|');
    return bar == std::string::npos ? 0 : std::atoi(row.c_str() + bar + 1);
}

std::string flagText(bool on) { return on ? "true" : "false"; }

} // namespace

void Ledger::newPlayer(const std::string& name)
{
    // Rows are numbered from 0 without gaps, so the first unused number appends to the list.
    int rows = 0;
    while (done.count("players." + std::to_string(rows)))
        ++rows;
    done["players." + std::to_string(rows)] = name + " KavrinPlayer";
    done["players.current"] = name;
    const std::string p = prefixOf(name);
    done[p + "level." + dayName(1, 1)] = levelFact(0, KavrinPlayer::kExpertAfterReset, 0);
    done[p + "trophy.last"] = "0";
    done[p + "trophy.final"] = "false";
    done[p + "tutorial.asked"] = "false";
    done[p + "tutorial.on"] = "true";
    saved(); // the name entry saves the list and the new player
}

void Ledger::choosePlayer(const std::string& name)
{
    done["players.current"] = name;
    saved();
}

void Ledger::dayWon(const std::string& name, int world, int day, int funds, int expert, int artifacts,
                    const ScoreText& scoreText, int scoreRows)
{
    const std::string p = prefixOf(name) + "level.";
    // Read before the overwrite, because the score step below needs the old total. With 500
    // stored, a replay earning 400 keeps 500 but still takes the new expert value.
    const Level before = readLevel(done, p + dayName(world, day));
    done[p + dayName(world, day)] =
        levelFact(std::max(before.total, funds), expert, std::max(before.artifacts, artifacts));
    // The day after a country's last is day 1 of the next one; after the last country there is
    // nothing to open.
    int nextWorld = world;
    int nextDay = day + 1;
    if (nextDay > daysInWorld(world)) {
        ++nextWorld;
        nextDay = 1;
    }
    if (nextWorld <= kWorldCount) {
        const Level next = readLevel(done, p + dayName(nextWorld, nextDay));
        // A day not yet won is opened afresh with the mark of an unplayed day.
        if (next.total <= 0)
            done[p + dayName(nextWorld, nextDay)] =
                levelFact(0, KavrinPlayer::kExpertWhenUnlocked, std::max(next.artifacts, 0));
    }
    // Only a win that beats the day's earlier total adds a score row; an equal or poorer replay
    // adds none.
    if (funds > before.total && scoreRows > 0) {
        // The row tells the last day of the unbroken run of won days.
        int reachedWorld = -1;
        int reachedDay = -1;
        // The break leaves only the inner loop, so this flag stops the outer one. With days 1, 2
        // and 4 of the first country won, the run ends at day 2.
        bool broken = false;
        for (int w = 1; w <= kWorldCount && !broken; ++w)
            for (int d = 1; d <= daysInWorld(w); ++d) {
                if (!dayWonBefore(name, w, d)) {
                    broken = true;
                    break;
                }
                reachedWorld = w;
                reachedDay = d;
            }
        // The day's new total is already in the done state, so the sum includes it.
        const std::string row = name + "|" + std::to_string(totalEarned(name)) + "|" +
                                (scoreText && reachedWorld > 0 ? scoreText(reachedWorld, reachedDay) : std::string());
        std::vector<std::string> rows;
        for (int n = 0; done.count("score." + std::to_string(n)); ++n)
            rows.push_back(done["score." + std::to_string(n)]);
        // Rows stand from highest to lowest: a new 700 among 900, 700, 500 goes in at index 1.
        size_t at = 0;
        while (at < rows.size() && rowScore(rows[at]) > rowScore(row)) // a tie goes ahead of the older row
            ++at;
        rows.insert(rows.begin() + long(at), row);
        // The new row itself falls off here if it ranks below a full table.
        if (rows.size() > size_t(scoreRows))
            rows.resize(size_t(scoreRows));
        for (size_t n = 0; n < rows.size(); ++n)
            done["score." + std::to_string(n)] = rows[n];
    }
    saved();
}

// The member pointer picks which number to add up; a negative one counts as 0.
int Ledger::sumOfDays(const std::string& name, int Level::*field) const
{
    int sum = 0;
    for (int w = 1; w <= kWorldCount; ++w)
        for (int d = 1; d <= daysInWorld(w); ++d)
            sum += std::max(0, readLevel(done, prefixOf(name) + "level." + dayName(w, d)).*field);
    return sum;
}

int Ledger::totalEarned(const std::string& name) const { return sumOfDays(name, &Level::total); }

int Ledger::totalArtifacts(const std::string& name) const { return sumOfDays(name, &Level::artifacts); }

bool Ledger::dayWonBefore(const std::string& name, int world, int day) const
{
    return readLevel(done, prefixOf(name) + "level." + dayName(world, day)).total > 0;
}

// Returns the facts that match neither state. If kept says Ann and done says Bob, finding either
// is accepted, while Cid is reported with "Ann or Bob" expected.
std::vector<Difference> Ledger::afterKill(const Facts& found)
{
    const Facts before = shown(kept);
    const Facts after = shown(done);
    // Keys come from all three sets, so a fact that is missing and one that is unexpected both
    // show up, as "(none)" on one side.
    std::set<std::string> names;
    for (const Facts* facts : {&before, &after, &found})
        for (const auto& [key, value] : *facts)
            names.insert(key);
    const auto valueOf = [](const Facts& facts, const std::string& key) {
        const auto it = facts.find(key);
        return it == facts.end() ? std::string("(none)") : it->second;
    };
    std::vector<Difference> wrong;
    // Starts from the kept state, so pending changes that were not found are dropped, and a wrong
    // value is reported but not adopted.
    Facts taken = kept;
    for (const std::string& key : names) {
        const std::string now = valueOf(found, key);
        if (now == valueOf(after, key) && now != valueOf(before, key)) {
            // Saved since: the done state's own value (its raw form) is kept.
            if (const auto it = done.find(key); it != done.end())
                taken[key] = it->second;
            else
                taken.erase(key);
        } else if (now != valueOf(before, key)) {
            wrong.push_back({key, valueOf(before, key) == valueOf(after, key)
                                      ? valueOf(before, key)
                                      : valueOf(before, key) + " or " + valueOf(after, key),
                             now});
        }
    }
    kept = taken;
    done = taken;
    return wrong;
}

// Takes the first free record, counting from 1; when all are used the choice is not recorded.
void Ledger::upgradeChosen(const std::string& name, const std::string& id, int world, int day)
{
    const std::string p = prefixOf(name);
    int n = 1;
    while (n <= KVUpgradeHandler::kRecordCount && done.count(upgradeKey(p, n)))
        ++n;
    if (n <= KVUpgradeHandler::kRecordCount)
        done[upgradeKey(p, n)] = upgradeFact(id, world, day, false, false);
}

void Ledger::storyRead(const std::string& name, int story)
{
    done[prefixOf(name) + "story." + std::to_string(story)] = "seen";
    saved();
}

void Ledger::cardsDealt(const std::string& name, int world, const std::vector<std::vector<int>>& grid)
{
    const std::string p = prefixOf(name);
    for (int r = 0; r < KavrinPlayer::kCardRows; ++r)
        for (int c = 0; c < KavrinPlayer::kCardColumns; ++c) {
            // Cells outside the given grid count as -1, so a smaller or empty grid also clears
            // cards left from an earlier deal.
            const int face = size_t(r) < grid.size() && size_t(c) < grid[size_t(r)].size() ? grid[size_t(r)][size_t(c)] : -1;
            if (face >= 0)
                done[p + cardKey(world, r, c)] = std::to_string(face);
            else
                done.erase(p + cardKey(world, r, c));
        }
}

void Ledger::tutorialAnswered(const std::string& name, bool on)
{
    const std::string p = prefixOf(name);
    // Only a refusal settles the question at once; after a yes it is introductionFinished() that
    // marks it as asked.
    if (!on)
        done[p + "tutorial.asked"] = "true";
    done[p + "tutorial.on"] = flagText(on);
}

void Ledger::tutorialStepSeen(const std::string& name, int step)
{
    done[prefixOf(name) + tutorialStepKey(step)] = "seen";
}

void Ledger::introductionFinished(const std::string& name, int introSteps)
{
    for (int n = 0; n < introSteps; ++n)
        tutorialStepSeen(name, n);
    done[prefixOf(name) + "tutorial.asked"] = "true";
}

void Ledger::trophiesShown(const std::string& name, int earned, bool finalTrophy)
{
    const std::string p = prefixOf(name);
    // The count only rises, so showing fewer trophies later leaves it unchanged.
    if (std::atoi(done[p + "trophy.last"].c_str()) < earned)
        done[p + "trophy.last"] = std::to_string(earned);
    if (finalTrophy)
        done[p + "trophy.final"] = "true";
}

// Gives the form in which the game stores a state. Changes go into a copy, so the ledger's own
// states keep the raw answers.
Facts Ledger::shown(const Facts& state)
{
    Facts facts = state;
    // Until the introduction's first step is seen with the tutorial on, the game
    // saves the question as not asked, to ask it again.
    for (const auto& [key, value] : state) {
        const std::string suffix = ".tutorial.on";
        // The length test comes first because the subtraction after it would wrap around on a
        // shorter key.
        if (key.size() <= suffix.size() || key.compare(key.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        // Cuts without the leading dot, so "player.Ann.tutorial.on" leaves "player.Ann.", ready
        // for another key to be appended.
        const std::string p = key.substr(0, key.size() - std::string("tutorial.on").size());
        if (value == "true" && !state.count(p + tutorialStepKey(0))) {
            facts[p + "tutorial.asked"] = "false";
            facts[p + "tutorial.on"] = "false";
        }
    }
    return facts;
}

} // namespace kv::campaign
