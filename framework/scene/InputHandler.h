#pragma once
// Decides which object receives each mouse and keyboard message.
//
// The handler listens on the game window's bus and queues the input kinds (1 to
// 8, 258, 260, 261) as they arrive. Once per frame, as the first task, it walks
// the game tree from its root, collects the visible input listeners, adds the
// listeners registered outside the tree, and offers each queued message to them
// in order until one consumes it: the registered listeners first (the earliest
// first), then the tree's from the last drawn (on top) to the first. A message
// that was consumed may have changed who listens (a dialog that closed or cut
// off its buttons, a modal dialog that opened), so the listeners are collected
// again before the next message of the same frame.
//
// Listeners under a hidden node (or under a listener that keeps its children to
// itself) are reset, as they can get no release. A subtree reset in the last
// collection is not walked again while no message has been offered to anyone
// and no node has been linked or marked obsolete since: its listeners can hold
// nothing new to let go of, and an idle frame skips walking every hidden dialog.
//
// Ownership: holds the root and one reference on the object behind every entry
// of its two listener lists. One global instance, made and held by the
// "inputhandler" command.
//
// Threads: the queue is guarded by `lock`, a re-entrant lock held for the whole
// update, so listeners may send messages that land in the queue; they are
// delivered in the same update. All calls come from the main thread.
#include <cfloat>
#include <deque>
#include <memory>
#include <vector>

#include "framework/core/QZVector.h"
#include "framework/core/SmartPtr.h"
#include "framework/platform/Message.h"
#include "framework/platform/Mutex.h"
#include "framework/platform/iMessageListener.h"
#include "framework/platform/iTask.h"
#include "framework/scene/GameNode.h"
#include "framework/scene/iInputListener.h"

namespace QZ2 {

class InputHandler : public iMessageListener, public iTask, public iInstance<InputHandler> {
    QZ2_OBJECT(types::InputHandler)
public:
    explicit InputHandler(GameNode* root);
    InputHandler(const InputHandler&) = delete;
    InputHandler& operator=(const InputHandler&) = delete;
    ~InputHandler() override;

    // Queues a copy of an input message; other kinds are ignored.
    bool handleMessage(Message* message) override;
    // Delivers the queued messages (the elapsed time is not used).
    void update(int elapsedMs) override;

    // Subscribes a listener outside the tree; it is asked before every tree listener.
    void registerListener(iInputListener* listener);
    // Erases the first entry of `listener` from `list`, releasing its object.
    static void removeListener(QZVector<iInputListener*>& list, iInputListener* listener);
    // resetInput of every listener below `node` (the node itself excluded).
    static void resetSubtreeListeners(GameNode* node);

    float mouseX = FLT_MAX; // of the last delivered mouse message; FLT_MAX: unknown
    float mouseY = FLT_MAX;
    int mouseButtons = 0;
    std::deque<Message> queue;
    std::unique_ptr<Mutex> lock;
    SmartPtr<GameNode> root;
    QZVector<iInputListener*> frameListeners;
    QZVector<iInputListener*> registeredListeners;

private:
    void collectFrameListeners();
    void collectListeners();
    // resetSubtreeListeners(node), unless the last collection reset that subtree and
    // nothing since could have given its listeners anything to let go of.
    void resetHeldSubtree(GameNode* node, bool quiet);
    // True when a listener consumed the message.
    bool deliver(const Message& message);
    static void clearList(QZVector<iInputListener*>& list);
    static void appendRetained(QZVector<iInputListener*>& list, iInputListener* listener);

    uint64_t m_offered = 0; // messages handed to deliver() so far
    // The subtrees the last collection reset (compared by address only, never
    // followed), and the counts it saw at its end.
    std::vector<const GameNode*> m_resetSubtrees;
    std::vector<const GameNode*> m_resetNow;
    uint64_t m_resetOffered = ~uint64_t(0);
    uint64_t m_resetTreeChanges = ~uint64_t(0);
};

} // namespace QZ2
