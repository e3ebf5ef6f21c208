#pragma once
// Whole-file reads of data files, loose or from the archive, plain or scrambled.
#include <string>

#include "framework/files/FileMode.h"
#include "framework/files/MemoryBuffer.h"

namespace QZ2 {

// Reads the file `path` stored in `mode` whole into `buffer`: archive entries for
// modes 2 and 4, loose files for 1 and 3, under the path + ".!" and descrambled
// for 3 and 4. There is no fallback between archive and disk. True only when
// every byte was read; a missing or empty loose file or a missing entry leaves
// the buffer as it was, a damaged one leaves it empty. An empty archive entry
// reads as an empty buffer. Main thread and loader thread.
//
// When `failure` is given it says why a read failed: `missing` for a file or entry
// that is not there at all, and the cause in words (the system's error text for a
// loose file that could not be opened or read, "it is empty", ...).
struct ReadFailure {
    bool missing = false;
    std::string cause;
};
[[nodiscard]] bool readFile(FileMode mode, const std::string& path, MemoryBuffer_t<unsigned char>& buffer,
                            ReadFailure* failure = nullptr);

} // namespace QZ2
