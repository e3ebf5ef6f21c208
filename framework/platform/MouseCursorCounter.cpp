/*
 * Keeps one process-wide tally per cursor kind, to which each holder adds at most one request.
 */
#include "framework/platform/MouseCursorCounter.h"

namespace QZ2 {

MouseCursorCounter::MouseCursorCounter(int kind_, bool on) : kind(kind_)
{
    setActive(on);
}

MouseCursorCounter::~MouseCursorCounter() { setActive(false); }

void MouseCursorCounter::setActive(bool on)
{
    if (on == active)
        return;
    active = on;
    // Counted as 2 with `kind` since set to 5, switching off lowers s_counts[2], not s_counts[5].
    if (m_counted > 0) {
        --s_counts[m_counted];
        m_counted = 0;
    }
    if (on && kind >= 1 && kind < KindCount) {
        ++s_counts[kind];
        m_counted = kind;
    }
}

int MouseCursorCounter::requestCount(int kind)
{
    return kind >= 1 && kind < KindCount ? s_counts[kind] : 0;
}

int MouseCursorCounter::highestRequested()
{
    // With kinds 1 and 4 requested, the answer is 4.
    for (int kind = KindCount - 1; kind >= 1; --kind) {
        if (s_counts[kind] > 0)
            return kind;
    }
    return 0;
}

} // namespace QZ2
