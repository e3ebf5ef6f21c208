// The methods of "nbx.Label".
#include <string>

#include "framework/core/Lua.h"
#include "framework/gui/Label.h"
#include "framework/gui/ScriptMethods.h"

namespace QZ2 {

namespace {

Label* checkLabel(lua_State* L)
{
    return static_cast<Label*>(Lua::checkObject(L, 1, types::Label, "not a Label"));
}

int text(lua_State* L)
{
    const Label* label = checkLabel(L);
    Lua::checkMaxCount(L, 1, "too many arguments");
    const std::string& value = label->getText();
    lua_pushlstring(L, value.data(), value.size());
    return 1;
}

int setText(lua_State* L)
{
    Label* label = checkLabel(L);
    Lua::checkMaxCount(L, 2, "too many arguments");
    size_t length = 0;
    const char* bytes = luaL_checklstring(L, 2, &length);
    label->setText(std::string(bytes, length));
    return 0;
}

const luaL_Reg kMethods[] = {
    {"text", &text},
    {"setText", &setText},
    {nullptr, nullptr},
};

} // namespace

const luaL_Reg* labelScriptMethods() { return kMethods; }

} // namespace QZ2
