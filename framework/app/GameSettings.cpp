#include "framework/app/GameSettings.h"

#include <algorithm>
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
    // A stored volume may come from anywhere: it is brought into 0..1, and one
    // that is no number leaves the current value.
    const auto volume = [&node](const char* key, float current) {
        const float value = PropertyValue::parseFloat(node.getString(key));
        return std::isnan(value) ? current : std::clamp(value, 0.0f, 1.0f);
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
