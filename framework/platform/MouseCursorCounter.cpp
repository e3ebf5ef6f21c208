#include "framework/platform/MouseCursorCounter.h"

namespace QZ2 {

MouseCursorCounter::MouseCursorCounter(int kind_, bool on) : kind(kind_)
{
    setActive(on);
}

MouseCursorCounter::~MouseCursorCounter() { setActive(false); }

void MouseCursorCounter::setActive(bool on)
{
    if (on == active || kind < 1 || kind >= KindCount)
        return;
    active = on;
    s_counts[kind] += on ? 1 : -1;
}

int MouseCursorCounter::requestCount(int kind)
{
    return kind >= 1 && kind < KindCount ? s_counts[kind] : 0;
}

int MouseCursorCounter::highestRequested()
{
    for (int kind = KindCount - 1; kind >= 1; --kind) {
        if (s_counts[kind] > 0)
            return kind;
    }
    return 0;
}

} // namespace QZ2
