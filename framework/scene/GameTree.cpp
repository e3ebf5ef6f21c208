#include "framework/scene/GameTree.h"

#include "framework/core/Lua.h"

namespace QZ2 {

GameTree::GameTree() : GameNode(std::string())
{
    if (Lua* host = Lua::instance) {
        host->call("gameTree", [this](lua_State* L) {
            pushScriptObject(L, this);
            lua_setfield(L, LUA_GLOBALSINDEX, "gameTree");
        });
    }
}

} // namespace QZ2
