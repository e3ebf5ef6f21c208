/*
 * Builds score rows either from a saved node or for the current player, whose name is looked up at
 * the moment of construction, and writes them back with the extra text.
 */
#include "game/common/KavrinScoreEntry.h"

#include "framework/app/PlayerManager.h"
#include "framework/app/PropertyFields.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"

namespace {

// The factory name and the type written by write() come from one constant, so the two cannot drift
// apart.
const QZ2::CreatorRegistration kCreator(KavrinScoreEntry::FACTORY_NAME, &QZ2::createFromNode<KavrinScoreEntry>);

std::string currentPlayerName()
{
    const QZ2::PlayerManager* manager = QZ2::PlayerManager::instance;
    const QZ2::AbstractPlayer* player = manager ? manager->getCurrentPlayer() : nullptr;
    return player ? player->name : std::string();
}

} // namespace

KavrinScoreEntry::KavrinScoreEntry(QZ2::PropertyNode& node) : HighScoreEntry(node), extra(node.getString("extra")) {}

KavrinScoreEntry::KavrinScoreEntry(int score_, const std::string& extraText)
    : HighScoreEntry(currentPlayerName(), score_), extra(extraText)
{
}

void KavrinScoreEntry::write(QZ2::PropertyNode& node)
{
    HighScoreEntry::write(node);
    QZ2::setNodeTypeName(node, FACTORY_NAME);
    QZ2::addStringField(node, "extra", extra);
}
