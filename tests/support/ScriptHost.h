#pragma once
// A script host for one test: the Lua instance made and initialised, its class
// scripts read from `folder`, and everything put back when it goes.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/Lua.h"

namespace kv::test {

class ScriptHost {
public:
    explicit ScriptHost(const std::filesystem::path& folder = {})
    {
        m_host = new QZ2::Lua();
        m_host->addRef();
        m_host->initialize();
        if (!folder.empty())
            m_host->scriptFolder = folder.string() + "/";
        QZ2::Lua::instance = m_host;
    }
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;
    ~ScriptHost()
    {
        QZ2::Lua::instance = nullptr;
        m_host->release();
    }

    [[nodiscard]] lua_State* state() const { return m_host->state; }
    [[nodiscard]] QZ2::Lua* host() const { return m_host; }

    // Runs a chunk; "" when it ran, else the error message.
    std::string run(const std::string& code) const
    {
        lua_State* L = m_host->state;
        const int top = lua_gettop(L);
        std::string error;
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
            error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_settop(L, top);
        return error;
    }
    // Runs `expression` and answers its value as text (tostring).
    std::string eval(const std::string& expression) const
    {
        lua_State* L = m_host->state;
        const int top = lua_gettop(L);
        std::string result;
        if (luaL_loadstring(L, ("return tostring(" + expression + ")").c_str()) != 0 ||
            lua_pcall(L, 0, 1, 0) != 0)
            result = std::string("error: ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
        else
            result = lua_tostring(L, -1);
        lua_settop(L, top);
        return result;
    }

    // Each chunk must fail with an error that contains its message.
    void expectErrors(const std::vector<std::pair<std::string, std::string>>& cases) const
    {
        for (const auto& [code, message] : cases) {
            const std::string error = run(code);
            EXPECT_NE(error.find(message), std::string::npos) << code << " gave " << error;
        }
    }

private:
    QZ2::Lua* m_host;
};

} // namespace kv::test
