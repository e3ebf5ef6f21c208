/*
 * Turns window messages into listener calls once per frame. handleMessage fills `queue`; update
 * drains it under `lock`, building frameListeners with collectFrameListeners and handing each
 * message to deliver, whose result decides whether the list is built again. The same collection
 * resets listeners that are cut off from input, and m_offered together with the tree's change
 * count tells it which of those resets can be skipped.
 */
#include "framework/scene/InputHandler.h"

#include <algorithm>

#include "framework/core/BasicProperties.h"
#include "framework/platform/GameWindow.h"
#include "framework/scene/IntrusiveTree.h"

namespace QZ2 {

iInputListener::~iInputListener()
{
    if (InputHandler* handler = InputHandler::instance)
        InputHandler::removeListener(handler->registeredListeners, this);
}

namespace {

iInputListener* listenerOf(GameNode* node) { return node->queryInterface<iInputListener>(); }

} // namespace

InputHandler::InputHandler(GameNode* rootNode)
    : lock(MutexWin32::create("INPUTHANDLER_" + BasicProperties::getGameName())), root(rootNode)
{
    // Without a window at this point no subscription is made here.
    if (GameWindow::instance)
        GameWindow::instance->messageHandler.addListener(this);
}

InputHandler::~InputHandler()
{
    clearList(frameListeners);
    clearList(registeredListeners);
    root = nullptr;
    queue.clear();
}

bool InputHandler::handleMessage(Message* message)
{
    const int kind = message->kind;
    const bool input = (kind >= MessageType::MouseMove && kind <= MessageType::Wheel) ||
                       kind == MessageType::KeyDown || kind == MessageType::KeyUp || kind == MessageType::Char;
    // The focus lost goes in line with the input: what was held before it lets go,
    // as its release goes to another program.
    const auto* focus = kind == MessageType::Focus ? message->dataAs<BoolMessageData>() : nullptr;
    // Gaining the focus is not queued, nor is a focus message without its data.
    if (input || (focus && !focus->value)) {
        MutexLock guard(lock.get());
        queue.push_back(*message);
    }
    return false;
}

void InputHandler::appendRetained(QZVector<iInputListener*>& list, iInputListener* listener)
{
    if (BaseObject* object = listener->getObject())
        object->addRef();
    list.pushBack(listener);
}

void InputHandler::removeListener(QZVector<iInputListener*>& list, iInputListener* listener)
{
    const int at = list.indexOf(listener);
    if (at < 0)
        return;
    // Taken out before the release, which may run the listener's destructor, and that searches
    // registeredListeners again.
    list.remove(at);
    if (BaseObject* object = listener->getObject())
        object->release();
}

void InputHandler::clearList(QZVector<iInputListener*>& list)
{
    // Emptied first: a release may run a listener's destructor, which looks here.
    QZVector<iInputListener*> held(std::move(list));
    for (iInputListener* listener : held) {
        if (BaseObject* object = listener->getObject())
            object->release();
    }
}

void InputHandler::registerListener(iInputListener* listener)
{
    // Referenced before the old entry goes: if the list held the last reference, the count runs 1,
    // 2, 1 instead of touching 0 and destroying the listener.
    if (BaseObject* object = listener->getObject())
        object->addRef();
    removeListener(registeredListeners, listener);
    registeredListeners.insert(0, listener);
}

// Unlike collectListeners, this walk also enters hidden nodes and does not look at
// recurseChildren.
void InputHandler::resetSubtreeListeners(GameNode* node)
{
    for (GameNode* n = node->firstChild; n; n = tree::nextPreOrder<GameNode>(n, node)) {
        if (iInputListener* listener = listenerOf(n))
            listener->resetInput();
    }
}

void InputHandler::resetHeldSubtree(GameNode* node, bool quiet)
{
    const bool resetBefore = std::find(m_resetSubtrees.begin(), m_resetSubtrees.end(), node) != m_resetSubtrees.end();
    if (!quiet || !resetBefore)
        resetSubtreeListeners(node);
    // Noted even when the reset was skipped; otherwise the next quiet collection would miss the
    // node in the list and walk its subtree again.
    m_resetNow.push_back(node);
}

void InputHandler::collectListeners()
{
    // Nothing offered and nothing linked or marked since the last collection: the
    // subtrees it reset have nothing to let go of.
    const bool quiet = m_offered == m_resetOffered && GameNode::purgeChanges() == m_resetTreeChanges;
    m_resetNow.clear();
    GameNode* node = root;
    while (node) {
        bool enter = true;
        if (node->obsolete || !node->visible) {
            // The hidden listener itself too: a button hidden while held would
            // keep its press (and its hand cursor) for a release it never gets.
            if (iInputListener* listener = listenerOf(node))
                listener->resetInput();
            resetHeldSubtree(node, quiet);
            enter = false;
        } else if (iInputListener* listener = listenerOf(node)) {
            if (listener->exclusive) {
                // An exclusive listener shuts out the tree listeners collected before it, even if
                // it is not enabled itself. Those met later in the walk still join, and the
                // registered ones are added after it.
                for (iInputListener* earlier : frameListeners)
                    earlier->resetInput();
                clearList(frameListeners);
            }
            if (listener->enabled) {
                // The reference comes first for the same reason as in registerListener. Removing
                // an earlier entry leaves the listener in the list once, at its latest place.
                if (BaseObject* object = listener->getObject())
                    object->addRef();
                removeListener(frameListeners, listener);
                frameListeners.pushBack(listener);
            }
            if (!listener->recurseChildren) {
                resetHeldSubtree(node, quiet);
                enter = false;
            }
        }
        // A subtree not entered is stepped over. At the root there is nothing to step to, so a
        // hidden root ends the walk with no tree listeners.
        node = (enter && node->firstChild) ? node->firstChild : tree::nextAfterSubtree<GameNode>(node, root);
    }
    // Taken after the resets: one that links a node makes the next walk whole.
    m_resetSubtrees.swap(m_resetNow);
    m_resetOffered = m_offered;
    m_resetTreeChanges = GameNode::purgeChanges();
}

bool InputHandler::deliver(const Message& message)
{
    // Counted whether or not anyone consumes the message, since merely being offered it can leave
    // a listener with something to let go of.
    ++m_offered;
    MouseMessageData* mouse = nullptr;
    KeyboardMessageData* key = nullptr;
    ScrollMessageData* scroll = nullptr;
    const int kind = message.kind;
    if (kind >= MessageType::MouseMove && kind <= MessageType::RightUp) {
        mouse = message.dataAs<MouseMessageData>();
        if (mouse) {
            // Updated before the listeners are asked, so they find the position of the message
            // they are handling.
            mouseX = mouse->x;
            mouseY = mouse->y;
            mouseButtons = mouse->buttons;
        }
    } else if (kind == MessageType::Focus) {
        // Only a lost focus is queued by handleMessage, so the value is not tested again.
        // Returning true makes update collect the listeners anew before the next message.
        mouseButtons = 0;
        for (iInputListener* l : frameListeners)
            l->resetInput();
        return true;
    } else if (kind == MessageType::Wheel) {
        scroll = message.dataAs<ScrollMessageData>();
    } else {
        // Of the kinds handleMessage queues, only KeyDown, KeyUp and Char are left here.
        key = message.dataAs<KeyboardMessageData>();
    }
    for (int i = 0; i < frameListeners.count; ++i) {
        iInputListener* l = frameListeners.items[i];
        bool taken = false;
        switch (kind) {
        case MessageType::MouseMove: taken = l->onMouseMove(mouse); break;
        case MessageType::LeftDown: taken = l->onMouseDown(mouse); break;
        case MessageType::LeftUp: taken = l->onMouseUp(mouse); break;
        case MessageType::MiddleDown: taken = l->onMiddleMouseDown(mouse); break;
        case MessageType::MiddleUp: taken = l->onMiddleMouseUp(mouse); break;
        case MessageType::RightDown: taken = l->onRightMouseDown(mouse); break;
        case MessageType::RightUp: taken = l->onRightMouseUp(mouse); break;
        case MessageType::Wheel: taken = l->onMouseWheel(scroll); break;
        case MessageType::KeyDown: taken = l->onKeyDown(key); break;
        case MessageType::KeyUp: taken = l->onKeyUp(key); break;
        case MessageType::Char: taken = l->onChar(key); break;
        default: break;
        }
        if (taken)
            return true;
    }
    return false;
}

void InputHandler::collectFrameListeners()
{
    clearList(frameListeners);
    if (root)
        collectListeners();
    for (iInputListener* listener : registeredListeners)
        appendRetained(frameListeners, listener);
    // Turns walk order into asking order. With tree listeners T1, T2 and A registered before B,
    // the list is T1, T2, B, A and becomes A, B, T2, T1.
    std::reverse(frameListeners.begin(), frameListeners.end());
}

void InputHandler::update(int)
{
    MutexLock guard(lock.get());
    busy = true;
    // Done even with an empty queue, so listeners hidden since the last frame are reset without
    // waiting for input.
    collectFrameListeners();
    bool stale = false;
    while (!queue.empty()) {
        // Copied and popped before delivery, as a listener may append to the queue while it
        // handles the message.
        const Message message = queue.front();
        queue.pop_front();
        // A consumed message may have closed a dialog, cut off its buttons or
        // opened a modal one: the next message goes to who listens now.
        if (stale)
            collectFrameListeners();
        stale = deliver(message);
    }

    if (GameWindow::instance)
        GameWindow::instance->updateCursor();
    // Gives the references back at the end of the frame, so the list does not keep a listener
    // alive until the next update.
    clearList(frameListeners);
    busy = false;
}

} // namespace QZ2
