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

// $XDG_DATA_HOME, else $HOME/.local/share; empty when neither is known. Not created.
std::string commonAppDataFolder();

// $XDG_CONFIG_HOME, else $HOME/.config; empty when neither is known. Not created.
std::string userConfigFolder();

// Writes `data` as the whole new contents of `path`: a temporary file beside it is
// written, flushed to disk and renamed over `path`. On any failure the temporary
// file is removed, `path` keeps its old contents, and false is returned.
[[nodiscard]] bool replaceFileContents(const std::string& path, std::string_view data);

} // namespace kv::host
