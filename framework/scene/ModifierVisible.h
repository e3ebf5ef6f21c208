#pragma once
// Shows, hides or flips the visibility of its client when its turn comes; it
// finishes in its first update. Without a client it only finishes.
// Main thread only.
#include "framework/scene/Modifier.h"

namespace QZ2 {

class ModifierVisible : public Modifier {
    QZ2_OBJECT(types::ModifierVisible)
public:
    enum Mode : int { Hide = 0, Show = 1, Flip = 2 };

    explicit ModifierVisible(bool show) : mode(show ? Show : Hide) {}

    void describe(std::string& out) const override;
    using BaseObject::describe;
    void update(int) override { finish(); }
    void finish() override;

    int mode;
};

} // namespace QZ2
