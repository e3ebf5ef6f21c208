#pragma once
// Where the game keeps what it saves, and how it saves it.
//
// The common application-data folder stands in for the folder shared by every
// user of the machine: it is $XDG_DATA_HOME (else $HOME/.local/share), so saved
// players and scores are per user with default permissions. Files are saved
// whole through a temporary file in the same folder that is then renamed over
// the old one, so a crash in the middle of a save loses nothing.
//
// Free functions without state; any thread may call them.
#include <string>
#include <string_view>

namespace kv::host {

// $HOME, else the user's home from the password database; empty when unknown.
std::string homeFolder();

// $XDG_DATA_HOME, else $HOME/.local/share; empty when neither is known. Not created.
std::string commonAppDataFolder();

// $XDG_CONFIG_HOME, else $HOME/.config; empty when neither is known. Not created.
std::string userConfigFolder();

// Writes `data` as the whole new contents of `path`: a temporary file beside it is
// written, flushed to disk and renamed over `path`. On any failure the temporary
// file is removed, `path` keeps its old contents, false is returned and `error`
// (when given) says why. Temporary files that processes no longer running left in
// the folder (killed in the middle of a save) are removed first. A file that holds
// exactly `data` already is left as it is.
[[nodiscard]] bool replaceFileContents(const std::string& path, std::string_view data, std::string* error = nullptr);

// The name of the temporary file a save of `path` by this process writes first.
std::string temporaryFileName(const std::string& path, unsigned serial);

// Removes the temporary files of saves in `folder` whose process has ended.
void removeStaleTemporaryFiles(const std::string& folder);

} // namespace kv::host
