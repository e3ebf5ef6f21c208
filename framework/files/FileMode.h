#pragma once
// How a data file is stored, and the process-wide mode that the default resolves to.
//
//   0 ""            default: the global mode while an archive exists, else 1
//   1 "file"        loose file under its path
//   2 "zip"         entry of the archive under its path
//   3 "encryptfile" loose file under its path + ".!", scrambled
//   4 "encryptzip"  archive entry under its path + ".!", scrambled
#include <atomic>

namespace QZ2 {

using FileMode = int;

inline constexpr FileMode FILEMODE_DEFAULT = 0;
inline constexpr FileMode FILEMODE_FILE = 1;
inline constexpr FileMode FILEMODE_ZIP = 2;
inline constexpr FileMode FILEMODE_ENCRYPTFILE = 3;
inline constexpr FileMode FILEMODE_ENCRYPTZIP = 4;

// The words data files use for the modes, indexed by mode.
inline constexpr const char* fileModeNames[5] = {"", "file", "zip", "encryptfile", "encryptzip"};

// Written only by FileArchive::createInstance; read by the loader thread too.
inline std::atomic<FileMode> globalFileMode{FILEMODE_ENCRYPTZIP};

// Mode 0 becomes the global mode while an archive exists, else 1; others stand.
[[nodiscard]] FileMode resolveFileMode(FileMode mode);

// Whether a resolved mode keeps files scrambled under their name + ".!".
[[nodiscard]] constexpr bool isScrambledMode(FileMode mode)
{
    return mode == FILEMODE_ENCRYPTFILE || mode == FILEMODE_ENCRYPTZIP;
}

} // namespace QZ2
