#pragma once
// The game's data files that were found missing, empty, cut short or damaged while
// the game ran, each with how much the game needs it.
//
// A file the game can go without (a sound, a tune, a splash picture) is told to the
// player once, in the game's window (Platform's notices), and the game goes on
// without it. A file the game cannot go without (a picture, a font, a data file
// that says what the screens hold) ends the game: the application shows the first
// such file's notice in its own window, drawn without the data, and closes when it
// is confirmed. Either way the player learns which file it is and that
// reinstalling the game's data mends it.
//
// Any thread (the resource loader reports from its own); the notice is queued
// under the lock, so it reaches the main thread's notice board in order.
#include <optional>
#include <string>

namespace QZ2::DataFaults {

enum class Need {
    Missable,  // the game goes on without it and says so once
    Essential, // the game ends after a notice
};

// `file` relative to the data folder, `why` what is wrong with it in a few words that
// follow "is" ("missing", "damaged").
// Reported again, a file is told once; a missable file that turns out essential
// elsewhere is recorded as essential too.
void report(const std::string& file, const std::string& why, Need need);

// The file, should it not load, is one the game goes on without (a picture that
// only decorates), whatever its kind would say.
void markMissable(const std::string& file);
[[nodiscard]] bool isMarkedMissable(const std::string& file);

struct Fault {
    std::string file;
    std::string why;
};
// The first essential file reported, if any.
[[nodiscard]] std::optional<Fault> firstEssential();

// The words of the notice for a file the game ends over, and its caption.
// `losses` is what the ending loses (Platform::describeLosses); empty, the notice
// says the progress is kept.
[[nodiscard]] std::string essentialText(const Fault& fault, const std::string& losses);
inline constexpr const char* kDamagedDataCaption = "The game's data is damaged";

// Forgets every report (a test's fresh start).
void clear();

} // namespace QZ2::DataFaults
