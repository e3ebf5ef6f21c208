/*
 * Turns a definition node into an upgrade object at construction: type and country texts become
 * 1-based rows of the tables below, and the label and description keys are replaced by their
 * texts. A text outside a table gives 0. World, day and used flag of the achievement are not read
 * here and keep their defaults.
 */
#include "game/common/KavrinUpgrade.h"

#include <array>
#include <string_view>

#include "framework/core/BasicProperties.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/StringUtils.h"

namespace {

const QZ2::CreatorRegistration kCreator("KavrinUpgrade", &QZ2::createFromNode<KavrinUpgrade>);

// The order is tied to enum Type: "lucy" sits at index 1, so rowOf returns 2, TYPE_LUCY. A new
// text goes at the end, together with its enum value.
constexpr std::array<std::string_view, 14> kTypeTexts = {
    "hannah", "lucy",        "lucy_camera", "cookie",     "toolmaker",    "digger_walk", "digger_dig",
    "sift",   "brush",       "picker_pick", "digger_eat", "digger_drink", "hourglass",   "guide"};
// Order gives the world number: "egypt" at index 1 becomes 2.
constexpr std::array<std::string_view, 7> kCountryTexts = {"greece", "egypt", "siam",    "tahiti",
                                                           "usa",    "peru",  "atlantis"};

template <std::size_t N>
int rowOf(const std::string& text, const std::array<std::string_view, N>& table)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (table[i] == text)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

// An empty key never reaches BasicProperties; without that instance the texts stay empty.
std::string localised(const std::string& key)
{
    if (key.empty() || !QZ2::BasicProperties::instance)
        return std::string();
    return QZ2::BasicProperties::instance->getString(key);
}

} // namespace

int KavrinUpgrade::typeOfText(const std::string& text) { return rowOf(text, kTypeTexts); }

int KavrinUpgrade::countryOfText(const std::string& text) { return rowOf(text, kCountryTexts); }

KavrinUpgrade::KavrinUpgrade(QZ2::PropertyNode* node)
{
    if (!node || node == &QZ2::emptyPropertyNode() || node->kind() != QZ2::PropertyKind::Node)
        return; // all defaults; the shared empty node's own name is no id
    const QZ2::PropertyNode& definition = *node;
    id = definition.name();
    if (definition.hasProperty("type"))
        type = typeOfText(definition.getString("type"));
    if (definition.hasProperty("effect"))
        effect = QZ2::parseInt(definition.getString("effect"));
    if (definition.hasProperty("country"))
        country = countryOfText(definition.getString("country"));
    image = definition.getString("image");
    label = localised(definition.getString("label"));
    description = localised(definition.getString("desc"));
    persistent = definition.getValue("persistent")->getBool();
    cheat = definition.getValue("cheat")->getBool();
}
