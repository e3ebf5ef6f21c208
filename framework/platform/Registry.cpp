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
    keyHandle = kv::host::RegistryKey::create(keyPath);
    return keyHandle.has_value();
}

void RegistryInt::set(uint32_t newValue)
{
    if (newValue != value || forceWrite) {
        value = newValue;
        write();
    }
}

void RegistryInt::write()
{
    if (!openKeyForWrite())
        return;
    (void)keyHandle->setDword(valueName, value);
    closeKey();
}

void RegistryString::set(const std::string& newValue)
{
    if (newValue != value || forceWrite) {
        value = newValue;
        write();
    }
}

void RegistryString::write()
{
    if (!openKeyForWrite())
        return;
    // The text with its terminating zero, as a registry text value is stored.
    (void)keyHandle->setValue(valueName, kv::host::RegistryType::String, value.c_str(), value.size() + 1);
    closeKey();
}

std::string getGameRegistryKey() { return "Software\\Quillmoor\\" + BasicProperties::getGameId(); }

} // namespace QZ2
