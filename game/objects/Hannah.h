#pragma once
// The carrier: fetches food and drink from the cook's table and tools from the
// toolmaker's, brings them to the workers and to Lucy at the holes, and throws what
// she still carries away at the cook's bin when the day ends. Adds to the boss her
// looks, the hand points of each walking look, the rules for queueing holes, the
// walk to a table, the end-of-day arrival and three places for score pop-ups.
//
// Made and held by the level scene (LevelSite::hannah). Main thread only.
#include "game/objects/KavrinBoss.h"

class Hannah : public KavrinBoss {
    QZ2_OBJECT(kv::types::Hannah)

public:
    // Hannah::mode values.
    static constexpr int ModeAtRest = 0;
    static constexpr int ModeWalking = 2;
    static constexpr int ModeWaitingAtTable = 3;

    Hannah();
    explicit Hannah(const QZ2::PropertyNode* node);
    ~Hannah() override;

    void getDirection(int& dx, int& dy) override;
    void setLook(int look) override;
    void goToStation(int station) override;
    bool onArrival() override;
    bool isAtRestPlace() override;
    int getStation() override;
    bool canQueueHole(ClickObject* object) override;
    int getUpgradeBonus() override;
    void placeAtTent() override;
    bool deliversAllItems() override;
    void getHandPoint(QZ2::Point_t<float>& point, int hand, int look, bool mirrored, float& scale) override;
    int getMode() override;
    void setMode(int newMode) override;
    void clearPopupPlaces() override;
    // She is never clicked, so she glows only when a tutorial note lights her up.
    bool glowsOnHover() override;

    // Look, home point, speeds and the tent place from the constants.
    void loadSettings();
    // The point of the next free pop-up place beside her head.
    void takePopupPlace(float& x, float& y);

    int mode = ModeAtRest;
    bool popupPlaces[3] = {false, false, false};
};
