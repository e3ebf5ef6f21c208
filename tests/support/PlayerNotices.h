#pragma once
// What the player and the terminal were told while one lives: every message box
// (answered OK at once, as "caption: text") and every debug line.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "host/DebugOutput.h"
#include "host/MessageBox.h"

namespace kv::test {

class PlayerNotices {
public:
    PlayerNotices()
        : m_boxes(kv::host::setMessageBoxSink([this](const std::string& text, const std::string& caption) {
              boxes.push_back(caption + ": " + text);
              return kv::host::MessageBoxResult::Ok;
          })),
          m_log(kv::host::setDebugSink([this](std::string_view text) { log += text; }))
    {
    }
    ~PlayerNotices()
    {
        kv::host::setMessageBoxSink(m_boxes);
        kv::host::setDebugSink(m_log);
    }
    PlayerNotices(const PlayerNotices&) = delete;
    PlayerNotices& operator=(const PlayerNotices&) = delete;

    [[nodiscard]] int lines() const { return int(std::count(log.begin(), log.end(), '\n')); }

    std::vector<std::string> boxes;
    std::string log;

private:
    kv::host::MessageBoxSink m_boxes;
    kv::host::DebugSink m_log;
};

} // namespace kv::test
