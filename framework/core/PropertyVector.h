#pragma once
// An ordered list of property entries (type name "Vector").
//
// The vector holds one reference on each item; items are kept in insertion order
// and may be shared with other trees. The shared empty vector "DUMMY_VECTOR"
// answers failed look-ups: edits of it are ignored and it is never destroyed.
#include <string>

#include "framework/core/AbstractProperty.h"
#include "framework/core/QZVector.h"
#include "framework/core/SmartPtr.h"

namespace QZ2 {

class PropertyVector : public AbstractProperty {
    QZ2_OBJECT(types::PropertyVector)

public:
    explicit PropertyVector(std::string name);
    ~PropertyVector() override;

    [[nodiscard]] AbstractProperty* clone() const override;
    // Shares the other vector's items.
    void copyFrom(const AbstractProperty& other) override;
    void resolveSetup(SetupTrail& trail) override;
    using AbstractProperty::resolveSetup;

    // Appends the item (retained) and returns it; a null item is not stored.
    virtual AbstractProperty* add(AbstractProperty* property);
    // Appends an unnamed "Boolean" value "true" or "false" and returns it.
    virtual PropertyValue* addBool(bool value);
    // Releases every item; the storage is kept.
    virtual void clear();

    // The item, or null when the index is out of range.
    [[nodiscard]] AbstractProperty* getItem(int index) const;
    [[nodiscard]] bool hasItem(const std::string& name) const;
    // The first item of that name, or null.
    [[nodiscard]] AbstractProperty* findItem(const std::string& name) const;
    [[nodiscard]] int count() const { return m_items.count; }
    [[nodiscard]] const QZVector<SmartPtr<AbstractProperty>>& items() const { return m_items; }

protected:
    QZVector<SmartPtr<AbstractProperty>> m_items;
};

// The shared empty vector "DUMMY_VECTOR". Made on first use and never destroyed.
PropertyVector& emptyPropertyVector();

} // namespace QZ2
