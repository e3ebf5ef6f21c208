#pragma once
// Reading ahead for the resource manager's start: one worker thread, started at
// the data manager's turn in the manifest, parses the resource index files and
// then decodes the PNG pictures of the sections preloaded before the first frame,
// while the main thread opens the window and its GL context. The resource manager
// takes what is ready when it gets there; everything else it loads as it always did.
//
// Nothing done ahead is seen: the worker never logs, a file that fails to read,
// parse or decode is simply not offered (the normal load then meets the fault and
// reports it as before), and a file changed since the worker read it (size or
// modification time) is loaded again. Only loose files are read ahead; a store
// or picture read from the archive never asks here.
//
// A picture the worker has not started on when it is asked for is left to the
// asker (no waiting for work not begun); one it is decoding is waited for. The
// worker ends after its list; stop() joins it and drops what nobody took. Any
// thread may take; start and stop are for the main thread.
#include <string>
#include <vector>

#include "framework/core/SmartPtr.h"
#include "framework/files/PropertyStore.h"
#include "framework/resources/DecodedPicture.h"

namespace QZ2::ResourcePrefetch {

// Starts the worker (after stopping one still running): the index files in order,
// then the pictures of `sections`' image resources in the index's order.
void start(std::vector<std::string> indexFiles, std::vector<std::string> sections);
// Waits for the worker to end and forgets what was not taken. Nothing when idle.
void stop();

// The index file parsed ahead (as a loose file, white space kept), when it loaded
// whole and is unchanged since; null otherwise. Waits for the worker's parse.
[[nodiscard]] SmartPtr<PropertyStore> takeIndex(const std::string& file);
// Moves the picture decoded ahead for that resource file name into `out`; false
// when there is none (not listed, not started, failed, changed on disk).
bool takePicture(const std::string& file, DecodedPicture& out);

// Waits until the worker has gone through its list (for tests: what is taken
// after this was surely read ahead, if it could be).
void waitForWorker();

// How many index stores and pictures were taken since the program started.
struct Counts {
    int indexes = 0;
    int pictures = 0;
};
[[nodiscard]] Counts taken();

} // namespace QZ2::ResourcePrefetch
