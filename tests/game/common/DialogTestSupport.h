#pragma once
// The world a game dialog test runs in: the mixer's null output with a sound
// manager, named sounds in the sections the dialogs play from (each play logged
// by name), basic properties with the dialog constants, a data manager for the
// test's own blueprints, a renderer on the OpenGL test context, and a scene
// manager whose current scene is a plain game scene. `frame` runs one frame as
// the frame tasks do, at a fixed frame time; `click` injects a press and release
// through the input handler.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/BasicProperties.h"
#include "framework/app/ApplicationServices.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/files/DataManager.h"
#include "framework/files/PropertyStore.h"
#include "framework/platform/Message.h"
#include "framework/render/Graphics.h"
#include "framework/resources/ResourceImage.h"
#include "framework/resources/ResourceManagerWin32.h"
#include "framework/resources/ResourceObject.h"
#include "framework/resources/ResourceSection.h"
#include "framework/scene/InputHandler.h"
#include "framework/scene/Modifier.h"
#include "framework/scene/TaskRender.h"
#include "framework/scenes/SceneManager.h"
#include "game/common/SceneKavrin.h"
#include "tests/framework/render/RenderTestSupport.h"
#include "tests/framework/sound/SoundFixture.h"
#include "tests/host/GlTestContext.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/PictureFiles.h"

namespace kv::test {

// A sound resource that logs its name each time a player asks for its sound.
class LoggedSound : public QZ2::ResourceObject {
public:
    LoggedSound(std::string soundName, QZ2::Sound* held, std::vector<std::string>* playLog)
        : label(std::move(soundName)), sound(held), log(playLog)
    {
        setLoaded();
    }
    void load() override { setLoaded(); }
    QZ2::BaseObject* getData() override
    {
        log->push_back(label);
        return sound.get();
    }

    std::string label;
    QZ2::SmartPtr<QZ2::Sound> sound;
    std::vector<std::string>* log;
};

// The first entry of `<root>xml</root>` as a node, or null.
inline QZ2::SmartPtr<QZ2::PropertyNode> xmlNode(const std::string& xml)
{
    QZ2::PropertyStore store;
    if (!store.loadFromMemory("<root>" + xml + "</root>") || store.children().count == 0)
        return nullptr;
    QZ2::PropertyNode* node = store.children()[0]->nodeOrEmpty();
    return node == &QZ2::emptyPropertyNode() ? nullptr : node;
}

class GameDialogTest : public QZ2::test::SoundFixture {
protected:
    static constexpr int kFrameMs = 20;

    void SetUp() override
    {
        SoundFixture::SetUp();
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        KV_REQUIRE_GL();
        render = std::make_unique<RenderServices>(false, gpu::RecordingOptions{}, GlTestContext::kWidth,
                                                  GlTestContext::kHeight);
        ASSERT_EQ(render->code, 0);
        QZ2::createInstance<QZ2::BasicProperties>();
        properties().setInt("DIALOG_FADE_TIME", 300);
        properties().setInt("DIALOG_BURST_TIME", 600);
        properties().setInt("DIALOG_BURST_LAST_BIT", 200);
        properties().setFloat("DIALOG_BURST_MIN_SCALE", 0.5f);
        properties().setFloat("DIALOG_BURST_MAX_SCALE", 1.2f);
        properties().setInt("DIALOG_BACKGROUND_ALPHA", 128);
        QZ2::DataManager::createInstance();
        resources = QZ2::ResourceManagerWin32::createInstance();
        sound = loadedSound(441);
        for (const char* section : {"default", "scenegame", "kavrin"})
            sections.push_back(new QZ2::ResourceSection(section, false));
        for (auto* section : sections)
            resources->registerSection(section);
        for (const char* name : {"SOUND_UI_DIALOG_OPEN", "SOUND_UI_DIALOG_CLOSE", "SOUND_UI_SLIDER_DRAG"})
            addSound("default", name);
        for (const char* name : {"SOUND_UI_PAUSE", "SOUND_UI_RESUME"})
            addSound("scenegame", name);
        for (const char* name : {"SOUND_LEVEL_START_DIALOG", "SOUND_LEVEL_DONE_LOST", "SOUND_LEVEL_DONE_WON"})
            addSound("kavrin", name);
        addImage("default", "BUTTON_OK", 24, 12);
        resources->setIndexLoaded();

        manager = new QZ2::SceneManager(root, anim);
        QZ2::SceneManager::instance = manager.get();
        input = new QZ2::InputHandler(root.get());
        QZ2::InputHandler::instance = input.get(); // as the game's "inputhandler" command leaves it
        scene = new SceneKavrin(xmlNode(R"(<SceneKavrin id="SCENE_TEST"/>)").get());
        manager->addScene("SCENE_TEST", scene);
        manager->activateScene("SCENE_TEST");
        frame();
    }

