#pragma once
// The root of every framework and game object.
//
// Objects are reference counted intrusively. A new object has a count of 0 and
// belongs to nobody; each holder (SmartPtr, a container of smart pointers, a
// retaining field, a singleton's instance pointer) calls addRef() once and
// release() once. The release that brings the count to exactly 0 destroys the
// object; a release below 0 destroys nothing. Counts are plain integers: objects
// are retained and released on one thread at a time (the resource loader follows
// the resource manager's locks).
#include <cstdint>
#include <string>

#include "framework/core/TypeRecord.h"

namespace QZ2 {

template <class T>
class IRefCount {
public:
    virtual ~IRefCount() = default;
    virtual void addRef() = 0;
    virtual void release() = 0;
    virtual T* getObject() = 0;
};

template <class T>
class IRefCountImpl : public IRefCount<T> {
public:
    void addRef() override { ++m_refCount; }
    void release() override
    {
        if (--m_refCount == 0)
            destroy();
    }
    virtual void destroy()
    {
        if (T* object = this->getObject())
            delete object;
    }
    [[nodiscard]] int32_t refCount() const { return m_refCount; }

protected:
    int32_t m_refCount = 0;
};

class BaseObject : public IRefCountImpl<BaseObject> {
public:
    BaseObject() = default;
    // Copying an object never copies its holders.
    BaseObject(const BaseObject&) : IRefCountImpl<BaseObject>() {}
    BaseObject& operator=(const BaseObject&) { return *this; }
    ~BaseObject() override = default;

    BaseObject* getObject() override { return this; }
    virtual const TypeRecord* getTypeRecord() const;
    // The part of this object that implements the interface of `record`
    // (matched by address, no kind-of test), or null.
    virtual void* queryInterface(const TypeRecord* record);
    // "Name: 0xADDRESS; " - subclasses append their own details.
    virtual void describe(std::string& out) const;
    // "Name: 0xADDRESS" - the text the script classes show.
    virtual void describeShort(std::string& out) const;

    static const TypeRecord* staticTypeRecord() { return &types::BaseObject; }

    [[nodiscard]] bool isKindOf(const TypeRecord& record) const { return getTypeRecord()->isKindOf(&record); }
    [[nodiscard]] std::string describe() const
    {
        std::string text;
        describe(text);
        return text;
    }

    template <class I>
    I* queryInterface() { return static_cast<I*>(queryInterface(I::staticTypeRecord())); }
};

// Root of the interfaces an object embeds and hands out through queryInterface.
// Within an implementing object the interface part answers for the whole object.
class Interface {
public:
    virtual const TypeRecord* getTypeRecord() const { return &types::Interface; }
    virtual ~Interface() = default;
    virtual BaseObject* getObject() { return nullptr; }

    static const TypeRecord* staticTypeRecord() { return &types::Interface; }
};

// Mix-in of the services that exist once. T owns the one instance pointer; whoever
// creates the instance stores it there and retains it once.
template <class T>
class iInstance {
public:
    virtual ~iInstance() = default;
    static inline T* instance = nullptr;
};

} // namespace QZ2

// Inside a class: the class's record and the overrides that answer it.
#define QZ2_OBJECT(Record)                                                                        \
public:                                                                                           \
    static const ::QZ2::TypeRecord* staticTypeRecord() { return &(Record); }                      \
    const ::QZ2::TypeRecord* getTypeRecord() const override { return staticTypeRecord(); }        \
    ::QZ2::BaseObject* getObject() override { return this; }

// Inside a class template: every instance gets a record of its own, all named
// `Name` with the given parents, so the kind-of test tells the instances apart.
#define QZ2_TEMPLATE_OBJECT(Name, ...)                                                             \
private:                                                                                          \
    static constexpr const ::QZ2::TypeRecord* instanceParents_[] = {__VA_ARGS__ __VA_OPT__(, ) nullptr}; \
    static constexpr ::QZ2::TypeRecord instanceRecord_{#Name, instanceParents_};                  \
    QZ2_OBJECT(instanceRecord_)

// Inside an interface class: its record.
#define QZ2_INTERFACE(Record)                                                                     \
public:                                                                                           \
    static const ::QZ2::TypeRecord* staticTypeRecord() { return &(Record); }                      \
    const ::QZ2::TypeRecord* getTypeRecord() const override { return staticTypeRecord(); }
