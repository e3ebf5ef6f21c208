#pragma once
// A script host with the data set's class scripts and an animation tree, for the
// script tests of the scene graph and the GUI.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "framework/core/SmartPtr.h"
#include "framework/scene/GameNode.h"
#include "framework/scene/Modifier.h"
#include "framework/scene/ScriptAnimation.h"
#include "tests/support/ScriptHost.h"
#include "tests/support/TestEnvironment.h"

namespace scenetest {

inline std::filesystem::path dataScripts() { return kv::test::sourceDir() / "data" / "script"; }

class ScriptFixture : public ::testing::Test {
protected:
    explicit ScriptFixture(const std::filesystem::path& scripts = dataScripts()) : host(scripts)
    {
        QZ2::resetScriptAnimation();
        QZ2::AnimTree::instance = tree.get();
    }
    ~ScriptFixture() override
    {
        // The chain state may hold modifiers whose destructors reach the host.
        QZ2::resetScriptAnimation();
        QZ2::AnimTree::instance = nullptr;
    }

    // Makes the node's script table the global `name`.
    void expose(const char* name, const QZ2::GameNode* node) const
    {
        QZ2::GameNode::pushScriptObject(host.state(), node);
        lua_setfield(host.state(), LUA_GLOBALSINDEX, name);
    }
    // One frame of the animation tree: tick, then purge.
    void frame(int elapsedMs)
    {
        QZ2::tickModifiers(tree.get(), elapsedMs);
        QZ2::purgeModifiers(tree.get());
    }

    kv::test::ScriptHost host;
    QZ2::SmartPtr<QZ2::AnimTree> tree{new QZ2::AnimTree};
};

} // namespace scenetest
