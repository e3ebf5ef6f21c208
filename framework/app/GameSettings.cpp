#include "framework/app/GameSettings.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"

namespace QZ2 {

void GameSettings::write(PropertyNode& node)
{
    node.addBool("fullscreen", getFullscreen(), false);
    node.addBool("usehints", getUseHints(), false);
    node.add(new PropertyValue("soundvolume", getSoundVolume()));
    node.add(new PropertyValue("musicvolume", getMusicVolume()));
}

void GameSettings::read(PropertyNode& node)
{
    const auto flag = [&node](const char* key) { return node.getValue(key)->getBool(); };
    readCorrections.clear();
    // A stored volume may come from anywhere (an edited file, an old version): it
    // is brought into 0..1, one that is no number leaves the current value, and
    // either is listed for the player instead of changing the sound unseen.
    const auto volume = [this, &node](const char* key, float current) {
        const std::string text = node.getString(key);
        double value = 0.0;
        const char* const last = text.data() + text.size();
        auto [end, error] = std::from_chars(text.data(), last, value);
        if (error == std::errc::result_out_of_range) // a number past a double's reach
            value = text.front() == '-' ? -HUGE_VAL : HUGE_VAL;
        else if (error != std::errc() || end != last || std::isnan(value)) {
            readCorrections.push_back({key, text, "not a number", current});
            return current;
        }
        // Only a value outside 0..1 is a correction: most tenths have no exact float,
        // so the float used is compared with nothing but the range.
        const double inRange = std::clamp(value, 0.0, 1.0);
        const auto used = float(inRange);
        if (inRange != value)
            readCorrections.push_back({key, text, value < 0.0 ? "below 0" : "above 1", used});
        return used;
    };

    if (node.hasProperty("fullscreen"))
        setFullscreen(flag("fullscreen"));
    if (node.hasProperty("usehints"))
        setUseHints(flag("usehints"));
    if (node.hasProperty("soundvolume"))
        setSoundVolume(volume("soundvolume", getSoundVolume()));
    if (node.hasProperty("musicvolume"))
        setMusicVolume(volume("musicvolume", getMusicVolume()));
    if (node.hasProperty("onlinescores"))
        onlineScores = flag("onlinescores");
    if (node.hasProperty("showmoregames"))
        showMoreGames = flag("showmoregames");
    if (node.hasProperty("moregamesurl"))
        moreGamesUrl = node.getString("moregamesurl");
}

void GameSettings::copyFrom(const GameSettings& other)
{
    setFullscreen(other.getFullscreen());
    setUseHints(other.getUseHints());
    setSoundVolume(other.getSoundVolume());
    setMusicVolume(other.getMusicVolume());
}

} // namespace QZ2
