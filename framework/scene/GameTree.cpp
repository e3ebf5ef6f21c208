/*
 * Publishes the tree's root to scripts as "gameTree" on construction.
 */
#include "framework/scene/GameTree.h"

namespace QZ2 {

GameTree::GameTree() : GameNode(std::string()) { setScriptGlobal("gameTree", this); }

} // namespace QZ2
