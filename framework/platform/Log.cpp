#include "framework/platform/Log.h"

namespace QZ2 {

Log::Log(int output, int priority, const std::string& name)
    : output(output), priority(priority), lock("_LOGGING_MUTEXNAME" + name)
{
}

Log* Log::getInstance(int output, int priority, const std::string& name)
{
    // A function-local static: built once, thread-safely, destroyed at exit.
    static Log log(output, priority, name);
    return &log;
}

} // namespace QZ2
