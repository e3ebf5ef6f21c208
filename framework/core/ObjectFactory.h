#pragma once
// Builds the objects that data describes, by the type name of their property entry.
//
// Classes register a creator under a factory name at static initialisation, with
// a CreatorRegistration object in their own .cpp:
//     static const QZ2::CreatorRegistration registration("Sprite", &QZ2::createFromNode<Sprite>);
// Every executable of the build links our libraries whole (kv_link_whole_archive in
// cmake/Targets.cmake, applied automatically), so these objects are never dropped
// by the linker. The factory is made by the first registration or look-up and
// lives until the process ends. Registration happens before main; look-ups may
// come from any thread afterwards.
#include <string>
#include <type_traits>
#include <unordered_map>

#include "framework/core/AbstractProperty.h"
#include "framework/core/BaseObject.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/TypeRecords.h"

namespace QZ2 {

// Builds a new object (count 0) from the entry, or returns null when it only
// records the entry elsewhere. Entries of every kind reach creators; a creator
// checks the kind it needs (nodeOrEmpty and the like).
using Creator = BaseObject* (*)(AbstractProperty* property);

class ObjectFactory : public BaseObject, public iInstance<ObjectFactory> {
    QZ2_OBJECT(types::ObjectFactory)

public:
    // Makes the factory, stores it as the instance and retains it once.
    static ObjectFactory* createInstance();
    // The instance, made when there is none yet.
    static ObjectFactory& get();

    // Sets the creator of the name; a later registration replaces an earlier one.
    void registerCreator(const std::string& name, Creator creator);
    // What the creator of the entry's type name returns; null when the name has no
    // creator or the entry is null.
    [[nodiscard]] BaseObject* createObject(AbstractProperty* property) const;
    // The creator of the name, or null.
    [[nodiscard]] Creator findCreator(const std::string& name) const;

private:
    ObjectFactory() = default;
    std::unordered_map<std::string, Creator> m_creators;
};

// Registers a creator when the program starts; define one as a static in the .cpp
// of the class it builds.
class CreatorRegistration {
public:
    CreatorRegistration(const char* name, Creator creator) { ObjectFactory::get().registerCreator(name, creator); }
};

// The usual creator: T built from the entry as a node (the shared empty node when
// the entry is not one), through T(PropertyNode*) or T(PropertyNode&).
template <class T>
BaseObject* createFromNode(AbstractProperty* property)
{
    PropertyNode* node = property->nodeOrEmpty();
    if constexpr (std::is_constructible_v<T, PropertyNode*>)
        return new T(node);
    else
        return new T(*node);
}

} // namespace QZ2
