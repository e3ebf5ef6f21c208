#include "framework/scene/GameTree.h"

#include "framework/scene/ServiceInstance.h"

namespace QZ2 {

GameTree::GameTree() : GameNode(std::string()) {}

GameTree* GameTree::createInstance() { return service::createInstance<GameTree>(); }

void GameTree::releaseInstance() { service::releaseInstance<GameTree>(); }

} // namespace QZ2
