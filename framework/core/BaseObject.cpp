/*
 * Gives the root object its default answers: its own type record, no embedded interfaces, and a
 * description made of the record's name and the object's address.
 */
#include "framework/core/BaseObject.h"

#include <cstdio>

#include "framework/core/StringUtils.h"

namespace QZ2 {

const TypeRecord* BaseObject::getTypeRecord() const { return &types::BaseObject; }

void* BaseObject::queryInterface(const TypeRecord*) { return nullptr; }

void BaseObject::describe(std::string& out) const
{
    // snprintf cuts a longer text to 1023 characters and still ends it with a zero.
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, "%s: %s; ", std::string(getTypeRecord()->name).c_str(),
                  pointerToString(this).c_str());
    out = buffer;
}

void BaseObject::describeShort(std::string& out) const
{
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, "%s: %s", std::string(getTypeRecord()->name).c_str(),
                  pointerToString(this).c_str());
    out = buffer;
}

} // namespace QZ2
