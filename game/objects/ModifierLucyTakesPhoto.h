#pragma once
// Lucy's photograph: her camera look stepped through its frames with pauses (raise,
// shoot, lower), then back to its first frame; blocking.
//
// Lives in the scene's modifier tree and holds Lucy while it runs. Main thread only.
#include "framework/core/SmartPtr.h"
#include "framework/scene/Modifier.h"
#include "game/common/GameTypeRecords.h"

class Lucy;

class ModifierLucyTakesPhoto : public QZ2::Modifier {
    QZ2_OBJECT(kv::types::ModifierLucyTakesPhoto)

public:
    explicit ModifierLucyTakesPhoto(Lucy* photographer);
    ~ModifierLucyTakesPhoto() override;
    void update(int elapsedMs) override;

    // The pauses before, during and after the shot, then two camera-lowering frames.
    int durations[5] = {};
    int step = 0;
    int elapsed = 0;
    bool started = false;
    QZ2::SmartPtr<Lucy> lucy;

private:
    // Lucy shows that frame of the camera look.
    void showFrame(int frame);
};
