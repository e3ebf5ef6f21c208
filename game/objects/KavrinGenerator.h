#pragma once
// An item maker: the cook ("COOKIE", food and drink) or the toolmaker ("TOOLMAKER",
// tools, bottle, medicine). Queues the items that left its table, plays its making
// animation and a dust cloud one item at a time, then flies each item back along a
// short arc. The cook also idles and, at the end of the day, repeats a win or lose
// animation.
//
// Built by the object factory as a scene component; the scene tree owns it and the
// level holds it (LevelSite::cook, toolmaker). It holds its queued items, which hold
// it back as their maker. Main thread only.
#include "framework/core/QZVector.h"
#include "framework/core/SmartPtr.h"
#include "framework/scene/Modifier.h"
#include "game/objects/ClickObject.h"

namespace QZ2 {
class PolygonF;
class PropertyNode;
} // namespace QZ2

class KavrinItem;

class KavrinGenerator : public ClickObject {
    QZ2_OBJECT(kv::types::KavrinGenerator)

public:
    // makerState; the day's end sets the cook to 0, which acts as idle.
    enum State : int {
        Stopped = 0,
        Idle = 1,
        Making = 2,
    };

    explicit KavrinGenerator(const QZ2::PropertyNode* node);
    ~KavrinGenerator() override;

    // ClickObject overrides.
    int getIdleFrameTime() override;
    void setIdleLook(bool idle) override;
    void playWinLoseAnimation(QZ2::ModifierContainer* container, bool won) override;
    void endWinLoseAnimation() override;

    // The item that left the table, or null for the next queued one.
    void makeItem(KavrinItem* item);
    [[nodiscard]] bool canMake(const KavrinItem* item) const;
    void setAnimation(int index);
    [[nodiscard]] int generateLoops() const;
    [[nodiscard]] int generateFrameTime() const;
    [[nodiscard]] bool isCook() const;

    // Steps of the production chain.
    void onItemMade();
    void buildFlightPath();
    void onFlightEnd();
    void onWinLoseCycleEnd();
    // The day's end: the production container, the maker's own animations and
    // its dust cloud end; the maker shows look 0 in the given state.
    void stopProduction(State newState);
    void hideDustCloud();

    State makerState = Idle;
    // The running production container, ended by marking it removed. Held, so that
    // the maker can still end it when the scene's animations were freed first.
    QZ2::SmartPtr<QZ2::Modifier> workModifier;
    // The delay that starts each win or lose pass, held while it runs.
    QZ2::SmartPtr<QZ2::Modifier> winLoseDelay;
    QZ2::QZVector<QZ2::SmartPtr<KavrinItem>> itemQueue;
    QZ2::SmartPtr<QZ2::PolygonF> flightPath;
    bool winLoseWon = false;
};
