#pragma once
// The campaign player's plan, drawn from its seed: the days to win in order and,
// after each, what the player does between days: quits and starts again, has the
// game killed and starts again, switches to a second player and back, chooses the
// same player again, replays an earlier day or changes a setting. The same seed
// gives the same plan in every session of one campaign. Knows nothing of the game
// but its day counts.
#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace kv::campaign {

enum class Event { Quit, Kill, Switch, Same, Replay, Setting };

inline const char* eventName(Event e)
{
    switch (e) {
    case Event::Quit: return "restart";
    case Event::Kill: return "kill";
    case Event::Switch: return "switch";
    case Event::Same: return "same player";
    case Event::Replay: return "replay";
    case Event::Setting: return "setting";
    }
    return "?";
}

// Where a kill comes: at the map at rest right after the save; at the map while the
// game writes its files; a seeded number of frames into the next day's play; in the
// next day's start dialog; on the second page of the next day's opening story.
enum class KillMoment { AtMap, DuringSave, MidDay, InDialog, InStory };

inline const char* killMomentName(KillMoment m)
{
    switch (m) {
    case KillMoment::AtMap: return "at the map";
    case KillMoment::DuringSave: return "during a save";
    case KillMoment::MidDay: return "mid-day";
    case KillMoment::InDialog: return "in the day-start dialog";
    case KillMoment::InStory: return "in a story";
    }
    return "?";
}

// Whether a kill at this moment comes in the next day (which is then played again).
inline bool killsInNextDay(KillMoment m)
{
    return m == KillMoment::MidDay || m == KillMoment::InDialog || m == KillMoment::InStory;
}

// Whether the event ends the session (the next one starts the game again).
inline bool endsSession(Event e) { return e == Event::Quit || e == Event::Kill; }

struct Day {
    int world = 1;
    int day = 1;
    [[nodiscard]] std::string name() const { return "LEVEL" + std::to_string(world) + "_" + std::to_string(day); }
};

struct Plan {
    std::vector<Day> days;                    // in the order they are won
    std::map<size_t, std::vector<Event>> after; // index of a day -> what follows its win, in order
    // For a replay after day k: the day replayed (an earlier or the same day of its country).
    std::map<size_t, int> replayDay;
    // For a setting change after day k: the music volume chosen, 0..1.
    std::map<size_t, float> volume;
    // For a kill after day k: where it comes, and for a kill mid-day the frame of play.
    std::map<size_t, KillMoment> killAt;
    std::map<size_t, int> killFrame;
    bool prepared = false; // the first session gives the player the days before days[0], won
};

inline int daysOfWorld(int world) { return world == 1 ? 4 : world == 2 ? 6 : 10; }

// After the sixth country's last day its closing story, the ancient map and
// "STORY7_1A" lead straight into Atlantis's first day: no moment at the map between.
inline bool leadsStraightIntoNextDay(const Day& d) { return d.world == 6 && d.day == daysOfWorld(6); }

// Whether the day after `d` opens with a country's opening story at the map.
inline bool openingStoryFollows(const Day& d) { return d.day == daysOfWorld(d.world) && d.world <= 5; }

// The whole campaign: the 60 days, and each kind of event `each` times after days
// drawn by the seed (never after the last day nor where a story leads straight into the
// next day; a session-ending event last in its slot).
inline Plan wholeCampaign(unsigned seed, int each = 3)
{
    Plan plan;
    for (int w = 1; w <= 7; ++w)
        for (int d = 1; d <= daysOfWorld(w); ++d)
            plan.days.push_back({w, d});
    std::mt19937 rng(seed);
    std::vector<size_t> slots;
    for (size_t k = 0; k + 1 < plan.days.size(); ++k)
        if (!leadsStraightIntoNextDay(plan.days[k]))
            slots.push_back(k);
    std::shuffle(slots.begin(), slots.end(), rng);
    size_t next = 0;
    for (Event e : {Event::Quit, Event::Kill, Event::Switch, Event::Same, Event::Replay, Event::Setting})
        for (int i = 0; i < each && next < slots.size(); ++i)
            plan.after[slots[next++]].push_back(e);
    // The kills' moments, every kind in turn from a seeded start; a kill in a story is
    // moved to a free slot before a country's first day (the opening story is shown there).
    std::vector<KillMoment> moments = {KillMoment::MidDay, KillMoment::InStory, KillMoment::DuringSave,
                                       KillMoment::InDialog, KillMoment::AtMap};
    std::rotate(moments.begin(), moments.begin() + long(rng() % moments.size()), moments.end());
    std::vector<size_t> killSlots;
    for (const auto& [k, events] : plan.after)
        if (std::find(events.begin(), events.end(), Event::Kill) != events.end())
            killSlots.push_back(k);
    for (size_t i = 0; i < killSlots.size(); ++i) {
        size_t k = killSlots[i];
        const KillMoment moment = moments[i % moments.size()];
        if (moment == KillMoment::InStory && !openingStoryFollows(plan.days[k])) {
            std::vector<size_t> free;
            for (size_t other = 0; other + 1 < plan.days.size(); ++other)
                // A free slot: another event there (a replay leads on by itself, a quit
                // ends the session) would keep the kill from coming.
                if (openingStoryFollows(plan.days[other]) && !plan.after.count(other))
                    free.push_back(other);
            if (!free.empty()) {
                const size_t other = free[rng() % free.size()];
                auto& from = plan.after[k];
                from.erase(std::find(from.begin(), from.end(), Event::Kill));
                if (from.empty())
                    plan.after.erase(k);
                plan.after[other].push_back(Event::Kill);
                k = other;
            }
        }
        plan.killAt[k] = moment;
        if (moment == KillMoment::MidDay)
            plan.killFrame[k] = std::uniform_int_distribution<int>(300, 4000)(rng);
    }
    for (auto& [k, events] : plan.after) {
        std::stable_partition(events.begin(), events.end(), [](Event e) { return !endsSession(e); });
        for (Event e : events) {
            if (e == Event::Replay)
                plan.replayDay[k] = std::uniform_int_distribution<int>(1, plan.days[k].day)(rng);
            if (e == Event::Setting)
                plan.volume[k] = float(std::uniform_int_distribution<int>(1, 9)(rng)) / 10.0f;
        }
    }
    return plan;
}

