// The script side of every game node: its script table, the set-up of the script
// classes, and the methods of "nbx.GameNode".
#include <string>

#include "framework/core/Lua.h"
#include "framework/core/DataFaults.h"
#include "framework/scene/GameNode.h"

namespace QZ2 {

namespace {

// Registry key of the class table: setUpNodeClass stores the table under it and createScriptObject
// reads it back for each new node.
const char* const kNodeClass = "nbx.GameNode";

GameNode* checkNode(lua_State* L)
{
    return static_cast<GameNode*>(Lua::checkObject(L, 1, types::GameNode, "not a GameNode"));
}

// Looks for a raw "__c++" field before going to checkNode, so that a table without one is named
// instead of being treated as a node. A node's own table also gets this answer once
// dropScriptObject has cleared the field.
int toString(lua_State* L)
{
    if (lua_istable(L, 1)) {
        lua_pushstring(L, "__c++");
        lua_rawget(L, 1);
        const bool isMetatable = lua_isnil(L, -1);
        lua_pop(L, 1);
        if (isMetatable) {
            lua_pushstring(L, "GameNode metatable?");
            return 1;
        }
    }
    const GameNode* node = checkNode(L);
    std::string text;
    node->describeShort(text);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

// Adds the node to its own parent again, after writing its position relative to that parent. With
// plain offsets the position comes out unchanged: a parent at global x 100 and a node at 130 give
// 30. A node without a parent is left as it is.
int bringToFront(lua_State* L)
{
    GameNode* node = checkNode(L);
    Lua::checkMaxCount(L, 1, "too many arguments");
    GameNode* parent = node->parent;
    if (!parent)
        return 0;
    node->setX(GameNode::getGlobalX(node) - GameNode::getGlobalX(parent));
    node->setY(GameNode::getGlobalY(node) - GameNode::getGlobalY(parent));
    GameNode::addChild(node, parent);
    return 0;
}

// The third argument is optional and searching the whole subtree is the default. An explicit nil
// counts as an argument, so child("a", nil) searches as child("a", false) does. Without a match
// the script gets nil.
int child(lua_State* L)
{
    const GameNode* node = checkNode(L);
    Lua::checkMaxCount(L, 3, "too many arguments");
    const char* name = luaL_checkstring(L, 2);
    const bool recursive = lua_gettop(L) < 3 || lua_toboolean(L, 3);
    GameNode::pushScriptObject(L, node->findChild(name, recursive));
    return 1;
}

int isVisible(lua_State* L)
{
    lua_pushboolean(L, checkNode(L)->visible);
    return 1;
}

int parent(lua_State* L)
{
    GameNode::pushScriptObject(L, checkNode(L)->parent);
    return 1;
}

int parentX(lua_State* L)
{
    GameNode* p = checkNode(L)->parent;
    // A node without a parent reports 0, which a script cannot tell from a parent standing at 0.
    lua_pushnumber(L, p ? GameNode::getGlobalX(p) : 0.0f);
    return 1;
}

int parentY(lua_State* L)
{
    GameNode* p = checkNode(L)->parent;
    lua_pushnumber(L, p ? GameNode::getGlobalY(p) : 0.0f);
    return 1;
}

int setVisible(lua_State* L)
{
    GameNode* node = checkNode(L);
    // Only a missing argument is an error: setVisible(nil) passes this check and hides the node.
    luaL_checkany(L, 2);
    node->setVisible(lua_toboolean(L, 2) != 0);
    return 0;
}

int getX(lua_State* L)
{
    lua_pushnumber(L, checkNode(L)->getX());
    return 1;
}

int getY(lua_State* L)
{
    lua_pushnumber(L, checkNode(L)->getY());
    return 1;
}

// "isVisible" and "visible" share one function. The null pair ends the list, as luaL_Reg arrays
// carry no length.
const luaL_Reg kMethods[] = {
    {"__tostring", &toString},
    {"bringToFront", &bringToFront},
    {"child", &child},
    {"isVisible", &isVisible},
    {"parent", &parent},
    {"parentX", &parentX},
    {"parentY", &parentY},
    {"setVisible", &setVisible},
    {"visible", &isVisible},
    {"x", &getX},
    {"y", &getY},
    {nullptr, nullptr},
};

// Makes "nbx.GameNode": native methods first, then the fields of nbx.GameNode
// from "GameNode.lua" over them. A failing script raises its error; the class
// stays registered for later nodes.
void setUpNodeClass(lua_State* L, const std::string& scriptPath)
{
    lua_newtable(L);
    // Kept as an absolute index, since the pushes below would shift a relative one.
    const int cls = lua_gettop(L);
    lua_pushvalue(L, cls);
    // The class table is its own "__index", so a node's table that has it as metatable finds the
    // methods here.
    lua_setfield(L, cls, "__index");
    Lua::registerMethods(L, cls, kMethods);
    lua_pushvalue(L, cls);
    // Stored before the script runs: after a failure the next createScriptObject finds an entry
    // and does not run the set-up again.
    lua_setfield(L, LUA_REGISTRYINDEX, kNodeClass);

    // The error stays with the caller's protected call, which logs it.
    if (!Lua::runClassScript(L, scriptPath.c_str(), "GameNode"))
        lua_error(L);
    lua_getfield(L, LUA_GLOBALSINDEX, "nbx");
    // A script that leaves no such table adds nothing, and the class keeps its native methods
    // alone.
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "GameNode");
        if (lua_istable(L, -1))
            Lua::copyFields(L, lua_gettop(L), cls);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

} // namespace

const luaL_Reg* GameNode::scriptMethods() { return kMethods; }

// Works in two calls: the first makes the class if the registry has none yet, the second builds
// this node's table, gives it the class as metatable and stores a reference to it. Without a
// running Lua state the node simply stays without a table.
void GameNode::createScriptObject()
{
    Lua* host = Lua::instance;
    if (!host || !host->state)
        return;
    const std::string scriptPath = host->scriptFolder + "GameNode.lua";
    // This is LUA_NOREF. It stays in place if the second call stops before luaL_ref, and the tests
    // of scriptRef against 0 then read it as "no table".
    int ref = -2;
    // The node whose set-up failed gets no table; later nodes get theirs.
    const bool ready = host->call("GameNode.lua", [&](lua_State* L) {
        lua_getfield(L, LUA_REGISTRYINDEX, kNodeClass);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            setUpNodeClass(L, scriptPath);
        }
    });
    if (!ready)
        return;
    host->call("createScriptObject", [&](lua_State* L) {
        lua_getfield(L, LUA_REGISTRYINDEX, kNodeClass);
        const int cls = lua_gettop(L);
        lua_createtable(L, 0, 1);
        lua_pushstring(L, "__c++");
        // A void pointer carries no type, so the address stored is the one of the BaseObject part,
        // whatever the class of the node.
        lua_pushlightuserdata(L, static_cast<BaseObject*>(this));
        lua_rawset(L, -3);
        if (lua_istable(L, cls)) {
            lua_pushvalue(L, cls);
            lua_setmetatable(L, -2);
        }
        // Pops the table and keeps it in the registry, so it survives garbage collection even
        // while no script holds it, until dropScriptObject gives the reference up.
        ref = luaL_ref(L, LUA_REGISTRYINDEX);
    });
    scriptRef = ref;
}

void GameNode::dropScriptObject()
{
    const int ref = scriptRef;
    // Cleared before Lua is entered: from here on pushScriptObject yields nil for this node, and a
    // second drop returns early.
    scriptRef = -2;
    Lua* host = Lua::instance;
    if (ref < 0 || !host || !host->state)
        return;
    host->call("dropScriptObject", [ref](lua_State* L) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        if (lua_istable(L, -1)) {
            lua_pushstring(L, "__c++");
            // A script may hold the table longer than the node lives, so the pointer in it is
            // erased before the reference goes.
            lua_pushnil(L);
            lua_rawset(L, -3);
        }
        lua_pop(L, 1);
        luaL_unref(L, LUA_REGISTRYINDEX, ref);
    });
}

