/*
 * Exercises input dispatch by building small node trees whose listeners append to one shared log,
 * then comparing that log with an expected sequence. Messages go in through handleMessage, which
 * only queues them; update collects the listeners, resets those that are cut off, and then offers
 * the queued messages to the rest. The log therefore shows both who was asked and in what order.
 * Later tests change the tree from inside a callback or between two updates, to pin down when the
 * listener list and the resets are worked out anew.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/core/SmartPtr.h"
#include "framework/platform/Message.h"
#include "framework/scene/InputHandler.h"

namespace {

using QZ2::GameNode;
using QZ2::InputHandler;
using QZ2::Message;
using QZ2::MessageType;
using QZ2::MouseMessageData;
using QZ2::SmartPtr;

// A node that listens: logs every message it is offered as "<name>:<what>" and
// takes the kinds it is told to.
class ListenerNode : public GameNode, public QZ2::iInputListener {
public:
    ListenerNode(const char* nodeName, std::vector<std::string>* log, bool takes = true)
        : GameNode(nodeName), m_log(log), m_takes(takes)
    {
    }
    void* queryInterface(const QZ2::TypeRecord* record) override
    {
        // The cast moves the pointer to the iInputListener base. With two base classes that
        // address can differ from the node's own, and the void* return would hide a wrong one from
        // the compiler.
        if (record == iInputListener::staticTypeRecord())
            return static_cast<iInputListener*>(this);
        return GameNode::queryInterface(record);
    }
    QZ2::BaseObject* getObject() override { return this; }
    const QZ2::TypeRecord* getTypeRecord() const override { return GameNode::getTypeRecord(); }

    bool onMouseDown(MouseMessageData* data) override
    {
        // Only x is logged, cut to an int, so click(10) reads "down@10". A null payload shows as
        // -99, which no test sends as a real position.
        m_log->push_back(name + ":down@" + std::to_string(int(data ? data->x : -99)));
        return m_takes;
    }
    bool onMouseUp(MouseMessageData*) override
    {
        m_log->push_back(name + ":up");
        return m_takes;
    }
    bool onKeyDown(QZ2::KeyboardMessageData* data) override
    {
        m_log->push_back(name + ":key" + (data ? "" : "(null)"));
        return m_takes;
    }
    // Logged so that the tests can see which listeners were told to let go of their input, and
    // where that falls among the deliveries.
    void resetInput() override { m_log->push_back(name + ":reset"); }

private:
    std::vector<std::string>* m_log;
    // Returned by the logging callbacks: true stops the message here, false lets it go on to the
    // next listener.
    bool m_takes;
};

class InputHandlerTest : public ::testing::Test {
protected:
    // The returned pointer is a plain one. The tree's reference keeps the node alive, so it is
    // good only while the node stays linked.
    ListenerNode* listener(const char* nodeName, GameNode* parent, bool takes = true)
    {
        auto* node = new ListenerNode(nodeName, &log, takes);
        GameNode::addChild(node, parent);
        return node;
    }
    void send(int kind, QZ2::MessageData* data)
    {
        // The message lives on the stack and is gone when send returns, long before update
        // delivers anything, so the queue cannot rely on its address.
        Message message(data, kind);
        handler->handleMessage(&message);
    }
    void click(float x) { send(MessageType::LeftDown, new MouseMessageData(x, 5, 1, false)); }

    // Declared first so that it is destroyed last: the nodes hold raw pointers to it, and root and
    // handler are released before it. The handler in turn comes after root because its initializer
    // reads root.
    std::vector<std::string> log;
    SmartPtr<GameNode> root{new GameNode("root")};
    SmartPtr<InputHandler> handler{new InputHandler(root)};
};

TEST_F(InputHandlerTest, TopmostListenerTakesTheClickFirst)
{
    ListenerNode* below = listener("below", root);
    listener("above", root);
    click(10);
    handler->update(16);
    EXPECT_EQ(log, (std::vector<std::string>{"above:down@10"}));
    EXPECT_EQ(below->refCount(), 1); // the frame's references are gone again
}

TEST_F(InputHandlerTest, UntakenMessageGoesOnDownTheList)
{
    listener("below", root);
    listener("above", root, false);
    click(10);
    handler->update(16);
    EXPECT_EQ(log, (std::vector<std::string>{"above:down@10", "below:down@10"}));
}

TEST_F(InputHandlerTest, ExclusiveListenerDropsTheOnesBeforeIt)
{
    listener("back", root);
    ListenerNode* modal = listener("modal", root, false);
    modal->exclusive = true;
    listener("tooltip", root, false);
    click(1);
    handler->update(16);
    // The reset comes first because listeners are sorted out before anything is delivered. The
    // tooltip was added after the modal node, so it lies above it and is kept. The modal node
    // returns false, yet the click ends there because "back" is no longer on the list.
    EXPECT_EQ(log, (std::vector<std::string>{"back:reset", "tooltip:down@1", "modal:down@1"}));
}

TEST_F(InputHandlerTest, HiddenSubtreeIsResetAndSkipped)
{
    auto* panel = new GameNode("panel");
    GameNode::addChild(panel, root);
    listener("button", panel);
    panel->visible = false;
    click(1);
    handler->update(16);
    EXPECT_EQ(log, (std::vector<std::string>{"button:reset"}));
}

TEST_F(InputHandlerTest, DisabledListenerStillLetsItsChildrenListen)
{
    ListenerNode* dialog = listener("dialog", root);
    dialog->enabled = false;
    listener("child", dialog, false);
    click(1);
    handler->update(16);
    // A disabled listener is left out of the list without a reset, and its child is still reached.
    // The child does not take the click, so a dialog that was listening would show up here.
    EXPECT_EQ(log, (std::vector<std::string>{"child:down@1"}));
    log.clear();
    dialog->enabled = true;
    dialog->recurseChildren = false;
    click(2);
    handler->update(16);
    // With recurseChildren off the roles swap: the child is cut off and reset, and the dialog,
    // enabled again, gets the click itself.
    EXPECT_EQ(log, (std::vector<std::string>{"child:reset", "dialog:down@2"}));
}

TEST_F(InputHandlerTest, RegisteredListenersComeFirstEarliestFirst)
{
    listener("tree", root, false);
    SmartPtr<ListenerNode> cheats(new ListenerNode("cheats", &log, false));
    SmartPtr<ListenerNode> later(new ListenerNode("later", &log, false));
    handler->registerListener(cheats);
    handler->registerListener(later);
    handler->registerListener(cheats); // again: one entry, one reference
    // One reference is the local SmartPtr's and one the handler's; a second entry would make it 3.
    EXPECT_EQ(cheats->refCount(), 2);
    send(MessageType::KeyDown, new QZ2::KeyboardMessageData());
    send(MessageType::KeyUp, nullptr);
    handler->update(16);
    // The listener registered last is asked first, then the one before it, and the tree only after
    // both. Registering "cheats" again does not move it ahead of "later". The KeyUp adds no line
    // because ListenerNode does not log that kind.
    EXPECT_EQ(log, (std::vector<std::string>{"later:key", "cheats:key", "tree:key"}));
}

TEST_F(InputHandlerTest, OnlyInputKindsAreQueued)
{
    for (int kind : {1, 2, 3, 4, 5, 6, 7, 8, 258, 260, 261})
        send(kind, nullptr);
    for (int kind : {0, 9, 257, 259, 514, 517, 518, 1026})
        send(kind, nullptr);
    // No update runs, so the size counts what was accepted: the 11 kinds of the first loop and
    // none of the second. A null payload does not keep a message out of the queue.
    EXPECT_EQ(handler->queue.size(), 11u);
}

TEST_F(InputHandlerTest, PressAndReleaseInOneFrameAreBothDelivered)
{
    listener("button", root);
    click(3);
    send(MessageType::LeftUp, new MouseMessageData(4, 6, 0, false));
    EXPECT_EQ(handler->mouseX, FLT_MAX); // positions count when delivered
    handler->update(16);
    EXPECT_EQ(log, (std::vector<std::string>{"button:down@3", "button:up"}));
    // Both messages carried a position, (3, 5) and then (4, 6); the last one delivered stays.
    EXPECT_FLOAT_EQ(handler->mouseX, 4.0f);
    EXPECT_FLOAT_EQ(handler->mouseY, 6.0f);
    EXPECT_TRUE(handler->queue.empty());
}

TEST_F(InputHandlerTest, PayloadOfTheWrongClassArrivesAsNull)
{
    listener("l", root);
    send(MessageType::KeyDown, new MouseMessageData());
    send(MessageType::LeftDown, new QZ2::ScrollMessageData(1));
    handler->update(16);
    EXPECT_EQ(log, (std::vector<std::string>{"l:key(null)", "l:down@-99"}));
    // Neither payload reached the listener as a mouse payload, so the position keeps its starting
    // value, although the KeyDown did carry a MouseMessageData.
    EXPECT_EQ(handler->mouseX, FLT_MAX);
}

TEST_F(InputHandlerTest, ListenerThatSendsAMessageHasItDeliveredInTheSameUpdate)
{
    struct Echo : ListenerNode {
        using ListenerNode::ListenerNode;
        InputHandler* handler = nullptr;
        bool onMouseUp(MouseMessageData* data) override
        {
            ListenerNode::onMouseUp(data);
            Message again(new QZ2::KeyboardMessageData(), MessageType::KeyDown);
            // Called while update is still working through the queue, so this checks that the
            // queue may grow during delivery.
            handler->handleMessage(&again);
            return true;
        }
    };
    auto* echo = new Echo("echo", &log);
    echo->handler = handler;
    GameNode::addChild(echo, root);
    send(MessageType::LeftUp, new MouseMessageData());
    handler->update(16);
    EXPECT_EQ(log, (std::vector<std::string>{"echo:up", "echo:key"}));
}

// A button whose release cuts off its dialog's children, and a button whose
// press opens a modal listener over everything: what a taken message did holds
// for the next message of the same frame.
TEST_F(InputHandlerTest, ATakenMessageChangesWhoListensToTheNextOneInTheFrame)
{
    struct Closer : ListenerNode {
        using ListenerNode::ListenerNode;
        bool onMouseUp(MouseMessageData* data) override
        {
            ListenerNode::onMouseUp(data);
            // The cast holds only because the test links Closer under a ListenerNode.
            static_cast<ListenerNode*>(parent)->recurseChildren = false;
            return true;
        }
    };
    struct Opener : ListenerNode {
        using ListenerNode::ListenerNode;
        // Opener needs its own pointer to the log because m_log is private to ListenerNode.
        std::vector<std::string>* sharedLog = nullptr;
        bool onMouseDown(MouseMessageData* data) override
        {
            ListenerNode::onMouseDown(data);
            auto* modal = new ListenerNode("modal", sharedLog, false);
            modal->exclusive = true;
            GameNode::addChild(modal, root);
            return true;
        }
        GameNode* root = nullptr;
    };
    ListenerNode* dialog = listener("dialog", root, false);
    auto* closer = new Closer("closer", &log);
    GameNode::addChild(closer, dialog);
    send(MessageType::LeftUp, new MouseMessageData(1, 5, 0, false));
    send(MessageType::LeftUp, new MouseMessageData(2, 5, 0, false));
    handler->update(16);
    // The closer lies above its dialog and takes the first release, which turns recurseChildren
    // off. The list is collected anew before the second release, so the closer is reset and the
    // dialog gets it.
    EXPECT_EQ(log, (std::vector<std::string>{"closer:up", "closer:reset", "dialog:up"}));

    log.clear();
    dialog->recurseChildren = true;
    auto* opener = new Opener("opener", &log);
    opener->sharedLog = &log;
    opener->root = root;
    GameNode::addChild(opener, root);
    click(3);
    click(4);
    handler->update(16);
    // The first click goes to the opener, the topmost node, which adds the modal node above
    // itself. Collecting again drops the three listeners before it, reset in tree order, parent
    // before child, and the second click reaches only the modal node.
    EXPECT_EQ(log, (std::vector<std::string>{"opener:down@3", "dialog:reset", "closer:reset", "opener:reset",
                                             "modal:down@4"}));
}

// A hidden subtree's listeners can get nothing between two frames in which no
// message is offered to anyone and no node is linked or marked obsolete: the
// second frame does not reset them again. Anything that could have given them
// something to let go of makes the next frame reset them as before.
struct ResetAgainCase {
    const char* name;
    // Whether the two frames after the change must reset the hidden button once more (true) or not
    // at all (false).
    bool resetAgain;
    // Runs between the two frames, given the root, the hidden panel and a visible listener.
    void (*between)(InputHandlerTest& test, GameNode* root, GameNode* panel, GameNode* visible);
};

// Found by googletest through argument-dependent lookup, so a failing case prints its name instead
// of its raw bytes.
void PrintTo(const ResetAgainCase& c, std::ostream* out) { *out << c.name; }

// Makes the fixture's protected helpers public, since the lambdas in the case table are not
// members of it.
class InputHandlerResetAgainTest : public InputHandlerTest, public ::testing::WithParamInterface<ResetAgainCase> {
public:
    void click(float x) { InputHandlerTest::click(x); }
    ListenerNode* listener(const char* nodeName, GameNode* parent, bool takes = true)
    {
        return InputHandlerTest::listener(nodeName, parent, takes);
    }
};

// The lambdas convert to plain function pointers, so they cannot capture anything and get what
// they touch as arguments.
const ResetAgainCase kResetAgainCases[] = {
    {"NothingHappened", false, [](InputHandlerTest&, GameNode*, GameNode*, GameNode*) {}},
    {"PanelMoved", false, [](InputHandlerTest&, GameNode*, GameNode* panel, GameNode*) { panel->x = 40; }},
    {"AClickElsewhere", true,
     [](InputHandlerTest& test, GameNode*, GameNode*, GameNode*) {
         // Valid because the test body passes itself, and it is an InputHandlerResetAgainTest.
         static_cast<InputHandlerResetAgainTest&>(test).click(1);
     }},
    {"AListenerMovedIntoThePanel", true,
     [](InputHandlerTest&, GameNode*, GameNode* panel, GameNode* visible) { GameNode::addChild(visible, panel); }},
    {"ANodeLinkedAnywhere", true,
     [](InputHandlerTest&, GameNode* root, GameNode*, GameNode*) { GameNode::addChild(new GameNode("new"), root); }},
    {"ANodeMarkedObsolete", true,
     [](InputHandlerTest&, GameNode*, GameNode*, GameNode* visible) { visible->obsolete = true; }},
};

TEST_P(InputHandlerResetAgainTest, HiddenSubtreeIsResetAgainOnlyWhenItCouldHoldSomething)
{
    auto* panel = new GameNode("panel");
    GameNode::addChild(panel, root);
    listener("button", panel);
    panel->visible = false;
    GameNode* visible = listener("visible", root, false);
    handler->update(16);
    EXPECT_EQ(log, (std::vector<std::string>{"button:reset"}));
    log.clear();
    GetParam().between(*this, root, panel, visible);
    // A message is offered after the frame's listeners are collected: the reset
    // it calls for comes with the next frame's.
    handler->update(16);
    handler->update(16);
    // Counts one entry instead of comparing the whole log, since some cases add lines of their
    // own, such as the visible listener's "down@1". Two updates cover both timings: a new link
    // brings the reset in the first, a click in the second, and either way the count is 1.
    EXPECT_EQ(std::count(log.begin(), log.end(), "button:reset"), GetParam().resetAgain ? 1 : 0);
    // Idle frames after it leave the subtree be.
    log.clear();
    handler->update(16);
    handler->update(16);
    EXPECT_EQ(std::count(log.begin(), log.end(), "button:reset"), 0);
}

// The case name becomes part of the test name, so it must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(Cases, InputHandlerResetAgainTest, ::testing::ValuesIn(kResetAgainCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A panel shown for a frame and hidden again is reset again, and so are the
// children of a listener that keeps them to itself, alike.
TEST_F(InputHandlerTest, ASubtreeHiddenAgainOrCutOffIsResetAgain)
{
    auto* panel = new GameNode("panel");
    GameNode::addChild(panel, root);
    listener("button", panel);
    panel->visible = false;
    ListenerNode* dialog = listener("dialog", root, false);
    dialog->recurseChildren = false;
    listener("child", dialog);
    handler->update(16);
    handler->update(16);
    EXPECT_EQ(log, (std::vector<std::string>{"button:reset", "child:reset"}));
    log.clear();
    panel->visible = true;
    // This frame has to run while the panel is shown: it puts the button back among the listeners,
    // which is why hiding the panel again calls for a new reset. The dialog's child stays cut off
    // throughout and is not reset again.
    handler->update(16);
    panel->visible = false;
    handler->update(16);
    handler->update(16);
    EXPECT_EQ(log, (std::vector<std::string>{"button:reset"}));
}

} // namespace
