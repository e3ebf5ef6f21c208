#pragma once
// The global table of named constants: tuning numbers, flags, the texts shown to
// the user, the game's name and identifier, setup templates and named vectors.
//
// One instance, made by the application's "basicproperties" command and held
// through iInstance until shutdown. The data manager fills it through the object
// factory: the creators "Integer", "Double", "Float", "Boolean", "String", "Node"
// and "Vector" store entries here instead of making objects. Reads never fail: a
// missing key answers the type's default and keeps that default under the key
// (noted through MissingNames, which logs it when its switch is on).
// Main thread only.
#include <string>
#include <unordered_map>

#include "framework/core/BaseObject.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyVector.h"
#include "framework/core/SmartPtr.h"
#include "framework/core/TypeRecords.h"

namespace QZ2 {

class BasicProperties : public BaseObject, public iInstance<BasicProperties> {
    QZ2_OBJECT(types::BasicProperties)

public:
    BasicProperties() = default;
    ~BasicProperties() override;

    [[nodiscard]] int getInt(const std::string& key);
    [[nodiscard]] double getDouble(const std::string& key);
    [[nodiscard]] float getFloat(const std::string& key);
    [[nodiscard]] bool getBool(const std::string& key);
    // The text of the key, else of the key + "_" + the platform name; a key
    // missing in both forms is stored empty in the second form.
    [[nodiscard]] std::string& getString(const std::string& key);
    [[nodiscard]] bool hasString(const std::string& key) const;
    // The setup template or vector of the key; a missing key is stored as the
    // shared empty node or vector, which is what the caller gets (never null).
    [[nodiscard]] PropertyNode* getNode(const std::string& key);
    [[nodiscard]] PropertyVector* getVector(const std::string& key);
    // The setup template of the key, or null; nothing is stored.
    [[nodiscard]] PropertyNode* findNode(const std::string& key) const;

    // Storing replaces the key's value in that type's table.
    void setInt(const std::string& key, int value) { m_integers[key] = value; }
    void setDouble(const std::string& key, double value) { m_doubles[key] = value; }
    void setFloat(const std::string& key, float value) { m_floats[key] = value; }
    void setBool(const std::string& key, bool value) { m_booleans[key] = value; }
    void setString(const std::string& key, std::string value) { m_strings[key] = std::move(value); }
    void setNode(const std::string& key, PropertyNode* node) { m_nodes[key] = node; }
    void setVector(const std::string& key, PropertyVector* vector) { m_vectors[key] = vector; }

    // Cached copies of "GAME_ID" and "GAME_NAME": empty until the instance holds
    // the text, then kept for the rest of the process (also after the release).
    static std::string& getGameId();
    static std::string& getGameName();

    // The ending that platform-specific texts carry: "_" and the platform name.
    static const std::string& platformSuffix();

private:
    std::unordered_map<std::string, int> m_integers;
    std::unordered_map<std::string, double> m_doubles;
    std::unordered_map<std::string, float> m_floats;
    std::unordered_map<std::string, bool> m_booleans;
    std::unordered_map<std::string, std::string> m_strings;
    std::unordered_map<std::string, SmartPtr<PropertyNode>> m_nodes;
    std::unordered_map<std::string, SmartPtr<PropertyVector>> m_vectors;
};

} // namespace QZ2
