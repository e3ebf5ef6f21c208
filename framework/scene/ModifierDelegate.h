#pragma once
// Modifiers that bind a member function of an object of class T; none of the
// objects is retained.
//
// ModifierDelegate<T>: calls (target, sender) each update until the member
//   answers true (a polling wait); finishing from outside calls it once more.
// ModifierMethod<T>: calls a member without arguments when it finishes, which it
//   does in its first update.
// ModifierMethodParam<T,P>: the same with one parameter (also the sprite script
//   API's rotation and frame steps).
//
// `thisAdjust` is a byte offset added to the object pointer before each call;
// ordinary code passes 0.
// Main thread only.
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "framework/core/StringUtils.h"
#include "framework/scene/Modifier.h"

namespace QZ2 {

namespace detail {

template <class T>
T* adjusted(T* object, int thisAdjust)
{
    return reinterpret_cast<T*>(reinterpret_cast<char*>(object) + thisAdjust);
}

// The code address of a member function pointer, for descriptions.
template <class F>
std::string memberAddress(F function)
{
    std::uintptr_t word = 0;
    std::memcpy(&word, &function, sizeof word < sizeof function ? sizeof word : sizeof function);
    return pointerToString(reinterpret_cast<const void*>(word));
}

template <class T>
std::string shortDescription(const T* object)
{
    std::string text;
    if constexpr (std::is_base_of_v<BaseObject, T>)
        object->describeShort(text);
    else
        text = pointerToString(object);
    return text;
}

} // namespace detail

template <class T>
class ModifierDelegate : public Modifier {
    QZ2_TEMPLATE_OBJECT(ModifierDelegate, &types::Modifier)
public:
    using Function = bool (T::*)(void* target, void* sender);

    ModifierDelegate(T* owner, Function member, int adjust, void* delegateTarget)
        : function(member), thisAdjust(adjust), object(owner), target(delegateTarget)
    {
    }
    // The object itself is the target and the modifier the sender.
    ModifierDelegate(T* owner, Function member, int adjust)
        : function(member), thisAdjust(adjust), object(owner), target(owner), sender(this)
    {
    }

    void update(int) override
    {
        if (!finishedBit() && call())
            state |= Finished;
    }
    void finish() override
    {
        Modifier::finish();
        call();
    }
    void describe(std::string& out) const override
    {
        Modifier::describe(out);
        out += "[" + detail::memberAddress(function) + "] ";
        if (object)
            out += "on Object: <" + detail::shortDescription(object) + "> ";
        if (target)
            out += "Target: <" + describePointer(target) + "> ";
        if (sender)
            out += "Sender: <" + describePointer(sender) + "> ";
    }
    using BaseObject::describe;

    Function function;
    int thisAdjust;
    T* object;
    void* target;
    void* sender = nullptr;

private:
    bool call() { return object && function ? (detail::adjusted(object, thisAdjust)->*function)(target, sender) : false; }
    std::string describePointer(const void* p) const
    {
        if (p == static_cast<const void*>(object))
            return detail::shortDescription(object);
        if (p == static_cast<const void*>(this)) {
            std::string text;
            describeShort(text);
            return text;
        }
        return pointerToString(p);
    }
};

template <class T>
class ModifierMethod : public Modifier {
    QZ2_OBJECT(types::Modifier)
public:
    using Function = void (T::*)();

    ModifierMethod(T* owner, Function member, int adjust = 0) : object(owner), function(member), thisAdjust(adjust) {}

    void update(int) override { finish(); }
    void finish() override
    {
        Modifier::finish();
        if (object && function)
            (detail::adjusted(object, thisAdjust)->*function)();
    }

    T* object;
    Function function;
    int thisAdjust;
};

template <class T, class P>
class ModifierMethodParam : public Modifier {
    QZ2_OBJECT(types::Modifier)
public:
    using Function = void (T::*)(P);

    ModifierMethodParam(T* owner, Function member, int adjust, P value)
        : object(owner), function(member), thisAdjust(adjust), parameter(value)
    {
    }

    void describe(std::string& out) const override
    {
        Modifier::describe(out);
        if (object)
            out += "on <" + detail::shortDescription(object) + "> ";
    }
    using BaseObject::describe;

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
