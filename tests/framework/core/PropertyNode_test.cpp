/*
 * Checks the property tree: nodes with named children, vectors with ordered items, and values
 * holding text. The first tests cover look-up, replacement, cloning and sharing on single
 * containers, including the shared empty objects that failed look-ups return in place of null. The
 * later ones use a fixture that installs a BasicProperties instance, where templates are
 * registered by name. A node with a "setup" entry is then resolved against its template, and the
 * tests follow which children are merged, shared, left alone or refused.
 */
#include "framework/core/PropertyNode.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "framework/core/BasicProperties.h"
#include "framework/core/NameTables.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"

namespace QZ2 {
namespace {

// Lists the child names in stored order, so one comparison checks both which children exist and
// where they stand.
std::vector<std::string> orderOf(const PropertyNode& node)
{
    std::vector<std::string> names;
    for (const SmartPtr<AbstractProperty>& child : node.children())
        names.push_back(child->name());
    return names;
}

// Returns a new value that nobody holds yet; the callers pass it straight to a container's add.
PropertyValue* text(const char* name, const char* value) { return new PropertyValue(name, "String", value); }

TEST(PropertyNode, FailedLookupsGiveTheSharedEmpties)
{
    SmartPtr<PropertyNode> node(new PropertyNode("n", "Sprite"));
    node->add(text("value", "1"));
    node->add(new PropertyVector("vector"));
    node->add(new PropertyNode("node", "Node"));

    // The flags tell which typed getter should find the key. A child of another kind counts as not
    // found: getValue on "vector" gives the shared empty value.
    struct Case {
        const char* key;
        bool value, vector, node;
    };
    const Case cases[] = {
        {"missing", false, false, false},
        {"value", true, false, false},
        {"vector", false, true, false},
        {"node", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Compares addresses, so a fresh empty object would not pass; it has to be the one shared
        // instance.
        EXPECT_EQ(node->getValue(c.key) == &emptyPropertyValue(), !c.value);
        EXPECT_EQ(node->getVector(c.key) == &emptyPropertyVector(), !c.vector);
        EXPECT_EQ(node->getNode(c.key) == &emptyPropertyNode(), !c.node);
        // getProperty takes a child of any kind and is the look-up that reports a missing key with
        // null.
        EXPECT_EQ(node->getProperty(c.key) == nullptr, std::string(c.key) == "missing");
        EXPECT_EQ(node->getString(c.key), c.value ? "1" : "");
    }
    EXPECT_EQ(node->getValue("missing")->name(), "DUMMY_VALUE");
    EXPECT_EQ(node->getNode("missing")->name(), "DUMMY_NODE");
    EXPECT_EQ(node->getNode("missing")->typeName(), "");
    EXPECT_EQ(node->getVector("missing")->name(), "DUMMY_VECTOR");
    EXPECT_EQ(node->getVector("missing")->typeName(), "Vector");
    EXPECT_EQ(node->getValue("missing")->getInt(), 0);
    EXPECT_FALSE(node->getValue("missing")->getBool());
    // Chains of look-ups need no tests.
    EXPECT_EQ(node->getNode("missing")->getNode("deeper")->getVector("x")->getItem(0), nullptr);
}

TEST(PropertyNode, AddReplacesByNameAndMovesToTheEnd)
{
    SmartPtr<PropertyNode> node(new PropertyNode("n", "Node"));
    node->add(text("a", "1"));
    node->add(text("b", "2"));
    node->add(text("c", "3"));
    EXPECT_EQ(orderOf(*node), (std::vector<std::string>{"a", "b", "c"}));
    // Replacing does not keep the old position: the first "a" goes away and the new one is
    // appended, so a, b, c becomes b, c, a.
    node->add(text("a", "4"));
    EXPECT_EQ(orderOf(*node), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(node->getString("a"), "4");
    // With false as the last argument the new value gets the type name "Boolean"; with true, as
    // for "u" below, the type name stays empty. The value is stored as text either way.
    node->addBool("b", true, false);
    EXPECT_EQ(orderOf(*node), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(node->getValue("b")->typeName(), "Boolean");
    EXPECT_EQ(node->addBool("u", false, true)->typeName(), "");
    EXPECT_EQ(node->getString("u"), "false");

    // Removing an unknown name changes nothing: c, a, b and u are still there.
    node->remove("nothing");
    EXPECT_EQ(node->children().count, 4);
    node->remove("c");
    EXPECT_FALSE(node->hasProperty("c"));
    EXPECT_EQ(orderOf(*node), (std::vector<std::string>{"a", "b", "u"}));
    node->clear();
    EXPECT_EQ(node->children().count, 0);
    EXPECT_FALSE(node->hasProperty("a"));
}

TEST(PropertyNode, ReaddingTheHeldChildKeepsItAlive)
{
    SmartPtr<PropertyNode> node(new PropertyNode("n", "Node"));
    AbstractProperty* child = node->add(text("a", "1"));
    // The count is noted and not assumed, so the test does not depend on how many references the
    // node keeps for one child.
    const int held = child->refCount();
    // The node holds the only references to this child. If add dropped the old entry before
    // securing the new one, the count would reach zero and the child would be destroyed while
    // being added.
    EXPECT_EQ(node->add(child), child);
    EXPECT_EQ(node->getProperty("a"), child);
    EXPECT_EQ(child->refCount(), held);
    // Null is refused without touching the children, and null is what comes back.
    EXPECT_EQ(node->add(nullptr), nullptr);
    EXPECT_EQ(node->children().count, 1);
}

TEST(PropertyNode, GetEnumMatchesExactTexts)
{
    SmartPtr<PropertyNode> node(new PropertyNode("n", "Sprite"));
    node->add(text("anchor", "center"));
    node->add(text("odd", "Center"));
    node->add(text("empty", ""));
    node->add(new PropertyNode("node", "Node"));
    // A list with an empty text at index 0 shows the difference between a child that reads as
    // empty and a child that is missing.
    const std::string withEmpty[] = {"", "x"};
    struct Case {
        const char* key;
        int expected;
    };
    // Matching is case-sensitive, so "Center" does not find "center" at index 4. The -1 passed in
    // is the fallback for no match.
    for (const Case c : {Case{"anchor", 4}, Case{"odd", -1}, Case{"missing", -1}, Case{"node", -1}})
        EXPECT_EQ(node->getEnum(c.key, anchorNames.data(), 9, -1), c.expected) << c.key;
    EXPECT_EQ(node->getEnum("empty", withEmpty, 2, 7), 0);
    EXPECT_EQ(node->getEnum("node", withEmpty, 2, 7), 0); // a node reads as empty text
    // A missing key goes straight to the fallback 7; it is not treated as empty text, which would
    // have matched index 0.
    EXPECT_EQ(node->getEnum("missing", withEmpty, 2, 7), 7);
    EXPECT_EQ(anchorNames[4], "center");
    EXPECT_EQ(frameDirectionNames[2], "switch");
}

TEST(PropertyNode, CloneIsDeepAndCopyFromShares)
{
    SmartPtr<PropertyNode> node(new PropertyNode("n", "Sprite"));
    node->add(text("a", "1"));
    auto* vector = static_cast<PropertyVector*>(node->add(new PropertyVector("v")));
    vector->addBool(true);
    node->add(new PropertyNode("child", "Node"));

    SmartPtr<AbstractProperty> clone(node->clone());
    auto* copy = static_cast<PropertyNode*>(clone.get());
    EXPECT_EQ(copy->typeName(), "Sprite");
    EXPECT_EQ(orderOf(*copy), orderOf(*node));
    // The clone has child objects of its own, so changing them does not affect the original. The
    // copied vector likewise owns new items.
    EXPECT_NE(copy->getProperty("a"), node->getProperty("a"));
    EXPECT_NE(copy->getVector("v"), vector);
    EXPECT_EQ(copy->getVector("v")->count(), 1);
    EXPECT_TRUE(copy->getVector("v")->getItem(0)->getBool());

    SmartPtr<PropertyNode> shared(new PropertyNode("other", "Node"));
    // In contrast to clone, copyFrom puts the very same child objects into the second node, so an
    // edit to a child shows in both. It also takes over the name, replacing "other" with "n".
    shared->copyFrom(*node);
    EXPECT_EQ(shared->name(), "n");
    EXPECT_EQ(shared->getProperty("a"), node->getProperty("a"));
    EXPECT_EQ(orderOf(*shared), orderOf(*node));
}

TEST(PropertyVector, KeepsItemsInOrder)
{
    SmartPtr<PropertyVector> vector(new PropertyVector("list"));
    vector->add(text("x", "1"));
    vector->add(text("y", "2"));
    // Unlike a node, a vector keeps items with equal names. findItem then returns the first match,
    // which is why "x" reads 1 while the later item holds 3.
    vector->add(text("x", "3"));
    vector->addBool(false);
    EXPECT_EQ(vector->count(), 4);
    EXPECT_EQ(vector->findItem("x")->getInt(), 1);
    EXPECT_TRUE(vector->hasItem("y"));
    EXPECT_FALSE(vector->hasItem("z"));
    EXPECT_EQ(vector->findItem("z"), nullptr);
    // Covers a negative index, the first index past the four items and one far beyond; each gives
    // null.
    for (int index : {-1, 4, 100})
        EXPECT_EQ(vector->getItem(index), nullptr) << index;
    EXPECT_EQ(vector->getItem(3)->typeName(), "Boolean");
    EXPECT_FALSE(vector->getItem(3)->getBool());

    SmartPtr<AbstractProperty> clone(vector->clone());
    auto* copy = static_cast<PropertyVector*>(clone.get());
    EXPECT_EQ(copy->count(), 4);
    EXPECT_NE(copy->getItem(0), vector->getItem(0));
    EXPECT_EQ(copy->getItem(2)->getInt(), 3);

    // Read before clear, which empties the list but keeps its storage for reuse.
    const int capacity = vector->items().capacity;
    vector->clear();
    EXPECT_EQ(vector->count(), 0);
    EXPECT_EQ(vector->items().capacity, capacity);
}

TEST(SharedEmptyProperties, IgnoreEditsAndSurviveAnyRetainAndRelease)
{
    SmartPtr<PropertyValue> offered(new PropertyValue("k", "String", "v"));
    // add still returns the offered object, as a normal container would, but does not store it.
    // The count of 1 checked below shows that no reference was kept either.
    EXPECT_EQ(emptyPropertyNode().add(offered), offered.get());
    EXPECT_EQ(emptyPropertyVector().add(offered), offered.get());
    emptyPropertyNode().addBool("b", true, false);
    emptyPropertyVector().addBool(true);
    EXPECT_EQ(emptyPropertyNode().children().count, 0);
    EXPECT_EQ(emptyPropertyVector().count(), 0);
    EXPECT_EQ(offered->refCount(), 1);

    AbstractProperty* empties[] = {&emptyPropertyValue(), &emptyPropertyNode(), &emptyPropertyVector()};
    // Each thread runs 1000 rounds over the three objects and begins with a release that has no
    // matching addRef. On an ordinary object that could bring the count to zero and destroy it;
    // here the count has to stay at 0.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&empties] {
            for (int i = 0; i < 1000; ++i)
                for (AbstractProperty* empty : empties) {
                    empty->release();
                    SmartPtr<AbstractProperty> held(empty);
                    empty->addRef();
                }
        });
    }
    // The threads capture the array by reference, so they must finish before it goes out of scope
    // and before the counts are checked.
    for (std::thread& thread : threads)
        thread.join();
    for (AbstractProperty* empty : empties) {
        empty->release();
        EXPECT_EQ(empty->refCount(), 0);
        EXPECT_EQ(empty->getTypeRecord()->isKindOf(types::AbstractProperty), true);
    }
    EXPECT_EQ(emptyPropertyNode().name(), "DUMMY_NODE");
}

// Setup templates live in the basic properties.
class SetupTemplates : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_properties = new BasicProperties();
        // The test's smart pointer holds the properties, and the global instance makes them the
        // place where resolveSetup looks for templates.
        BasicProperties::instance = m_properties;
    }
    void TearDown() override
    {
        // Clears the global before the object is released, so it does not point at a destroyed
        // instance in between.
        BasicProperties::instance = nullptr;
        m_properties.reset();
    }
    PropertyNode* defineTemplate(const char* name)
    {
        // The caller gets the same object that is registered, so children added afterwards become
        // part of the template.
        auto* node = new PropertyNode(name, "Node");
        m_properties->setNode(name, node);
        return node;
    }
    SmartPtr<BasicProperties> m_properties;
};

