/*
 * Checks how a property that keeps its value as text reads back as int, float, flag and string,
 * which type name each constructor gives, and what clone and copyFrom carry over. Most cases build
 * a value on the stack and compare the readings derived from its text, while clones are held in a
 * SmartPtr through the base class. Two things are shared beyond a single case: the object behind
 * emptyPropertyValue(), and the process locale, which the last case changes and then sets back to
 * C.
 */
#include "framework/core/PropertyValue.h"
#include "framework/core/SmartPtr.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "tests/support/TestEnvironment.h"

namespace QZ2 {
namespace {

TEST(PropertyValue, ReadsTextAsIntFloatAndFlag)
{
    struct Case {
        const char* text;
        int asInt;
        float asFloat;
        bool asBool;
    };
    // The int reader takes both the # and 0x prefixes, while the float reader takes only 0x, so
    // "#ff" is 255 as an int but 0 as a float. The flag is false just for the empty text and the
    // exact lower-case "false", which is why "0", "no" and "FALSE" read as true.
    const Case cases[] = {
        {"", 0, 0.0f, false},
        {"false", 0, 0.0f, false},
        {"FALSE", 0, 0.0f, true},
        {"0", 0, 0.0f, true},
        {"no", 0, 0.0f, true},
        {"#ff", 255, 0.0f, true},
        {"0x1F", 31, 31.0f, true},
        {"0X10", 16, 16.0f, true},
        {"12abc", 12, 12.0f, true},
        {"abc", 0, 0.0f, true},
        {" -7", -7, -7.0f, true},
        {"2.75", 2, 2.75f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PropertyValue value("v", "String", c.text);
        EXPECT_EQ(value.getInt(), c.asInt);
        EXPECT_FLOAT_EQ(value.getFloat(), c.asFloat);
        EXPECT_EQ(value.getBool(), c.asBool);
        std::string text;
        value.getString(text);
        EXPECT_EQ(text, c.text);
    }
}

TEST(PropertyValue, FloatTextDropsTrailingZeros)
{
    // Only zeros after the decimal point may go: 100 must not shrink to "1". 0.1f has no exact
    // binary form, so its text also shows that the digits are rounded before the zeros are cut.
    const std::pair<float, const char*> cases[] = {
        {100.0f, "100"}, {0.25f, "0.25"}, {-3.0f, "-3"}, {1.5f, "1.5"}, {0.0f, "0"}, {0.1f, "0.1"}, {10.0f, "10"},
    };
    for (const auto& [number, text] : cases) {
        PropertyValue value("f", number);
        EXPECT_EQ(value.text(), text) << number;
        EXPECT_EQ(value.typeName(), "Float");
    }
}

TEST(PropertyValue, ConstructorsPickTypeNames)
{
    const PropertyValue typed("a", "Integer", "5");
    EXPECT_EQ(typed.typeName(), "Integer");
    EXPECT_EQ(typed.text(), "5");
    // The int constructor leaves the type name empty, unlike the float one, which sets "Float".
    const PropertyValue fromInt("b", -42);
    EXPECT_EQ(fromInt.typeName(), "");
    EXPECT_EQ(fromInt.text(), "-42");
    // The flag decides the type name: false gives "String", true gives an empty one.
    const PropertyValue text("c", "hello", false);
    EXPECT_EQ(text.typeName(), "String");
    const PropertyValue untyped("d", "hello", true);
    EXPECT_EQ(untyped.typeName(), "");
    EXPECT_EQ(untyped.text(), "hello");
    for (const PropertyValue* value : {&typed, &fromInt, &text, &untyped})
        EXPECT_EQ(value->kind(), PropertyKind::Value);
}

TEST(PropertyValue, CommentKeepsItsKindThroughClone)
{
    const PropertyValue note(PropertyValue::comment, " a note ");
    EXPECT_EQ(note.kind(), PropertyKind::Comment);
    EXPECT_EQ(note.name(), " a note ");
    EXPECT_EQ(note.text(), " a note ");
    // Comments are not values: reads give the empty answers.
    std::string text = "x";
    // The target starts as "x" to prove that getString overwrites it even when there is nothing to
    // read.
    note.getString(text);
    EXPECT_EQ(text, "");
    SmartPtr<AbstractProperty> copy(note.clone());
    EXPECT_EQ(copy->kind(), PropertyKind::Comment);
    EXPECT_EQ(static_cast<PropertyValue*>(copy.get())->text(), " a note ");
}

TEST(PropertyValue, CloneAndCopyKeepEverything)
{
    PropertyValue original("n", "Integer", "0x10");
    SmartPtr<AbstractProperty> copy(original.clone());
    EXPECT_NE(copy.get(), &original);
    EXPECT_EQ(copy->name(), "n");
    EXPECT_EQ(copy->typeName(), "Integer");
    EXPECT_EQ(copy->getInt(), 16);
    PropertyValue target("m", "String", "old");
    // The name is replaced along with type and text, and the text is copied as written: "0x10"
    // stays hexadecimal and is not turned into "16".
    target.copyFrom(original);
    EXPECT_EQ(target.name(), "n");
    EXPECT_EQ(target.typeName(), "Integer");
    EXPECT_EQ(target.text(), "0x10");
    EXPECT_EQ(target.describe(), "0x10");
}

TEST(PropertyValue, SettersChangeTextButNotTheSharedEmptyValue)
{
    PropertyValue value("n", "Integer", "1");
    value.setInt(-12);
    EXPECT_EQ(value.text(), "-12");
    value.setFloat(2.5f);
    EXPECT_EQ(value.text(), "2.5");
    // Every caller gets the same object here, so a write that stuck would show up in later reads
    // elsewhere. The setters and copyFrom must leave it unchanged.
    emptyPropertyValue().setInt(7);
    emptyPropertyValue().setText("x");
    emptyPropertyValue().copyFrom(value);
    EXPECT_EQ(emptyPropertyValue().text(), "");
    EXPECT_EQ(emptyPropertyValue().name(), "DUMMY_VALUE");
    EXPECT_EQ(emptyPropertyValue().typeName(), "");
}

TEST(PropertyValue, NumbersIgnoreTheProcessLocale)
{
    // Build a locale with a decimal comma; the system image carries only C.
    const std::filesystem::path folder = kv::test::makeTempDir("locale");
    const std::string command = "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    // localedef can exit with a non-zero status for mere warnings and still write the locale, so
    // the test is skipped only if the output is absent too.
    if (std::system(command.c_str()) != 0 && !std::filesystem::exists(folder / "de_DE.UTF-8"))
        GTEST_SKIP() << "localedef cannot build de_DE";
    // glibc looks in LOCPATH when setlocale runs, so the variable has to be set first.
    setenv("LOCPATH", folder.c_str(), 1);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    char probe[32];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5"); // the locale is really in force

    EXPECT_EQ(PropertyValue("f", 2.25f).text(), "2.25");
    EXPECT_FLOAT_EQ(PropertyValue("f", "Float", "2.25").getFloat(), 2.25f);
    EXPECT_DOUBLE_EQ(PropertyValue::parseDouble("0.125"), 0.125);
    // The locale belongs to the whole process; left in place, it would put decimal commas into the
    // output of tests that run later.
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
}

} // namespace
} // namespace QZ2
