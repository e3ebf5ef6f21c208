#pragma once
// The modifiers that reach into scripts, made by the sprite script API for the
// "call" and "command" entries of an animation table. Both finish in their first
// update.
//
// ModifierLuaFunction holds a registry reference to a script function (freed by
// its destructor) and calls it, in protected mode, with its client's script
// table; a script error is logged and the modifier finishes all the same.
// ModifierLuaSendCommand sends a named command to a target node's
// handleCommand; it retains target and sender.
// Main thread only.
#include "framework/core/SmartPtr.h"
#include "framework/core/UTF8String.h"
#include "framework/scene/GameNode.h"
#include "framework/scene/Modifier.h"

namespace QZ2 {

class ModifierLuaFunction : public Modifier {
    QZ2_OBJECT(types::ModifierLuaFunction)
public:
    // Takes over `ref`, a registry reference of the script host.
    explicit ModifierLuaFunction(int ref) : functionRef(ref) {}
    ~ModifierLuaFunction() override;

    void describe(std::string& out) const override;
    using BaseObject::describe;
    void update(int) override { finish(); }
    void finish() override;

    int functionRef;
};

class ModifierLuaSendCommand : public Modifier {
    QZ2_OBJECT(types::ModifierLuaSendCommand)
public:
    // Either node may be null; without a target nothing is sent.
    ModifierLuaSendCommand(GameNode* targetNode, const UTF8String& commandText, GameNode* senderNode)
        : target(targetNode), command(commandText), sender(senderNode)
    {
    }

    void describe(std::string& out) const override;
    using BaseObject::describe;
    void update(int) override { finish(); }
    void finish() override;

    SmartPtr<GameNode> target;
    UTF8String command;
    SmartPtr<GameNode> sender;
};

} // namespace QZ2
