// The manifest commands of the settings, high scores and players, and what the
// application does with those services after the main loop.
#include <gtest/gtest.h>

#include "AppServicesFixture.h"
#include "framework/app/Application.h"
#include "framework/app/GameSettings.h"
#include "framework/app/PropertyFields.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"

namespace QZ2 {
namespace {

// The override returns a fresh object because SettingsManager::createInstance makes no manager
// from null settings.
class GameWithSettings : public Application {
public:
    GameWithSettings() : Application("properties/application.xml") {}
    GameSettings* createGameSettings() override { return new GameSettings(); }
};

class ListedPlayer : public AbstractPlayer {
public:
    using AbstractPlayer::AbstractPlayer;
    // The base writes the entry first, then the type name is put on it. It must equal the name
    // registered by kPlayer below, which ties the stored entry to this class when a later run
    // reads the list.
    void writeListEntry(PropertyNode& node) override
    {
        AbstractPlayer::writeListEntry(node);
        setNodeTypeName(node, "ListedPlayer");
    }
};
const CreatorRegistration kPlayer("ListedPlayer", &createFromNode<ListedPlayer>);

SmartPtr<PropertyNode> manifest()
{
    SmartPtr<PropertyNode> root(new PropertyNode("", "root"));
    auto* commands = new PropertyVector("commands");
    root->add(commands);
    const std::pair<const char*, const char*> entries[] = {
        {"settingsmanager", ""}, {"highscoremanager", "5"}, {"playermanager", ""}};
    for (const auto& [name, version] : entries) {
        auto* command = new PropertyNode("command", "Node");
        command->add(new PropertyValue("name", name, true));
        // An empty version adds no property. Only the high scores get one here, "5"; the players'
        // "6" comes from PLAYERS_VERSION in start(), and the two differ so that a mix-up would
        // show.
        if (*version)
            command->add(new PropertyValue("version", version, true));
        commands->add(command);
    }
    return root;
}

class ServiceCommandsTest : public testing::AppServicesFixture {
protected:
    // One run of the game up to its main loop.
    static SmartPtr<Application> start()
    {
        nameTheGame();
        BasicProperties::instance->setString("PLAYERS_VERSION", "6");
        // The flag is static, so an earlier run may have left it cleared; each start sets it again
        // before the commands run.
        Application::running = true;
        SmartPtr<Application> app(new GameWithSettings());
        app->runCommands(*manifest());
        return app;
    }
};

TEST_F(ServiceCommandsTest, ServicesStartFromTheManifestAndAreSavedAndReleasedAtTheEnd)
{
    SmartPtr<Application> app = start();
    ASSERT_NE(SettingsManager::instance, nullptr);
    ASSERT_NE(HighScoreManager::instance, nullptr);
    ASSERT_NE(PlayerManager::instance, nullptr);
    EXPECT_EQ(HighScoreManager::instance->getVersion(), "5");
    EXPECT_EQ(PlayerManager::instance->version, "6");
    EXPECT_EQ(registryText("shutdowncorrect"), "false");

    auto* table = new HighScoreTable();
    HighScoreManager::instance->tables.set("default", table);
    // The table is filled after it was handed over, and the second run still finds the entry, so
    // the manager works on this very table.
    table->insert(SmartPtr<HighScoreEntry>(new HighScoreEntry("Ann", 300)));
    PlayerManager::instance->addPlayer(new ListedPlayer("Ann"));
    app.reset(); // the end of the run: state saved, services released in order

    EXPECT_EQ(SettingsManager::instance, nullptr);
    EXPECT_EQ(HighScoreManager::instance, nullptr);
    EXPECT_EQ(PlayerManager::instance, nullptr);
    EXPECT_EQ(registryText("shutdowncorrect"), "true");

    // The first application has to be gone by now: had app still held it, start() would have built
    // the second one before the assignment let go of the first. The score of 300 and the current
    // player can come only from what the first run saved.
    app = start();
    const HighScoreTable* loaded = HighScoreManager::instance->tables.find("default");
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->entries.count, 1);
    EXPECT_EQ(loaded->entries[0]->score, 300);
    ASSERT_NE(PlayerManager::instance->getCurrentPlayer(), nullptr);
    EXPECT_EQ(PlayerManager::instance->getCurrentPlayer()->name, "Ann");
    app.reset();
}

} // namespace
} // namespace QZ2
