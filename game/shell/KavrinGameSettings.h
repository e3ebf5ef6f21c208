#pragma once
// The game's settings: the framework's, with the game's defaults (full screen,
// music at 0.2) and the two values behind the main menu's more-games button,
// SHOWLINK and VISITURL. Those two are read from the registry but never written
// nor copied: only an installer or a distributor sets them.
//
// Owned by the settings manager (KavrinMain::createGameSettings makes it); the
// settings dialog is one too. Main thread only.
#include <string>

#include "framework/app/GameSettings.h"
#include "game/common/GameTypeRecords.h"

class KavrinGameSettings : public QZ2::GameSettings {
public:
    // The more-games address when the registry names none.
    static constexpr const char* kDefaultVisitUrl = "https://kavrin.example/moregames";

    KavrinGameSettings();
    ~KavrinGameSettings() override;

    [[nodiscard]] const QZ2::TypeRecord* getTypeRecord() const override { return &kv::types::KavrinGameSettings; }
    // Only the four base values.
    void write(QZ2::PropertyNode& node) override;
    // The base values, then SHOWLINK (on unless empty or "false") and VISITURL.
    void read(QZ2::PropertyNode& node) override;
    // Full screen, hints and the volumes, through the accessors.
    void copyFrom(const QZ2::GameSettings& other) override;

    // The settings as the game's own, or null for settings of another class.
    static KavrinGameSettings* of(QZ2::GameSettings* settings);

    bool showLink = true;
    std::string visitUrl = kDefaultVisitUrl;
};
