#pragma once
// What the campaign player expects the game to have saved, built from what it did
// and saw, never from the game's memory: the names it typed and chose, the days it
// won with the funds, expert mark and finds the day's end showed, the upgrades it
// picked, the stories it read to their end, the cards it saw dealt, its answer to
// the tutorial question and the hints shown to it, the trophy room's count and the
// high-score rows its better wins earned. Its facts have the keys of SavedFacts, so
// one comparison with the files tells every field lost, altered or never set.
//
// The ledger keeps two states: `done` (everything so far) and `kept` (what the game
// has promised to have saved: up to the last day's end, story end, change of player
// or quit). A kill may lose only what lies between the two: the day in play.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "tools/campaign/SavedFacts.h"

namespace kv::campaign {

class Ledger {
public:
    // The high-score row's text of the last day of the unbroken run of won days.
    using ScoreText = std::function<std::string(int world, int day)>;

    Ledger() = default;
    // A ledger carried over from an earlier session: its kept and done states.
    Ledger(Facts keptState, Facts doneState) : done(std::move(doneState)), kept(std::move(keptState)) {}

    // A new player named at the name entry: listed last, made current, its first day
    // open; the game saves it at once.
    void newPlayer(const std::string& name);
    // The player chosen in the list; the one left was saved at the change.
    void choosePlayer(const std::string& name);

    // A day won with the day's end showing `funds`, `expert` and `artifacts`: its
    // best kept, the next day opened; when the funds beat the day's best, a row of
    // the player's total enters the high scores (the game's table keeps `scoreRows`
    // rows, best first). Saved with the day's end.
    void dayWon(const std::string& name, int world, int day, int funds, int expert, int artifacts,
                const ScoreText& scoreText, int scoreRows);
    // An upgrade picked on an upgrade day (saved with the day's end).
    void upgradeChosen(const std::string& name, const std::string& id, int world, int day);
    // A story read to its end or skipped: seen, and saved at once.
    void storyRead(const std::string& name, int story);
    // The cards the table showed when they were dealt for the world (-1 an empty
    // place); saved with the day's end.
    void cardsDealt(const std::string& name, int world, const std::vector<std::vector<int>>& grid);
    // The tutorial question answered (no: asked, off), and a hint step shown.
    void tutorialAnswered(const std::string& name, bool on);
    void tutorialStepSeen(const std::string& name, int step);
    // The trophy room shown with `earned` trophies and the finale's trophy or not.
    void trophiesShown(const std::string& name, int earned, bool finalTrophy);

    // A fact the campaign set itself in the player's record (prepared progress).
    void set(const std::string& key, const std::string& value) { done[key] = value; }

    // The introduction's last step shown: every step of it seen, the question asked.
    void introductionFinished(const std::string& name, int introSteps);

    // The player's sums as the ledger has them.
    [[nodiscard]] int totalEarned(const std::string& name) const;
    [[nodiscard]] int totalArtifacts(const std::string& name) const;
    [[nodiscard]] bool dayWonBefore(const std::string& name, int world, int day) const;

    // The game saved everything so far (a day's end, a story's end, a change of
    // player, a quit).
    void saved() { kept = done; }
    // The game was killed: what it had not saved is gone.
    void killed() { done = kept; }

    // After a kill, the files as found: each fact must be as last saved or as done
    // since (the day in play saved or not); the rest are returned. The ledger then
    // takes what was found as its state.
    std::vector<Difference> afterKill(const Facts& found);

    // What the files must hold now (after a save, `kept` and `done` agree), in
    // SavedFacts' form: "player.NAME." progress, "players." list, "score." rows.
    [[nodiscard]] Facts expected() const { return shown(done); }
    [[nodiscard]] Facts expectedAfterKill() const { return shown(kept); }
    // The state to carry to the next session, and back through the constructor.
    [[nodiscard]] const Facts& state() const { return done; }
    [[nodiscard]] const Facts& keptState() const { return kept; }

    // A day's record as the ledger keeps it.
    struct Level {
        int total = -1; // -1: locked (no fact)
        int expert = 0;
        int artifacts = 0;
    };

private:
    static Facts shown(const Facts& state);
    [[nodiscard]] int sumOfDays(const std::string& name, int Level::*field) const;
    Facts done;
    Facts kept;
};

} // namespace kv::campaign
