#include "framework/core/PropertyValue.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>

#include "framework/core/StringUtils.h"

namespace QZ2 {

namespace {

// The C locale as an object, so number texts ignore the process locale.
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// The shared empty value: its count never changes, so no holder can destroy it
// and concurrent holders never race on it.
class SharedEmptyValue final : public PropertyValue {
public:
    SharedEmptyValue() : PropertyValue("DUMMY_VALUE", "", "") {}
    void addRef() override {}
    void release() override {}
    void destroy() override {}
    void copyFrom(const AbstractProperty&) override {}
};

} // namespace

PropertyValue& emptyPropertyValue()
{
    // Deliberately never deleted: look-ups may hand it out until the very end.
    static PropertyValue* const value = new SharedEmptyValue();
    return *value;
}

PropertyValue::PropertyValue(std::string name, std::string typeName, std::string text)
    : AbstractProperty(std::move(name), std::move(typeName)), m_text(std::move(text))
{
    m_kind = PropertyKind::Value;
}

PropertyValue::PropertyValue(std::string name, int value)
    : PropertyValue(std::move(name), std::string(), intToString(value))
{
}

PropertyValue::PropertyValue(std::string name, float value)
    : PropertyValue(std::move(name), "Float", formatFloat(value))
{
}

PropertyValue::PropertyValue(CommentTag, std::string text) : AbstractProperty(text, std::string()), m_text(std::move(text))
{
    m_kind = PropertyKind::Comment;
}

void PropertyValue::describe(std::string& out) const { out = m_text; }

AbstractProperty* PropertyValue::clone() const
{
    auto* copy = new PropertyValue(m_name, m_typeName, m_text);
    copy->m_kind = m_kind; // a cloned comment stays a comment
    copy->m_source = m_source;
    return copy;
}

void PropertyValue::copyFrom(const AbstractProperty& other)
{
    AbstractProperty::copyFrom(other);
    if (other.kind() == PropertyKind::Value || other.kind() == PropertyKind::Comment)
        m_text = static_cast<const PropertyValue&>(other).m_text;
}

void PropertyValue::resolveSetup(SetupTrail&) {}

void PropertyValue::setText(std::string text)
{
    if (this != &emptyPropertyValue())
        m_text = std::move(text);
}

void PropertyValue::setInt(int value) { setText(intToString(value)); }

void PropertyValue::setFloat(float value) { setText(formatFloat(value)); }

std::string PropertyValue::formatFloat(float value)
{
    // "%f" in the C locale: six decimals.
    char buffer[256];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, static_cast<double>(value),
                                      std::chars_format::fixed, 6);
    std::string text(buffer, result.ptr);
    // Drop trailing zeros and then a bare point; the first character stays.
    while (text.size() > 1) {
        const char last = text.back();
        if (last == '0') {
            text.pop_back();
        } else {
            if (last == '.')
                text.pop_back();
            break;
        }
    }
    return text;
}

float PropertyValue::parseFloat(const std::string& text)
{
    return strtof_l(text.c_str(), nullptr, cLocale());
}

double PropertyValue::parseDouble(const std::string& text)
{
    return strtod_l(text.c_str(), nullptr, cLocale());
}

} // namespace QZ2
