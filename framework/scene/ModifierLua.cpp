/*
 * Both modifiers do their script-facing work in finish, after the base finish has run, so the
 * modifier is already finished when the script function or the command handler runs.
 */
#include "framework/scene/ModifierLua.h"

#include "framework/core/Lua.h"
#include "framework/core/StringUtils.h"

namespace QZ2 {

ModifierLuaFunction::~ModifierLuaFunction()
{
    if (Lua* host = Lua::instance)
        host->releaseReference(functionRef);
}

void ModifierLuaFunction::describe(std::string& out) const
{
    Modifier::describe(out);
    out += intToHexString(functionRef) + "; ";
}

void ModifierLuaFunction::finish()
{
    Modifier::finish();
    Lua* host = Lua::instance;
    if (!host || functionRef < 0)
        return;
    // The closure gets copies of the client and the reference, so its body doesn't read this
    // modifier while the script runs.
    GameNode* node = client;
    const int ref = functionRef;
    host->call("ModifierLuaFunction", [node, ref](lua_State* L) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        int arguments = 0;
        // Without a client the function is still called, with no argument.
        if (node) {
            GameNode::pushScriptObject(L, node);
            arguments = 1;
        }
        lua_call(L, arguments, 0);
    });
}

void ModifierLuaSendCommand::describe(std::string& out) const
{
    Modifier::describe(out);
    out += "cmd=" + command.text + "; ";
}

void ModifierLuaSendCommand::finish()
{
    Modifier::finish();
    if (target)
        target->handleCommand(command.text, sender);
}

} // namespace QZ2
