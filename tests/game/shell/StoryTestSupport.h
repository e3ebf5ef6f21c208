#pragma once
// The shell fixture with what the story, ancient-map and trophy-room tests add:
// a current player, several blueprints from one XML text, scenes built and
// entered as the scene switch leaves them, texts, time run in frames, and named
// sounds in resource sections whose every request is logged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/BasicProperties.h"
#include "framework/core/Rand.h"
#include "framework/files/PropertyStore.h"
#include "framework/resources/ResourceSection.h"
#include "tests/game/common/DialogTestSupport.h"
#include "tests/game/shell/ShellTestSupport.h"

namespace kv::test {

class StoryFixture : public shelltest::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        player = addPlayer("Ann");
    }

    static void setText(const std::string& key, const std::string& value)
    {
        QZ2::BasicProperties::instance->setString(key, value);
    }
    // Adds every child of the XML text's root as a "scenes" blueprint.
    static void addBlueprints(const std::string& xml)
    {
        QZ2::SmartPtr<QZ2::PropertyStore> store(new QZ2::PropertyStore());
        ASSERT_TRUE(store->loadFromMemory("<?xml version=\"1.0\"?><root>" + xml + "</root>"));
        for (const auto& child : store->children())
            QZ2::DataManager::instance->getScenes()->add(child.get());
    }
    // The scene built from its blueprint and registered under its name.
    template <class T>
    T* buildScene(const std::string& name)
    {
        QZ2::SmartPtr<QZ2::BaseObject> made(QZ2::DataManager::instance->createFromBlueprint(name));
        EXPECT_TRUE(made && made->isKindOf(*T::staticTypeRecord()));
        if (!made || !made->isKindOf(*T::staticTypeRecord()))
            return nullptr;
        auto* scene = static_cast<T*>(made.get());
        manager->addScene(name, scene);
        return scene;
    }
    // The scene as the manager's switch leaves it: shown and running.
    static void enter(QZ2::Scene* scene)
    {
        scene->show();
        scene->resume();
    }
    void run(int ms, int step = 10)
    {
        for (int t = 0; t < ms; t += step)
            frame(step);
    }
    std::string nextSceneName() const { return manager->nextScene ? manager->nextScene->name : std::string(); }

    // Whether the shared generator still stands where the fixture seeded it: the
    // stories, the ancient map and the trophy room draw nothing from it.
    static bool generatorUntouched()
    {
        QZ2::Random fresh(kSeed);
        return QZ2::Random::instance->nextInt(0, 1 << 30) == fresh.nextInt(0, 1 << 30);
    }

    // Sound resources of the names in the section; each request is logged in `played`.
    void addLoggedSounds(const std::string& section, const std::vector<std::string>& names)
    {
        auto* made = new QZ2::ResourceSection(section, false);
        resources->registerSection(made);
        for (const std::string& name : names)
            made->addResource(name, new LoggedSound(name, nullptr, &played));
    }

    KavrinPlayer* player = nullptr;
    std::vector<std::string> played;
};

} // namespace kv::test