TEST_F(SetupTemplates, MergesMissingChildrenSharedWithTheTemplate)
{
    PropertyNode* button = defineTemplate("button");
    button->add(text("image", "btn.png"));
    button->add(text("x", "10"));
    auto* inner = static_cast<PropertyNode*>(button->add(new PropertyNode("label", "Label")));

    SmartPtr<PropertyNode> node(new PropertyNode("ok", "Button"));
    node->add(text("x", "50"));
    node->add(text("setup", "button"));
    // The own "x" stays in front, the setup entry disappears, and the template's missing children
    // follow in template order: x, image, label.
    node->resolveSetup();

    EXPECT_FALSE(node->hasProperty("setup"));
    EXPECT_EQ(orderOf(*node), (std::vector<std::string>{"x", "image", "label"}));
    EXPECT_EQ(node->getString("x"), "50"); // the node's own value wins
    EXPECT_EQ(node->getNode("label"), inner); // shared, not copied
    // Since the child is shared, editing it through the template also changes what the node sees,
    // and the reverse holds too.
    inner->add(text("changed", "yes"));
    EXPECT_EQ(node->getNode("label")->getString("changed"), "yes");
    // The setup entry does not come back through clones.
    SmartPtr<AbstractProperty> clone(node->clone());
    EXPECT_FALSE(static_cast<PropertyNode*>(clone.get())->hasProperty("setup"));
}

