#pragma once
// The per-user settings store that stands in for the current user's registry.
//
// A key path ("Software\Quillmoor\KAVRIN": parts separated by "\" or "/") names a
// folder below $XDG_CONFIG_HOME, with a leading "Software" part left out, so the
// game's settings live in $XDG_CONFIG_HOME/Quillmoor/<game id>/. The folder holds
// one text file, "registry.values", with one value per line: its type number,
// its name and its data, tab-separated, escaped so any text survives. Each value
// keeps its type (text or 32-bit number). The file is rewritten whole through a
// temporary file on every change, so an interrupted write loses nothing. Readers
// accept LF and CR LF line ends.
//
// A RegistryKey is a short-lived handle: it is opened (or created), written or
// read, and dropped. Value names compare without regard to ASCII case, as the
// registry's do. Any thread may use it; writes are serialised in the process.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::host {

// The value types the store keeps, numbered as the registry numbers them.
enum class RegistryType : uint32_t {
    None = 0,
    String = 1, // text; its data ends with one zero byte
    Binary = 3,
    Dword = 4, // 32-bit number, 4 bytes lowest first
};

struct RegistryValue {
    std::string name;
    RegistryType type = RegistryType::None;
    std::vector<uint8_t> data;

    // The text of a String value (up to its first zero byte); empty for other types.
    [[nodiscard]] std::string text() const;
    // The number of a Dword value (missing bytes read as 0); 0 for other types.
    [[nodiscard]] uint32_t number() const;
};

class RegistryKey {
public:
    // Opens the key, creating its folder when missing; nothing when the folder
    // cannot be made (no config folder, a file in the way), with the cause in
    // `error` when given.
    [[nodiscard]] static std::optional<RegistryKey> create(std::string_view keyPath, std::string* error = nullptr);
    // Opens an existing key for reading; nothing when it does not exist. The
    // values are read once, here.
    [[nodiscard]] static std::optional<RegistryKey> open(std::string_view keyPath);

    // Stores a value (replacing one of the same name) and saves the key's file.
    // String data is kept up to its first zero byte and always reads back with
    // one terminating zero. False when the file could not be saved, with the cause
    // in `error` when given.
    [[nodiscard]] bool setValue(std::string_view name, RegistryType type, const void* data, size_t size,
                                std::string* error = nullptr);
    [[nodiscard]] bool setString(std::string_view name, std::string_view text);
    [[nodiscard]] bool setDword(std::string_view name, uint32_t value, std::string* error = nullptr);

    [[nodiscard]] size_t valueCount() const { return m_values.size(); }
    // The value at `index` in the order the values were first stored; null past the end.
    [[nodiscard]] const RegistryValue* valueAt(size_t index) const;
    [[nodiscard]] const RegistryValue* find(std::string_view name) const;

    // The folder that holds the key's file.
    [[nodiscard]] const std::string& folder() const { return m_folder; }

private:
    explicit RegistryKey(std::string folder) : m_folder(std::move(folder)) {}

    std::string m_folder;
    std::vector<RegistryValue> m_values;
};

// The name of the file in a key's folder.
inline constexpr const char* kRegistryFileName = "registry.values";

// The folder of a key path; empty when there is no config folder.
std::string registryKeyFolder(std::string_view keyPath);

} // namespace kv::host
