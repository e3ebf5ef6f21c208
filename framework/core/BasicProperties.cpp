#include "framework/core/BasicProperties.h"

#include "framework/core/Platform.h"

namespace QZ2 {

namespace {

std::string& cachedText(std::string& cache, const char* key)
{
    if (cache.empty()) {
        BasicProperties* properties = BasicProperties::instance;
        if (properties && properties->hasString(key))
            cache = properties->getString(key);
    }
    return cache;
}

} // namespace

BasicProperties::~BasicProperties() = default;

int BasicProperties::getInt(const std::string& key) { return m_integers[key]; }

double BasicProperties::getDouble(const std::string& key) { return m_doubles[key]; }

float BasicProperties::getFloat(const std::string& key) { return m_floats[key]; }

bool BasicProperties::getBool(const std::string& key) { return m_booleans[key]; }

std::string& BasicProperties::getString(const std::string& key)
{
    const auto found = m_strings.find(key);
    if (found != m_strings.end())
        return found->second;
    return m_strings[key + platformSuffix()];
}

bool BasicProperties::hasString(const std::string& key) const { return m_strings.contains(key); }

PropertyNode* BasicProperties::getNode(const std::string& key)
{
    SmartPtr<PropertyNode>& node = m_nodes[key];
    if (!node)
        node = &emptyPropertyNode();
    return node;
}

PropertyVector* BasicProperties::getVector(const std::string& key)
{
    SmartPtr<PropertyVector>& vector = m_vectors[key];
    if (!vector)
        vector = &emptyPropertyVector();
    return vector;
}

PropertyNode* BasicProperties::findNode(const std::string& key) const
{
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
