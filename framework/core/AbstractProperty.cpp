#include "framework/core/AbstractProperty.h"

#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"
#include "framework/core/StringUtils.h"

namespace QZ2 {

AbstractProperty::AbstractProperty(std::string name, std::string typeName)
    : m_typeName(std::move(typeName)), m_name(std::move(name))
{
}

AbstractProperty::~AbstractProperty() = default;

void AbstractProperty::copyFrom(const AbstractProperty& other)
{
    m_kind = other.m_kind;
    m_typeName = other.m_typeName;
    m_name = other.m_name;
}

void AbstractProperty::getString(std::string& out) const { valueOrEmpty()->describe(out); }

int AbstractProperty::getInt() const { return parseInt(valueOrEmpty()->text()); }

float AbstractProperty::getFloat() const { return PropertyValue::parseFloat(valueOrEmpty()->text()); }

bool AbstractProperty::getBool() const
{
    const std::string& text = valueOrEmpty()->text();
    return !text.empty() && text != "false";
}

PropertyValue* AbstractProperty::valueOrEmpty()
{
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
