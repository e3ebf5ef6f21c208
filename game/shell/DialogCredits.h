#pragma once
// The credits, laid out by their blueprint, with the program's version; OK
// closes them. Every press the components leave is swallowed: it is never dragged.
//
// Built from "DIALOG_CREDITS" by the scene that opens it. Main thread only.
#include "game/common/DialogKavrin.h"

class DialogCredits : public DialogKavrin {
    QZ2_OBJECT(kv::types::DialogCredits)

public:
    explicit DialogCredits(const QZ2::PropertyNode* node);
    ~DialogCredits() override;

    bool onMouseDown(QZ2::MouseMessageData* data) override;
};
