/*
 * Keeps property entries in one array of SmartPtr, where position identifies an item: names may
 * repeat or be empty and matter only to the searches. clone and addBool put their items in through
 * add, which drops null, while copyFrom takes over the whole array at once. The look-ups return
 * borrowed pointers.
 */
#include "framework/core/PropertyVector.h"

#include "framework/core/PropertyValue.h"

namespace QZ2 {

namespace {

// The shared empty vector: immortal (see emptyPropertyValue) and never edited.
class SharedEmptyVector final : public PropertyVector {
public:
    SharedEmptyVector() : PropertyVector("DUMMY_VECTOR") {}
    void addRef() override {}
    void release() override {}
    void destroy() override {}
    void copyFrom(const AbstractProperty&) override {}
    AbstractProperty* add(AbstractProperty* property) override { return property; }
    // Nothing new is made, so nothing is left without an owner.
    PropertyValue* addBool(bool) override { return &emptyPropertyValue(); }
    void clear() override {}
};

} // namespace

PropertyVector& emptyPropertyVector()
{
    static PropertyVector* const vector = new SharedEmptyVector();
    return *vector;
}

PropertyVector::PropertyVector(std::string name) : AbstractProperty(std::move(name), "Vector")
{
    m_kind = PropertyKind::Vector;
}

PropertyVector::~PropertyVector() { m_items.clear(); }

AbstractProperty* PropertyVector::clone() const
{
    auto* copy = new PropertyVector(m_name);
    copy->m_source = m_source;
    // Each item is cloned in turn, so the copy can be edited without touching this vector's items,
    // unlike after copyFrom.
    for (const SmartPtr<AbstractProperty>& item : m_items)
        copy->add(item ? item->clone() : nullptr);
    return copy;
}

void PropertyVector::copyFrom(const AbstractProperty& other)
{
    if (&other == this)
        return;
    AbstractProperty::copyFrom(other);
    if (other.kind() == PropertyKind::Vector)
        m_items = static_cast<const PropertyVector&>(other).m_items;
}

void PropertyVector::resolveSetup(SetupTrail& trail)
{
    // Items may be added while resolving; walk by index over a held copy.
    const QZVector<SmartPtr<AbstractProperty>> items = m_items;
    // The vector does not enter itself on the trail but passes it on, so a node inside it still
    // recognises the nodes above.
    for (const SmartPtr<AbstractProperty>& item : items)
        if (item)
            item->resolveSetup(trail);
}

AbstractProperty* PropertyVector::add(AbstractProperty* property)
{
    if (property)
        m_items.pushBack(SmartPtr<AbstractProperty>(property));
    return property;
}

PropertyValue* PropertyVector::addBool(bool value)
{
    auto* item = new PropertyValue("", "Boolean", value ? "true" : "false");
    add(item);
    return item;
}

void PropertyVector::clear() { m_items.clear(); }

AbstractProperty* PropertyVector::getItem(int index) const
{
    // The array checks no index itself, so this test is needed: with three items 0 to 2 are valid,
    // and -1 or 3 gives null.
    if (index < 0 || index >= m_items.count)
        return nullptr;
    return m_items.items[index];
}

// Runs the full search from the front; a caller that also needs the item can call findItem once
// and test for null.
bool PropertyVector::hasItem(const std::string& name) const { return findItem(name) != nullptr; }

AbstractProperty* PropertyVector::findItem(const std::string& name) const
{
    for (const SmartPtr<AbstractProperty>& item : m_items)
        if (item && item->name() == name)
            return item;
    return nullptr;
}

} // namespace QZ2
