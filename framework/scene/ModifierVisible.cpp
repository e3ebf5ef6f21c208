/*
 * Applies the mode to the client in finish, after the base finish; an unknown mode changes
 * nothing.
 */
#include "framework/scene/ModifierVisible.h"

#include "framework/scene/GameNode.h"

namespace QZ2 {

void ModifierVisible::describe(std::string& out) const
{
    static const char* const names[] = {"hide", "show", "flip"};
    Modifier::describe(out);
    // mode is a plain public int, so its range is checked before it indexes the names.
    if (mode >= Hide && mode <= Flip)
        out += names[mode];
    out += "; ";
}

void ModifierVisible::finish()
{
    Modifier::finish();
    if (!client)
        return;
    switch (mode) {
    case Hide: client->setVisible(false); break;
    case Show: client->setVisible(true); break;
    case Flip: client->setVisible(!client->visible); break;
    default: break;
    }
}

} // namespace QZ2
