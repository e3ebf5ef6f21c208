/*
 * Checks how objects are built from property data by the name of their type. Two small classes are
 * registered when the program starts, through namespace-scope objects, and the tests then hand the
 * factory properties that carry those names. The factory looks up the creator, which passes the
 * node on to the constructor, or the shared empty node if the property is of another kind. The
 * factory is one shared object, so a name registered by one test stays known to the others.
 */
#include "framework/core/ObjectFactory.h"

#include <gtest/gtest.h>

#include "framework/core/BasicProperties.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"

namespace QZ2 {
namespace {

// A class built from data, as the framework's classes are.
class Built : public BaseObject {
public:
    // Comparing addresses tells whether the creator passed the shared empty node. The width is
    // read in that case too, so looking up a value the node does not have must be harmless.
    explicit Built(const PropertyNode* node) : width(node->getValue("width")->getInt()), fromEmpty(node == &emptyPropertyNode()) {}
    int width;
    bool fromEmpty;
};

// The other constructor form: from a node reference.
class BuiltFromReference : public BaseObject {
public:
    explicit BuiltFromReference(PropertyNode& node) : name(node.name()) {}
    std::string name;
};

// createFromNode serves both constructor forms, by pointer and by reference, so the two classes
// are registered in the same way.
const CreatorRegistration registerBuilt("TestBuilt", &createFromNode<Built>);
const CreatorRegistration registerByReference("TestByReference", &createFromNode<BuiltFromReference>);

TEST(ObjectFactory, IsMadeOnceAndHeldForever)
{
    ObjectFactory& factory = ObjectFactory::get();
    EXPECT_EQ(&factory, ObjectFactory::instance);
    EXPECT_EQ(&ObjectFactory::get(), &factory);
    // The single reference is the hold that keeps the factory alive.
    EXPECT_EQ(factory.refCount(), 1);
    EXPECT_TRUE(factory.isKindOf(types::ObjectFactory));
}

TEST(ObjectFactory, BuildsByExactTypeName)
{
    SmartPtr<PropertyNode> node(new PropertyNode("thing", "TestBuilt"));
    // The text is hexadecimal, 2 * 16 = 32, and is converted when the constructor asks for an int.
    node->add(new PropertyValue("width", "Integer", "0x20"));
    SmartPtr<BaseObject> built(ObjectFactory::get().createObject(node));
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(static_cast<Built*>(built.get())->width, 32);
    EXPECT_FALSE(static_cast<Built*>(built.get())->fromEmpty);
    EXPECT_EQ(built->refCount(), 1); // only our hold: created unretained

    // Type names are case sensitive. An unknown name gives null and no error, and so does a null
    // property.
    SmartPtr<PropertyNode> lower(new PropertyNode("thing", "testbuilt"));
    EXPECT_EQ(ObjectFactory::get().createObject(lower), nullptr);
    EXPECT_EQ(ObjectFactory::get().findCreator("testbuilt"), nullptr);
    EXPECT_EQ(ObjectFactory::get().createObject(nullptr), nullptr);
}

TEST(ObjectFactory, NodeCreatorsGetTheEmptyNodeForOtherKinds)
{
    // The property has a registered type name but is a plain value, not a node. The object is
    // still built, from the empty node.
    SmartPtr<PropertyValue> value(new PropertyValue("thing", "TestBuilt", "text"));
    SmartPtr<BaseObject> built(ObjectFactory::get().createObject(value));
    ASSERT_NE(built, nullptr);
    EXPECT_TRUE(static_cast<Built*>(built.get())->fromEmpty);
}

TEST(ObjectFactory, BuildsThroughEitherConstructorForm)
{
    SmartPtr<PropertyNode> node(new PropertyNode("named", "TestByReference"));
    SmartPtr<BaseObject> built(ObjectFactory::get().createObject(node));
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(static_cast<BuiltFromReference*>(built.get())->name, "named");
    SmartPtr<PropertyVector> vector(new PropertyVector("v"));
    EXPECT_EQ(ObjectFactory::get().createObject(vector), nullptr); // "Vector" stores, builds nothing
}

TEST(ObjectFactory, LaterRegistrationReplaces)
{
    ObjectFactory& factory = ObjectFactory::get();
    // A lambda without captures converts to a plain function pointer, which is why the stored
    // creator can be compared with it below.
    const Creator none = [](AbstractProperty*) -> BaseObject* { return nullptr; };
    // The entry outlives this test, so the name must be one that no other test relies on.
    factory.registerCreator("TestReplaced", &createFromNode<Built>);
    factory.registerCreator("TestReplaced", none);
    EXPECT_EQ(factory.findCreator("TestReplaced"), none);
}

// Nothing in this program names the object file that registers these; they are
// here only because the libraries are linked whole.
TEST(ObjectFactory, CoreRegistrationsSurviveLinking)
{
    // These are the type names that property data uses for its own basic kinds.
    for (const char* name : {"Integer", "Double", "Float", "Boolean", "String", "Node", "Vector"})
        EXPECT_NE(ObjectFactory::get().findCreator(name), nullptr) << name;
}

} // namespace
} // namespace QZ2
