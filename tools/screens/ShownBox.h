#pragma once
// A game's notice or question box as the layout check reads it (boxFindings): its
// frame where it is painted, each line of its message and header where the font
// draws it, and its buttons shown, all on the screen.
#include <string>
#include <vector>

#include "framework/gui/Button.h"
#include "framework/gui/Label.h"
#include "framework/render/Image.h"
#include "framework/render/ImageFrame.h"
#include "game/common/DialogYesNo.h"
#include "tools/screens/LayoutCheck.h"

namespace kvtools {

inline ScreenBox boxOf(QZ2::Sprite& sprite, float left, float top, float width, float height)
{
    const QZ2::PointF a = sprite.localToGlobal(left, top);
    return {a.x, a.y, a.x + width, a.y + height};
}

// Where a dialog's frame is painted: a dialog that darkens the screen behind it is
// itself spread over the whole screen, its frame a picture at its components' corner.
inline ScreenBox frameBox(DialogKavrin& dialog)
{
    const QZ2::ImageFrame* frame = dialog.frameImage ? dialog.frameImage->getFirstFrame() : nullptr;
    const QZ2::PointF corner = dialog.componentContainer->localToGlobal(0, 0);
    return {corner.x, corner.y, corner.x + (frame ? float(frame->width) : dialog.getWidth()),
            corner.y + (frame ? float(frame->height) : dialog.getHeight())};
}

// The box as the layout check sees it: the frame where it is painted, each line of
// the message and the header where the font draws it, and the buttons shown.
inline ShownBox shownBox(DialogYesNo& box, const std::string& what)
{
    ShownBox shown;
    shown.what = what;
    shown.frame = frameBox(box);
    const auto lines = [](QZ2::Label* label, std::vector<ShownLine>& out) {
        if (!label || !label->getFont())
            return;
        label->updateLayout();
        const float height = label->getFont()->getLineHeight();
        for (const QZ2::FontLine& line : label->textBlock.lines)
            out.push_back({line.text.text, boxOf(*label, label->textOffset.x + line.position.x,
                                                 label->textOffset.y + line.position.y, line.width, height)});
    };
    lines(box.messageLabel.get(), shown.lines);
    lines(box.headerLabel.get(), shown.header);
    if (box.messageLabel)
        shown.message = box.messageLabel->getText();
    for (QZ2::Button* button : {box.yesButton.get(), box.noButton.get()})
        if (button && button->visible)
            shown.buttons.push_back({button->name, boxOf(*button, 0, 0, button->getWidth(), button->getHeight())});
    return shown;
}

} // namespace kvtools
