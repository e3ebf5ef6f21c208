/*
 * Allocates a labelled lock; null when the object's own allocation fails.
 */
#include "framework/platform/Mutex.h"

#include <new>

namespace QZ2 {

MutexWin32* MutexWin32::create(const std::string& name) { return new (std::nothrow) MutexWin32(name); }

} // namespace QZ2
