#include "framework/app/GameSettings.h"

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
    const auto number = [&node](const char* key) { return PropertyValue::parseFloat(node.getString(key)); };

    if (node.hasProperty("fullscreen"))
        setFullscreen(flag("fullscreen"));
    if (node.hasProperty("usehints"))
        setUseHints(flag("usehints"));
    if (node.hasProperty("soundvolume"))
        setSoundVolume(number("soundvolume"));
    if (node.hasProperty("musicvolume"))
        setMusicVolume(number("musicvolume"));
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