    void TearDown() override
    {
        scene = nullptr;
        QZ2::InputHandler::instance = nullptr;
        input = nullptr;
        QZ2::SceneManager::instance = nullptr;
        manager = nullptr;
        root = nullptr;
        anim = nullptr;
        if (QZ2::ResourceManager::instance)
            QZ2::ResourceManagerWin32::destroyInstance();
        QZ2::DataManager::destroyInstance();
        QZ2::releaseInstance<QZ2::BasicProperties>();
        render.reset();
        std::filesystem::current_path(previousFolder);
        SoundFixture::TearDown();
    }

    static QZ2::BasicProperties& properties() { return *QZ2::BasicProperties::instance; }

    void addSound(const std::string& section, const std::string& name)
    {
        for (auto* each : sections)
            if (each->name == section)
                each->addResource(name, new LoggedSound(name, sound, &played));
    }

    // An opaque image resource of the size, from a PNG written for the test; with
    // frames, that many of the size stacked in one column.
    void addImage(const std::string& section, const std::string& name, int width, int height, int frames = 1)
    {
        PngSpec spec;
        spec.width = width;
        spec.height = height * frames;
        spec.colorType = 6;
        spec.pixels.assign(size_t(width * height * frames * 4), 255);
        // Resource files are found relative to the working folder, in lower case.
        std::string file;
        for (char c : name)
            file += char(std::tolower(static_cast<unsigned char>(c)));
        file += ".png";
        writeFile(dir / file, encodePng(spec));
        for (auto* each : sections)
            if (each->name == section)
                each->addResource(
                    name, new QZ2::ResourceImage(xmlNode("<Image file=\"" + file + "\" columncount=\"1\" framecount=\"" +
                                                         std::to_string(frames) + "\"/>")
                                                     .get()));
    }

    // A "dialogs" blueprint from XML; its "id" names it.
    void dialogBlueprint(const std::string& xml)
    {
        QZ2::SmartPtr<QZ2::PropertyNode> node = xmlNode(xml);
        ASSERT_NE(node, nullptr) << xml;
        QZ2::DataManager::instance->getDialogs()->add(node.get());
    }

    // One frame: the scene switch, input collection, the trees' updates and purges.
    void frame(int elapsedMs = kFrameMs)
    {
        input->update(elapsedMs);
        manager->update(elapsedMs);
        if (QZ2::SoundManager::instance)
            QZ2::SoundManager::instance->update(elapsedMs);
        QZ2::GameNode::tickTree(root, elapsedMs);
        QZ2::tickModifiers(anim, elapsedMs);
        QZ2::GameNode::purgeObsolete(root);
        QZ2::purgeModifiers(anim);
    }
    void run(int ms)
    {
        for (int done = 0; done < ms; done += kFrameMs)
            frame();
    }

    void mouse(float x, float y, int kind)
    {
        const bool down = kind == QZ2::MessageType::LeftDown;
        QZ2::Message message(new QZ2::MouseMessageData(x, y, down ? 1 : 0, false), kind);
        input->handleMessage(&message);
    }
    // A press and a release at the point, then a frame.
    void click(float x, float y)
    {
        mouse(x, y, QZ2::MessageType::LeftDown);
        mouse(x, y, QZ2::MessageType::LeftUp);
        frame();
    }

    // The game tree drawn over `background`, read back (64 x 48).
    Picture draw(uint32_t background)
    {
        QZ2::Graphics& g = *render->renderer->screenGraphics;
        g.begin();
        g.reset();
        g.setColor(background);
        g.clear();
        QZ2::TaskRender::renderTree(root, g, &QZ2::TaskRender::isDrawn, &QZ2::TaskRender::drawNode);
        g.end();
        Picture picture;
        picture.width = GlTestContext::kWidth;
        picture.height = GlTestContext::kHeight;
        if (auto back = render->gpuDevice().getBackBuffer())
            picture.pixels = readPixels(render->gpuDevice(), *back);
        return picture;
    }
    static uint32_t rgbAt(const Picture& picture, int x, int y)
    {
        return picture.pixels[size_t(y * picture.width + x)] & 0xFFFFFFu;
    }

    // A picture of one colour, so a dialog or a component has something to draw.
    QZ2::SmartPtr<QZ2::Image> solidLayer(int width, int height, uint32_t argb)
    {
        return solidImage(*render->renderer, width, height, argb);
    }

    // The sounds asked for since the last call.
    std::vector<std::string> takePlayed() { return std::exchange(played, {}); }

    std::filesystem::path previousFolder;
    std::unique_ptr<RenderServices> render;
    QZ2::ResourceManagerWin32* resources = nullptr;
    std::vector<QZ2::ResourceSection*> sections;
    QZ2::SmartPtr<QZ2::Sound> sound;
    std::vector<std::string> played;
    QZ2::SmartPtr<QZ2::GameNode> root{new QZ2::GameNode("root")};
    QZ2::SmartPtr<QZ2::AnimTree> anim{new QZ2::AnimTree()};
    QZ2::SmartPtr<QZ2::SceneManager> manager;
    QZ2::SmartPtr<QZ2::InputHandler> input;
    QZ2::SmartPtr<SceneKavrin> scene;
};

} // namespace kv::test
