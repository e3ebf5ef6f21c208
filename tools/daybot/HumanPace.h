#pragma once
// The timing of a human hand on the camp, in frames of play: each thing the player
// sees is noticed when it appears and answered only after a reaction time of its own
// (drawn once per appearance), the hand acts at most once per gap, and now and then a
// click lands a few pixels off its aim. Seeded, so a run can be played again; no
// clock of its own, the caller tells the frame. Knows nothing of the game: things are
// named by the caller.
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace kv::daybot {

class HumanPace {
public:
    struct Rules {
        int reactionMinFrames = 20; // 0.4 s of 20 ms frames
        int reactionMaxFrames = 50; // 1 s
        int gapFrames = 50;         // one action a second at most
        double missChance = 0.15;
        float missMinPixels = 4;
        float missMaxPixels = 12;
    };

    struct Aim {
        float x = 0;
        float y = 0;
        bool off = false;
    };

    explicit HumanPace(unsigned seed) : HumanPace(seed, Rules{}) {}
    HumanPace(unsigned seed, Rules r) : rules_(r), rng(seed) {}

    // What the screen shows at `frame`: a thing not seen at the look before is noticed
    // now; one that is gone is forgotten, so that when it comes back it is new again.
    void look(int frame, const std::vector<std::string>& shown)
    {
        std::map<std::string, int> next;
        for (const std::string& thing : shown) {
            if (next.count(thing))
                continue;
            const auto known = readyAt.find(thing);
            next[thing] = known != readyAt.end() ? known->second : frame + between(rules_.reactionMinFrames, rules_.reactionMaxFrames);
        }
        readyAt = std::move(next);
    }

    // The player has seen `thing` long enough to answer it.
    [[nodiscard]] bool reacted(const std::string& thing, int frame) const
    {
        const auto known = readyAt.find(thing);
        return known != readyAt.end() && frame >= known->second;
    }

    // The frame from which `thing` can be answered, or -1 when it is not seen.
    [[nodiscard]] int readyFrame(const std::string& thing) const
    {
        const auto known = readyAt.find(thing);
        return known == readyAt.end() ? -1 : known->second;
    }

    [[nodiscard]] bool handFree(int frame) const { return lastAction < 0 || frame - lastAction >= rules_.gapFrames; }

    void acted(int frame) { lastAction = frame; }

    // Where a click aimed at (x, y) lands.
    Aim aim(float x, float y)
    {
        if (std::uniform_real_distribution<double>(0.0, 1.0)(rng) >= rules_.missChance)
            return {x, y, false};
        const double angle = std::uniform_real_distribution<double>(0.0, 2.0 * 3.14159265358979)(rng);
        const double length = std::uniform_real_distribution<double>(rules_.missMinPixels, rules_.missMaxPixels)(rng);
        return {x + float(length * std::cos(angle)), y + float(length * std::sin(angle)), true};
    }

    [[nodiscard]] const Rules& rules() const { return rules_; }

private:
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }

    Rules rules_;
    std::mt19937 rng;
    std::map<std::string, int> readyAt;
    int lastAction = -1;
};

} // namespace kv::daybot
