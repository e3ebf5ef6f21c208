// The script host: the state and its error handler, protected calls from C++,
// the set-up order of script classes, and the argument checks of native methods.
#include "framework/core/Lua.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/DataFaults.h"
#include "framework/core/Platform.h"
#include "framework/core/PolygonF.h"
#include "framework/core/SmartPtr.h"
#include "tests/support/DebugCapture.h"
#include "host/MessageBox.h"
#include "tests/support/ScriptHost.h"
#include "tests/support/TestEnvironment.h"

using QZ2::Lua;
using kv::test::ScriptHost;

namespace {

// Captures the debug output and the message boxes of one test.
class Captured {
public:
    // The sink writes into this object through the captured pointer, so the object has to stay in
    // place until the destructor has taken the sink out again. Answering Ok lets the code under
    // test go on without a real window.
    Captured()
    {
        m_boxes = kv::host::setMessageBoxSink([this](const std::string& text, const std::string& caption) {
            boxes.push_back({caption, text});
            return kv::host::MessageBoxResult::Ok;
        });
    }
    ~Captured()
    {
        // Puts back what was installed before; the lambda would otherwise outlive the vector it
        // fills.
        kv::host::setMessageBoxSink(m_boxes);
    }

    kv::test::DebugCapture debug;
    std::vector<std::pair<std::string, std::string>> boxes; // caption, text

private:
    // The sink handed back on installing ours, kept for the destructor.
    kv::host::MessageBoxSink m_boxes;
};

// The stream is a temporary, so the file is flushed and closed when the statement ends, before a
// script host opens it.
void writeFile(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

// Empties the queue of notices and returns them in the order they are taken. Tests also call it
// just to drop what earlier code left behind.
std::vector<QZ2::Platform::Notice> takeNotices()
{
    std::vector<QZ2::Platform::Notice> notices;
    while (QZ2::Platform::hasUnshownNotice())
        notices.push_back(QZ2::Platform::takeUnshownNotice());
    return notices;
}

// Returns a text naming its origin, so that a test can tell which definition of a method won. The
// 1 is the number of results left on the Lua stack.
int nativeA(lua_State* L)
{
    lua_pushstring(L, "native A");
    return 1;
}
int nativeC(lua_State* L)
{
    lua_pushstring(L, "native C");
    return 1;
}

// The parent defines a and b with the same function; b exists to be overridden by a script. The
// null pair ends the list, as the Lua library expects.
const luaL_Reg kParentMethods[] = {{"a", &nativeA}, {"b", &nativeA}, {nullptr, nullptr}};
// The name c is also defined by the script in the set-up order test, to see which of the two
// stays.
const luaL_Reg kChildMethods[] = {{"c", &nativeC}, {nullptr, nullptr}};

// Pushes the registry table of `name` as the global "probe".
void exposeClass(const ScriptHost& host, const char* name)
{
    // The first call pushes the value and the second pops it, so the stack height is unchanged and
    // the later checks for an empty stack still hold.
    lua_getfield(host.state(), LUA_REGISTRYINDEX, name);
    lua_setfield(host.state(), LUA_GLOBALSINDEX, "probe");
}

} // namespace

TEST(Lua, StartsWithoutAStateAndTheDefaults)
{
    // The host is not initialized here, so there is no Lua state. Set-up then reports failure with
    // 1 and a protected call returns false, without touching the null state.
    const QZ2::SmartPtr<Lua> host = new Lua();
    EXPECT_EQ(host->state, nullptr);
    EXPECT_EQ(host->errorHandlerRef, -1);
    EXPECT_EQ(host->scriptFolder, "script/");
    EXPECT_EQ(host->getTypeRecord()->name, "Lua");
    EXPECT_EQ(host->setupMetatableForClass(nullptr, "nbx.X", nullptr, "X", nullptr), 1);
    EXPECT_FALSE(host->call("nothing", [](lua_State*) {}));
}

TEST(Lua, InitializeOpensTheLibrariesAndTheAlertHandler)
{
    const ScriptHost host;
    ASSERT_NE(host.state(), nullptr);
    // string, type and math come from different standard libraries, so these lines show that
    // several of them were opened.
    EXPECT_EQ(host.eval("string.format('%d-%s', 7, 'x')"), "7-x");
    EXPECT_EQ(host.eval("type(_ALERT)"), "function");
    EXPECT_EQ(host.eval("math.floor(2.5)"), "2");
}

TEST(Lua, AlertLogsTextAndNumbersAndIgnoresOtherValues)
{
    const ScriptHost host;
    Captured captured;
    // An empty answer from run means the chunk raised no error, even for the table and for the
    // call without an argument.
    EXPECT_EQ(host.run("_ALERT('first'); _ALERT(42); _ALERT({}); _ALERT()"), "");
    EXPECT_TRUE(captured.debug.said({"first"})) << captured.debug.text();
    EXPECT_TRUE(captured.debug.said({"42"})) << captured.debug.text();
    // Lua's usual text for a table begins with this word, so its absence shows that the table was
    // not converted and logged.
    EXPECT_FALSE(captured.debug.said({"table"})) << captured.debug.text();
}

TEST(Lua, ErrorsInsideAProtectedCallUnwindOurFramesAndAreLogged)
{
    const ScriptHost host;
    Captured captured;
    // Counts its destructions, to show whether the error passed through the C++ frame with its
    // destructors run.
    struct Guard {
        int* count;
        ~Guard() { ++*count; }
    };
    int destroyed = 0;
    lua_State* L = host.state();
    // The callback leaves a number on the stack and the error adds its message; call has to bring
    // the height back to this value.
    const int top = lua_gettop(L);
    const bool ok = host.host()->call("probe", [&](lua_State* S) {
        Guard guard{&destroyed};
        lua_pushnumber(S, 1);
        luaL_error(S, "deliberate %d", 5);
    });
    EXPECT_FALSE(ok);
    // A plain jump out of the callback would skip the destructor and leave the count at 0.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_TRUE(captured.debug.said({"deliberate 5"})) << captured.debug.text();
    // The state goes on working.
    EXPECT_TRUE(host.host()->call("again", [](lua_State* S) { lua_pushnumber(S, 2); }));
}

TEST(Lua, ClassSetUpOrderParentThenScriptThenNativeMethods)
{
    const auto folder = kv::test::makeTempDir("scripts");
    // The script counts its runs in a global, and defines b, c and d so that it clashes with the
    // parent in b and with the native methods in c.
    writeFile(folder / "Child.lua",
              "runs = (runs or 0) + 1\n"
              "nbx = nbx or {}\n"
              "nbx.Child = { b = function() return 'script B' end, c = function() return 'script C' end,\n"
              "              d = function() return 'script D' end }\n"
              "return nbx.Child\n");
    const ScriptHost host(folder);
    Lua* lua = host.host();
    // The parent has to be set up first, since the child finds it by its name. It has neither a
    // parent nor a script of its own.
    ASSERT_EQ(lua->setupMetatableForClass(nullptr, "nbx.Parent", nullptr, "Parent", kParentMethods), 0);
    const std::string path = (folder / "Child.lua").string();
    ASSERT_EQ(lua->setupMetatableForClass("nbx.Parent", "nbx.Child", path.c_str(), "Child", kChildMethods), 0);
    exposeClass(host, "nbx.Child");
    // Later steps win: a is known just to the parent, b from the script replaces the parent's, c
    // from the native list replaces the script's, and d has no rival.
    EXPECT_EQ(host.eval("probe.a()"), "native A");
    EXPECT_EQ(host.eval("probe.b()"), "script B");
    EXPECT_EQ(host.eval("probe.c()"), "native C");
    EXPECT_EQ(host.eval("probe.d()"), "script D");
    // The table is its own __index, so it can serve as the metatable of objects and as the place
    // where their methods are found.
    EXPECT_EQ(host.eval("probe.__index == probe"), "true");
    // The script's table in the namespace gets the registry table as its metatable, which ties the
    // two together.
    EXPECT_EQ(host.eval("getmetatable(nbx.Child) == probe"), "true");
    // The parent keeps its own fields.
    exposeClass(host, "nbx.Parent");
    // Here b still answers as the native method: the script's b went into the child and not into
    // the table it inherits from.
    EXPECT_EQ(host.eval("probe.b()"), "native A");

    // Once only: the script does not run again.
    EXPECT_EQ(lua->setupMetatableForClass("nbx.Parent", "nbx.Child", path.c_str(), "Child", kChildMethods), 0);
    // Set-up returned 0 the second time too, because the class was already registered.
    EXPECT_EQ(host.eval("runs"), "1");
    // Set-up must leave nothing on the stack, whichever way it took.
    EXPECT_EQ(lua_gettop(host.state()), 0);
}

TEST(Lua, ClassWithoutANamespaceEntryStillGetsItsParentAndNativeMethods)
{
    const ScriptHost host;
    Lua* lua = host.host();
    ASSERT_EQ(lua->setupMetatableForClass(nullptr, "nbx.Parent", nullptr, "Parent", kParentMethods), 0);
    // With no script path and no nbx table, set-up still succeeds from the parent and the native
    // list alone.
    ASSERT_EQ(lua->setupMetatableForClass("nbx.Parent", "nbx.Bare", nullptr, "Bare", kChildMethods), 0);
    exposeClass(host, "nbx.Bare");
    EXPECT_EQ(host.eval("probe.a()"), "native A");
    EXPECT_EQ(host.eval("probe.c()"), "native C");
    // Set-up does not create the namespace table by itself; that is left to scripts.
    EXPECT_EQ(host.eval("nbx"), "nil");
}

TEST(Lua, FailingClassScriptShowsOneMessageBoxAndIsNotRetried)
{
    const auto folder = kv::test::makeTempDir("scripts");
    // The script fails after it has stored its class, so the table exists in the namespace
    // although the run did not finish.
    writeFile(folder / "Broken.lua", "nbx = { Broken = { b = 1 } }\nerror('class script broke')\n");
    const ScriptHost host(folder);
    Captured captured;
    Lua* lua = host.host();
    ASSERT_EQ(lua->setupMetatableForClass(nullptr, "nbx.Parent", nullptr, "Parent", kParentMethods), 0);

    const std::string missing = (folder / "Missing.lua").string();
    // A file that cannot be opened and a script that raises an error end alike: the result is 1
    // and one box appears, with the reason in its text.
    EXPECT_EQ(lua->setupMetatableForClass("nbx.Parent", "nbx.Missing", missing.c_str(), "Missing", kChildMethods), 1);
    const std::string broken = (folder / "Broken.lua").string();
    EXPECT_EQ(lua->setupMetatableForClass("nbx.Parent", "nbx.Broken", broken.c_str(), "Broken", kChildMethods), 1);
    // The size is asserted, not just expected, because the next lines index both entries.
    ASSERT_EQ(captured.boxes.size(), 2u);
    EXPECT_EQ(captured.boxes[0].first, "setupMetatableForClass");
    EXPECT_NE(captured.boxes[0].second.find("cannot open"), std::string::npos);
    EXPECT_NE(captured.boxes[0].second.find("Missing.lua"), std::string::npos);
    EXPECT_NE(captured.boxes[1].second.find("class script broke"), std::string::npos);

    // The incomplete class stays: the parent's fields only, and no second box.
    EXPECT_EQ(lua->setupMetatableForClass("nbx.Parent", "nbx.Broken", broken.c_str(), "Broken", kChildMethods), 0);
    // The second set-up of the broken class gave 0 where the first gave 1: its registry entry
    // already exists, so the script is not run again.
    EXPECT_EQ(captured.boxes.size(), 2u);
    exposeClass(host, "nbx.Broken");
    EXPECT_EQ(host.eval("probe.a()"), "native A");
    // The native methods come after the script, and a failing script ends the set-up before them.
    EXPECT_EQ(host.eval("probe.c"), "nil");
    EXPECT_EQ(lua_gettop(host.state()), 0);
}

// A class script that runs but leaves no class behind (emptied, or cut before its
// class) is a damaged data file: told once in the window, the class keeps its parent's
// and its native methods.
TEST(Lua, ClassScriptThatLeavesNoClassIsToldAsDamaged)
{
    // One script is empty; the other makes the namespace but puts no class in it. Both run without
    // an error, so nothing but the absent class gives the damage away.
    for (const char* text : {"", "-- The helpers of the class.\nnbx = nbx or {}\n"}) {
        SCOPED_TRACE(std::string("script: ") + text);
        // Faults and notices are kept outside the test, so both are emptied in each round;
        // otherwise the count of one notice below could include older ones.
        QZ2::DataFaults::clear();
        takeNotices();
        const auto folder = kv::test::makeTempDir("scripts");
        writeFile(folder / "Cut.lua", text);
        const ScriptHost host(folder);
        Lua* lua = host.host();
        ASSERT_EQ(lua->setupMetatableForClass(nullptr, "nbx.Parent", nullptr, "Parent", kParentMethods), 0);
        const std::string path = (folder / "Cut.lua").string();
        // Unlike a script that raises an error, this counts as success, and the native methods are
        // still added.
        EXPECT_EQ(lua->setupMetatableForClass("nbx.Parent", "nbx.Cut", path.c_str(), "Cut", kChildMethods), 0);
        const std::vector<QZ2::Platform::Notice> notices = takeNotices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].caption, QZ2::DataFaults::kDamagedDataCaption);
        EXPECT_NE(notices[0].text.find("Cut.lua\" is damaged"), std::string::npos) << notices[0].text;
        exposeClass(host, "nbx.Cut");
        EXPECT_EQ(host.eval("probe.a()"), "native A");
        EXPECT_EQ(host.eval("probe.c()"), "native C");
        EXPECT_EQ(lua_gettop(host.state()), 0);
    }
    // Leaves no remembered fault for the tests that follow.
    QZ2::DataFaults::clear();
}

