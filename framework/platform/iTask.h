#pragma once
// A unit of per-frame work of the task manager: started once, then updated every
// frame with the elapsed milliseconds. Whoever adds a task to the manager sets
// `active`; the manager sets `started`. Main thread only.
#include "framework/core/BaseObject.h"
#include "framework/core/TypeRecords.h"

namespace QZ2 {

class iTask : public BaseObject {
    QZ2_OBJECT(types::iTask)
public:
    virtual void start() {}
    virtual void update(int elapsedMs) { (void)elapsedMs; }
    virtual void stop() {}
    virtual void setEnabled(bool on) { enabled = on; }

    bool enabled = true;
    bool removeRequested = false;
    bool active = false;
    bool started = false;
    bool busy = false;
};

} // namespace QZ2
