// The methods of "nbx.Button".
#include "framework/core/Lua.h"
#include "framework/gui/Button.h"
#include "framework/gui/ScriptMethods.h"

namespace QZ2 {

namespace {

Button* checkButton(lua_State* L)
{
    return static_cast<Button*>(Lua::checkObject(L, 1, types::Button, "not a Button"));
}

int isEnabled(lua_State* L)
{
    lua_pushboolean(L, checkButton(L)->isEnabled());
    return 1;
}

// Nil, false or no value disable; anything else enables.
int setEnabled(lua_State* L)
{
    Button* button = checkButton(L);
    button->setEnabled(lua_toboolean(L, 2) != 0);
    return 0;
}

const luaL_Reg kMethods[] = {
    {"enabled", &isEnabled},
    {"isEnabled", &isEnabled},
    {"setEnabled", &setEnabled},
    {nullptr, nullptr},
};

} // namespace

const luaL_Reg* buttonScriptMethods() { return kMethods; }

} // namespace QZ2