TEST_F(SetupTemplates, ResolvesAcrossNodesAndNestedTemplates)
{
    PropertyNode* base = defineTemplate("base");
    base->add(text("alpha", "255"));
    PropertyNode* derived = defineTemplate("derived");
    derived->add(text("setup", "base"));
    derived->add(text("image", "d.png"));
    PropertyNode* withChild = defineTemplate("panel");
    auto* child = static_cast<PropertyNode*>(withChild->add(new PropertyNode("title", "Label")));
    // This setup entry sits on a child of the template, so it can only be resolved after "title"
    // has been merged into the node that uses "panel".
    child->add(text("setup", "base"));

    SmartPtr<PropertyNode> root(new PropertyNode("", "root"));
    auto* first = static_cast<PropertyNode*>(root->add(new PropertyNode("first", "Sprite")));
    first->add(text("setup", "derived"));
    // Puts the second user inside a vector, so resolving from the root has to descend through
    // vector items as well as node children.
    auto* list = static_cast<PropertyVector*>(root->add(new PropertyVector("children")));
    auto* second = static_cast<PropertyNode*>(list->add(new PropertyNode("second", "Panel")));
    second->add(text("setup", "panel"));
    root->resolveSetup();

    EXPECT_EQ(first->getString("image"), "d.png");
    EXPECT_EQ(first->getString("alpha"), "255"); // through the template's own setup
    EXPECT_FALSE(first->hasProperty("setup"));
    EXPECT_EQ(second->getNode("title")->getString("alpha"), "255"); // merged children resolve too
}

