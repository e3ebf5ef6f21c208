/*
 * Builds a section from its declaration and answers how far it is loaded. The constructor turns
 * child nodes into resources through the object factory. Both isLoaded and firstUnloadedResource
 * rest on one search, firstMissing, so they agree on what counts as missing, and the two weight
 * sums leave out the same resources as that search.
 */
#include "framework/resources/ResourceSection.h"

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"

namespace QZ2 {

ResourceSection::ResourceSection(const PropertyNode& node)
{
    name = node.getString("name");
    const std::string autoText = node.getString("auto");
    // Any text but "false" turns it on, so "0" and "no" do as well.
    autoLoad = node.hasProperty("auto") && !autoText.empty() && autoText != "false";
    for (const auto& child : node.children()) {
        if (child->kind() != PropertyKind::Node)
            continue;
        const Creator creator = ObjectFactory::get().findCreator(child->typeName());
        if (!creator)
            continue;
        SmartPtr<BaseObject> object = creator(child.get());
        // The kind check must come before the downcast below, since a creator may make some other
        // object.
        if (!object || !object->isKindOf(types::ResourceObject))
            continue;
        addResource(child->name(), static_cast<ResourceObject*>(object.get()));
    }
}

void ResourceSection::addResource(const std::string& id, ResourceObject* resource)
{
    resources.set(id, SmartPtr<ResourceObject>(resource));
}

ResourceObject* ResourceSection::findResource(const std::string& id) const
{
    const auto* found = resources.find(id);
    return found ? found->get() : nullptr;
}

namespace {

bool isSetAside(const ResourceObject& resource) { return resource.setAside.load(std::memory_order_relaxed); }

} // namespace

int ResourceSection::getTotalWeight() const
{
    int total = 0;
    for (const auto& [id, resource] : resources) {
        // Weights 1, 2 and 5 with the 5 set aside total 3, so the loaded weight can still reach
        // the total.
        if (!isSetAside(*resource))
            total += resource->weight;
    }
    return total;
}

int ResourceSection::getLoadedWeight() const
{
    int total = 0;
    for (const auto& [id, resource] : resources) {
        // A resource that failed counts too, because its load also sets the flag.
        if (resource->isLoaded() && !isSetAside(*resource))
            total += resource->weight;
    }
    return total;
}

bool ResourceSection::isLoaded() const { return firstMissing() == nullptr; }

// Before the start this gives null even while resources are missing, so null alone does not mean
// loaded.
ResourceObject* ResourceSection::firstUnloadedResource() const { return started ? firstMissing() : nullptr; }

ResourceObject* ResourceSection::firstMissing() const
{
    for (const auto& [id, resource] : resources) {
        if (!resource->isLoaded() && !isSetAside(*resource))
            return resource.get();
    }
    return nullptr;
}

void ResourceSection::describe(std::string& out) const
{
    out = "Name: " + name + "; Auto Load: " + (autoLoad ? "Y" : "N") + "; Has Started: " + (started ? "Y" : "N") +
           ";\n  Objects:\n";
    for (const auto& [id, resource] : resources) {
        std::string line;
        resource->describe(line);
        out += "\t" + line + "\n";
    }
}

} // namespace QZ2
