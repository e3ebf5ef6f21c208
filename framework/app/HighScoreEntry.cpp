/*
 * Keeps one score and converts it to and from two node layouts. The node constructor tells them
 * apart by the "uid" key: write produces the long layout, which leaves out uid, and writeCompact
 * the short one, which leaves out the prefilled mark.
 */
#include "framework/app/HighScoreEntry.h"

#include "framework/app/HighScoreManager.h"
#include "framework/app/PropertyFields.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"

namespace QZ2 {

namespace {

const CreatorRegistration kCreator(HighScoreEntry::FACTORY_NAME, &createFromNode<HighScoreEntry>);

} // namespace

HighScoreEntry::HighScoreEntry(const std::string& playerName, int score_)
    : name(playerName), hasName(!playerName.empty()), score(score_)
{
    // Without a manager, uid keeps its default.
    if (const HighScoreManager* manager = HighScoreManager::instance)
        uid = manager->uid;
}

HighScoreEntry::HighScoreEntry(PropertyNode& node) : hasName(true)
{
    if (node.hasProperty("uid")) {
        uid = node.getValue("uid")->getInt();
        name = node.getString("name");
        // The key "score" wins when present; writeCompact itself stores "s".
        score = node.getValue(node.hasProperty("score") ? "score" : "s")->getInt();
    } else {
        name = node.getString("playername");
        score = node.getValue("scorevalue")->getInt();
        prefilled = node.getValue("isprefilledscore")->getBool();
    }
}

void HighScoreEntry::write(PropertyNode& node)
{
    setNodeTypeName(node, FACTORY_NAME);
    addIntField(node, "scorevalue", score);
    addStringField(node, "playername", name);
    node.addBool("isprefilledscore", prefilled, true);
}

// A tie counts as beaten: 500 against 500 gives true.
bool HighScoreEntry::isBeatenBy(const HighScoreEntry& other) const { return other.score >= score; }

void HighScoreEntry::writeCompact(PropertyNode& target)
{
    addStringField(target, "name", name);
    addIntField(target, "uid", uid);
    addIntField(target, "s", score);
}

} // namespace QZ2
