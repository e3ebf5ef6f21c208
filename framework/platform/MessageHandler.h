#pragma once
// The synchronous message bus of the game window.
//
// send() queues a copy of the message and, unless a dispatch already runs, delivers
// the queue: every listener receives every message, in registration order, on the
// calling thread. A message sent from inside a handler follows once the current
// message has reached every listener; it never recurses.
//
// Additions during a dispatch are deferred until the outermost dispatch ends. A
// removal during a dispatch takes effect at once and erases one entry: a listed
// entry is blanked (the walk skips blanks, so a destroyed listener is never
// called), else a pending addition is dropped. Listeners are not owned. Owned by
// the game window; main thread only.
#include <deque>
#include <utility>

#include "framework/core/BaseObject.h"
#include "framework/core/QZVector.h"
#include "framework/platform/Message.h"
#include "framework/platform/iMessageListener.h"

namespace QZ2 {

class MessageHandler : public BaseObject {
    QZ2_OBJECT(types::MessageHandler)
public:
    explicit MessageHandler(bool uniqueListeners_ = false) : uniqueListeners(uniqueListeners_) {}
    ~MessageHandler() override = default;
    MessageHandler(const MessageHandler&) = delete;
    MessageHandler& operator=(const MessageHandler&) = delete;

    void send(const Message& message);

    // Add or remove at once when idle, else when the dispatch ends.
    void addListener(iMessageListener* listener);
    void removeListener(iMessageListener* listener);
    // The same, for callers that mean "now": during a dispatch they are deferred too.
    void addListenerNow(iMessageListener* listener);
    void removeListenerNow(iMessageListener* listener);
    void applyPendingChanges();

    [[nodiscard]] bool isDispatching() const { return dispatchDepth > 0; }
    [[nodiscard]] int listenerCount() const;
    [[nodiscard]] bool hasListener(const iMessageListener* listener) const;

    QZVector<iMessageListener*> listeners; // null entries are blanked removals awaiting clean-up
    QZVector<std::pair<bool, iMessageListener*>> pendingChanges;
    int dispatchDepth = 0;
    bool uniqueListeners = false;
    std::deque<Message> queue;

private:
    void deferChange(bool add, iMessageListener* listener);
};

} // namespace QZ2
