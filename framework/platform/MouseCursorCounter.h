#pragma once
// A request for one of the seven mouse cursors, held as a member by whoever wants
// that cursor while it is switched on. The game window shows the highest kind that
// any holder requests (GameWindow::updateCursor). Main thread only.
namespace QZ2 {

class MouseCursorCounter {
public:
    enum Kind : int { Arrow = 0, Hand = 1, Link = 2, Text = 3, Wait = 4, AppStarting = 5, Help = 6, Hidden = 7 };
    static constexpr int KindCount = 8;

    explicit MouseCursorCounter(int kind_ = Hand, bool on = false);
    virtual ~MouseCursorCounter();
    MouseCursorCounter(const MouseCursorCounter&) = delete;
    MouseCursorCounter& operator=(const MouseCursorCounter&) = delete;

    // Adds or withdraws this holder's request; only a real change counts. The flag
    // follows for every kind, the plain arrow (0) included, which is not counted.
    // Switching off withdraws the kind that was counted, even when `kind` has been
    // changed meanwhile.
    void setActive(bool on);
    [[nodiscard]] bool isActive() const { return active; }

    // The number of holders requesting `kind` (1 to 7).
    static int requestCount(int kind);
    // The highest kind requested, 0 when none.
    static int highestRequested();

    bool active = false;
    int kind = Hand; // 1 to 7

private:
    int m_counted = 0; // the kind this holder's request added to, 0 for none
    static inline int s_counts[KindCount] = {};
};

} // namespace QZ2
