#pragma once
// The hole worker that breaks rocks with a pick: no gender, a type drawn each day
// selects its images, and each stroke takes one pick off the current rock.
//
// Made and held by the level scene (LevelSite::workers). Main thread only.
#include "game/objects/KavrinWorker.h"

class KavrinPicker : public KavrinWorker {
    QZ2_OBJECT(kv::types::KavrinPicker)

public:
    explicit KavrinPicker(const QZ2::PropertyNode* node);
    KavrinPicker();
    ~KavrinPicker() override;

    // Shared with the digger.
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

    // The picker's own.
    void setupAt(int x, int y, LevelSite* scene) override;
    void scheduleNeed(int needGender, LevelSite* scene) override;
    int getDizzyDelay() override;
    void setLook(int look) override;
    int getIdleFrameTime() override;
    bool canWorkAt(KavrinHole* target) override;
    bool hasWorkAtHole() override;
    void getShadowName(std::string& out) override;
    int getWaitLineY() override;
    char getKindLetter() override;
    void onWorkOffered(bool diggerWork, bool pickerWork) override;
    void work(bool start) override;

    // The pick frame time with the "picker_pick" upgrades, at least 1 ms.
    [[nodiscard]] int effectivePickFrameTime() const;
    void onPickHit();
    void onStrokeEnd();

    int gender = 1;
    int colour = 1; // the picker type
    float startX = 0.0f;
    float startY = 0.0f;
    int digFrameTime = 0; // the pick frame time
    QZ2::SmartPtr<QZ2::Modifier> digAnimation;
};
