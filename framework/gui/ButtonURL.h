#pragma once
// Ownership and threads as for Button.
#include <string>

#include "framework/gui/Button.h"

namespace QZ2 {

// A button that opens a web address or file with the desktop's opener when it
// fires (only when a call-back function is set, like every button's call-back).
class ButtonURL : public Button {
    QZ2_OBJECT(types::ButtonURL)
public:
    // The button keys, then "url" and "file" (a 4-frame picture loaded at once).
    explicit ButtonURL(const PropertyNode* node);
    ~ButtonURL() override;

    void invoke(void* argument) override;

    std::string url;
};

} // namespace QZ2
