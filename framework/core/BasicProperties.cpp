/*
 * Serves the named constants and creates an entry on a miss, so that a repeated read finds the
 * stored default and is not noted again. The number, flag, node and vector getters share one
 * find-or-create helper, while texts try a platform-specific key before giving up. The game's
 * identifier and name go through process-wide caches.
 */
#include "framework/core/BasicProperties.h"

#include "framework/core/MissingNames.h"
#include "framework/core/Platform.h"

namespace QZ2 {

namespace {

std::string& cachedText(std::string& cache, const char* key)
{
    // An empty cache means not found yet, so each call asks again until a text arrives. hasString
    // comes first because getString would store and note a missing key.
    if (cache.empty()) {
        BasicProperties* properties = BasicProperties::instance;
        if (properties && properties->hasString(key))
            cache = properties->getString(key);
    }
    return cache;
}

// The key's entry, made with the type's default (and noted as missing) when absent.
template <class Table>
typename Table::mapped_type& entry(Table& table, const std::string& key, std::string_view kind)
{
    // A new entry is value-initialized: 0, false or a null pointer.
    auto [found, made] = table.try_emplace(key);
    if (made)
        MissingNames::note(kind, key);
    return found->second;
}

} // namespace

BasicProperties::~BasicProperties() = default;

int BasicProperties::getInt(const std::string& key) { return entry(m_integers, key, "constant"); }

double BasicProperties::getDouble(const std::string& key) { return entry(m_doubles, key, "constant"); }

float BasicProperties::getFloat(const std::string& key) { return entry(m_floats, key, "constant"); }

bool BasicProperties::getBool(const std::string& key) { return entry(m_booleans, key, "constant"); }

std::string& BasicProperties::getString(const std::string& key)
{
    const auto found = m_strings.find(key);
    if (found != m_strings.end())
        return found->second;
    // Elements of an unordered_map stay put when it grows, so the returned reference survives
    // later insertions.
    auto [platformText, made] = m_strings.try_emplace(key + platformSuffix());
    if (made)
        MissingNames::note("text", key);
    return platformText->second;
}

bool BasicProperties::hasString(const std::string& key) const { return m_strings.contains(key); }

PropertyNode* BasicProperties::getNode(const std::string& key)
{
    SmartPtr<PropertyNode>& node = entry(m_nodes, key, "setup");
    // Catches a null stored through setNode as well as a new entry.
    if (!node)
        node = &emptyPropertyNode();
    return node;
}

PropertyVector* BasicProperties::getVector(const std::string& key)
{
    SmartPtr<PropertyVector>& vector = entry(m_vectors, key, "vector");
    if (!vector)
        vector = &emptyPropertyVector();
    return vector;
}

PropertyNode* BasicProperties::findNode(const std::string& key) const
{
    // A key that getNode has already missed holds the shared empty node, which then comes back
    // here instead of null.
    const auto found = m_nodes.find(key);
    return found == m_nodes.end() ? nullptr : found->second.get();
}

std::string& BasicProperties::getGameId()
{
    static std::string cache;
    return cachedText(cache, "GAME_ID");
}

std::string& BasicProperties::getGameName()
{
    static std::string cache;
    return cachedText(cache, "GAME_NAME");
}

const std::string& BasicProperties::platformSuffix()
{
    static const std::string suffix = "_" + Platform::getPlatformName();
    return suffix;
}

} // namespace QZ2
