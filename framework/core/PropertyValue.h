#pragma once
// A value entry of a property tree, and the comment entry.
//
// The value is kept as text and read as a number or flag on demand. Numbers are
// written and read in the C locale whatever the process locale is, so files look
// the same everywhere. The shared empty value "DUMMY_VALUE" answers failed
// look-ups; it cannot be changed and is never destroyed.
#include <concepts>
#include <string>
#include <utility>

#include "framework/core/AbstractProperty.h"

namespace QZ2 {

class PropertyValue : public AbstractProperty {
    QZ2_OBJECT(types::PropertyValue)

public:
    struct CommentTag {};
    static constexpr CommentTag comment{};

    // A value of the given type name ("" = untyped) and text.
    PropertyValue(std::string name, std::string typeName, std::string text);
    // An untyped value with the decimal text.
    PropertyValue(std::string name, int value);
    // A "Float" value, "%f" without trailing zeros: 1.5 -> "1.5", 2.0 -> "2".
    PropertyValue(std::string name, float value);
    // A "String" value, or untyped when the flag is set. Only a real bool selects
    // this form, so ("x", "Integer", "5") never reads its last text as a flag.
    template <std::same_as<bool> Flag>
    PropertyValue(std::string name, std::string text, Flag untyped)
        : PropertyValue(std::move(name), untyped ? std::string() : std::string("String"), std::move(text))
    {
    }
    // Flags are added with addBool of the node or vector.
    PropertyValue(std::string name, bool value) = delete;
    // A comment: kind 1, name and text both the comment's text.
    PropertyValue(CommentTag, std::string text);

    using BaseObject::describe;
    // The value text.
    void describe(std::string& out) const override;
    [[nodiscard]] AbstractProperty* clone() const override;
    void copyFrom(const AbstractProperty& other) override;
    void resolveSetup(SetupTrail& trail) override;
    using AbstractProperty::resolveSetup;

    [[nodiscard]] const std::string& text() const { return m_text; }
    // Setters are ignored on the shared empty value.
    void setText(std::string text);
    void setInt(int value);
    void setFloat(float value);

    // Number texts in the C locale.
    [[nodiscard]] static std::string formatFloat(float value);
    [[nodiscard]] static float parseFloat(const std::string& text);
    [[nodiscard]] static double parseDouble(const std::string& text);

private:
    std::string m_text;
};

// The shared empty value "DUMMY_VALUE": untyped, empty text. Made on first use and
// never destroyed; retaining and releasing it does nothing, from any thread.
PropertyValue& emptyPropertyValue();

} // namespace QZ2
