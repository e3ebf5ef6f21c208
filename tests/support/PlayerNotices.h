#pragma once
// What the player and the terminal were told while one lives: every message box
// (answered OK at once, as "caption: text") and every debug line.
#include <string>
#include <vector>

#include "host/MessageBox.h"
#include "tests/support/DebugCapture.h"

namespace kv::test {

class PlayerNotices {
public:
    PlayerNotices()
        : m_boxes(kv::host::setMessageBoxSink([this](const std::string& text, const std::string& caption) {
              boxes.push_back(caption + ": " + text);
              return kv::host::MessageBoxResult::Ok;
          }))
    {
    }
    ~PlayerNotices()
    {
        kv::host::setMessageBoxSink(m_boxes);
    }
    PlayerNotices(const PlayerNotices&) = delete;
    PlayerNotices& operator=(const PlayerNotices&) = delete;

    std::vector<std::string> boxes;
    DebugCapture log;

private:
    kv::host::MessageBoxSink m_boxes;
};

} // namespace kv::test
