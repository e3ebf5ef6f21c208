#pragma once
// The script host: the one Lua state of the program and the set-up of the
// script classes ("nbx.GameNode", "nbx.Sprite", ...) that publish framework
// objects to scripts.
//
// Made by the application's "lua" command, stored as the iInstance and never
// released; the state stays open until the process ends (tests close it).
// Lua is linked in its C++ build: an error raised by a native function unwinds
// the C++ frames between it and the protected call that catches it, so native
// methods may hold objects with destructors. Every call from C++ into Lua goes
// through a protected call (`call`), so no script error reaches the panic path.
//
// Also holds the argument checks shared by every class's script methods.
// Main thread only.
#include <string>
#include <type_traits>

#include <lua.hpp>

#include "framework/core/BaseObject.h"
#include "framework/core/TypeRecords.h"

namespace QZ2 {

class Lua : public BaseObject, public iInstance<Lua> {
    QZ2_OBJECT(types::Lua)
public:
    Lua();
    Lua(const Lua&) = delete;
    Lua& operator=(const Lua&) = delete;
    ~Lua() override;

    // Opens the state with the standard libraries and the "_ALERT" handler.
    bool initialize();

    // Sets up the script class `className` once: the parent's fields, then the
    // class script's "nbx.<shortName>" fields, then the native methods (a list
    // ended by a null name). 0 when the class is ready, 1 when its script failed
    // (after a message box) or nothing can be run.
    int setupMetatableForClass(const char* parentClassName, const char* className, const char* scriptPath,
                               const char* shortName, const luaL_Reg* methods);

    // Runs body(state) inside a protected call. An error is logged under `what`
    // and answered with false; the stack is left as it was found.
    template <class F>
    bool call(const char* what, F&& body);

    // Runs the class script at `path`, which ends by handing back its class table
    // ("return Sprite" for nbx.Sprite). False, with the error on the stack, when it
    // does not load or run (told as missing or damaged). A script that runs but does
    // not hand back nbx.<shortName> was emptied or cut short, maybe where it still
    // reads as Lua and would silently lose its last helpers: told as damaged, and
    // what it defined is kept. Call inside a protected call.
    static bool runClassScript(lua_State* L, const char* path, const char* shortName);

    // Stores the native methods (ended by a null name) in the table at `table`.
    static void registerMethods(lua_State* L, int table, const luaL_Reg* methods);
    // Copies every field of the table at `from` into the table at `to` (absolute
    // indexes), with the ordinary table store.
    static void copyFields(lua_State* L, int from, int to);
    // Drops a registry reference taken with luaL_ref (nothing for refs below 0).
    void releaseReference(int ref);
    // The script's error handler, also the state's panic function: logs the
    // value on top of the stack and discards it.
    static int errorHandler(lua_State* L);

    // --- argument checks of the script methods ------------------------------------
    // Each raises the host's argument error for the argument named.

    // Argument `arg` must be a table whose "__c++" field holds an object of kind
    // `record`; `notKind` is the error text otherwise ("not a Sprite").
    static BaseObject* checkObject(lua_State* L, int arg, const TypeRecord& record, const char* notKind);
    // The same checks for the value at stack `index` (a field read from argument
    // `arg`), the errors naming `arg`.
    static BaseObject* checkObjectAt(lua_State* L, int index, int arg, const TypeRecord& record, const char* notKind);
    // The object behind the table at `index` (any kind), or null.
    static BaseObject* toObject(lua_State* L, int index);
    // Exactly `count` arguments; `message` names the first surplus (or missing) one.
    static void checkCount(lua_State* L, int count, const char* message);
    // At most `count` arguments.
    static void checkMaxCount(lua_State* L, int count, const char* message);

    lua_State* state = nullptr;
    int errorHandlerRef = -1;
    std::string scriptFolder = "script/";

private:
    bool reportError(const char* what, int status);
};

template <class F>
bool Lua::call(const char* what, F&& body)
{
    if (!state)
        return false;
    using Body = std::remove_reference_t<F>;
    const lua_CFunction trampoline = [](lua_State* L) -> int {
        Body* function = static_cast<Body*>(lua_touserdata(L, 1));
        lua_settop(L, 0);
        (*function)(L);
        return 0;
    };
    const int top = lua_gettop(state);
    const int status = lua_cpcall(state, trampoline, const_cast<void*>(static_cast<const void*>(&body)));
    const bool ok = reportError(what, status);
    lua_settop(state, top);
    return ok;
}

} // namespace QZ2