void GameNode::setScriptClass(const char* scriptFile, GameNode* node, const char* className,
                              const char* parentClassName, const char* nativeClassName, const luaL_Reg* methods)
{
    Lua* host = Lua::instance;
    if (!host || !host->state || !node)
        return;
    const std::string scriptPath = scriptFile ? host->scriptFolder + scriptFile : std::string();
    if (host->setupMetatableForClass(parentClassName, className, scriptFile ? scriptPath.c_str() : nullptr,
                                     nativeClassName, methods) != 0)
        return;
    // Tested only after the class set-up, so the class gets registered even when this node has no
    // table.
    if (node->scriptRef < 0)
        return;
    host->call("setScriptClass", [&](lua_State* L) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, node->scriptRef);
        lua_getfield(L, LUA_REGISTRYINDEX, className);
        // The node's table lies at -2 and the class at -1. If either is not a table, the node
        // keeps the metatable it had.
        if (lua_istable(L, -2) && lua_istable(L, -1))
            lua_setmetatable(L, -2);
    });
}

// Pushes exactly one value in either case, so callers can return 1 without looking at the node.
void GameNode::pushScriptObject(lua_State* L, const GameNode* node)
{
    if (node && node->scriptRef >= 0)
        lua_rawgeti(L, LUA_REGISTRYINDEX, node->scriptRef);
    else
        lua_pushnil(L);
}

void GameNode::setScriptGlobal(const char* globalName, const GameNode* node)
{
    if (Lua* host = Lua::instance) {
        host->call(globalName, [&](lua_State* L) {
            // For a null node this pushes nil, which removes the global.
            pushScriptObject(L, node);
            lua_setfield(L, LUA_GLOBALSINDEX, globalName);
        });
    }
}

} // namespace QZ2
