#pragma once
// A switch for tools and tests that play the game headless: when on, each look-up
// of a constant, text, setup or blueprint the loaded data lacks is logged once, as
// "Missing <kind>: <name>", so the check can fail with the name. Off by default:
// the game itself keeps its quiet defaults. Any thread may note a name.
#include <atomic>
#include <string>
#include <string_view>

namespace QZ2 {

class MissingNames {
public:
    static inline std::atomic<bool> report{false};

    // Logs the name through the debug log the first time it is noted while the
    // switch is on; nothing when off.
    static void note(std::string_view kind, std::string_view name);
    // Forgets the names logged so far (tests that turn the switch on and off).
    static void forget();
};

} // namespace QZ2
