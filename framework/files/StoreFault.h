#pragma once
// A property store's last failed read as one phrase for the player ("not found"),
// for the notices about damaged data files.
#include <string>

#include "framework/files/PropertyStore.h"

namespace QZ2 {

inline std::string describeFault(const PropertyStore& store)
{
    switch (store.getFault()) {
    case PropertyStore::Fault::Missing: return "not found";
    case PropertyStore::Fault::Damaged: return "not readable as data: " + store.getFaultText();
    default: return store.getFaultText().empty() ? std::string("unreadable") : store.getFaultText();
    }
}

} // namespace QZ2
