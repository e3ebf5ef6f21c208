// The manifest's "lua" command: the script host made once and opened.
#include <gtest/gtest.h>

#include "framework/app/Application.h"
#include "framework/app/ApplicationServices.h"
#include "framework/core/Lua.h"
#include "framework/core/PropertyNode.h"
#include "framework/scene/GameNode.h"
#include "tests/support/TestEnvironment.h"

namespace QZ2 {
namespace {

TEST(LuaCommand, MakesTheOneHostAndGivesLaterNodesTheirTables)
{
    const CommandFunction command = ApplicationServices::findCommand("lua");
    ASSERT_NE(command, nullptr);
    ASSERT_EQ(Lua::instance, nullptr);
    SmartPtr<Application> app = new Application("properties/application.xml");
    const SmartPtr<PropertyNode> entry = new PropertyNode("command", "Command");
    command(*app, *entry);
    Lua* host = Lua::instance;
    ASSERT_NE(host, nullptr);
    EXPECT_NE(host->state, nullptr);
    EXPECT_EQ(host->scriptFolder, "script/");
    host->scriptFolder = (kv::test::sourceDir() / "data" / "script").string() + "/";
    // A second "lua" entry keeps the host it has.
    command(*app, *entry);
    EXPECT_EQ(Lua::instance, host);
    {
        const SmartPtr<GameNode> node = new GameNode("n");
        EXPECT_GE(node->scriptRef, 0);
    }
    // The host is never released by the program; the test puts the process back.
    Lua::instance = nullptr;
    host->release();
}

} // namespace
} // namespace QZ2
