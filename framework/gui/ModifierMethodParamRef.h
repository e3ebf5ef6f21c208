#pragma once
// An instant modifier that calls a member function taking its parameter by
// reference: it finishes in its first update and finishing calls
// object->function(parameter). The label's text animation step uses it with a
// copy of the text. Neither the object nor anything else is retained.
// Main thread only.
#include "framework/scene/ModifierDelegate.h"

namespace QZ2 {

template <class T, class P>
class ModifierMethodParamRef : public Modifier {
    QZ2_OBJECT(types::Modifier)
public:
    using Function = void (T::*)(const P&);

    ModifierMethodParamRef(T* owner, Function member, int adjust, const P& value)
        : object(owner), function(member), thisAdjust(adjust), parameter(value)
    {
    }

    void update(int) override { finish(); }
    void finish() override
    {
        Modifier::finish();
        if (object && function)
            (detail::adjusted(object, thisAdjust)->*function)(parameter);
    }

    T* object;
    Function function;
    int thisAdjust;
    P parameter;
};

} // namespace QZ2
