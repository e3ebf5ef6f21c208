#pragma once
// The player's settings: full screen, hints, the two volumes and the switches of
// the game's menus.
//
// The settings manager owns one object, made by the application's
// createGameSettings (the game returns a subclass that adds its own keys by
// overriding write and read, calling these first). read takes the node the
// manager builds from the registry; write fills the node the manager saves.
// The three menu switches and the address are read but never written. Not a
// counted object: deleted through the virtual destructor. Main thread only.
#include <string>
#include <vector>

#include "framework/core/TypeRecords.h"

namespace QZ2 {

class PropertyNode;

// A stored value read that could not be used as it stands: its key, the text
// read, why, and the value used instead.
struct SettingCorrection {
    std::string key;
    std::string read;
    std::string why; // "not a number", "below 0", "above 1"
    float used = 0.0f;
};

class GameSettings {
public:
    GameSettings() = default;
    GameSettings(const GameSettings&) = default;
    GameSettings& operator=(const GameSettings&) = default;

    [[nodiscard]] virtual const TypeRecord* getTypeRecord() const { return &types::GameSettings; }
    virtual ~GameSettings() = default;
    // Adds "fullscreen" and "usehints" (Boolean) and "soundvolume" and "musicvolume" (Float).
    virtual void write(PropertyNode& node);
    // Takes each key that is present; missing keys leave their field as it is. A
    // volume out of 0..1 is brought into it; one that is no number leaves the
    // field as it is. Each such value is listed in corrections().
    virtual void read(PropertyNode& node);
    // What the last read could not take as stored.
    [[nodiscard]] const std::vector<SettingCorrection>& corrections() const { return readCorrections; }
    // Copies the four editable values through the getters and setters.
    virtual void copyFrom(const GameSettings& other);
    [[nodiscard]] virtual bool getFullscreen() const { return fullscreen; }
    [[nodiscard]] virtual bool getUseHints() const { return useHints; }
    [[nodiscard]] virtual float getSoundVolume() const { return soundVolume; }
    [[nodiscard]] virtual float getMusicVolume() const { return musicVolume; }
    // Plain stores: volumes are not clamped.
    virtual void setFullscreen(bool value) { fullscreen = value; }
    virtual void setUseHints(bool value) { useHints = value; }
    virtual void setSoundVolume(float value) { soundVolume = value; }
    virtual void setMusicVolume(float value) { musicVolume = value; }
    [[nodiscard]] virtual bool getOnlineScores() const { return onlineScores; }
    [[nodiscard]] virtual bool getShowMoreGames() const { return showMoreGames; }
    [[nodiscard]] virtual std::string& getMoreGamesUrl() { return moreGamesUrl; }

    static const TypeRecord* staticTypeRecord() { return &types::GameSettings; }

protected:
    bool fullscreen = true;
    bool useHints = true;
    float soundVolume = 1.0f; // 0..1
    float musicVolume = 1.0f; // 0..1
    bool onlineScores = true;
    bool showMoreGames = true;
    std::string moreGamesUrl;
    std::vector<SettingCorrection> readCorrections;
};

} // namespace QZ2
