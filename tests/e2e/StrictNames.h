#pragma once
// For a run of the real game: while a StrictNames lives, every resource, constant,
// text or blueprint name the data set lacks is logged and collected, so the test
// can fail with the names. Other log lines pass through as before. Made and ended
// on the test's thread; the loader thread may log meanwhile.
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>

#include "framework/core/MissingNames.h"
#include "framework/resources/ResourceManager.h"
#include "host/DebugOutput.h"

namespace kv::test {

class StrictNames {
public:
    StrictNames() : previous(kv::host::setDebugSink([this](std::string_view text) { take(text); }))
    {
        QZ2::ResourceManager::reportMissing = true;
        QZ2::MissingNames::report = true;
    }
    ~StrictNames() { end(); }
    StrictNames(const StrictNames&) = delete;
    StrictNames& operator=(const StrictNames&) = delete;

    // Ends the strict run; the lines naming what was missing, empty when nothing was.
    std::string missing()
    {
        end();
        return lines;
    }

private:
    void take(std::string_view text)
    {
        if (text.starts_with("Missing ") || text.starts_with("Error: no resource ")) {
            const std::lock_guard lock(linesLock);
            lines += text;
        }
        if (previous)
            previous(text);
        else
            std::cerr << text;
    }
    void end()
    {
        if (ended)
            return;
        ended = true;
        QZ2::ResourceManager::reportMissing = false;
        QZ2::MissingNames::report = false;
        QZ2::MissingNames::forget();
        kv::host::setDebugSink(previous);
    }

    kv::host::DebugSink previous;
    std::mutex linesLock;
    std::string lines;
    bool ended = false;
};

} // namespace kv::test
