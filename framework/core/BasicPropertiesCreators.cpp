// The factory's creators for the plain values, setup templates and vectors of the
// data files: each stores the entry in the basic properties under the entry's name
// and makes no object. Without the basic properties nothing is stored.
#include "framework/core/BasicProperties.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyValue.h"

namespace QZ2 {

namespace {

// A second entry of the same name and type overwrites the first. Each type has its own table, so
// an Integer named "speed" is not seen by getFloat("speed"), which would store and return 0 if no
// Float has that name.
BaseObject* createInteger(AbstractProperty* property)
{
    if (BasicProperties* table = BasicProperties::instance)
        table->setInt(property->name(), property->getInt());
    return nullptr;
}

BaseObject* createDouble(AbstractProperty* property)
{
    // Parses the text straight to double; a float in between would turn 0.1 into about
    // 0.100000001.
    if (BasicProperties* table = BasicProperties::instance)
        table->setDouble(property->name(), PropertyValue::parseDouble(property->valueOrEmpty()->text()));
    return nullptr;
}

BaseObject* createFloat(AbstractProperty* property)
{
    if (BasicProperties* table = BasicProperties::instance)
        table->setFloat(property->name(), property->getFloat());
    return nullptr;
}

BaseObject* createBoolean(AbstractProperty* property)
{
    if (BasicProperties* table = BasicProperties::instance)
        table->setBool(property->name(), property->getBool());
    return nullptr;
}

BaseObject* createString(AbstractProperty* property)
{
    // The name is stored as written, so a platform-specific text must already carry the platform
    // suffix in its name for getString to fall back to it.
    if (BasicProperties* table = BasicProperties::instance)
        table->setString(property->name(), property->valueOrEmpty()->text());
    return nullptr;
}

BaseObject* createNode(AbstractProperty* property)
{
    // The table's SmartPtr holds the node, so it can outlive the property it came from.
    if (BasicProperties* table = BasicProperties::instance)
        table->setNode(property->name(), property->nodeOrEmpty());
    return nullptr;
}

BaseObject* createVector(AbstractProperty* property)
{
    if (BasicProperties* table = BasicProperties::instance)
        table->setVector(property->name(), property->vectorOrEmpty());
    return nullptr;
}

// The constructors of these constants hand the creators to the factory during static
// initialization. The creators have internal linkage, so code elsewhere reaches them only through
// the pointers passed here.
const CreatorRegistration registerInteger("Integer", &createInteger);
const CreatorRegistration registerDouble("Double", &createDouble);
const CreatorRegistration registerFloat("Float", &createFloat);
const CreatorRegistration registerBoolean("Boolean", &createBoolean);
const CreatorRegistration registerString("String", &createString);
const CreatorRegistration registerNode("Node", &createNode);
const CreatorRegistration registerVector("Vector", &createVector);

} // namespace

} // namespace QZ2
