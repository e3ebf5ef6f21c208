/*
 * Checks the run-time type records in kv::types against a hand-written table of names and direct
 * bases, then checks that built objects and the object factory agree with them. The table test
 * walks parent lists, the next one asks isKindOf across several levels, and the last two build
 * objects, directly or from a property node, and look at the record each answers with. The tests
 * keep no shared state of their own, but FactoryNames needs the creators to be registered in the
 * global ObjectFactory already.
 */
#include "game/common/GameTypeRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/SmartPtr.h"
#include "game/common/KavrinScoreEntry.h"
#include "game/common/KavrinPlayer.h"
#include "game/common/KavrinUpgrade.h"

namespace {

using QZ2::TypeRecord;

// The record's direct bases, by name, in order.
std::string baseNames(const TypeRecord& record)
{
    std::string names;
    // The parents array ends with a null pointer, so no count is needed. The loop reads the first
    // element before testing anything, so a record without bases still needs an array that holds
    // just the null.
    for (const TypeRecord* const* parent = record.parents; *parent; ++parent)
        names += (names.empty() ? "" : ", ") + std::string((*parent)->name);
    return names;
}

// The bases are compared as one joined string, so their order counts as well as their names: a
// record listing iGuiMethod before iInputListener would fail the ClickObject row.
TEST(GameTypeRecords, EveryRecordWithItsNameAndBases)
{
    namespace t = kv::types;
    struct Row {
        // A reference, so the row looks at the record itself and its parents, not at a copy.
        const TypeRecord& record;
        const char* name;
        const char* bases;
    };
    const std::vector<Row> table = {
        {t::ClickObject, "ClickObject", "Sprite, iInputListener, iGuiMethod"},
        {t::KavrinCharacter, "KavrinCharacter", "ClickObject"},
        {t::ModifierUseItem, "ModifierUseItem", "Modifier"},
        {t::KavrinBoss, "KavrinBoss", "KavrinCharacter"},
        {t::ModifierBossWin, "ModifierBossWin", "Modifier"},
        {t::Hannah, "Hannah", "KavrinBoss"},
        {t::Lucy, "Lucy", "KavrinBoss"},
        {t::ModifierLucyTakesPhoto, "ModifierLucyTakesPhoto", "Modifier"},
        {t::KavrinHole, "KavrinHole", "ClickObject"},
        {t::KavrinReqBalloon, "KavrinReqBalloon", "ClickObject"},
        {t::KavrinMeter, "KavrinMeter", "ClickObject"},
        {t::KavrinWorker, "KavrinWorker", "KavrinCharacter"},
        {t::KavrinDigger, "KavrinDigger", "KavrinWorker"},
        {t::KavrinPicker, "KavrinPicker", "KavrinWorker"},
        {t::Gneaugood, "Gneaugood", "KavrinCharacter"},
        {t::ModifierSnicker, "ModifierSnicker", "Modifier"},
        {t::KavrinClock, "KavrinClock", "Sprite, iInputListener, iGuiMethod"},
        {t::KavrinItem, "KavrinItem", "ClickObject"},
        {t::KavrinGenerator, "KavrinGenerator", "ClickObject"},
        {t::SceneGame, "SceneGame", "SceneKavrin"},
        {t::Tutorial, "Tutorial", "Sprite"},
        {t::ModifierShimmer, "ModifierShimmer", "Modifier"},
        {t::ModifierGodRays, "ModifierGodRays", "Modifier"},
        {t::KavrinUpgrade, "KavrinUpgrade", "BaseObject"},
        {t::KavrinPlayer, "KavrinPlayer", "AbstractPlayer"},
        {t::KavrinScoreEntry, "KavrinScoreEntry", "HighScoreEntry"},
        {t::KavrinMain, "KavrinMain", "BaseObject"},
        {t::SceneKavrin, "SceneKavrin", "Scene"},
        {t::DialogKavrin, "DialogKavrin", "Dialog"},
        {t::SceneSplash, "SceneSplash", "Scene"},
        {t::SceneLoad, "SceneLoad", "SceneKavrin"},
        {t::SceneSelection, "SceneSelection", "SceneKavrin"},
        {t::DialogYesNo, "DialogYesNo", "DialogKavrin"},
        {t::DialogMenu, "DialogMenu", "DialogKavrin"},
        {t::DialogPause, "DialogPause", "DialogKavrin"},
        {t::KavrinGameSettings, "KavrinGameSettings", "GameSettings"},
        {t::DialogSettings, "DialogSettings", "DialogKavrin"},
        {t::DialogCredits, "DialogCredits", "DialogKavrin"},
        {t::DialogNameInput, "DialogNameInput", "DialogKavrin"},
        {t::DialogPlayerSelect, "DialogPlayerSelect", "DialogKavrin"},
        {t::SceneMap, "SceneMap", "SceneKavrin"},
        {t::ModifierGlobeRotate, "ModifierGlobeRotate", "Modifier"},
        {t::ModifierFadeCircle, "ModifierFadeCircle", "Modifier"},
        {t::SceneStory, "SceneStory", "SceneKavrin"},
        {t::StoryPage, "StoryPage", "Sprite"},
        {t::StoryText, "StoryText", "Label"},
        {t::ModifierTypeText, "ModifierTypeText", "Modifier"},
        {t::SceneAncientMap, "SceneAncientMap", "SceneKavrin"},
        {t::SceneTrophy, "SceneTrophy", "SceneKavrin"},
        {t::KavrinTrophy, "KavrinTrophy", "ClickObject"},
        {t::ModifierFadeTrophy, "ModifierFadeTrophy", "Modifier"},
        {t::DialogStageStart, "DialogStageStart", "DialogKavrin"},
        {t::DialogStageEnd, "DialogStageEnd", "DialogKavrin"},
        {t::DialogMiniGame, "DialogMiniGame", "DialogKavrin"},
        {t::DialogUpgrade, "DialogUpgrade", "DialogKavrin"},
        {t::DialogHelp, "DialogHelp", "DialogKavrin"},
        {t::DialogHighScore, "DialogHighScore", "DialogKavrin"},
    };
    for (const Row& row : table) {
        EXPECT_EQ(row.record.name, row.name);
        EXPECT_EQ(baseNames(row.record), row.bases) << row.name;
    }
}

TEST(GameTypeRecords, KindOfFollowsTheRecordsNotTheClasses)
{
    namespace t = kv::types;
    // These answers come from the parent links alone. ClickObject, for instance, lists Sprite,
    // iInputListener and iGuiMethod, and iHitMask is not reached through any of them. Adding a
    // base to a record can turn one of these to true.
    EXPECT_FALSE(t::DialogSettings.isKindOf(t::KavrinGameSettings));
    EXPECT_FALSE(t::KavrinMain.isKindOf(QZ2::types::Application));
    EXPECT_FALSE(t::ClickObject.isKindOf(QZ2::types::iHitMask));
    EXPECT_TRUE(t::DialogSettings.isKindOf(t::DialogKavrin));
    EXPECT_TRUE(t::KavrinMain.isKindOf(QZ2::types::BaseObject));
    EXPECT_TRUE(t::ClickObject.isKindOf(QZ2::types::iInputListener));
    // Deeper chains reach the framework's roots.
    EXPECT_TRUE(t::KavrinDigger.isKindOf(t::ClickObject));
    // SceneGame has the single base SceneKavrin, whose single base is Scene, so this holds only
    // while the framework's own Scene record leads on to Dialog.
    EXPECT_TRUE(t::SceneGame.isKindOf(QZ2::types::Dialog));
    // Both records reach KavrinCharacter, Lucy by way of KavrinBoss, but a shared ancestor does
    // not make one branch a kind of the other.
    EXPECT_FALSE(t::Lucy.isKindOf(t::KavrinWorker));
}

TEST(GameTypeRecords, BuiltClassesAnswerTheirOwnRecord)
{
    // A null definition node is accepted here and gives an upgrade with empty values.
    const QZ2::SmartPtr<KavrinUpgrade> upgrade(new KavrinUpgrade(nullptr));
    EXPECT_EQ(upgrade->getTypeRecord()->name, "KavrinUpgrade");
    const QZ2::SmartPtr<KavrinPlayer> player(new KavrinPlayer("Ann"));
    EXPECT_EQ(player->getTypeRecord()->name, "KavrinPlayer");
    const QZ2::SmartPtr<KavrinScoreEntry> entry(new KavrinScoreEntry(5, ""));
    EXPECT_EQ(entry->getTypeRecord()->name, "KavrinScoreEntry");
    EXPECT_TRUE(entry->isKindOf(QZ2::types::HighScoreEntry));
}

TEST(GameTypeRecords, FactoryNames)
{
    QZ2::ObjectFactory& factory = QZ2::ObjectFactory::get();
    for (const char* name : {"KavrinUpgrade", "KavrinPlayer", "KavrinScore"})
        EXPECT_NE(factory.findCreator(name), nullptr) << name;
    // The score row is known only by its short name.
    EXPECT_EQ(factory.findCreator("KavrinScoreEntry"), nullptr);
    // KavrinMain has a type record but no creator: having a record does not make a class buildable
    // by name.
    EXPECT_EQ(factory.findCreator("KavrinMain"), nullptr);

    // The second argument is the class name that the factory looks up; "row" is only the node's
    // id.
    const QZ2::SmartPtr<QZ2::PropertyNode> node(new QZ2::PropertyNode("row", "KavrinScore"));
    const QZ2::SmartPtr<QZ2::BaseObject> built(factory.createObject(node.get()));
    ASSERT_TRUE(built);
    // Compares addresses, not names: the object built as "KavrinScore" must answer the very record
    // called KavrinScoreEntry.
    EXPECT_EQ(built->getTypeRecord(), &kv::types::KavrinScoreEntry);
    const QZ2::SmartPtr<QZ2::PropertyNode> other(new QZ2::PropertyNode("row", "KavrinScoreEntry"));
    // A class name without a creator gives a null result, so callers of createObject have to test
    // for it.
    EXPECT_EQ(factory.createObject(other.get()), nullptr);
}

} // namespace
