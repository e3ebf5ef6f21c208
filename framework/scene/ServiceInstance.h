#pragma once
// Making and dropping the one instance of a service held through iInstance<T>:
// the instance pointer holds exactly one reference.
namespace QZ2::service {

// Releases the instance of T, if any; safe to repeat.
template <class T>
void releaseInstance()
{
    if (T* object = T::instance) {
        T::instance = nullptr;
        object->release();
    }
}

// A new T becomes the instance, retained once; an earlier instance is released.
template <class T>
T* createInstance()
{
    auto* object = new T;
    object->addRef();
    releaseInstance<T>();
    T::instance = object;
    return object;
}

} // namespace QZ2::service
