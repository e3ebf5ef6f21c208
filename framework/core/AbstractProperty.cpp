/*
 * Implements what the entries of a property tree share: identity, the file they came from, and
 * reads that work on an entry of any kind. The reads go through valueOrEmpty, which gives the
 * entry itself or a shared empty object, so callers need no check of the kind. File names sit once
 * in a process-wide list guarded by a lock, and entries hold only an index into it. That index is
 * set for a whole subtree at once and turned back into a name when a message needs it.
 */
#include "framework/core/AbstractProperty.h"

#include <algorithm>
#include <mutex>

#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"
#include "framework/core/StringUtils.h"

namespace QZ2 {

namespace {

// The names of the files entries were read from; an entry keeps its file's index.
// Stores are read on the loader thread too, hence the lock.
struct SourceFiles {
    std::mutex lock;
    // Index 0 is taken by an empty name from the start, so it can mean "no file" and real files
    // begin at 1.
    std::vector<std::string> names{std::string()};
};

SourceFiles& sourceFiles()
{
    static SourceFiles* const files = new SourceFiles(); // outlives every tree
    return *files;
}

// Names are only ever appended, so an index handed out stays valid. The first file gets 1, a
// second gets 2, and asking for the first again gives 1.
uint32_t sourceIndex(const std::string& file)
{
    SourceFiles& files = sourceFiles();
    const std::lock_guard hold(files.lock);
    const auto found = std::find(files.names.begin(), files.names.end(), file);
    if (found != files.names.end())
        return uint32_t(found - files.names.begin());
    files.names.push_back(file);
    return uint32_t(files.names.size() - 1);
}

} // namespace

AbstractProperty::AbstractProperty(std::string name, std::string typeName)
    : m_typeName(std::move(typeName)), m_name(std::move(name))
{
}

AbstractProperty::~AbstractProperty() = default;

void AbstractProperty::copyFrom(const AbstractProperty& other)
{
    // The static casts in the ...OrEmpty methods trust the kind, so it must fit the class of the
    // entry that receives it.
    m_kind = other.m_kind;
    m_typeName = other.m_typeName;
    m_name = other.m_name;
    m_source = other.m_source;
}

std::string AbstractProperty::sourceFile() const
{
    if (m_source == 0)
        return {};
    SourceFiles& files = sourceFiles();
    // The name is copied out under the lock, since another thread adding a file may move the
    // list's strings.
    const std::lock_guard hold(files.lock);
    return files.names[m_source];
}

void AbstractProperty::setSourceFile(const std::string& file)
{
    // The index is looked up once, so the lock is not taken for each entry. An empty name gives 0
    // and clears earlier marks.
    const uint32_t index = file.empty() ? 0 : sourceIndex(file);
    // Walked without recursion: a file's nesting is not bounded.
    std::vector<AbstractProperty*> pending{this};
    // Children are pushed and the last one is taken first; the order does not matter, as all get
    // the same index. Entries added to the tree later are not marked by this walk.
    while (!pending.empty()) {
        AbstractProperty* entry = pending.back();
        pending.pop_back();
        // The shared empty entries belong to no file (and are read by every thread).
        if (entry == &emptyPropertyValue() || entry == &emptyPropertyVector() || entry == &emptyPropertyNode())
            continue;
        entry->m_source = index;
        if (entry->m_kind == PropertyKind::Node) {
            for (const SmartPtr<AbstractProperty>& child : static_cast<PropertyNode*>(entry)->children())
                if (child)
                    pending.push_back(child.get());
        } else if (entry->m_kind == PropertyKind::Vector) {
            const PropertyVector& vector = *static_cast<PropertyVector*>(entry);
            for (int i = 0; i < vector.count(); ++i)
                if (AbstractProperty* item = vector.getItem(i))
                    pending.push_back(item);
        }
    }
}

std::string inSourceFile(const AbstractProperty* entry, const AbstractProperty* owner)
{
    std::string file = entry ? entry->sourceFile() : std::string();
    if (file.empty() && owner)
        file = owner->sourceFile();
    // The text starts with a space so that it can be appended directly to a message, and adds
    // nothing when no file is known.
    return file.empty() ? std::string() : " in '" + file + "'";
}

void AbstractProperty::getString(std::string& out) const { valueOrEmpty()->describe(out); }

int AbstractProperty::getInt() const { return parseInt(valueOrEmpty()->text()); }

float AbstractProperty::getFloat() const { return PropertyValue::parseFloat(valueOrEmpty()->text()); }

bool AbstractProperty::getBool() const
{
    // The comparison is exact: "0" and "False" both read as true.
    const std::string& text = valueOrEmpty()->text();
    return !text.empty() && text != "false";
}

PropertyValue* AbstractProperty::valueOrEmpty()
{
    // A comment entry is not of kind Value, so it too reads as empty. The empty object is shared
    // by the whole process; a change made through the returned pointer would show up in every
    // other read that falls back to it.
    return m_kind == PropertyKind::Value ? static_cast<PropertyValue*>(this) : &emptyPropertyValue();
}

const PropertyValue* AbstractProperty::valueOrEmpty() const
{
    return m_kind == PropertyKind::Value ? static_cast<const PropertyValue*>(this) : &emptyPropertyValue();
}

PropertyVector* AbstractProperty::vectorOrEmpty()
{
    return m_kind == PropertyKind::Vector ? static_cast<PropertyVector*>(this) : &emptyPropertyVector();
}

PropertyNode* AbstractProperty::nodeOrEmpty()
{
    return m_kind == PropertyKind::Node ? static_cast<PropertyNode*>(this) : &emptyPropertyNode();
}

const PropertyNode* AbstractProperty::nodeOrEmpty() const
{
    return m_kind == PropertyKind::Node ? static_cast<const PropertyNode*>(this) : &emptyPropertyNode();
}

} // namespace QZ2
