#pragma once
// The root of the display tree. One instance, made and held (one reference) by
// the "gametree" command; the frame tasks tick, purge and draw it.
// Main thread only.
#include "framework/scene/GameNode.h"

namespace QZ2 {

class GameTree : public GameNode, public iInstance<GameTree> {
    QZ2_OBJECT(types::GameTree)
public:
    GameTree();
};

} // namespace QZ2
