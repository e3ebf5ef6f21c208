// Cheat words typed as key releases through the input handler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/Application.h"
#include "framework/app/CheatManager.h"
#include "framework/core/Platform.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"
#include "framework/platform/Message.h"
#include "framework/scene/InputHandler.h"
#include "framework/scenes/SceneManager.h"
#include "framework/scenes/SceneTransition.h"
#include "host/Keyboard.h"

namespace {

using namespace QZ2;

constexpr int kF8 = KeyCodes::F1 + 7;

// Every call of a cheat, as "<user data>(<parameter>)".
std::vector<std::string> calls;

// Reads the user data as a C string, so a cheat that runs through here needs a non-null one.
// Typing lvl42 with the user data "lvl" leaves "lvl(42)" in calls.
bool record(BaseObject*, void* userData, const std::string& parameter)
{
    calls.push_back(std::string(static_cast<const char*>(userData)) + "(" + parameter + ")");
    return true;
}

// A listener registered after the cheat manager: it is asked after it.
class KeyProbe : public BaseObject, public iInputListener {
public:
    BaseObject* getObject() override { return this; }
    const TypeRecord* getTypeRecord() const override { return BaseObject::getTypeRecord(); }
    bool onKeyUp(KeyboardMessageData* data) override
    {
        seen.push_back(data ? data->keyCode : -1);
        return false;
    }
    std::vector<int> seen;
};

class CheatManagerTest : public ::testing::Test {
protected:
    // The handler has to be the shared instance before the manager is made, because the manager
    // registers itself there as a listener. The probe comes last, so it sees just what the manager
    // lets through.
    void SetUp() override
    {
        calls.clear();
        InputHandler::instance = handler.get();
        // This reference belongs to the static pointer and is given back by releaseInstance in
        // TearDown; the SmartPtr member holds its own.
        handler->addRef();
        CheatManager::createInstance();
        cheats = CheatManager::instance;
        handler->registerListener(probe.get());
    }
    // The manager goes first, while the handler it listens to still exists. Its instance may
    // already be null here, since the command test shuts its manager down itself.
    void TearDown() override
    {
        releaseInstance<CheatManager>();
        releaseInstance<InputHandler>();
        handler = nullptr;
        kv::host::clearKeyState();
        calls.clear();
    }

    void keyUp(int keyCode, int character = 0)
    {
        Message message(new KeyboardMessageData(character, keyCode, false, 0, keyCode), MessageType::KeyUp);
        handler->handleMessage(&message);
    }
    // Ctrl is held in the host's key state, not in the message, and stays down until after the
    // update, so it counts whether the release is handled at once or during update.
    void ctrlF8()
    {
        kv::host::setVirtualKeyDown({kv::host::vk::Control, false}, true);
        keyUp(kF8);
        handler->update(16);
        kv::host::setVirtualKeyDown({kv::host::vk::Control, false}, false);
    }
    // Each character as its own key release; '\n' is Return, '\x1b' Escape.
    void type(const std::string& text)
    {
        // Characters travel with key code 0. The cast keeps bytes above 127 from turning negative
        // where char is signed.
        for (char c : text) {
            if (c == '\n')
                keyUp(KeyCodes::Return);
            else if (c == '\x1b')
                keyUp(KeyCodes::Escape);
            else
                keyUp(0, static_cast<unsigned char>(c));
        }
        handler->update(16);
    }

