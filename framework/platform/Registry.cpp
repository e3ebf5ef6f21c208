/*
 * Splits a settings path into key and value name, then writes values through a key handle opened
 * for one write. A changed value passes through write, openKeyForWrite and finishWrite in that
 * order, and a key that cannot be opened ends the write early with its error kept.
 */
#include "framework/platform/Registry.h"

#include <algorithm>

#include "framework/core/BasicProperties.h"

namespace QZ2 {

RegistryBase::RegistryBase(const std::string& path, bool forceWrite) : forceWrite(forceWrite)
{
    std::string text = path;
    std::replace(text.begin(), text.end(), '/', '\\');
    if (!text.empty() && text.back() == '\\')
        text.pop_back();
    // The last separator divides: "A/B/c" gives key "A\B" and value name "c".
    const size_t split = text.rfind('\\');
    if (split == std::string::npos) {
        valueName = text;
    } else {
        keyPath = text.substr(0, split);
        valueName = text.substr(split + 1);
    }
}

bool RegistryBase::openKeyForWrite()
{
    error.clear();
    keyHandle = kv::host::RegistryKey::create(keyPath, &error);
    return keyHandle.has_value();
}

bool RegistryBase::finishWrite(bool stored)
{
    closeKey();
    if (stored)
        error.clear();
    return stored;
}

bool RegistryInt::set(uint32_t newValue)
{
    // Compares with the value this object holds, which starts at 0; the store is not read.
    if (newValue == value && !forceWrite)
        return true;
    // Held before writing, so get() returns the new value even when the write fails.
    value = newValue;
    return write();
}

bool RegistryInt::write()
{
    if (!openKeyForWrite())
        return false;
    return finishWrite(keyHandle->setDword(valueName, value, &error));
}

bool RegistryString::set(const std::string& newValue)
{
    if (newValue == value && !forceWrite)
        return true;
    value = newValue;
    return write();
}

bool RegistryString::write()
{
    if (!openKeyForWrite())
        return false;
    // The text with its terminating zero, as a registry text value is stored.
    return finishWrite(keyHandle->setValue(valueName, kv::host::RegistryType::String, value.c_str(), value.size() + 1,
                                           &error));
}

std::string getGameRegistryKey() { return "Software\\Quillmoor\\" + BasicProperties::getGameId(); }

} // namespace QZ2
