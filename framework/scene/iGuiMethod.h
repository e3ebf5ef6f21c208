#pragma once
// A call-back: an object pointer and a plain function called with that object and
// one argument. Buttons and dialogs keep their click call-back in one; modifiers
// that call game code embed one. The owner sets both fields; nothing is retained.
// Main thread only.
#include "framework/core/BaseObject.h"
#include "framework/core/TypeRecords.h"

namespace QZ2 {

class iGuiMethod : public Interface {
    QZ2_INTERFACE(types::iGuiMethod)
public:
    using Function = void (*)(void* object, void* argument);

    // Calls function(object, argument).
    virtual void invoke(void* argument) { function(object, argument); }
    // invoke (as overridden) only when a function is set.
    virtual void invokeIfSet(void* argument)
    {
        if (function)
            invoke(argument);
    }

    void* object = nullptr;
    Function function = nullptr;
};

} // namespace QZ2
