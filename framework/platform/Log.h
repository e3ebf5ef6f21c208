#pragma once
// The process-wide log settings that the manifest's "log" command makes: where
// log lines would go and from which priority on, with the log's lock. Built on
// the first getInstance call and kept until the process ends; later calls
// return it unchanged. Live diagnostics go to the debug output instead
// (QZ2::Platform::debugLog). Main thread only.
#include <string>

#include "framework/platform/Mutex.h"

namespace QZ2 {

class Log {
public:
    enum Output { OUTPUT_SCREEN = 1, OUTPUT_FILE = 2, OUTPUT_ALL = 3 };
    enum Priority { PRIORITY_INFO = 0, PRIORITY_WARNING = 1, PRIORITY_ERROR = 2, PRIORITY_CRITICAL = 3 };

    // The one log; the arguments count only on the first call. Its lock is
    // labelled "_LOGGING_MUTEXNAME" followed by `name`.
    static Log* getInstance(int output, int priority, const std::string& name);

    virtual ~Log() = default;
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    [[nodiscard]] int getOutput() const { return output; }
    [[nodiscard]] int getPriority() const { return priority; }
    [[nodiscard]] MutexWin32& getLock() { return lock; }

private:
    Log(int output, int priority, const std::string& name);

    int output;
    int priority;
    MutexWin32 lock;
};

} // namespace QZ2
