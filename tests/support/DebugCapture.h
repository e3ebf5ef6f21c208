#pragma once
// Every debug line written while one lives, in place of stderr. The output it
// replaced comes back when it goes, however the test ends (a failed ASSERT
// included), or earlier through end(). Any thread may write while it captures.
#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "host/DebugOutput.h"

namespace kv::test {

class DebugCapture {
public:
    DebugCapture()
        : m_previous(kv::host::setDebugSink([this](std::string_view text) {
              std::lock_guard lock(m_mutex);
              m_text += text;
          }))
    {
    }
    ~DebugCapture() { end(); }
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    // Puts the previous output back now; what was captured stays readable.
    void end()
    {
        if (!m_capturing)
            return;
        m_capturing = false;
        kv::host::setDebugSink(std::move(m_previous));
    }

    // All that was written so far, as written.
    [[nodiscard]] std::string text() const
    {
        std::lock_guard lock(m_mutex);
        return m_text;
    }

    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_text.clear();
    }

    [[nodiscard]] int lines() const
    {
        const std::string all = text();
        return int(std::count(all.begin(), all.end(), '\n'));
    }

    // Whether one line holds every one of `words`, each as given; with no words,
    // whether anything was written at all.
    [[nodiscard]] bool said(const std::vector<std::string>& words) const
    {
        const std::string all = text();
        if (words.empty())
            return !all.empty();
        std::string_view rest = all;
        while (!rest.empty()) {
            const size_t end = rest.find('\n');
            const std::string_view line = rest.substr(0, end);
            if (std::all_of(words.begin(), words.end(),
                            [line](const std::string& word) { return line.find(word) != std::string_view::npos; }))
                return true;
            if (end == std::string_view::npos)
                break;
            rest.remove_prefix(end + 1);
        }
        return false;
    }

private:
    mutable std::mutex m_mutex;
    std::string m_text;
    kv::host::DebugSink m_previous;
    bool m_capturing = true;
};

} // namespace kv::test
