#pragma once
// A string-keyed table that iterates in insertion order, so walks over it
// (the loader filling a section, the first image of a sprite sheet) are the
// same in every run. Replacing a key keeps its place; erasing moves the later
// entries up. Not thread-safe: its owner's lock guards it.
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace QZ2 {

template <class V>
class OrderedMap {
public:
    using Entry = std::pair<std::string, V>;

    // Sets `key` to `value`; a new key goes to the end, an existing one keeps its place.
    void set(const std::string& key, V value)
    {
        const auto found = m_index.find(key);
        if (found != m_index.end()) {
            m_entries[found->second].second = std::move(value);
            return;
        }
        m_index.emplace(key, m_entries.size());
        m_entries.emplace_back(key, std::move(value));
    }

    // The value of `key`, or null.
    [[nodiscard]] V* find(const std::string& key)
    {
        const auto found = m_index.find(key);
        return found == m_index.end() ? nullptr : &m_entries[found->second].second;
    }
    [[nodiscard]] const V* find(const std::string& key) const
    {
        const auto found = m_index.find(key);
        return found == m_index.end() ? nullptr : &m_entries[found->second].second;
    }

    bool erase(const std::string& key)
    {
        const auto found = m_index.find(key);
        if (found == m_index.end())
            return false;
        const size_t position = found->second;
        m_index.erase(found);
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(position));
        for (auto& [name, index] : m_index) {
            if (index > position)
                --index;
        }
        return true;
    }

    void clear()
    {
        m_entries.clear();
        m_index.clear();
    }

    [[nodiscard]] bool empty() const { return m_entries.empty(); }
    [[nodiscard]] size_t size() const { return m_entries.size(); }
    auto begin() { return m_entries.begin(); }
    auto end() { return m_entries.end(); }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

private:
    std::vector<Entry> m_entries;
    std::unordered_map<std::string, size_t> m_index;
};

} // namespace QZ2
