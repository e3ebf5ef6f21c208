#pragma once
// For a run of the real game (the screen tour, the day bot, the end-to-end checks):
// while a StrictNames lives, every resource, constant, text or blueprint name the
// data set lacks is logged and collected, so the run can fail naming them. Every log
// line still goes on to the sink that was set before (or to stderr). Made and ended on
// the main thread; the loader thread may log meanwhile.
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/MissingNames.h"
#include "framework/resources/ResourceManager.h"
#include "host/DebugOutput.h"

namespace kvtools {

// Whether a logged line names something the data set lacks: a constant, text or
// blueprint ("Missing <kind>: <name>") or a resource the index does not hold.
inline bool namesMissing(std::string_view line)
{
    return line.starts_with("Missing ") || line.starts_with("Error: no resource ");
}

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

    // Ends the strict run; the lines naming what was missing, one a line, empty when
    // nothing was.
    std::string missing()
    {
        end();
        const std::lock_guard lock(linesLock);
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return text;
    }
    // Ends the strict run; how many lines named something missing.
    size_t missingCount()
    {
        end();
        const std::lock_guard lock(linesLock);
        return lines.size();
    }

private:
    void take(std::string_view text)
    {
        if (namesMissing(text)) {
            std::string line(text);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            const std::lock_guard lock(linesLock);
            lines.push_back(std::move(line));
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
    std::vector<std::string> lines;
    bool ended = false;
};

} // namespace kvtools
