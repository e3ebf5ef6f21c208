#pragma once
// Folders and file names shared by the parts that read and save files.
//
// Paths are narrow UTF-8 strings. On this platform "/" separates folders; "\"
// in a path that reaches these functions is taken as a separator too, so paths
// joined the Windows way still land in the right place. The shared folders are
// computed once per process and cached. All functions may be called from the
// main thread; normalisePath and makeStoredFileName also from the loader thread.
#include <cstddef>
#include <string>

#include "framework/files/FileMode.h"

namespace QZ2 {

// Creates every missing folder of the path; failures are silent.
void makeDirectoryPath(const std::string& path);
// Creates every missing folder above the file `path`. False, with the cause in
// `error` (the system's text and the folder it concerns), when they cannot be made.
bool makeFolderFor(const std::string& path, std::string& error);

// Deletes a folder with everything in it. Symbolic links inside are removed as
// links, never followed; a path that is itself a link is not deleted. False for
// paths of one character or less, when the folder cannot be listed, or when any
// deletion failed (the rest are still deleted).
bool deleteDirectoryTree(const std::string& path);

// The working folder; empty on failure.
std::string getCurrentFolder();
// The executable's full path; empty on failure.
std::string getModulePath();
// The module path up to its last separator (the whole path when it has none).
std::string getExecutableFolder();

// "<common application data>/Quillmoor/Games", created on first use; the
// executable's folder (not created) when there is no application-data folder.
std::string getSharedGamesFolder();
// The shared games folder and the game's safe name below it, created on first
// use; players, progress and high scores live here.
std::string getSharedDataFolder();

// Saved files are per user with the default permissions: nothing to grant.
// Reports success.
bool grantEveryoneAccess(const std::string& fileName);

// Captions of the boxes that tell the player about the files kept for them.
inline constexpr const char* kUnreadableCaption = "Saved data could not be read";
inline constexpr const char* kSaveFailedCaption = "Saving failed";
inline constexpr const char* kSettingsCorrectedCaption = "Settings corrected";

// Moves a saved file that could not be read out of the way before a new one is
// written over it: the stored name becomes "<stored name>.bad<n>" with the first
// free n from 1. Tells what was moved, where and why (Platform::reportFault: the
// log, and the player's box). Returns the new name; empty when there was nothing
// to move or the move failed (also told). `advice`, when given, ends the text: what
// the player can do about what was in the file.
std::string moveAsideUnreadable(FileMode mode, const std::string& path, const std::string& reason,
                                const std::string& advice = {});

// The name a file is stored under: the path + ".!" in the scrambled modes (3, 4,
// and mode 0 resolving to one of them while an archive exists), else the path.
std::string makeStoredFileName(FileMode mode, const std::string& path);

// The name with the characters a file name must not hold written as "#%X", and
// the first character of a reserved device name escaped. At most
// kMaxSafeNameBytes: a longer result keeps its start (no character split) and ends
// in "#" and 16 hex digits made from the whole name.
inline constexpr size_t kMaxSafeNameBytes = 200;
std::string makeSafeFileName(const std::string& name);

// "\" becomes "/", runs of "/" collapse, and every "./" part is removed ("../"
// and names ending in "." stay).
std::string normalisePath(const std::string& path);
// The normalised path before its last "/"; the whole path when it has none.
std::string getFolderPart(const std::string& path);
// The text after the last "." of the file name, lower-cased; empty without one.
std::string getExtension(const std::string& path);
// The normalised path without a leading "/", lower-cased.
std::string makeResourcePath(const std::string& path);

// The path with every "\" turned into "/", as the file system here wants it.
std::string toHostPath(const std::string& path);

} // namespace QZ2
