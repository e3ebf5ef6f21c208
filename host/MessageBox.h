#pragma once
// The one modal message box of the program (warning icon, one OK button).
//
// With a display the box is a real dialog; without one (no X or Wayland display,
// SDL's offscreen or dummy video driver) or when a sink is installed, the text
// goes to the sink, which by default writes it to stderr: a dialog would block a
// headless run forever. Main thread only.
//
// When the system's dialog cannot be opened (no dialog program, a display that
// refuses it) the result is Failed: the text was not seen, and the caller must
// find another way to the player.
#include <cstddef>
#include <functional>
#include <string>

namespace kv::host {

enum class MessageBoxResult { Ok, Yes, No, Other, Failed };

// Both texts are UTF-8.
MessageBoxResult showMessageBox(const std::string& text, const std::string& caption);

using MessageBoxSink = std::function<MessageBoxResult(const std::string& text, const std::string& caption)>;
// Installs a sink that answers every box (an empty function restores the default
// choice between dialog and stderr); returns the previous sink. A sink answering
// Failed stands for a system dialog that could not be opened.
MessageBoxSink setMessageBoxSink(MessageBoxSink sink);

// True when a real dialog can be shown.
bool canShowDialogs();

// The text broken into lines of at most `columns` characters (UTF-8 characters, not
// bytes): at spaces, and inside a longer word (a file's path) after a '/' where one
// is near, else anywhere between two characters. The dialog does not wrap by itself,
// so one long line would run past the screen's edges. Existing line breaks stay.
std::string wrapMessageText(const std::string& text, std::size_t columns);

} // namespace kv::host
