#pragma once
// Calls a plain function when its turn comes: the usual way to run code at the
// end of a chain. It finishes in its first update; finishing calls
// function(userData, this modifier) through its call-back part.
// Main thread only.
#include <type_traits>

#include "framework/scene/Modifier.h"
#include "framework/scene/iGuiMethod.h"

namespace QZ2 {

class ModifierFunction : public Modifier, public iGuiMethod {
    QZ2_OBJECT(types::ModifierFunction)
public:
    using Callback = iGuiMethod::Function;

    ModifierFunction(void* userData, Callback callback, const std::string& name = std::string());
    // The same; user data that is a framework object also shows in describe().
    template <class T>
        requires std::is_base_of_v<BaseObject, T>
    ModifierFunction(T* userData, Callback callback, const std::string& modifierName = std::string())
        : ModifierFunction(static_cast<void*>(userData), callback, modifierName)
    {
        m_describedData = userData;
    }

    void* queryInterface(const TypeRecord* record) override;
    using BaseObject::queryInterface;
    void describe(std::string& out) const override;
    using BaseObject::describe;
    void update(int) override { finish(); }
    void finish() override;

private:
    BaseObject* m_describedData = nullptr; // the user data, when it is an object
};

} // namespace QZ2