TEST_F(SetupTemplates, MissingTemplateStopsThatBranch)
{
    SmartPtr<PropertyNode> node(new PropertyNode("n", "Sprite"));
    node->add(text("setup", "nowhere"));
    auto* child = static_cast<PropertyNode*>(node->add(new PropertyNode("child", "Sprite")));
    child->add(text("setup", "alsoNowhere"));
    // The child's template does exist. If resolving went on below the failed node, the child would
    // gain "x"; that it does not shows that the missing template ends the descent there.
    defineTemplate("alsoNowhere")->add(text("x", "1"));
    node->resolveSetup();

    // The entry is removed even though no template was found, so a second call would not look for
    // it again.
    EXPECT_FALSE(node->hasProperty("setup"));
    EXPECT_EQ(orderOf(*node), (std::vector<std::string>{"child"}));
    EXPECT_TRUE(child->hasProperty("setup")); // descendants stay unresolved
    EXPECT_FALSE(child->hasProperty("x"));

    SmartPtr<PropertyNode> empty(new PropertyNode("e", "Sprite"));
    empty->add(text("setup", ""));
    empty->add(text("y", "2"));
    empty->resolveSetup();
    EXPECT_EQ(orderOf(*empty), (std::vector<std::string>{"y"}));
}

TEST_F(SetupTemplates, TemplatesNamingThemselvesAreRefused)
{
    PropertyNode* self = defineTemplate("self");
    self->add(text("setup", "self"));
    self->add(text("a", "1"));
    // "ping" and "pong" name each other, so a check for a template that directly names itself
    // would not be enough to end the chain.
    PropertyNode* ping = defineTemplate("ping");
    ping->add(text("setup", "pong"));
    ping->add(text("fromPing", "1"));
    PropertyNode* pong = defineTemplate("pong");
    pong->add(text("setup", "ping"));
    pong->add(text("fromPong", "1"));
    PropertyNode* holder = defineTemplate("holder");
    auto* inner = static_cast<PropertyNode*>(holder->add(new PropertyNode("inner", "Sprite")));
    // Here the loop runs through containment: merging "holder" into its own child would place
    // "inner" inside itself.
    inner->add(text("setup", "holder"));

    SmartPtr<PropertyNode> root(new PropertyNode("", "root"));
    const char* uses[] = {"self", "ping", "holder"};
    for (const char* use : uses) {
        auto* node = static_cast<PropertyNode*>(root->add(new PropertyNode(use, "Sprite")));
        node->add(text("setup", use));
    }
    root->resolveSetup(); // returns: no endless recursion

    EXPECT_EQ(root->getNode("self")->getString("a"), "1");
    EXPECT_EQ(root->getNode("ping")->getString("fromPing"), "1");
    // Both templates of the loop are merged once before the return to "ping" is refused, so the
    // node ends up with the children of each.
    EXPECT_EQ(root->getNode("ping")->getString("fromPong"), "1");
    EXPECT_FALSE(root->getNode("ping")->hasProperty("setup"));
    // The template's inner node would have to contain itself: refused.
    EXPECT_FALSE(inner->hasProperty("inner"));
    // Refusing the inner merge does not stop the outer one: the node using "holder" still receives
    // the template's own child, shared as usual.
    EXPECT_EQ(root->getNode("holder")->getNode("inner"), inner);
}

} // namespace
} // namespace QZ2
