/*
 * Runs the call-back inherited from iGuiMethod as a modifier, calling it when the modifier
 * finishes.
 */
#include "framework/scene/ModifierFunction.h"

#include <cstdint>

#include "framework/core/StringUtils.h"

namespace QZ2 {

ModifierFunction::ModifierFunction(void* userData, Callback callback, const std::string& modifierName)
{
    object = userData;
    function = callback;
    name = modifierName;
}

void* ModifierFunction::queryInterface(const TypeRecord* record)
{
    // The iGuiMethod base can lie at another address than the modifier, so the cast must come
    // before the pointer becomes void*.
    if (record == iGuiMethod::staticTypeRecord())
        return static_cast<iGuiMethod*>(this);
    return nullptr;
}

void ModifierFunction::describe(std::string& out) const
{
    Modifier::describe(out);
    if (function)
        out += "[" + pointerToString(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(function))) + "] ";
    if (object && !removed) {
        std::string text;
        if (m_describedData)
            m_describedData->describeShort(text);
        else
            text = pointerToString(object);
        out += "on <" + text + "> ";
    }
}

void ModifierFunction::finish()
{
    Modifier::finish();
    // The finished bit is set before this, so the call-back sees the modifier as finished.
    invokeIfSet(static_cast<Modifier*>(this));
}

} // namespace QZ2
