// Every factory name the framework registers resolves in a program that links the
// whole framework, although nothing here names the objects that register them. A
// name is expected once the header of the class it builds exists.
#include <gtest/gtest.h>

#include <vector>

#include "framework/core/ObjectFactory.h"

namespace QZ2 {
namespace {

std::vector<const char*> registeredNames()
{
    std::vector<const char*> names;
#if __has_include("framework/scene/Sprite.h")
    names.push_back("Sprite");
#endif
#if __has_include("framework/scene/ModifierFrame.h")
    names.push_back("ModifierFrame");
#endif
#if __has_include("framework/scene/GameNode.h")
    names.push_back("GameNode");
#endif
#if __has_include("framework/gui/Label.h")
    names.push_back("Label");
#endif
#if __has_include("framework/gui/Dialog.h")
    names.push_back("Dialog");
#endif
#if __has_include("framework/gui/Panel.h")
    names.push_back("Panel");
#endif
#if __has_include("framework/app/HighScoreEntry.h")
    names.push_back("HighScoreEntry");
#endif
#if __has_include("framework/scene/Scene.h")
    names.push_back("Scene");
#endif
#if __has_include("framework/gui/LabelInput.h")
    names.push_back("LabelInput");
#endif
#if __has_include("framework/gui/Slider.h")
    names.push_back("Slider");
#endif
#if __has_include("framework/resources/ResourceImage.h")
    names.push_back("Image");
#endif
#if __has_include("framework/resources/ResourceSound.h")
    names.push_back("Sound");
#endif
#if __has_include("framework/resources/ResourceStream.h")
    names.push_back("Stream");
#endif
#if __has_include("framework/resources/ResourceFont.h")
    names.push_back("Font");
#endif
#if __has_include("framework/gui/DialogPainter.h")
    names.push_back("DialogPainter");
#endif
#if __has_include("framework/scene/SceneTransitionAlpha.h")
    names.push_back("AlphaTransition");
#endif
#if __has_include("framework/gui/ButtonURL.h")
    names.push_back("ButtonURL");
#endif
#if __has_include("framework/gui/LabelStyle.h")
    names.push_back("LabelStyle");
#endif
#if __has_include("framework/gui/Switch.h")
    names.push_back("Switch");
#endif
#if __has_include("framework/scene/SceneTransitionFadeBlack.h")
    names.push_back("FadeBlackTransition");
#endif
#if __has_include("framework/core/BasicProperties.h")
    names.push_back("Integer");
#endif
#if __has_include("framework/core/BasicProperties.h")
    names.push_back("Double");
#endif
#if __has_include("framework/core/BasicProperties.h")
    names.push_back("Float");
#endif
#if __has_include("framework/core/BasicProperties.h")
    names.push_back("Boolean");
#endif
#if __has_include("framework/core/BasicProperties.h")
    names.push_back("String");
#endif
#if __has_include("framework/core/BasicProperties.h")
    names.push_back("Node");
#endif
#if __has_include("framework/core/BasicProperties.h")
    names.push_back("Vector");
#endif
#if __has_include("framework/scene/SceneTransition.h")
    names.push_back("SceneTransition");
#endif
#if __has_include("framework/resources/Mask.h")
    names.push_back("Mask");
#endif
#if __has_include("framework/scene/SoundNode.h")
    names.push_back("SoundNode");
#endif
#if __has_include("framework/gui/Button.h")
    names.push_back("Button");
#endif
#if __has_include("framework/gui/ToolTipLabel.h")
    names.push_back("ToolTipLabel");
#endif
#if __has_include("framework/gui/Tooltip.h")
    names.push_back("Tooltip");
#endif
    return names;
}

TEST(FactoryRegistrations, EveryFrameworkNameResolvesInTheLinkedProgram)
{
    const std::vector<const char*> names = registeredNames();
    ASSERT_GE(names.size(), 7u); // the basic properties' names at least
    for (const char* name : names)
        EXPECT_NE(ObjectFactory::get().findCreator(name), nullptr) << name;
}

} // namespace
} // namespace QZ2
