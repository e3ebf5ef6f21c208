/*
 * Covers how a high-score row gets its name, writes itself to a property node and is rebuilt from
 * one. A row made from a score takes the name of the manager's current player, while a row made
 * from a node reads its values there. write also sets the node's type, which the object factory
 * needs to pick the right class on the way back.
 */
#include "game/common/KavrinScoreEntry.h"

#include <gtest/gtest.h>

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "game/common/KavrinPlayer.h"
#include "tests/framework/app/AppServicesFixture.h"

namespace {

using KavrinScoreEntryTest = QZ2::testing::AppServicesFixture;

// The node starts with a type of the caller's choice, so that a test can see write replace it:
// "Whatever" comes out as "KavrinScore".
QZ2::SmartPtr<QZ2::PropertyNode> written(KavrinScoreEntry& entry, const std::string& typeBefore)
{
    QZ2::SmartPtr<QZ2::PropertyNode> node(new QZ2::PropertyNode("", typeBefore));
    entry.write(*node);
    return node;
}

TEST_F(KavrinScoreEntryTest, RowsOfTheCurrentPlayerCarryTheExtraText)
{
    QZ2::PlayerManager::createInstance("1.0")->addPlayer(new KavrinPlayer("Ann"));
    const QZ2::SmartPtr<KavrinScoreEntry> entry(new KavrinScoreEntry(1234, "Egypt, Day 3"));
    EXPECT_EQ(entry->name, "Ann");
    EXPECT_EQ(entry->score, 1234);

    const auto node = written(*entry, "Whatever");
    EXPECT_EQ(node->typeName(), "KavrinScore");
    EXPECT_EQ(node->getString("playername"), "Ann");
    EXPECT_EQ(node->getString("scorevalue"), "1234");
    EXPECT_EQ(node->getString("isprefilledscore"), "false");
    EXPECT_EQ(node->getValue("extra")->typeName(), "");
    EXPECT_EQ(node->getString("extra"), "Egypt, Day 3");

    // The factory rebuilds the row from what it wrote.
    const QZ2::SmartPtr<QZ2::BaseObject> rebuilt(QZ2::ObjectFactory::get().createObject(node.get()));
    // Must hold before the static_cast below, which checks nothing itself; ASSERT leaves the test
    // otherwise.
    ASSERT_TRUE(rebuilt && rebuilt->isKindOf(kv::types::KavrinScoreEntry));
    const auto* row = static_cast<KavrinScoreEntry*>(rebuilt.get());
    EXPECT_EQ(row->name, "Ann");
    EXPECT_EQ(row->score, 1234);
    EXPECT_EQ(row->extra, "Egypt, Day 3");
}

TEST_F(KavrinScoreEntryTest, WithoutAPlayerTheNameIsEmpty)
{
    // This test has created no manager yet, so the constructor has to manage without one, not just
    // without a current player.
    const QZ2::SmartPtr<KavrinScoreEntry> entry(new KavrinScoreEntry(10, ""));
    EXPECT_EQ(entry->name, "");
    QZ2::PlayerManager::createInstance("1.0"); // a manager with no current player
    const QZ2::SmartPtr<KavrinScoreEntry> second(new KavrinScoreEntry(10, ""));
    EXPECT_EQ(second->name, "");
}

TEST_F(KavrinScoreEntryTest, ARowWithoutExtraWritesAnEmptyOne)
{
    QZ2::SmartPtr<QZ2::PropertyNode> node(new QZ2::PropertyNode("", "KavrinScore"));
    node->add(new QZ2::PropertyValue("playername", "Bob", true));
    node->add(new QZ2::PropertyValue("scorevalue", 7));
    node->add(new QZ2::PropertyNode("extra", "Node")); // not a value: reads empty
    const QZ2::SmartPtr<KavrinScoreEntry> entry(new KavrinScoreEntry(*node));
    EXPECT_EQ(entry->extra, "");
    const auto out = written(*entry, "HighScoreEntry");
    // The value is written even when empty, so readers find the property in every row.
    EXPECT_TRUE(out->hasProperty("extra"));
    EXPECT_EQ(out->getString("extra"), "");
    EXPECT_EQ(out->typeName(), "KavrinScore");
}

} // namespace