// The short campaign of the test command: the first country's last day (the days
// before it prepared as won) and the second country's first; a switch of player
// after the first and a kill in the second country's opening story, a kill during a
// save after the second.
inline Plan shortCampaign(unsigned seed)
{
    Plan plan;
    plan.prepared = true;
    plan.days = {{1, 4}, {2, 1}};
    plan.after[0] = {Event::Switch, Event::Kill};
    plan.killAt[0] = KillMoment::InStory;
    plan.after[1] = {Event::Kill};
    plan.killAt[1] = KillMoment::DuringSave;
    (void)seed;
    return plan;
}

// Whether the player skips the story at once: the closing stories of the even
// countries (the opening ones are read, for a kill on their second page).
inline bool skipsStory(const std::string& story)
{
    for (int world = 2; world <= 6; world += 2)
        if (story == "STORY" + std::to_string(world) + "_10")
            return true;
    return false;
}

// The scenes and dialogs a player meets over the plan, each in its turn: the
// story before a country's first day and the one after its last, the ancient map's
// piece of each of the first six countries, the finale and the trophy room.
inline std::vector<std::string> expectedScenes(const Plan& plan)
{
    std::vector<std::string> scenes = {"SCENE_SELECTION", "DIALOG_NEWPLAYER", "SCENE_MAP", "LEVEL",
                                       "DIALOG_STAGESTART", "DIALOG_MINIGAME", "DIALOG_STAGEEND"};
    if (plan.days.empty())
        return scenes;
    const auto isUpgradeDay = [](const Day& d) {
        return d.world == 1 ? d.day > 1 : d.world == 2 ? d.day % 2 == 0 : d.day >= 4 && (d.day - 1) % 3 == 0;
    };
    if (!plan.prepared) {
        scenes.push_back("STORY_INTRO");
        scenes.push_back("TEXT_SHOW_TUTORIAL");
    }
    if (std::any_of(plan.days.begin(), plan.days.end(), isUpgradeDay))
        scenes.push_back("DIALOG_UPGRADE");
    for (const Day& d : plan.days) {
        if (d.day == 1 && d.world != 7 && !(plan.prepared && &d == &plan.days.front()))
            scenes.push_back("STORY" + std::to_string(d.world) + "_1");
        if (d.day == daysOfWorld(d.world)) {
            scenes.push_back("STORY" + std::to_string(d.world) + "_10");
            if (skipsStory("STORY" + std::to_string(d.world) + "_10"))
                scenes.push_back("a closing story skipped");
            if (d.world <= 6) {
                scenes.push_back("SCENE_ANCIENT_MAP");
                scenes.push_back("SCENE_ANCIENT_MAP piece " + std::to_string(d.world));
            }
            if (d.world == 6)
                scenes.push_back("STORY7_1A");
            if (d.world == 7) {
                scenes.push_back("STORY_FINISH");
                scenes.push_back("SCENE_TROPHY");
                scenes.push_back("DIALOG_HIGHSCORES");
            }
        }
    }
    for (const auto& [k, events] : plan.after)
        for (Event e : events) {
            // The second session reads the main menu's help first.
            if (e == Event::Quit || e == Event::Kill)
                scenes.push_back("DIALOG_HELP");
            if (e == Event::Switch || e == Event::Same)
                scenes.push_back("DIALOG_PLAYERSELECT");
            // The second player's name entry is first given the name in use.
            if (e == Event::Switch)
                scenes.push_back("the name in use refused");
            if (e == Event::Setting)
                scenes.push_back("DIALOG_SETTINGS");
            if (e == Event::Replay)
                scenes.push_back("replay");
        }
    std::vector<std::string> unique;
    for (const std::string& s : scenes)
        if (std::find(unique.begin(), unique.end(), s) == unique.end())
            unique.push_back(s);
    return unique;
}

} // namespace kv::campaign
