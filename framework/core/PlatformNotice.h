#pragma once
// A notice for the game's own window only, without trying the system's box first (a
// missing sound is no reason for a box over the game): it waits with the boxes the
// system could not show (Platform::takeUnshownNotice). Logged too. Any thread.
#include <string>

namespace QZ2::Platform {

void queueNotice(const std::string& text, const std::string& caption);

} // namespace QZ2::Platform
