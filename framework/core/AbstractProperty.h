#pragma once
// Base of the entries of a property tree: values (and comments), vectors and nodes.
//
// Every entry has a kind, a type name and a name. For a node the type name is the
// class the object factory builds from it; for a value it names the value type
// ("Integer", "Double", "Float", "Boolean", "String", or empty for untyped). Entries
// are reference counted; a node or vector holds one reference on each child.
// Value reads never fail: an entry that is not a value reads like the shared empty
// value (empty text, 0, false). Trees are used by one thread at a time; the shared
// empty objects may be read from any thread.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/BaseObject.h"
#include "framework/core/TypeRecords.h"

namespace QZ2 {

class AbstractProperty;
class PropertyValue;
class PropertyVector;
class PropertyNode;

enum class PropertyKind : int32_t {
    None = 0, // only while the entry is being constructed
    Comment = 1,
    Value = 2,
    Vector = 3,
    Node = 4,
};

// The entries whose setup templates are being resolved on the current path; a
// template found among them is refused instead of being applied again.
using SetupTrail = std::vector<const AbstractProperty*>;

class AbstractProperty : public BaseObject {
    QZ2_OBJECT(types::AbstractProperty)

public:
    AbstractProperty(std::string name, std::string typeName);
    ~AbstractProperty() override;

    // A deep copy with a count of 0.
    [[nodiscard]] virtual AbstractProperty* clone() const = 0;
    // Copies kind, type name and name (subclasses add their content).
    virtual void copyFrom(const AbstractProperty& other);
    // Applies the "setup" templates of the basic properties to this entry and
    // everything below it.
    virtual void resolveSetup(SetupTrail& trail) = 0;
    void resolveSetup()
    {
        SetupTrail trail;
        resolveSetup(trail);
    }

    [[nodiscard]] PropertyKind kind() const { return m_kind; }
    [[nodiscard]] const std::string& typeName() const { return m_typeName; }
    [[nodiscard]] const std::string& name() const { return m_name; }

    // The file this entry was read from, for messages about it; empty for an entry
    // made in memory. Clones and copies keep it.
    [[nodiscard]] std::string sourceFile() const;
    // Marks this entry and everything below it as read from `file`.
    void setSourceFile(const std::string& file);

    // Value reads; any other kind of entry reads as the shared empty value.
    void getString(std::string& out) const;
    [[nodiscard]] int getInt() const;     // parseInt: decimal, "#..." or "0x..." hexadecimal
    [[nodiscard]] float getFloat() const; // like "%f" in the C locale; 0 when unreadable
    [[nodiscard]] bool getBool() const;   // true unless empty or exactly "false"

    // This entry as the given kind, or the shared empty one when it is another kind.
    [[nodiscard]] PropertyValue* valueOrEmpty();
    [[nodiscard]] PropertyVector* vectorOrEmpty();
    [[nodiscard]] PropertyNode* nodeOrEmpty();
    [[nodiscard]] const PropertyValue* valueOrEmpty() const;
    [[nodiscard]] const PropertyNode* nodeOrEmpty() const;

protected:
    PropertyKind m_kind = PropertyKind::None;
    // An index into a process-wide list of file names (0: none), so that an entry
    // pays no string of its own for knowing its file.
    uint32_t m_source = 0;
    std::string m_typeName;
    std::string m_name;
};

// " in '<file>'" for a message about `entry`: its own file, else the file of
// `owner` (the node that holds it); empty when neither was read from a file.
[[nodiscard]] std::string inSourceFile(const AbstractProperty* entry, const AbstractProperty* owner = nullptr);

} // namespace QZ2
