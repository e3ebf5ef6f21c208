/*
 * Keeps one map from type name to creator function, made on first use so that registrations before
 * main find it in whatever order they run.
 */
#include "framework/core/ObjectFactory.h"

namespace QZ2 {

ObjectFactory* ObjectFactory::createInstance()
{
    auto* factory = new ObjectFactory();
    instance = factory;
    factory->addRef(); // held by the instance pointer for the rest of the process
    return factory;
}

ObjectFactory& ObjectFactory::get()
{
    return instance ? *instance : *createInstance();
}

void ObjectFactory::registerCreator(const std::string& name, Creator creator) { m_creators[name] = creator; }

BaseObject* ObjectFactory::createObject(AbstractProperty* property) const
{
    if (!property)
        return nullptr;
    // An unknown type name gives null just like a creator that builds nothing, so callers cannot
    // tell them apart.
    const Creator creator = findCreator(property->typeName());
    return creator ? creator(property) : nullptr;
}

Creator ObjectFactory::findCreator(const std::string& name) const
{
    const auto found = m_creators.find(name);
    return found == m_creators.end() ? nullptr : found->second;
}

} // namespace QZ2
