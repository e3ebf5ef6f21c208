/*
 * Checks the base of the object model: type records, reference counts, interface lookup,
 * descriptions and per-class instance pointers. A small family of records and one class with two
 * bases stand in for real classes. The records answer questions about kinship, while
 * queryInterface hands out pointers and follows stricter rules. Destructions are counted in an int
 * outside the object, because the object itself is gone when the count is read.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/core/BaseObject.h"
#include "framework/core/SmartPtr.h"

namespace {

using QZ2::BaseObject;
using QZ2::TypeRecord;

namespace rec {
// The records form two chains that meet in Both: Left leads to BaseObject, Right leads through
// Probe to Interface. A record must stand after the parents whose addresses it takes. Unrelated
// shares just the BaseObject root with them.
QZ2_DEFINE_TYPE_RECORD(Left, &QZ2::types::BaseObject);
QZ2_DEFINE_TYPE_RECORD(Probe, &QZ2::types::Interface);
QZ2_DEFINE_TYPE_RECORD(Right, &Probe);
QZ2_DEFINE_TYPE_RECORD(Both, &Left, &Right);
QZ2_DEFINE_TYPE_RECORD(Unrelated, &QZ2::types::BaseObject);
} // namespace rec

// An interface without methods of its own; inside this class and below, Probe means the class, and
// rec::Probe its record.
class Probe : public QZ2::Interface {
    QZ2_INTERFACE(rec::Probe)
};

// Counts destructions so ownership rules can be checked.
class Counted : public BaseObject, public Probe {
    // The class takes the record with two parents, matching its two C++ bases.
    QZ2_OBJECT(rec::Both)
public:
    explicit Counted(int* destroyed) : m_destroyed(destroyed) {}
    ~Counted() override { ++*m_destroyed; }
    // Answers for the interface and leaves other records to the base class. The cast to Probe* is
    // needed before the pointer becomes void*: the Probe part may lie at another address than the
    // object, and the caller casts straight back to Probe*.
    void* queryInterface(const TypeRecord* record) override
    {
        if (record == Probe::staticTypeRecord())
            return static_cast<Probe*>(this);
        return BaseObject::queryInterface(record);
    }

private:
    int* m_destroyed;
};

TEST(ObjectModel, KindOfFollowsEveryParentDepthFirst)
{
    // The rows cover the record itself, both parent chains, a sibling, and the reverse direction,
    // where a parent is not of its child's kind.
    const struct {
        const TypeRecord* record;
        const TypeRecord* target;
        bool expected;
    } cases[] = {
        {&rec::Both, &rec::Both, true},
        {&rec::Both, &rec::Left, true},
        {&rec::Both, &rec::Right, true},
        {&rec::Both, &rec::Probe, true},
        {&rec::Both, &QZ2::types::BaseObject, true},   // through the first parent
        {&rec::Both, &QZ2::types::Interface, true},    // through the second parent
        {&rec::Both, &rec::Unrelated, false},
        {&rec::Left, &rec::Right, false},
        {&QZ2::types::BaseObject, &rec::Left, false},
        {&QZ2::types::BaseObject, &QZ2::types::BaseObject, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.record->isKindOf(c.target), c.expected) << c.record->name << " of " << c.target->name;
}

TEST(ObjectModel, ReleaseToZeroDestroysOnce)
{
    int destroyed = 0;
    auto* object = new Counted(&destroyed);
    // A new object starts at 0, so the first holder has to call addRef. With two holds the first
    // release leaves 1, and the second destroys the object.
    EXPECT_EQ(object->refCount(), 0);
    object->addRef();
    object->addRef();
    object->release();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->refCount(), 1);
    object->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(ObjectModel, ReleaseBelowZeroDestroysNothing)
{
    int destroyed = 0;
    Counted object(&destroyed); // on the stack: never retained
    // The count goes from 0 to -1. Destruction happens on reaching exactly 0, so an object on the
    // stack is not deleted here.
    object.release();
    EXPECT_EQ(object.refCount(), -1);
    EXPECT_EQ(destroyed, 0);
    // Brings the count back to 0 before the object goes out of scope.
    object.addRef();
}

TEST(ObjectModel, QueryInterfaceMatchesExactRecordsOnly)
{
    int destroyed = 0;
    QZ2::SmartPtr<Counted> object(new Counted(&destroyed));
    auto* probe = static_cast<Probe*>(object->queryInterface(Probe::staticTypeRecord()));
    ASSERT_NE(probe, nullptr);
    // The interface part answers for the whole object.
    EXPECT_EQ(probe->getObject(), static_cast<BaseObject*>(object.get()));
    EXPECT_EQ(probe->getTypeRecord(), &rec::Both);
    // The null answers are deliberate: isKindOf says yes to these three records, but
    // queryInterface knows neither the object's own record nor the parents of its interface.
    EXPECT_EQ(object->queryInterface(&rec::Both), nullptr);
    EXPECT_EQ(object->queryInterface(&QZ2::types::Interface), nullptr);
    EXPECT_EQ(object->queryInterface(&QZ2::types::BaseObject), nullptr);
}

TEST(ObjectModel, DescribeGivesNameAndUpperCaseAddress)
{
    BaseObject object;
    char address[64];
    // Builds the expected address by hand: the prefix stays in lower case while the digits are in
    // upper case.
    std::snprintf(address, sizeof address, "0x%llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&object)));
    std::string text;
    object.describe(text);
    EXPECT_EQ(text, std::string("BaseObject: ") + address + "; ");
    // The string still holds the longer text from above, so this also shows that it is replaced
    // and not appended to.
    object.describeShort(text);
    EXPECT_EQ(text, std::string("BaseObject: ") + address);
}

TEST(ObjectModel, InstancePointerIsPerClass)
{
    // The class passes itself as the template argument, which gives each one a static pointer of
    // its own; setting one must not show in the other.
    struct ServiceA : QZ2::iInstance<ServiceA> {};
    struct ServiceB : QZ2::iInstance<ServiceB> {};
    ServiceA a;
    EXPECT_EQ(ServiceA::instance, nullptr);
    ServiceA::instance = &a;
    EXPECT_EQ(ServiceB::instance, nullptr);
    // The static pointer outlives the local object and must not keep its address.
    ServiceA::instance = nullptr;
}

} // namespace
