#pragma once
// Reading ahead for the data manager: one worker thread, started when the
// manifest's commands begin, reads and parses the data manager's files in order
// while the main thread runs the commands before it and makes the window. The
// data manager takes each parsed store where it would have loaded the file and
// builds its objects from it as always; nothing global is touched by the worker.
//
// Only loose files are read ahead, as the data manager's own loads read them
// (white space kept, comments dropped); a load in another mode never asks here.
// A file that fails to read or parse, or that changed since it was read, is not
// offered (StoreReadAhead), so the data manager's own load meets it and says
// what it always said, at the same point.
//
// take() waits for the worker to get through that file. The worker ends after
// its list; stop() ends it early and drops what nobody took. start and stop are
// for the main thread; take for the thread that loads the data (the main thread).
#include <string>
#include <vector>

#include "framework/core/SmartPtr.h"
#include "framework/files/PropertyStore.h"

namespace QZ2::DataPrefetch {

// Starts the worker on the files, in order (after stopping one still running).
void start(std::vector<std::string> files);
// Ends the worker after the file it is reading and forgets what was not taken.
// Nothing when idle.
void stop();

// The store read ahead for that file, when it is on the list, loaded whole and is
// unchanged since; null otherwise (also for a second ask).
[[nodiscard]] SmartPtr<PropertyStore> take(const std::string& file);

// Waits until the worker has gone through its list (for tests).
void waitForWorker();

// How many stores were taken since the program started.
[[nodiscard]] int taken();

} // namespace QZ2::DataPrefetch
