/*
 * Writes the platform's version string into the VERSION component when that is a label, and has OK
 * close the dialog.
 */
#include "game/shell/DialogCredits.h"

#include "framework/core/ObjectFactory.h"
#include "framework/core/Platform.h"
#include "framework/gui/Label.h"

namespace {

const QZ2::CreatorRegistration kCreator("DialogCredits", &QZ2::createFromNode<DialogCredits>);

} // namespace

DialogCredits::DialogCredits(const QZ2::PropertyNode* node) : DialogKavrin(node)
{
    QZ2::Sprite* version = findComponent("VERSION");
    if (version && version->isKindOf(QZ2::types::Label))
        static_cast<QZ2::Label*>(version)->setText(QZ2::Platform::getVersionString().text);
    setComponentCallback("BUTTON_OK", this, &DialogKavrin::closeSelf);
}

DialogCredits::~DialogCredits() = default;

bool DialogCredits::onMouseDown(QZ2::MouseMessageData*)
{
    // The base class's press handling is not called; true reports the press as taken.
    return true;
}
