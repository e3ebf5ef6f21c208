/*
 * Keeps a node's children in a hash map for look-up by name and in an array for their order, both
 * holding a SmartPtr to the same child object. Single edits go through add and remove, which
 * change both containers together, and the other methods rely on the two agreeing. Look-ups end in
 * a real child or a shared empty object, so calls can be chained without null checks. resolveSetup
 * merges a template's children into the node, passing down a trail of the nodes being resolved so
 * that a cycle ends instead of recursing forever.
 */
#include "framework/core/PropertyNode.h"

#include <algorithm>

#include "framework/core/BasicProperties.h"
#include "framework/core/Platform.h"
#include "framework/core/PropertyReads.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"

namespace QZ2 {

namespace {

// The shared empty node: immortal (see emptyPropertyValue) and never edited.
class SharedEmptyNode final : public PropertyNode {
public:
    SharedEmptyNode() : PropertyNode("DUMMY_NODE", "") {}
    void addRef() override {}
    void release() override {}
    void destroy() override {}
    void copyFrom(const AbstractProperty&) override {}
    // The argument is handed back without being retained, so the caller keeps responsibility for
    // it and a later look-up will not find it.
    AbstractProperty* add(AbstractProperty* property) override { return property; }
    PropertyValue* addBool(const std::string&, bool, bool) override { return &emptyPropertyValue(); }
    void remove(const std::string&) override {}
    void clear() override {}
};

// Leaves the trail as it was found, however the resolution ends.
class TrailStep {
public:
    // Steps must end in the reverse order of their start, because the destructor pops the last
    // entry without checking which one it is.
    TrailStep(SetupTrail& trail, const AbstractProperty* entry) : m_trail(trail) { m_trail.push_back(entry); }
    ~TrailStep() { m_trail.pop_back(); }
    TrailStep(const TrailStep&) = delete;
    TrailStep& operator=(const TrailStep&) = delete;

private:
    SetupTrail& m_trail;
};

// Entries are compared by address, so two different nodes with the same name do not count as a
// cycle.
bool onTrail(const SetupTrail& trail, const AbstractProperty* entry)
{
    return std::find(trail.begin(), trail.end(), entry) != trail.end();
}

// A word that is not in the table is data the code cannot follow: said by name,
// so a typo does not pass for the default.
template <class Text>
int findEnum(const PropertyNode& node, const std::string& name, const Text* table, int count, int defaultValue)
{
    if (!node.hasProperty(name))
        return defaultValue;
    const std::string& text = node.getValue(name)->text();
    // The match is exact and the first one wins: with the table {"left", "right"}, "right" gives
    // 1, while "Right" is logged and gives the default. A missing key has already returned the
    // default without a log line.
    for (int i = 0; i < count; ++i)
        if (table[i] == text)
            return i;
    Platform::debugLog(std::string(), describeDataElement(node, name) + ": \"" + name + "\" \"" + text +
                                          "\" is a word it does not know; its default is used.\n");
    return defaultValue;
}

} // namespace

PropertyNode& emptyPropertyNode()
{
    static PropertyNode* const node = new SharedEmptyNode();
    return *node;
}

PropertyNode::PropertyNode(std::string name, std::string typeName)
    : AbstractProperty(std::move(name), std::move(typeName))
{
    // The kind tag is what copyFrom tests before its static_cast, so it must match the class.
    m_kind = PropertyKind::Node;
}

PropertyNode::~PropertyNode()
{
    m_ordered.clear();
    m_byName.clear();
}

AbstractProperty* PropertyNode::clone() const
{
    auto* copy = new PropertyNode(m_name, m_typeName);
    copy->m_source = m_source;
    // The children are cloned as well, so edits in the copy never reach this tree. Names are
    // unique here, so add replaces nothing and the order carries over.
    for (const SmartPtr<AbstractProperty>& child : m_ordered)
        copy->add(child->clone());
    return copy;
}

void PropertyNode::copyFrom(const AbstractProperty& other)
{
    if (&other == this)
        return;
    AbstractProperty::copyFrom(other);
    // Children are taken over only from another node; from any other kind just the base part is
    // copied. Afterwards both nodes point to the same child objects, so a changed child shows in
    // both, while adding or removing affects one node only.
    if (other.kind() == PropertyKind::Node) {
        const auto& node = static_cast<const PropertyNode&>(other);
        m_byName = node.m_byName;
        m_ordered = node.m_ordered;
    }
}

void PropertyNode::resolveSetup(SetupTrail& trail)
{
    if (onTrail(trail, this))
        return; // already being resolved further up this path
    const TrailStep step(trail, this);

    if (hasProperty("setup")) {
        // This has to be a copy of the text, since the removal below can free the child that owns
        // it.
        const std::string templateName = getValue("setup")->text();
        // Gone from the order as well, so clones and saved files do not apply it again.
        remove("setup");
        if (!templateName.empty()) {
            PropertyNode* setup = nullptr;
            if (BasicProperties* properties = BasicProperties::instance)
                setup = properties->findNode(templateName);
            // Returning here also skips the walk over the children below. An empty template name
            // does not come this way: it merges nothing, but the children are still resolved.
            if (!setup || setup == &emptyPropertyNode() || onTrail(trail, setup))
                return;
            // A template that uses "setup" itself hands over its resolved children.
            setup->resolveSetup(trail);
            // Taken only after the template has resolved itself, so its own inherited children are
            // included. They are shared, not cloned, and a child already present here wins: a node
            // with w=5 and a template with w=1 and h=2 end up as w=5, h=2.
            const QZVector<SmartPtr<AbstractProperty>> inherited = setup->children();
            for (const SmartPtr<AbstractProperty>& child : inherited)
                if (!hasProperty(child->name()))
                    add(child);
        }
    }

    // Resolving may add to this node; walk a held copy of the order.
    const QZVector<SmartPtr<AbstractProperty>> children = m_ordered;
    for (const SmartPtr<AbstractProperty>& child : children)
        child->resolveSetup(trail);
}

AbstractProperty* PropertyNode::add(AbstractProperty* property)
{
    if (!property)
        return nullptr;
    // Held across the removal: re-adding the child already stored must not free it.
    const SmartPtr<AbstractProperty> held(property);
    // The old entry must go first, because emplace leaves an existing key untouched: the map would
    // keep the old child while the order listed both.
    remove(property->name());
    m_byName.emplace(property->name(), held);
    m_ordered.pushBack(held);
    return property;
}

PropertyValue* PropertyNode::addBool(const std::string& name, bool value, bool untyped)
{
    auto* item = new PropertyValue(name, untyped ? "" : "Boolean", value ? "true" : "false");
    add(item);
    return item;
}

void PropertyNode::remove(const std::string& name)
{
    const auto found = m_byName.find(name);
    if (found == m_byName.end())
        return;
    // Keeps the child alive until both containers have dropped it, so its destructor cannot run
    // while they disagree.
    const SmartPtr<AbstractProperty> child = found->second;
    m_byName.erase(found);
    for (int i = 0; i < m_ordered.count; ++i) {
        if (m_ordered.items[i] == child) {
            // Erasing shifts the later elements and may replace the buffer, so the loop must stop
            // here. Unique names mean there is no second match to look for.
            m_ordered.remove(i);
            break;
        }
    }
}

void PropertyNode::clear()
{
    m_ordered.clear();
    m_byName.clear();
}

// The pointer is borrowed. Removing or replacing the child, or clearing the node, can free it, so
// a caller that needs it longer must hold its own SmartPtr.
AbstractProperty* PropertyNode::getProperty(const std::string& name) const
{
    const auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : found->second.get();
}

PropertyValue* PropertyNode::getValue(const std::string& name) const
{
    AbstractProperty* child = getProperty(name);
    return child ? child->valueOrEmpty() : &emptyPropertyValue();
}

PropertyVector* PropertyNode::getVector(const std::string& name) const
{
    AbstractProperty* child = getProperty(name);
    return child ? child->vectorOrEmpty() : &emptyPropertyVector();
}

PropertyNode* PropertyNode::getNode(const std::string& name) const
{
    AbstractProperty* child = getProperty(name);
    return child ? child->nodeOrEmpty() : &emptyPropertyNode();
}

// Returns a copy, which stays valid after the child is changed or removed, unlike the reference
// that text() gives.
std::string PropertyNode::getString(const std::string& name) const { return getValue(name)->text(); }

bool PropertyNode::hasProperty(const std::string& name) const { return m_byName.contains(name); }

int PropertyNode::getEnum(const std::string& name, const std::string* table, int count, int defaultValue) const
{
    return findEnum(*this, name, table, count, defaultValue);
}

int PropertyNode::getEnum(const std::string& name, const std::string_view* table, int count,
                          int defaultValue) const
{
    return findEnum(*this, name, table, count, defaultValue);
}

} // namespace QZ2
