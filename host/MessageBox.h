#pragma once
// The one modal message box of the program (warning icon, one OK button).
//
// With a display the box is a real dialog; without one (no X or Wayland display,
// SDL's offscreen or dummy video driver) or when a sink is installed, the text
// goes to the sink, which by default writes it to stderr: a dialog would block a
// headless run forever. Main thread only.
#include <functional>
#include <string>

namespace kv::host {

enum class MessageBoxResult { Ok, Yes, No, Other };

// Both texts are UTF-8.
MessageBoxResult showMessageBox(const std::string& text, const std::string& caption);

using MessageBoxSink = std::function<MessageBoxResult(const std::string& text, const std::string& caption)>;
// Installs a sink that answers every box (an empty function restores the default
// choice between dialog and stderr); returns the previous sink.
MessageBoxSink setMessageBoxSink(MessageBoxSink sink);

// True when a real dialog can be shown.
bool canShowDialogs();

} // namespace kv::host
