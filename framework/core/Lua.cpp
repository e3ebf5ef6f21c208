/*
 * Owns a Lua state and builds in it one table per C++ class, holding the methods that scripts can
 * call. initialize() must come first, and a parent class must be set up before its children,
 * because its fields are copied at that moment. Script trouble is logged or recorded as a data
 * fault. The argument checks at the end serve C functions called from Lua: they read the C++
 * pointer out of an object's table and raise a Lua error when it does not fit.
 */
#include "framework/core/Lua.h"

#include "framework/core/DataFaults.h"
#include "framework/core/Platform.h"

namespace QZ2 {

namespace {

const char* const kObjectField = "__c++";

// Pushes nbx[shortName], or nil when the namespace or the entry is missing.
void pushNamespaceEntry(lua_State* L, const char* shortName)
{
    // Both paths leave exactly one new value on the stack, so callers can pop without asking which
    // was taken.
    lua_getfield(L, LUA_GLOBALSINDEX, "nbx");
    if (!lua_istable(L, -1) || !shortName) {
        lua_pop(L, 1);
        lua_pushnil(L);
        return;
    }
    lua_getfield(L, -1, shortName);
    lua_remove(L, -2);
}

std::string errorText(lua_State* L, int index)
{
    const char* text = lua_tostring(L, index);
    return text ? text : "(error object is not a string)";
}

} // namespace

Lua::Lua() = default;

Lua::~Lua()
{
    if (state)
        lua_close(state);
}

bool Lua::initialize()
{
    if (state)
        return true;
    lua_State* L = luaL_newstate();
    if (!L)
        return false;
    state = L;
    const bool ok = call("initialize", [](lua_State* S) {
        lua_pushcfunction(S, &Lua::errorHandler);
        lua_setfield(S, LUA_GLOBALSINDEX, "_ALERT");
        luaL_openlibs(S);
    });
    lua_atpanic(L, &Lua::errorHandler);
    return ok;
}

void Lua::copyFields(lua_State* L, int from, int to)
{
    lua_pushnil(L);
    while (lua_next(L, from) != 0) {
        // lua_settable uses up a key and a value, so the key is doubled first and the remaining
        // one lets lua_next continue. Both indices must be absolute, as the stack grows meanwhile.
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_settable(L, to);
    }
}

void Lua::registerMethods(lua_State* L, int table, const luaL_Reg* methods)
{
    for (const luaL_Reg* m = methods; m && m->name; ++m) {
        lua_pushcfunction(L, m->func);
        lua_setfield(L, table, m->name);
    }
}

int Lua::errorHandler(lua_State* L)
{
    if (lua_gettop(L) == 0)
        return 0;
    std::string text;
    if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER)
        text = lua_tostring(L, -1);
    // The text is copied by now; Lua may collect the string once it is off the stack.
    lua_pop(L, 1);
    if (!text.empty())
        Platform::debugLog("Lua", text + "\n");
    return 0;
}

bool Lua::reportError(const char* what, int status)
{
    if (status == 0)
        return true;
    Platform::debugLog(std::string("Lua: ") + what, errorText(state, -1) + "\n");
    lua_pop(state, 1);
    return false;
}

void Lua::releaseReference(int ref)
{
    // LUA_NOREF and LUA_REFNIL are negative and occupy no registry slot.
    if (ref < 0)
        return;
    call("releaseReference", [ref](lua_State* L) { luaL_unref(L, LUA_REGISTRYINDEX, ref); });
}

// Returns false with the error message left on the stack for the caller to pop. A script that runs
// but does not return the very table stored as nbx[shortName] is recorded as damaged, yet still
// counts as run.
bool Lua::runClassScript(lua_State* L, const char* path, const char* shortName)
{
    if (luaL_loadfile(L, path) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        // The game's own code needs no script: it goes on without the helpers.
        const std::string why = errorText(L, -1);
        DataFaults::report(path, why.find("cannot open") != std::string::npos ? "missing" : "damaged",
                           DataFaults::Need::Missable);
        return false;
    }
    pushNamespaceEntry(L, shortName);
    const bool handedBack = lua_istable(L, -1) && lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    if (!handedBack)
        DataFaults::report(path, "damaged", DataFaults::Need::Missable);
    return true;
}