namespace {

// A failed check raises a Lua error and does not come back here, so the return is reached just for
// a valid object. The two probes below work the same way.
int probeCheckObject(lua_State* L)
{
    Lua::checkObject(L, 1, QZ2::types::GameNode, "not a GameNode");
    return 0;
}

int probeCount(lua_State* L)
{
    // Exactly two arguments are accepted.
    Lua::checkCount(L, 2, "wrong number of arguments");
    return 0;
}

int probeMaxCount(lua_State* L)
{
    // One argument or none is accepted, nothing beyond.
    Lua::checkMaxCount(L, 1, "too many arguments");
    return 0;
}

} // namespace

TEST(Lua, ArgumentChecksOfNativeMethods)
{
    const ScriptHost host;
    lua_State* L = host.state();
    lua_register(L, "checkObject", &probeCheckObject);
    lua_register(L, "checkCount", &probeCount);
    lua_register(L, "checkMaxCount", &probeMaxCount);
    // Keeps the polygon alive while scripts use it, since a light userdata is a bare address and
    // holds no reference.
    const QZ2::SmartPtr<QZ2::PolygonF> polygon = new QZ2::PolygonF();
    // The cast comes first because the address travels as void*: it must be that of the BaseObject
    // part for it to be read back as one.
    lua_pushlightuserdata(L, static_cast<QZ2::BaseObject*>(polygon.get()));
    lua_setfield(L, LUA_GLOBALSINDEX, "polygon");

    // The object rows go through the checks in turn: a table, then an object pointer under
    // '__c++', then the right type. For wrong counts the message names the first argument that is
    // missing or too many: #2 when one of two is given, #3 when three are.
    host.expectErrors({
        {"checkObject()", "bad argument #1 to 'checkObject' (table expected, got no value)"},
        {"checkObject(5)", "bad argument #1 to 'checkObject' (table expected, got number)"},
        {"checkObject({})", "bad argument #1 to 'checkObject' (not a C++ object)"},
        {"checkObject({['__c++'] = 'text'})", "bad argument #1 to 'checkObject' (not a C++ object)"},
        {"checkObject({['__c++'] = polygon})", "bad argument #1 to 'checkObject' (not a GameNode)"},
        {"checkCount(1)", "bad argument #2 to 'checkCount' (wrong number of arguments)"},
        {"checkCount(1, 2, 3)", "bad argument #3 to 'checkCount' (wrong number of arguments)"},
        {"checkMaxCount(1, 2)", "bad argument #2 to 'checkMaxCount' (too many arguments)"},
    });
    // The exact count and the permitted maximum pass without an error.
    EXPECT_EQ(host.run("checkCount(1, 2); checkMaxCount(1)"), "");
}
