// Registrations made in the lowest framework library resolve in the program that
// links the whole framework, although nothing in it names the objects that make
// them: the libraries are linked whole.
#include <gtest/gtest.h>

#include "framework/core/ObjectFactory.h"

namespace QZ2 {
namespace {

TEST(FactoryRegistrations, CoreNamesResolveInTheFullyLinkedProgram)
{
    for (const char* name : {"Integer", "Double", "Float", "Boolean", "String", "Node", "Vector"})
        EXPECT_NE(ObjectFactory::get().findCreator(name), nullptr) << name;
}

} // namespace
} // namespace QZ2
