// The game program links every library whole, so each class's self-registration
// survives the link. This program is linked the same way as the game: every
// framework factory name whose class is part of the build must resolve here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/ObjectFactory.h"

namespace QZ2 {
namespace {

struct FactoryName {
    const char* name;
    bool classBuilt;
};

// Each name with whether the class it builds is in this build (its header exists).
std::vector<FactoryName> frameworkFactoryNames()
{
    std::vector<FactoryName> names = {
        {"Integer", true},
        {"Double", true},
        {"Float", true},
        {"Boolean", true},
        {"String", true},
        {"Node", true},
        {"Vector", true},
    };
#if __has_include("framework/scene/Sprite.h")
    names.push_back({"Sprite", true});
#else
    names.push_back({"Sprite", false});
#endif
#if __has_include("framework/scene/ModifierFrame.h")
    names.push_back({"ModifierFrame", true});
#else
    names.push_back({"ModifierFrame", false});
#endif
#if __has_include("framework/scene/GameNode.h")
    names.push_back({"GameNode", true});
#else
    names.push_back({"GameNode", false});
#endif
#if __has_include("framework/gui/Label.h")
    names.push_back({"Label", true});
#else
    names.push_back({"Label", false});
#endif
#if __has_include("framework/gui/Dialog.h")
    names.push_back({"Dialog", true});
#else
    names.push_back({"Dialog", false});
#endif
#if __has_include("framework/gui/Panel.h")
    names.push_back({"Panel", true});
#else
    names.push_back({"Panel", false});
#endif
#if __has_include("framework/app/HighScoreEntry.h")
    names.push_back({"HighScoreEntry", true});
#else
    names.push_back({"HighScoreEntry", false});
#endif
#if __has_include("framework/scenes/Scene.h")
    names.push_back({"Scene", true});
#else
    names.push_back({"Scene", false});
#endif
#if __has_include("framework/gui/LabelInput.h")
    names.push_back({"LabelInput", true});
#else
    names.push_back({"LabelInput", false});
#endif
#if __has_include("framework/gui/Slider.h")
    names.push_back({"Slider", true});
#else
    names.push_back({"Slider", false});
#endif
#if __has_include("framework/resources/ResourceImage.h")
    names.push_back({"Image", true});
#else
    names.push_back({"Image", false});
#endif
#if __has_include("framework/resources/ResourceSound.h")
    names.push_back({"Sound", true});
#else
    names.push_back({"Sound", false});
#endif
#if __has_include("framework/resources/ResourceStream.h")
    names.push_back({"Stream", true});
#else
    names.push_back({"Stream", false});
#endif
#if __has_include("framework/resources/ResourceFont.h")
    names.push_back({"Font", true});
#else
    names.push_back({"Font", false});
#endif
#if __has_include("framework/gui/DialogPainter.h")
    names.push_back({"DialogPainter", true});
#else
    names.push_back({"DialogPainter", false});
#endif
#if __has_include("framework/scenes/SceneTransitionAlpha.h")
    names.push_back({"AlphaTransition", true});
#else
    names.push_back({"AlphaTransition", false});
#endif
#if __has_include("framework/gui/ButtonURL.h")
    names.push_back({"ButtonURL", true});
#else
    names.push_back({"ButtonURL", false});
#endif
#if __has_include("framework/gui/LabelStyle.h")
    names.push_back({"LabelStyle", true});
#else
    names.push_back({"LabelStyle", false});
#endif
#if __has_include("framework/gui/Switch.h")
    names.push_back({"Switch", true});
#else
    names.push_back({"Switch", false});
#endif
#if __has_include("framework/scenes/SceneTransitionFadeBlack.h")
    names.push_back({"FadeBlackTransition", true});
#else
    names.push_back({"FadeBlackTransition", false});
#endif
#if __has_include("framework/scenes/SceneTransition.h")
    names.push_back({"SceneTransition", true});
#else
    names.push_back({"SceneTransition", false});
#endif
#if __has_include("framework/resources/Mask.h")
    names.push_back({"Mask", true});
#else
    names.push_back({"Mask", false});
#endif
#if __has_include("framework/scene/SoundNode.h")
    names.push_back({"SoundNode", true});
#else
    names.push_back({"SoundNode", false});
#endif
#if __has_include("framework/gui/Button.h")
    names.push_back({"Button", true});
#else
    names.push_back({"Button", false});
#endif
#if __has_include("framework/gui/ToolTipLabel.h")
    names.push_back({"ToolTipLabel", true});
#else
    names.push_back({"ToolTipLabel", false});
#endif
#if __has_include("framework/gui/Tooltip.h")
    names.push_back({"Tooltip", true});
#else
    names.push_back({"Tooltip", false});
#endif
    return names;
}

TEST(FactoryNames, EveryBuiltFrameworkClassResolvesInTheGamesLink)
{
    int checked = 0;
    for (const FactoryName& entry : frameworkFactoryNames()) {
        if (!entry.classBuilt)
            continue;
        ++checked;
        EXPECT_NE(ObjectFactory::get().findCreator(entry.name), nullptr) << entry.name;
    }
    EXPECT_GE(checked, 12); // the property creators and the scene's and app's classes at least
}

TEST(FactoryNames, UnknownNamesHaveNoCreator)
{
    EXPECT_EQ(ObjectFactory::get().findCreator("NoSuchClass"), nullptr);
    EXPECT_EQ(ObjectFactory::get().findCreator("sprite"), nullptr); // names are exact
}

} // namespace
} // namespace QZ2
