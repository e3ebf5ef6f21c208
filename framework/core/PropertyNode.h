#pragma once
// A node of a property tree: named children, kept both by name and in order.
//
// At most one child per name; adding a child under a name already present
// replaces it and moves the name to the end of the order. The order is the one in
// which children are written to files and cloned. The node holds one reference on
// each child. Look-ups never return null except getProperty: a missing or
// mistyped child gives the shared empty value, vector or node. The shared empty
// node "DUMMY_NODE" ignores edits and is never destroyed.
#include <string>
#include <string_view>
#include <unordered_map>

#include "framework/core/AbstractProperty.h"
#include "framework/core/QZVector.h"
#include "framework/core/SmartPtr.h"

namespace QZ2 {

class PropertyNode : public AbstractProperty {
    QZ2_OBJECT(types::PropertyNode)

public:
    PropertyNode(std::string name, std::string typeName);
    ~PropertyNode() override;

    // Clones the children in order.
    [[nodiscard]] AbstractProperty* clone() const override;
    // Shares the other node's children.
    void copyFrom(const AbstractProperty& other) override;
    // Applies the template named by the child "setup" (which is removed), then
    // resolves the children. A template that is missing, or that is already being
    // resolved on this path (it names itself directly or through others), is
    // refused and leaves this node and its descendants as they are.
    void resolveSetup(SetupTrail& trail) override;
    using AbstractProperty::resolveSetup;

    // Stores the child under its name (retained), replacing a child of that name,
    // and returns it. A null child is not stored.
    virtual AbstractProperty* add(AbstractProperty* property);
    // Adds a "Boolean" value (untyped when asked) "true" or "false".
    virtual PropertyValue* addBool(const std::string& name, bool value, bool untyped);
    virtual void remove(const std::string& name);
    virtual void clear();

    // The child of that name of any kind, or null.
    [[nodiscard]] AbstractProperty* getProperty(const std::string& name) const;
    [[nodiscard]] PropertyValue* getValue(const std::string& name) const;
    [[nodiscard]] PropertyVector* getVector(const std::string& name) const;
    [[nodiscard]] PropertyNode* getNode(const std::string& name) const;
    using AbstractProperty::getString;
    // The child value's text; empty when missing or not a value.
    [[nodiscard]] std::string getString(const std::string& name) const;
    [[nodiscard]] bool hasProperty(const std::string& name) const;
    // The index of the first table entry equal to the child's text; the default
    // when the key is missing or no entry matches.
    [[nodiscard]] int getEnum(const std::string& name, const std::string* table, int count,
                              int defaultValue) const;
    [[nodiscard]] int getEnum(const std::string& name, const std::string_view* table, int count,
                              int defaultValue) const;

    // The children in order. Every child is also found by its name, so this is
    // the order to use wherever children are taken "by name" one after another.
    [[nodiscard]] const QZVector<SmartPtr<AbstractProperty>>& children() const { return m_ordered; }

protected:
    std::unordered_map<std::string, SmartPtr<AbstractProperty>> m_byName;
    QZVector<SmartPtr<AbstractProperty>> m_ordered;
};

// The shared empty node "DUMMY_NODE" (empty type name, no children). Made on first
// use and never destroyed.
PropertyNode& emptyPropertyNode();

} // namespace QZ2
