#include "framework/scene/GameTree.h"

namespace QZ2 {

GameTree::GameTree() : GameNode(std::string()) {}

GameTree* GameTree::createInstance()
{
    auto* tree = new GameTree;
    tree->addRef();
    releaseInstance();
    instance = tree;
    return tree;
}

void GameTree::releaseInstance()
{
    if (GameTree* tree = instance) {
        instance = nullptr;
        tree->release();
    }
}

} // namespace QZ2