int Lua::setupMetatableForClass(const char* parentClassName, const char* className, const char* scriptPath,
                                const char* shortName, const luaL_Reg* methods)
{
    if (!state || !className)
        return 1;
    int result = 0;
    std::string failure;
    const bool ok = call("setupMetatableForClass", [&](lua_State* L) {
        lua_getfield(L, LUA_REGISTRYINDEX, className);
        // A class is built once; for a known name the call ends here with result still 0.
        const bool known = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (known)
            return;

        lua_newtable(L);
        const int cls = lua_gettop(L);
        lua_pushvalue(L, cls);
        lua_setfield(L, LUA_REGISTRYINDEX, className);

        // The order decides who wins on equal names: the script's fields replace the parent's, and
        // the native methods, registered last, replace both.
        if (parentClassName) {
            lua_getfield(L, LUA_REGISTRYINDEX, parentClassName);
            if (lua_istable(L, -1))
                copyFields(L, lua_gettop(L), cls);
            lua_pop(L, 1);
        }
        if (scriptPath && !runClassScript(L, scriptPath, shortName)) {
            failure = errorText(L, -1);
            lua_pop(L, 1);
            result = 1;
            return;
        }
        pushNamespaceEntry(L, shortName);
        const int entry = lua_gettop(L);
        const bool hasEntry = lua_istable(L, entry);
        if (hasEntry)
            copyFields(L, entry, cls);
        // Must follow the copying: the parent's own __index came along with its fields and would
        // send lookups to the parent's table.
        lua_pushvalue(L, cls);
        lua_setfield(L, cls, "__index");
        registerMethods(L, cls, methods);
        if (hasEntry) {
            // Keys missing from the nbx entry are now looked up in the class table, through its
            // __index.
            lua_pushvalue(L, cls);
            lua_setmetatable(L, entry);
        }
    });
    if (!failure.empty())
        Platform::showMessageBox(failure, "setupMetatableForClass");
    return ok ? result : 1;
}

// --- argument checks --------------------------------------------------------------

BaseObject* Lua::toObject(lua_State* L, int index)
{
    if (!lua_istable(L, index))
        return nullptr;
    lua_pushstring(L, kObjectField);
    // Pushing the key moved the table one place down, so a relative -1 becomes -2; positive and
    // pseudo-indices stay as they are. The raw read skips metatables, so the pointer must sit in
    // the object's own table.
    lua_rawget(L, index < 0 && index > LUA_REGISTRYINDEX ? index - 1 : index);
    BaseObject* object = lua_islightuserdata(L, -1) ? static_cast<BaseObject*>(lua_touserdata(L, -1)) : nullptr;
    lua_pop(L, 1);
    return object;
}

BaseObject* Lua::checkObject(lua_State* L, int arg, const TypeRecord& record, const char* notKind)
{
    return checkObjectAt(L, arg, arg, record, notKind);
}

BaseObject* Lua::checkObjectAt(lua_State* L, int index, int arg, const TypeRecord& record, const char* notKind)
{
    // luaL_argerror does not return, so each check can rely on the one before. index is where the
    // value sits, arg the number the error message names.
    if (!lua_istable(L, index))
        luaL_argerror(L, arg, lua_pushfstring(L, "%s expected, got %s", "table", luaL_typename(L, index)));
    BaseObject* object = toObject(L, index);
    if (!object)
        luaL_argerror(L, arg, "not a C++ object");
    if (!object->isKindOf(record))
        luaL_argerror(L, arg, notKind);
    return object;
}

void Lua::checkCount(lua_State* L, int count, const char* message)
{
    // The error names the first surplus or first absent argument: with a count of 2, three
    // arguments blame number 3 and one argument blames number 2.
    const int top = lua_gettop(L);
    if (top > count)
        luaL_argerror(L, count + 1, message);
    if (top < count)
        luaL_argerror(L, top + 1, message);
}

void Lua::checkMaxCount(lua_State* L, int count, const char* message)
{
    if (lua_gettop(L) > count)
        luaL_argerror(L, count + 1, message);
}

} // namespace QZ2
