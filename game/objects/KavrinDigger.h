#pragma once
// The hole worker that digs dirt: a gender and a colour select its images and
// timings, a shovel stands beside it while it waits, and its dig cycle is a two-way
// frame animation with a dig sound at the turning point.
//
// Made and held by the level scene (LevelSite::workers). Main thread only.
#include "game/objects/KavrinWorker.h"

class KavrinDigger : public KavrinWorker {
    QZ2_OBJECT(kv::types::KavrinDigger)

public:
    explicit KavrinDigger(const QZ2::PropertyNode* node);
    explicit KavrinDigger(int diggerGender);
    ~KavrinDigger() override;

    // Shared with the picker.
    bool isReady() override;
    [[nodiscard]] float strokeReach() const override;
    bool isHoverable() override;
    bool needsSurveyor() override;
    bool isAtHome() override;
    int getUpgradeBonus() override;
    void stopActions() override;
    int getGender() override;
    void setGender(int value) override;
    void getStartPoint(float& x, float& y) override;
    void setStartPoint(float x, float y) override;

    // The digger's own.
    void setupAt(int x, int y, LevelSite* scene) override;
    void scheduleNeed(int needGender, LevelSite* scene) override;
    int getDizzyDelay() override;
    void setLook(int look) override;
    int getIdleFrameTime() override;
    bool canWorkAt(KavrinHole* target) override;
    bool hasWorkAtHole() override;
    bool isColourPartner() override;
    void getShadowName(std::string& out) override;
    int getWaitLineY() override;
    void updateShovel() override;
    void onWorkOffered(bool diggerWork, bool pickerWork) override;
    void work(bool start) override;
    bool celebrate(QZ2::Modifier* parent) override;
    void onCelebrated() override;

    // New virtual operation.
    virtual void setupDigger(int x, int y, LevelSite* scene, int colourNumber);

    // The dig frame time with the "digger_dig" upgrades, at least 1 ms.
    [[nodiscard]] int effectiveDigFrameTime() const;
    void onDigHit();
    void onStrokeEnd();

    int gender = 1;
    int colour = 1;
    float startX = 0.0f;
    float startY = 0.0f;
    int digFrameTime = 0;
    QZ2::SmartPtr<QZ2::Modifier> digAnimation;
    QZ2::SmartPtr<QZ2::Sprite> shovel;
};