    SmartPtr<InputHandler> handler{new InputHandler(nullptr)};
    SmartPtr<KeyProbe> probe{new KeyProbe()};
    CheatManager* cheats = nullptr;
};

TEST_F(CheatManagerTest, CtrlF8TogglesCheatModeAndIsStillOfferedToOthers)
{
    EXPECT_EQ(cheats->mode, CheatManager::Off);
    ctrlF8();
    EXPECT_EQ(cheats->mode, CheatManager::Word);
    ctrlF8();
    EXPECT_EQ(cheats->mode, CheatManager::Off);
    // Both releases are listed, so the manager acts on Ctrl+F8 without claiming it.
    EXPECT_EQ(probe->seen, (std::vector<int>{kF8, kF8}));

    keyUp(kF8); // without Ctrl: an ordinary key
    handler->update(16);
    EXPECT_EQ(cheats->mode, CheatManager::Off);
}

TEST_F(CheatManagerTest, KeysAreTakenOnlyInCheatMode)
{
    type("ab");
    EXPECT_EQ(probe->seen.size(), 2u);
    ctrlF8();
    type("ab");
    EXPECT_EQ(probe->seen.size(), 3u); // only the F8 release reached it
    EXPECT_EQ(cheats->typed, "");      // no word starts with "a" or "b"
}

TEST_F(CheatManagerTest, TypedWords)
{
    // The user data is a plain void pointer, to which a string literal does not convert, hence
    // writable arrays.
    static char gold[] = "gold", lvl[] = "lvl", say[] = "say", golden[] = "golden";
    // In "gogold" the letters "gog" fit no word, but the last g has to be kept as a new start, or
    // the remaining "old" would match nothing. In "goldgold" the first word switches the mode off,
    // so the second is ordinary typing.
    const struct {
        const char* what;
        const char* typed;
        bool cheatMode;
        std::vector<std::string> expected;
        int modeAfter;
    } cases[] = {
        {"a word runs when complete", "gold", true, {"gold(gold)"}, CheatManager::Off},
        {"typed upper case", "GOLD", true, {"gold(gold)"}, CheatManager::Off},
        {"mistyped letters in front are skipped", "xqgold", true, {"gold(gold)"}, CheatManager::Off},
        {"a broken-off start is skipped", "gogold", true, {"gold(gold)"}, CheatManager::Off},
        {"nothing outside cheat mode", "gold", false, {}, CheatManager::Off},
        {"a fixed parameter runs once complete", "lvl42", true, {"lvl(42)"}, CheatManager::Off},
        {"a fixed parameter waits for its length", "lvl4", true, {}, CheatManager::Parameter},
        {"a free parameter ends with Return", "sayhi there\n", true, {"say(hi there)"}, CheatManager::Off},
        {"a free parameter waits for Return", "sayhi", true, {}, CheatManager::Parameter},
        {"Return while typing a word ends cheat mode", "gol\ngold", true, {}, CheatManager::Off},
        {"Return on a fixed parameter cancels", "lvl4\n", true, {}, CheatManager::Off},
        {"Escape cancels", "say\x1b", true, {}, CheatManager::Off},
        {"one word per cheat mode", "goldgold", true, {"gold(gold)"}, CheatManager::Off},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        calls.clear();
        cheats->cheats.clear();
        // One manager serves all the cases, and "lvl4" and "sayhi" leave it waiting for a
        // parameter. The mode is therefore set directly: Ctrl+F8 toggles, so its effect would
        // depend on the case before.
        cheats->mode = k.cheatMode ? CheatManager::Word : CheatManager::Off;
        cheats->typed.clear();
        cheats->pending.reset();
        // The last argument is the parameter's length: 0 for none, 2 for exactly two characters,
        // -1 for free text up to Return. With 0 the callback gets the word itself, in lower case.
        cheats->addCheat("GOLD", &record, gold, nullptr, 0);
        // Begins with "gold" as well, yet the shorter word runs at its fourth letter without
        // waiting to see whether this one follows.
        cheats->addCheat("goldenboy", &record, golden, nullptr, 0);
        cheats->addCheat("lvl", &record, lvl, nullptr, 2);
        cheats->addCheat("say", &record, say, nullptr, -1);
        type(k.typed);
        EXPECT_EQ(calls, k.expected);
        EXPECT_EQ(cheats->mode, k.modeAfter);
    }
}

TEST_F(CheatManagerTest, AWordWithoutCallbackDoesNothingAndEndsCheatMode)
{
    cheats->addCheat("quiet", nullptr, nullptr, nullptr, 0);
    ctrlF8();
    type("quiet");
    EXPECT_EQ(cheats->mode, CheatManager::Off);
    EXPECT_TRUE(calls.empty());
}

TEST_F(CheatManagerTest, ALaterRegistrationReplacesTheWord)
{
    static char first[] = "first", second[] = "second";
    // The two spellings differ only in case and share one entry, so the second user data is what
    // the callback receives.
    cheats->addCheat("Word", &record, first, nullptr, 0);
    cheats->addCheat("wORD", &record, second, nullptr, 0);
    EXPECT_EQ(cheats->cheats.size(), 1u);
    ctrlF8();
    type("word");
    EXPECT_EQ(calls, (std::vector<std::string>{"second(word)"}));
}

// The context a cheat runs with, by what it is bound to.
TEST_F(CheatManagerTest, BoundCheatsRunOnlyWhereTheyBelong)
{
    SmartPtr<SceneManager> manager(new SceneManager(nullptr, nullptr));
    SceneManager::instance = manager.get();
    auto* menu = new Scene(nullptr);
    auto* map = new Scene(nullptr);
    manager->addScene("MENU", menu);
    manager->addScene("MAP", map);
    manager->activateScene("MENU");
    manager->update(16);
    SmartPtr<Dialog> options(new Dialog(nullptr));
    // Makes the dialog one of the menu's own without showing it, so the first "inoptions" finds it
    // closed.
    menu->dialogCache["OPTIONS"] = options;

    static BaseObject* context = nullptr;
    static int runs = 0;
    // Captures nothing, so it converts to a plain function pointer like record; that is why
    // context and runs are static.
    const auto seen = [](BaseObject* c, void*, const std::string&) {
        context = c;
        ++runs;
        return true;
    };
    cheats->addCheat("free", seen, nullptr, nullptr, 0);
    cheats->addCheat("inmenu", seen, nullptr, menu, 0);
    cheats->addCheat("inmap", seen, nullptr, map, 0);
    cheats->addCheat("inoptions", seen, nullptr, options, 0);
    // The mode must be Off after each word, even when the bound cheat did not run, because the
    // next Ctrl+F8 would otherwise switch it off instead of on.
    const auto typeCheat = [&](const char* word) {
        runs = 0;
        context = nullptr;
        ctrlF8();
        type(word);
        EXPECT_EQ(cheats->mode, CheatManager::Off) << word;
    };

    typeCheat("free");
    EXPECT_EQ(runs, 1);
    // An unbound cheat is handed the current scene, while a bound one gets the scene or dialog it
    // is bound to.
    EXPECT_EQ(context, menu);
    typeCheat("inmenu");
    EXPECT_EQ(context, menu);
    typeCheat("inmap");
    EXPECT_EQ(runs, 0);
    typeCheat("inoptions"); // the dialog is closed
    EXPECT_EQ(runs, 0);
    menu->showDialog(options);
    typeCheat("inoptions");
    EXPECT_EQ(context, options.get());
    menu->hideDialog(options);
    typeCheat("inoptions");
    EXPECT_EQ(runs, 0);

    // While a transition runs, cheats act on the scene it leads to.
    SmartPtr<SceneTransition> fade(new SceneTransition(nullptr));
    manager->transition = fade.get();
    manager->activateScene("MAP");
    manager->update(16);
    // Had the switch already finished, the map would be the current scene and the check below
    // would say nothing about transitions.
    ASSERT_EQ(manager->currentScene, fade.get());
    typeCheat("inmap");
    EXPECT_EQ(context, map);

    // The local SmartPtr lets go of the manager when the test body ends, before TearDown, and the
    // static pointer would dangle from then on.
    SceneManager::instance = nullptr;
}

// Builds root, a "commands" vector and one command node. Without a key the command carries only
// its name; a key needs its value too.
SmartPtr<PropertyNode> command(const char* name, const char* key = nullptr, const char* value = nullptr)
{
    SmartPtr<PropertyNode> root(new PropertyNode("", "root"));
    auto* commands = new PropertyVector("commands");
    auto* node = new PropertyNode("command", "Node");
    node->add(new PropertyValue("name", name, true));
    if (key)
        node->add(new PropertyValue(key, value, true));
    commands->add(node);
    root->add(commands);
    return root;
}

class CheatingApplication : public Application {
public:
    CheatingApplication() : Application("properties/application.xml") {}
    void registerCheats() override
    {
        ++registered;
        // Needs the manager to be the shared instance already when the hook is called. The null
        // user data is fine as long as "win" is only looked up and not typed, since record would
        // read it.
        CheatManager::instance->addCheat("win", &record, nullptr, nullptr, 0);
    }
    int registered = 0;
};

TEST_F(CheatManagerTest, CommandMakesTheManagerReadsPlaySoundAndRegistersTheCheats)
{
    SmartPtr<CheatingApplication> app(new CheatingApplication());
    // Replaces the manager made in SetUp, so the fixture's cheats pointer must not be used from
    // here on.
    app->runCommands(*command("cheatmanager"));
    ASSERT_NE(CheatManager::instance, nullptr);
    EXPECT_FALSE(CheatManager::instance->playSounds);
    EXPECT_EQ(app->registered, 1);
    EXPECT_EQ(CheatManager::instance->cheats.count("win"), 1u);

    app->runCommands(*command("cheatmanager", "playsound", "true"));
    EXPECT_TRUE(CheatManager::instance->playSounds);
    // The two are the probe and the present manager; a replaced manager still registered would
    // raise the count.
    EXPECT_EQ(handler->registeredListeners.count, 2); // the earlier manager stopped listening
    app->shutdown();
    EXPECT_EQ(CheatManager::instance, nullptr);
}

} // namespace
