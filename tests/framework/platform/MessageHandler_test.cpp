/*
 * Lets recording listeners append name and kind to one shared log, then compares the whole log
 * with the expected delivery order. A recorder's action runs in the middle of a delivery, and that
 * is how the tests send, add and remove while the bus is dispatching. Bus and log belong to the
 * fixture, so each test on it begins with no listeners and an empty log. The last test needs no
 * bus: it checks how a message finds its payload's class, how payload fields are derived and how
 * copies share a payload.
 */
#include "framework/platform/MessageHandler.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace QZ2;

// Records "name:kind" for every message and runs an optional action.
struct Recorder : iMessageListener {
    Recorder(std::vector<std::string>& log_, std::string name_) : log(log_), name(std::move(name_)) {}
    bool handleMessage(Message* message) override
    {
        log.push_back(name + ":" + std::to_string(message->kind));
        // The entry is logged before the action runs, so whatever the action sends can only appear
        // after it.
        if (action)
            action(message);
        return true;
    }
    // Refers to the fixture's log, so the recorders of a test write one common sequence. The log
    // has to outlive them.
    std::vector<std::string>& log;
    std::string name;
    std::function<void(Message*)> action;
};

class Bus : public ::testing::Test {
protected:
    // True selects unique listeners: adding a listed one again moves it to the end. Tests that
    // need duplicate entries build their own handler with false.
    MessageHandler bus{true};
    std::vector<std::string> log;
};

TEST_F(Bus, MessagesSentFromHandlersFollowInOrder)
{
    Recorder a(log, "a");
    Recorder b(log, "b");
    bus.addListener(&a);
    bus.addListener(&b);
    a.action = [&](Message* m) {
        // Only kind 1 triggers the sends; without this check the messages 2 and 3 would send again
        // without end.
        if (m->kind == 1) {
            bus.send(Message(nullptr, 2));
            bus.send(Message(nullptr, 3));
        }
    };
    bus.send(Message(nullptr, 1));
    // Kinds 2 and 3 are sent while a still handles kind 1, yet b:1 comes first. A nested send is
    // queued, and a message reaches both listeners before the next one starts.
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1", "a:2", "b:2", "a:3", "b:3"}));
    EXPECT_FALSE(bus.isDispatching());
    EXPECT_TRUE(bus.queue.empty());
}

TEST_F(Bus, ListenerAddedDuringDispatchStartsAfterIt)
{
    Recorder a(log, "a");
    Recorder late(log, "late");
    bus.addListener(&a);
    a.action = [&](Message* m) {
        if (m->kind == 1) {
            bus.addListener(&late);
            bus.send(Message(nullptr, 2));
        }
    };
    bus.send(Message(nullptr, 1));
    // Kind 2 is sent after the addition but still inside the outer dispatch, so late misses it too
    // and hears kind 3 first.
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "a:2"}));
    log.clear();
    bus.send(Message(nullptr, 3));
    EXPECT_EQ(log, (std::vector<std::string>{"a:3", "late:3"}));
}

TEST_F(Bus, ListenerRemovedOrDestroyedDuringDispatchIsNeverCalledAgain)
{
    Recorder a(log, "a");
    auto doomed = std::make_unique<Recorder>(log, "doomed");
    Recorder c(log, "c");
    bus.addListener(&a);
    bus.addListener(doomed.get());
    bus.addListener(&c);
    a.action = [&](Message* m) {
        if (m->kind == 1) {
            // The bus holds a plain pointer, so the listener has to leave the list before it is
            // destroyed. The dispatch under way must still reach c exactly once.
            bus.removeListenerNow(doomed.get());
            doomed.reset();
            bus.send(Message(nullptr, 2));
        }
    };
    bus.send(Message(nullptr, 1));
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "c:1", "a:2", "c:2"}));
    EXPECT_EQ(bus.listeners.count, 2);
}

TEST_F(Bus, ListenersThatRemoveThemselvesAndAddOthers)
{
    Recorder a(log, "a");
    Recorder b(log, "b");
    bus.addListener(&a);
    bus.addListener(&b);
    a.action = [&](Message*) {
        bus.removeListener(&a);
        bus.addListener(&a); // back in, at the end, once
    };
    bus.send(Message(nullptr, 1));
    // The re-added entry must not be served for the message being dispatched, or a would run
    // twice. The list turns from a, b into b, a.
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1"}));
    ASSERT_EQ(bus.listeners.count, 2);
    EXPECT_EQ(bus.listeners[0], &b);
    EXPECT_EQ(bus.listeners[1], &a);
}

