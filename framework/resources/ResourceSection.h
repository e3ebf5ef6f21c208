#pragma once
// A named group of resources that loads and unloads together, built from one
// section declaration of the resource index.
//
// Owned by the resource manager's section table (and briefly by whoever looks
// it up); changed only under the manager's lock. Resources keep the order of
// their declaration, which is the order the loader fills the section in.
#include <string>

#include "framework/core/BaseObject.h"
#include "framework/core/SmartPtr.h"
#include "framework/core/TypeRecords.h"
#include "framework/resources/OrderedMap.h"
#include "framework/resources/ResourceObject.h"

namespace QZ2 {

class PropertyNode;

class ResourceSection : public BaseObject {
    QZ2_OBJECT(types::ResourceSection)
public:
    // "name", "auto", and one resource per child node, built by the object
    // factory's creator for the child's type; a type without a creator, or a
    // creator that makes no resource, leaves the child out.
    explicit ResourceSection(const PropertyNode& node);
    ResourceSection(std::string name, bool autoLoad) : name(std::move(name)), autoLoad(autoLoad) {}

    void addResource(const std::string& id, ResourceObject* resource);
    [[nodiscard]] ResourceObject* findResource(const std::string& id) const;

    // Resources set aside (ResourceObject::setAside) count in none of the four below:
    // the section is whole without them.
    [[nodiscard]] int getTotalWeight() const;
    [[nodiscard]] int getLoadedWeight() const;
    // Every resource loaded; true for a section without resources.
    [[nodiscard]] bool isLoaded() const;
    // Null until the section is started; then the first resource not loaded yet.
    [[nodiscard]] ResourceObject* firstUnloadedResource() const;

    // "Name: ...; Auto Load: Y|N; Has Started: Y|N;\n  Objects:\n" and a tab-led line per resource.
    void describe(std::string& out) const override;

    OrderedMap<SmartPtr<ResourceObject>> resources;
    std::string name;
    bool autoLoad = false;
    bool started = false;
    // Loaded behind what is asked for, its pictures wait packed until first drawn
    // (nothing shows it yet: the manifest's later sections).
    bool packBehind = false;

private:
    // The first resource neither loaded nor set aside, or null.
    [[nodiscard]] ResourceObject* firstMissing() const;
};

} // namespace QZ2
