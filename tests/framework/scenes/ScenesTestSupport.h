#pragma once
// Fixtures of the scene tests: scenes that log what the manager does to them, a
// listener node that logs its resets, data-manager blueprints, and a scene
// manager on a small game tree and animation tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/files/DataManager.h"
#include "framework/scene/GameNode.h"
#include "framework/scene/Modifier.h"
#include "framework/scenes/SceneManager.h"
#include "framework/scenes/SceneTransition.h"

namespace scenestest {

using Log = std::vector<std::string>;

// Logs "<name>:<what>" for build, show, resume and hide.
template <class Base>
class Logged : public Base {
public:
    Logged(const std::string& label, Log* log, const QZ2::PropertyNode* node = nullptr)
        : Base(node), m_label(label), m_log(log)
    {
    }
    void buildComponents() override
    {
        m_log->push_back(m_label + ":build");
        Base::buildComponents();
    }
    bool show() override
    {
        m_log->push_back(m_label + ":show");
        return Base::show();
    }
    void resume() override
    {
        m_log->push_back(m_label + ":resume");
        Base::resume();
    }
    void hide() override
    {
        m_log->push_back(m_label + ":hide");
        Base::hide();
    }

private:
    std::string m_label;
    Log* m_log;
};

using LogScene = Logged<QZ2::Scene>;
using LogTransition = Logged<QZ2::SceneTransition>;

// A node with an input-listener part that logs its resets.
class ListenerNode : public QZ2::GameNode, public QZ2::iInputListener {
public:
    ListenerNode(const std::string& label, Log* log) : GameNode(label), m_log(log) {}
    void* queryInterface(const QZ2::TypeRecord* record) override
    {
        if (record == iInputListener::staticTypeRecord())
            return static_cast<iInputListener*>(this);
        return GameNode::queryInterface(record);
    }
    QZ2::BaseObject* getObject() override { return this; }
    const QZ2::TypeRecord* getTypeRecord() const override { return GameNode::getTypeRecord(); }
    void resetInput() override { m_log->push_back(name + ":reset"); }

private:
    Log* m_log;
};

// A data manager with blueprints, made the instance for the test's life.
class Blueprints {
public:
    Blueprints() { QZ2::DataManager::createInstance(); }
    ~Blueprints() { QZ2::DataManager::destroyInstance(); }
    Blueprints(const Blueprints&) = delete;
    Blueprints& operator=(const Blueprints&) = delete;

    // A "dialogs" entry of that class; returns it for more keys.
    QZ2::PropertyNode* dialog(const std::string& id, const std::string& type = "Dialog")
    {
        return add(QZ2::DataManager::instance->getDialogs(), id, type);
    }
    // A "scenes" entry of that class.
    QZ2::PropertyNode* scene(const std::string& id, const std::string& type)
    {
        return add(QZ2::DataManager::instance->getScenes(), id, type);
    }
    static void set(QZ2::PropertyNode* node, const std::string& key, const std::string& value)
    {
        node->add(new QZ2::PropertyValue(key, value, true));
    }

private:
    static QZ2::PropertyNode* add(QZ2::PropertyNode* parent, const std::string& id, const std::string& type)
    {
        auto* node = new QZ2::PropertyNode(id, type);
        parent->add(node);
        return node;
    }
};

// A scene manager made the instance, on its own game and animation trees.
class ManagerFixture : public ::testing::Test {
protected:
    ManagerFixture()
    {
        manager = new QZ2::SceneManager(root, anim);
        QZ2::SceneManager::instance = manager.get();
    }
    ~ManagerFixture() override
    {
        QZ2::SceneManager::instance = nullptr;
        manager = nullptr;
    }

    LogScene* addLogScene(const std::string& name)
    {
        auto* scene = new LogScene(name, &log);
        manager->addScene(name, scene);
        return scene;
    }
    // One frame of the manager, then of the trees as the frame tasks run them.
    void frame(int elapsedMs = 16)
    {
        manager->update(elapsedMs);
        QZ2::GameNode::tickTree(root, elapsedMs);
        QZ2::tickModifiers(anim, elapsedMs);
        QZ2::GameNode::purgeObsolete(root);
        QZ2::purgeModifiers(anim);
    }

    Log log;
    QZ2::SmartPtr<QZ2::GameNode> root{new QZ2::GameNode("root")};
    QZ2::SmartPtr<QZ2::AnimTree> anim{new QZ2::AnimTree()};
    QZ2::SmartPtr<QZ2::SceneManager> manager;
};

} // namespace scenestest