TEST_F(Bus, OneRemovalDuringADispatchErasesOneEntry)
{
    MessageHandler plain(false);
    Recorder a(log, "a");
    Recorder twice(log, "twice");
    Recorder added(log, "added");
    plain.addListener(&a);
    plain.addListener(&twice);
    // The list is now a, twice, twice. One removal takes out one entry, already for the current
    // message, so twice logs once and two entries remain.
    plain.addListener(&twice);
    a.action = [&](Message* m) {
        if (m->kind != 1)
            return;
        plain.removeListener(&twice);
        plain.addListener(&added); // added and removed in one dispatch: never listed
        plain.removeListener(&added);
    };
    plain.send(Message(nullptr, 1));
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "twice:1"}));
    EXPECT_EQ(plain.listeners.count, 2);
    EXPECT_TRUE(plain.hasListener(&twice));
    EXPECT_FALSE(plain.hasListener(&added));

    // Unique listeners: a removal after a pending addition leaves none.
    Recorder b(log, "b");
    bus.addListener(&a);
    bus.addListener(&b);
    a.action = [&](Message*) {
        bus.addListener(&b);
        bus.removeListener(&b);
    };
    bus.send(Message(nullptr, 2));
    // b was listed before the dispatch, so both its old entry and the pending one have to go; only
    // a is left.
    EXPECT_EQ(bus.listenerCount(), 1);
    EXPECT_FALSE(bus.hasListener(&b));
}

TEST_F(Bus, UniqueListenersMoveToTheEnd)
{
    Recorder a(log, "a");
    Recorder b(log, "b");
    bus.addListenerNow(&a);
    bus.addListenerNow(&b);
    bus.addListenerNow(&a);
    ASSERT_EQ(bus.listeners.count, 2);
    EXPECT_EQ(bus.listeners[0], &b);
    EXPECT_EQ(bus.listeners[1], &a);

    MessageHandler plain(false);
    plain.addListenerNow(&a);
    plain.addListenerNow(&a);
    EXPECT_EQ(plain.listeners.count, 2);
}

TEST_F(Bus, RemovingAnAbsentListenerChangesNothing)
{
    Recorder a(log, "a");
    Recorder b(log, "b");
    bus.addListener(&a);
    bus.removeListener(&b);
    // Removing null is accepted and, like removing a stranger, leaves the list alone.
    bus.removeListenerNow(nullptr);
    EXPECT_EQ(bus.listeners.count, 1);
    EXPECT_EQ(bus.listenerCount(), 1);
}

TEST_F(Bus, QueuedCopiesKeepThePayloadAlive)
{
    Recorder a(log, "a");
    bus.addListener(&a);
    // The test takes no reference of its own, so messages alone keep the payload alive. It may be
    // wrapped only once here: after the last message goes, the pointer is dead.
    auto* payload = new MouseMessageData(4, 5, 1, false);
    float seenX = 0;
    a.action = [&](Message* m) {
        if (m->kind == 1)
            bus.send(Message(payload, 2)); // the sender's message dies right away
        else if (auto* d = m->dataAs<MouseMessageData>())
            seenX = d->x;
    };
    bus.send(Message(nullptr, 1));
    EXPECT_FLOAT_EQ(seenX, 4.0f);
}

TEST(Message, PayloadClassesAndKindOf)
{
    Message mouse(new MouseMessageData(1, 2, 3, true), MessageType::LeftDown);
    EXPECT_NE(mouse.dataAs<MouseMessageData>(), nullptr);
    EXPECT_EQ(mouse.dataAs<KeyboardMessageData>(), nullptr);
    EXPECT_NE(mouse.dataAs<MessageData>(), nullptr);

    Message drop(new DragDropMessageData(), MessageType::DroppedFiles);
    // Each payload template instance is a class of its own, so a drop is no bool.
    EXPECT_TRUE(drop.data->isKindOf(*TemplateMessageData<QZVector<std::string>>::staticTypeRecord()));
    // The name leaves out the template argument, so payload classes have to be told apart by type
    // record and not by name.
    EXPECT_EQ(drop.data->getTypeRecord()->name, "TemplateMessageData");
    EXPECT_EQ(drop.dataAs<BoolMessageData>(), nullptr);
    EXPECT_NE(drop.dataAs<DragDropMessageData>(), nullptr);
    Message full(new BoolMessageData(true), MessageType::FullScreenChanged);
    EXPECT_EQ(full.dataAs<DragDropMessageData>(), nullptr);
    ASSERT_NE(full.dataAs<BoolMessageData>(), nullptr);
    EXPECT_TRUE(full.dataAs<BoolMessageData>()->value);

    // The sign goes into up and the size into magnitude, so -2 gives 2 and false. Zero counts as
    // up.
    const ScrollMessageData down(-2.0f);
    EXPECT_FLOAT_EQ(down.magnitude, 2.0f);
    EXPECT_FALSE(down.up);
    EXPECT_TRUE(ScrollMessageData(0.0f).up);

    const KeyboardMessageData key('Q', 0, false, 0, 0);
    // The text is the character in lower case, as UTF-8. Code 0 stands for no character and gives
    // an empty text, whatever the other arguments are.
    EXPECT_EQ(key.text, "q");
    EXPECT_EQ(KeyboardMessageData(0, 53, false, 0, 53).text, "");
    EXPECT_EQ(KeyboardMessageData(0x20AC, 0, false, 0, 0).text, "\xE2\x82\xAC");
    EXPECT_EQ(KeyboardMessageData(0xC9, 0, false, 0, 0).text, "\xC3\xA9"); // the lower case of a capital E acute

    Message copy = mouse;
    // Copying a message shares the payload instead of cloning it: same pointer, two references.
    EXPECT_EQ(copy.data.get(), mouse.data.get());
    EXPECT_EQ(copy.data->refCount(), 2);
}

} // namespace
