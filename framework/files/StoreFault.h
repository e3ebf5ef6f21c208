#pragma once
// A property store's last failed read as one phrase for the player ("missing",
// "damaged (...)"), for the notices about damaged data files.
#include <string>

#include "framework/files/PropertyStore.h"

namespace QZ2 {

inline std::string describeFault(const PropertyStore& store)
{
    switch (store.getFault()) {
    case PropertyStore::Fault::Missing: return "missing";
    case PropertyStore::Fault::Damaged: return "damaged";
    default:
        return store.getFaultText().empty() ? std::string("unreadable") : "unreadable (" + store.getFaultText() + ")";
    }
}

} // namespace QZ2
