// The methods of "nbx.Panel".
#include "framework/core/Lua.h"
#include "framework/gui/Panel.h"
#include "framework/gui/ScriptMethods.h"

namespace QZ2 {

namespace {

// Expects the panel as argument 1 and the node as argument 2, each checked against its type before
// the cast. Returning 0 tells Lua that the call has no results.
int addComponent(lua_State* L)
{
    auto* panel = static_cast<Panel*>(Lua::checkObject(L, 1, types::Panel, "not a Panel"));
    auto* node = static_cast<GameNode*>(Lua::checkObject(L, 2, types::GameNode, "not a GameNode"));
    panel->addComponent(node, true);
    return 0;
}

const luaL_Reg kMethods[] = {
    {"addComponent", &addComponent},
    {nullptr, nullptr},
};

} // namespace

const luaL_Reg* panelScriptMethods() { return kMethods; }

} // namespace QZ2
