/*
 * Keeps typed values in one text file per key folder. Opening a key parses the file into the
 * handle's list, and lookups read that list without touching the disk again. Storing a value reads
 * the file afresh, merges the new value into it and writes all lines back through
 * replaceFileContents. One process-wide mutex covers each read and each whole read-merge-write, so
 * handles in different threads cannot overwrite each other's values. Parsing and formatting mirror
 * each other, so a change to the line format must be made in both.
 */
#include "host/Registry.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "host/SharedFolder.h"

namespace kv::host {

namespace {

std::mutex& storeMutex()
{
    // Built on first use, so it is ready even for a caller that runs during static initialisation.
    static std::mutex mutex;
    return mutex;
}

bool isDigits(std::string_view text)
{
    // True for an empty text as well, so callers check for that first.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// Tabs separate the fields and line ends separate the values, so neither may appear raw inside a
// name or a text. The backslash is doubled so that a literal "\t" in a text is not read back as a
// tab.
std::string escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

std::string unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A lone backslash at the end has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (text[++i]) {
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        // Covers the doubled backslash, and an unknown escape gives its second character: "\q"
        // reads as "q".
        default: out += text[i];
        }
    }
    return out;
}

std::string hexBytes(const std::vector<uint8_t>& data)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const uint8_t b : data) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::optional<std::vector<uint8_t>> parseHex(std::string_view text)
{
    // Accepts both letter cases, though hexBytes writes only lower case.
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (text.size() % 2)
        return std::nullopt;
    std::vector<uint8_t> out;
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out.push_back(uint8_t(hi << 4 | lo));
    }
    return out;
}

std::vector<uint8_t> stringData(std::string_view text)
{
    std::vector<uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    return data;
}

std::vector<uint8_t> dwordData(uint32_t value)
{
    // Lowest byte first whatever the machine's byte order: 258 (0x102) becomes 02 01 00 00, which
    // number() puts together again.
    return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

// One line: "<type>\t<name>\t<data>"; nothing for a malformed line.
std::optional<RegistryValue> parseLine(std::string_view line)
{
    // getline leaves the CR of a CR LF line end. A CR that belongs to a text is stored as "\r", so
    // a raw one here is never data.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    const size_t tab1 = line.find('\t');
    const size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos)
        return std::nullopt;
    const std::string_view typeText = line.substr(0, tab1);
    // Nine digits at most keep the number below 2^32, so stoul cannot throw and the cast to the
    // enum loses nothing.
    if (typeText.empty() || typeText.size() > 9 || !isDigits(typeText))
        return std::nullopt;
    RegistryValue value;
    value.type = RegistryType(std::stoul(std::string(typeText)));
    value.name = unescape(line.substr(tab1 + 1, tab2 - tab1 - 1));
    const std::string_view dataText = line.substr(tab2 + 1);
    switch (value.type) {
    case RegistryType::String:
        value.data = stringData(unescape(dataText));
        break;
    case RegistryType::Dword: {
        // Ten digits are enough for 4294967295 and cannot overflow stoull. The check below then
        // turns away the rest, such as 4294967296.
        if (dataText.empty() || dataText.size() > 10 || !isDigits(dataText))
            return std::nullopt;
        const unsigned long long number = std::stoull(std::string(dataText));
        if (number > 0xFFFFFFFFull)
            return std::nullopt;
        value.data = dwordData(uint32_t(number));
        break;
    }
    default: {
        // Binary and any type number without a case of its own are kept as hex, so such values
        // survive a rewrite with their type.
        auto bytes = parseHex(dataText);
        if (!bytes)
            return std::nullopt;
        value.data = std::move(*bytes);
    }
    }
    return value;
}

std::string formatLine(const RegistryValue& value)
{
    std::string line = std::to_string(uint32_t(value.type)) + "\t" + escape(value.name) + "\t";
    switch (value.type) {
    case RegistryType::String: line += escape(value.text()); break;
    case RegistryType::Dword: line += std::to_string(value.number()); break;
    default: line += hexBytes(value.data);
    }
    return line + "\n";
}

std::vector<RegistryValue> readValues(const std::string& folder)
{
    std::vector<RegistryValue> values;
    // A file that is missing or cannot be opened gives no lines, and so an empty list.
    std::ifstream in(folder + "/" + kRegistryFileName, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        auto value = parseLine(line);
        if (!value)
            continue; // a damaged line loses only itself
        auto same = std::find_if(values.begin(), values.end(),
                                 [&](const RegistryValue& v) { return equalsNoCase(v.name, value->name); });
        // The last line of a name wins but takes the place of the first, so names stay unique and
        // the order stays that of first appearance.
        if (same != values.end())
            *same = std::move(*value);
        else
            values.push_back(std::move(*value));
    }
    return values;
}

} // namespace

std::string RegistryValue::text() const
{
    if (type != RegistryType::String)
        return {};
    // Without a zero byte the whole data is the text.
    const auto end = std::find(data.begin(), data.end(), uint8_t(0));
    return std::string(data.begin(), end);
}

