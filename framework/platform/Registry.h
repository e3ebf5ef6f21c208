#pragma once
// Single settings values written under the current user's registry key (the
// host's per-user settings store stands in for the registry).
//
// A RegistryInt or RegistryString names one value by a path such as
// "Software\Quillmoor\KAVRIN\fullscreen" ("/" works too): the keys, then the
// value's name. `set` stores a new value and writes it when it changed (or
// always, with forceWrite); `write` writes the held value. Both answer whether
// the value is stored (`getError` says why not); the caller goes on with its
// settings in memory either way. Short-lived objects, main thread only.
#include <cstdint>
#include <optional>
#include <string>

#include "host/Registry.h"

namespace QZ2 {

class RegistryBase {
public:
    // The only root the host store keeps.
    enum class Root { CurrentUser };

    RegistryBase(const std::string& path, bool forceWrite);
    virtual ~RegistryBase() = default;

    [[nodiscard]] const std::string& getKeyPath() const { return keyPath; }
    [[nodiscard]] const std::string& getValueName() const { return valueName; }
    // Why the last write failed; empty after one that went well.
    [[nodiscard]] const std::string& getError() const { return error; }

protected:
    // Opens (creating when missing) the value's key into keyHandle; false when
    // it cannot be made.
    bool openKeyForWrite();
    // Ends a write: the key is closed and the cause of a failure kept.
    bool finishWrite(bool stored);
    void closeKey() { keyHandle.reset(); }

    Root rootKey = Root::CurrentUser;
    std::optional<kv::host::RegistryKey> keyHandle; // open for one write only
    std::string valueName;
    std::string keyPath;
    bool forceWrite;
    std::string error;
};

// A value stored as a 32-bit number (REG_DWORD).
class RegistryInt : public RegistryBase {
public:
    RegistryInt(const std::string& path, bool forceWrite) : RegistryBase(path, forceWrite) {}

    bool set(uint32_t newValue);
    bool write();
    [[nodiscard]] uint32_t get() const { return value; }

private:
    uint32_t value = 0;
};

// A value stored as text (REG_SZ), written with its terminating zero.
class RegistryString : public RegistryBase {
public:
    RegistryString(const std::string& path, bool forceWrite) : RegistryBase(path, forceWrite) {}

    bool set(const std::string& newValue);
    bool write();
    [[nodiscard]] const std::string& get() const { return value; }

private:
    std::string value;
};

// "Software\Quillmoor\" followed by the game's identifier ("GAME_ID"): the key of
// the game's settings.
std::string getGameRegistryKey();

} // namespace QZ2
