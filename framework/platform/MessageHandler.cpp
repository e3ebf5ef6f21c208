#include "framework/platform/MessageHandler.h"

namespace QZ2 {

void MessageHandler::send(const Message& message)
{
    queue.push_back(message);
    if (dispatchDepth > 0)
        return;
    ++dispatchDepth;
    while (!queue.empty()) {
        Message* current = &queue.front();
        // The range as it stands now; listeners added meanwhile wait for the next dispatch.
        const int count = listeners.count;
        for (int i = 0; i < count && i < listeners.count; ++i) {
            if (iMessageListener* listener = listeners[i])
                listener->handleMessage(current);
        }
        queue.pop_front();
    }
    --dispatchDepth;
    if (dispatchDepth == 0)
        applyPendingChanges();
}

void MessageHandler::deferChange(bool add, iMessageListener* listener)
{
    if (add) {
        pendingChanges.pushBack({true, listener});
        return;
    }
    // A removal takes effect at once, so that it erases exactly one entry: a
    // listed entry is blanked (the listener may be destroyed right after this
    // call and must not be called again), else the last pending addition is
    // dropped. Unique listeners end up absent whatever is pending.
    bool removed = false;
    for (iMessageListener*& entry : listeners) {
        if (entry == listener) {
            entry = nullptr;
            removed = true;
            break;
        }
    }
    for (int i = pendingChanges.count - 1; i >= 0 && (uniqueListeners || !removed); --i) {
        if (pendingChanges[i].first && pendingChanges[i].second == listener) {
            pendingChanges.remove(i);
            removed = true;
        }
    }
}

void MessageHandler::addListener(iMessageListener* listener)
{
    if (!listener)
        return;
    if (dispatchDepth > 0)
        deferChange(true, listener);
    else
        addListenerNow(listener);
}

void MessageHandler::removeListener(iMessageListener* listener)
{
    if (dispatchDepth > 0)
        deferChange(false, listener);
    else
        removeListenerNow(listener);
}

void MessageHandler::addListenerNow(iMessageListener* listener)
{
    if (!listener)
        return;
    if (dispatchDepth > 0) {
        deferChange(true, listener);
        return;
    }
    listeners.pushBack(listener);
    if (uniqueListeners) {
        for (int i = 0; i < listeners.count - 1; ++i) {
            if (listeners[i] == listener) {
                listeners.remove(i);
                break;
            }
        }
    }
}

void MessageHandler::removeListenerNow(iMessageListener* listener)
{
    if (dispatchDepth > 0) {
        deferChange(false, listener);
        return;
    }
    for (int i = 0; i < listeners.count; ++i) {
        if (listeners[i] == listener) {
            listeners.remove(i);
            return;
        }
    }
}

void MessageHandler::applyPendingChanges()
{
    if (dispatchDepth > 0)
        return;
    while (listeners.removeValue(nullptr)) {
    }
    // Applying may not add further changes: nothing dispatches here.
    QZVector<std::pair<bool, iMessageListener*>> changes = std::move(pendingChanges);
    pendingChanges.clear();
    for (const auto& [add, listener] : changes) {
        if (add)
            addListenerNow(listener);
        else
            removeListenerNow(listener);
    }
}

int MessageHandler::listenerCount() const
{
    int n = 0;
    for (const iMessageListener* l : listeners)
        n += l != nullptr;
    return n;
}

bool MessageHandler::hasListener(const iMessageListener* listener) const
{
    for (const iMessageListener* l : listeners) {
        if (l && l == listener)
            return true;
    }
    return false;
}

} // namespace QZ2