uint32_t RegistryValue::number() const
{
    if (type != RegistryType::Dword)
        return 0;
    uint32_t n = 0;
    for (size_t i = 0; i < 4 && i < data.size(); ++i)
        n |= uint32_t(data[i]) << (8 * i);
    return n;
}

std::string registryKeyFolder(std::string_view keyPath)
{
    std::string folder = userConfigFolder();
    if (folder.empty())
        return {};
    bool first = true;
    size_t start = 0;
    // "Software\Quillmoor\KAVRIN" gives "/Quillmoor/KAVRIN" below the config folder. `<=` lets
    // `start` reach the size, where one last empty part is skipped; after the last part `start` is
    // size + 1 and the loop ends.
    while (start <= keyPath.size()) {
        size_t end = keyPath.find_first_of("\\/", start);
        if (end == std::string_view::npos)
            end = keyPath.size();
        const std::string_view part = keyPath.substr(start, end - start);
        start = end + 1;
        // Empty, "." and ".." parts name nothing: the key stays inside the store.
        if (part.empty() || part == "." || part == "..")
            continue;
        // Only the first part that names something can be dropped, in any letter case. A later
        // "Software" is an ordinary folder.
        if (first && equalsNoCase(part, "Software")) {
            first = false;
            continue;
        }
        first = false;
        folder += "/";
        folder += part;
    }
    return folder;
}

std::optional<RegistryKey> RegistryKey::create(std::string_view keyPath, std::string* error)
{
    const std::string folder = registryKeyFolder(keyPath);
    if (folder.empty()) {
        if (error)
            *error = "there is no settings folder (neither XDG_CONFIG_HOME nor HOME is set)";
        return std::nullopt;
    }
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    // What counts is whether the folder is there now, not what create_directories reported; its
    // code only supplies the cause.
    if (std::error_code ignored; !std::filesystem::is_directory(folder, ignored)) {
        if (error)
            *error = "the folder '" + folder + "' cannot be made: " +
                     (code ? code.message() : std::string("a file of that name is in the way"));
        return std::nullopt;
    }
    RegistryKey key(folder);
    std::lock_guard lock(storeMutex());
    key.m_values = readValues(folder);
    return key;
}

std::optional<RegistryKey> RegistryKey::open(std::string_view keyPath)
{
    const std::string folder = registryKeyFolder(keyPath);
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error))
        return std::nullopt;
    RegistryKey key(folder);
    std::lock_guard lock(storeMutex());
    key.m_values = readValues(folder);
    return key;
}

bool RegistryKey::setValue(std::string_view name, RegistryType type, const void* data, size_t size, std::string* error)
{
    RegistryValue value;
    value.name = std::string(name);
    value.type = type;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // A null `data` stores an empty value whatever `size` says.
    value.data.assign(bytes, bytes + (data ? size : 0));
    // Cuts the text at its first zero byte and adds exactly one, the form parseLine produces.
    // Without this the comparison with the stored value below could see a difference where there
    // is none.
    if (type == RegistryType::String)
        value.data = stringData(value.text());

    // Held until the file is replaced: if it were released after the read, another thread's save
    // in between would be lost.
    std::lock_guard lock(storeMutex());
    // Merge with what is on disk now, so two handles on one key lose nothing.
    m_values = readValues(m_folder);
    auto same = std::find_if(m_values.begin(), m_values.end(),
                             [&](const RegistryValue& v) { return equalsNoCase(v.name, name); });
    if (same != m_values.end()) {
        // Already so on disk: nothing to write (the settings' start-up save sets every value).
        if (same->type == value.type && same->data == value.data)
            return true;
        value.name = same->name; // the first spelling of a name stays
        *same = std::move(value);
    } else {
        m_values.push_back(std::move(value));
    }
    std::string text;
    // The file is built only from parsed values, so a line that readValues skipped is gone after
    // this save.
    for (const RegistryValue& v : m_values)
        text += formatLine(v);
    return replaceFileContents(m_folder + "/" + kRegistryFileName, text, error);
}

bool RegistryKey::setString(std::string_view name, std::string_view text)
{
    const std::vector<uint8_t> data = stringData(text);
    return setValue(name, RegistryType::String, data.data(), data.size());
}

bool RegistryKey::setDword(std::string_view name, uint32_t value, std::string* error)
{
    const std::vector<uint8_t> data = dwordData(value);
    return setValue(name, RegistryType::Dword, data.data(), data.size(), error);
}

const RegistryValue* RegistryKey::valueAt(size_t index) const
{
    // The pointer refers into the handle's own list, so it is valid only until the next setValue
    // on this handle or the handle's end. The same holds for find().
    return index < m_values.size() ? &m_values[index] : nullptr;
}

const RegistryValue* RegistryKey::find(std::string_view name) const
{
    for (const RegistryValue& v : m_values)
        if (equalsNoCase(v.name, name))
            return &v;
    return nullptr;
}

} // namespace kv::host
