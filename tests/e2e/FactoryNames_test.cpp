// The game program links every library whole, so each class's self-registration
// survives the link. This program is linked the same way as the game: every
// framework factory name whose class is part of the build must resolve here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/ObjectFactory.h"

namespace QZ2 {
namespace {

// Pairs the string a class is looked up by with whether its header was found when this test was
// compiled. The two builder functions turn header checks made by the preprocessor into lists of
// these pairs, and the tests pass each name to ObjectFactory::findCreator and expect a non-null
// result. Nothing in this program creates the classes or registers them by hand, so a lookup
// succeeds only if the class's own registration ran before the test did. Each list is also held to
// a minimum size, so that a run that finds no headers fails instead of passing with nothing
// checked.
struct FactoryName {
    // Points at a string literal, which lives as long as the program, so entries can be copied and
    // returned in vectors without owning the text. It is the exact key given to the factory and
    // the text printed when a lookup fails.
    const char* name;
    // False only in the framework list, where a name without its header keeps its row and is
    // passed over by the test. The game list leaves such a class out altogether, so every entry
    // there holds true.
    bool classBuilt;
};

// Each name with whether the class it builds is in this build (its header exists).
std::vector<FactoryName> frameworkFactoryNames()
{
    // These seven names are listed without a header check, so they must resolve in every build.
    // They also form the fixed part of the minimum that the framework test asks for.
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
    // __has_include asks the preprocessor whether the header can be found on this target's include
    // paths; it does not include it. The class is therefore never mentioned as a type here, and
    // this file makes no reference that would pull its object code into the link. Only the way the
    // libraries are linked can make the name resolve, which is the point of the test.
    names.push_back({"Sprite", true});
#else
    // The name stays in the list with false, so a framework class that is not there yet is skipped
    // instead of reported as a failed lookup. Once the header appears, the next compile of this
    // file takes the other branch and the name must resolve.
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
    // The key is not always the header's name: ResourceImage.h stands for "Image", and the sound,
    // stream and font resources below drop the prefix in the same way. A new row needs the name
    // the factory knows, not the one the header suggests.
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
    // The words change places here: SceneTransitionAlpha.h goes with "AlphaTransition", and the
    // fade to black further down follows the same pattern, while SceneTransition.h keeps its own
    // name.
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
    // Spelled with a small "t" in the middle, unlike "ToolTipLabel" just above. Lookups are by
    // exact name, so making the two spellings alike would break one of them.
    names.push_back({"Tooltip", true});
#else
    names.push_back({"Tooltip", false});
#endif
    // Both branches of each check add a row, so the list always has 33 entries: the 7 fixed ones
    // and 26 that depend on a header. Its size therefore says nothing about what was built, which
    // is why the test counts the rows it really checks.
    return names;
}

// Each game class whose header is in one of the game folders, with its factory name:
// the class name, except the score row, which is known as "KavrinScore".
std::vector<FactoryName> gameFactoryNames()
{
    // Starts empty and gains a row only for a header that is found, so here, unlike in the
    // framework list, the size itself tells how many classes the build holds.
    std::vector<FactoryName> names;
#if __has_include("game/common/ClickObject.h") || __has_include("game/objects/ClickObject.h") || \
    __has_include("game/level/ClickObject.h") || __has_include("game/shell/ClickObject.h")
    // The four paths are joined with "or", so moving a header from one of these folders to another
    // needs no change here, and a class is added once however many of the paths exist. A header in
    // any other folder adds no row and the class goes unchecked, so a new game folder has to be
    // added to each of these conditions.
    names.push_back({"ClickObject", true});
#endif
#if __has_include("game/common/KavrinCharacter.h") || __has_include("game/objects/KavrinCharacter.h") || \
    __has_include("game/level/KavrinCharacter.h") || __has_include("game/shell/KavrinCharacter.h")
    names.push_back({"KavrinCharacter", true});
#endif
#if __has_include("game/common/KavrinBoss.h") || __has_include("game/objects/KavrinBoss.h") || \
    __has_include("game/level/KavrinBoss.h") || __has_include("game/shell/KavrinBoss.h")
    names.push_back({"KavrinBoss", true});
#endif
#if __has_include("game/common/Hannah.h") || __has_include("game/objects/Hannah.h") || \
    __has_include("game/level/Hannah.h") || __has_include("game/shell/Hannah.h")
    names.push_back({"Hannah", true});
#endif
#if __has_include("game/common/Lucy.h") || __has_include("game/objects/Lucy.h") || \
    __has_include("game/level/Lucy.h") || __has_include("game/shell/Lucy.h")
    names.push_back({"Lucy", true});
#endif
#if __has_include("game/common/KavrinHole.h") || __has_include("game/objects/KavrinHole.h") || \
    __has_include("game/level/KavrinHole.h") || __has_include("game/shell/KavrinHole.h")
    names.push_back({"KavrinHole", true});
#endif
#if __has_include("game/common/KavrinReqBalloon.h") || __has_include("game/objects/KavrinReqBalloon.h") || \
    __has_include("game/level/KavrinReqBalloon.h") || __has_include("game/shell/KavrinReqBalloon.h")
    names.push_back({"KavrinReqBalloon", true});
#endif
#if __has_include("game/common/KavrinMeter.h") || __has_include("game/objects/KavrinMeter.h") || \
    __has_include("game/level/KavrinMeter.h") || __has_include("game/shell/KavrinMeter.h")
    names.push_back({"KavrinMeter", true});
#endif
#if __has_include("game/common/KavrinWorker.h") || __has_include("game/objects/KavrinWorker.h") || \
    __has_include("game/level/KavrinWorker.h") || __has_include("game/shell/KavrinWorker.h")
    names.push_back({"KavrinWorker", true});
#endif
#if __has_include("game/common/KavrinDigger.h") || __has_include("game/objects/KavrinDigger.h") || \
    __has_include("game/level/KavrinDigger.h") || __has_include("game/shell/KavrinDigger.h")
    names.push_back({"KavrinDigger", true});
#endif
#if __has_include("game/common/KavrinPicker.h") || __has_include("game/objects/KavrinPicker.h") || \
    __has_include("game/level/KavrinPicker.h") || __has_include("game/shell/KavrinPicker.h")
    names.push_back({"KavrinPicker", true});
#endif
#if __has_include("game/common/Gneaugood.h") || __has_include("game/objects/Gneaugood.h") || \
    __has_include("game/level/Gneaugood.h") || __has_include("game/shell/Gneaugood.h")
    names.push_back({"Gneaugood", true});
#endif
#if __has_include("game/common/KavrinClock.h") || __has_include("game/objects/KavrinClock.h") || \
    __has_include("game/level/KavrinClock.h") || __has_include("game/shell/KavrinClock.h")
    names.push_back({"KavrinClock", true});
#endif
#if __has_include("game/common/KavrinItem.h") || __has_include("game/objects/KavrinItem.h") || \
    __has_include("game/level/KavrinItem.h") || __has_include("game/shell/KavrinItem.h")
    names.push_back({"KavrinItem", true});
#endif
#if __has_include("game/common/KavrinGenerator.h") || __has_include("game/objects/KavrinGenerator.h") || \
    __has_include("game/level/KavrinGenerator.h") || __has_include("game/shell/KavrinGenerator.h")
    names.push_back({"KavrinGenerator", true});
#endif
#if __has_include("game/common/SceneGame.h") || __has_include("game/objects/SceneGame.h") || \
    __has_include("game/level/SceneGame.h") || __has_include("game/shell/SceneGame.h")
    names.push_back({"SceneGame", true});
#endif
#if __has_include("game/common/KavrinUpgrade.h") || __has_include("game/objects/KavrinUpgrade.h") || \
    __has_include("game/level/KavrinUpgrade.h") || __has_include("game/shell/KavrinUpgrade.h")
    names.push_back({"KavrinUpgrade", true});
#endif
#if __has_include("game/common/KavrinPlayer.h") || __has_include("game/objects/KavrinPlayer.h") || \
    __has_include("game/level/KavrinPlayer.h") || __has_include("game/shell/KavrinPlayer.h")
    names.push_back({"KavrinPlayer", true});
#endif
#if __has_include("game/common/KavrinScoreEntry.h") || __has_include("game/objects/KavrinScoreEntry.h") || \
    __has_include("game/level/KavrinScoreEntry.h") || __has_include("game/shell/KavrinScoreEntry.h")
    // The header checked is KavrinScoreEntry.h but the key is "KavrinScore". The test below also
    // expects the class name itself to have no creator, so this string and that expectation have
    // to change together.
    names.push_back({"KavrinScore", true});
#endif
#if __has_include("game/common/SceneKavrin.h") || __has_include("game/objects/SceneKavrin.h") || \
    __has_include("game/level/SceneKavrin.h") || __has_include("game/shell/SceneKavrin.h")
    names.push_back({"SceneKavrin", true});
#endif
#if __has_include("game/common/DialogKavrin.h") || __has_include("game/objects/DialogKavrin.h") || \
    __has_include("game/level/DialogKavrin.h") || __has_include("game/shell/DialogKavrin.h")
    names.push_back({"DialogKavrin", true});
#endif
#if __has_include("game/common/SceneSplash.h") || __has_include("game/objects/SceneSplash.h") || \
    __has_include("game/level/SceneSplash.h") || __has_include("game/shell/SceneSplash.h")
    names.push_back({"SceneSplash", true});
#endif
#if __has_include("game/common/SceneLoad.h") || __has_include("game/objects/SceneLoad.h") || \
    __has_include("game/level/SceneLoad.h") || __has_include("game/shell/SceneLoad.h")
    names.push_back({"SceneLoad", true});
#endif
#if __has_include("game/common/SceneSelection.h") || __has_include("game/objects/SceneSelection.h") || \
    __has_include("game/level/SceneSelection.h") || __has_include("game/shell/SceneSelection.h")
    names.push_back({"SceneSelection", true});
#endif
#if __has_include("game/common/DialogYesNo.h") || __has_include("game/objects/DialogYesNo.h") || \
    __has_include("game/level/DialogYesNo.h") || __has_include("game/shell/DialogYesNo.h")
    names.push_back({"DialogYesNo", true});
#endif
#if __has_include("game/common/DialogMenu.h") || __has_include("game/objects/DialogMenu.h") || \
    __has_include("game/level/DialogMenu.h") || __has_include("game/shell/DialogMenu.h")
    names.push_back({"DialogMenu", true});
#endif
#if __has_include("game/common/DialogPause.h") || __has_include("game/objects/DialogPause.h") || \
    __has_include("game/level/DialogPause.h") || __has_include("game/shell/DialogPause.h")
    names.push_back({"DialogPause", true});
#endif
#if __has_include("game/common/DialogSettings.h") || __has_include("game/objects/DialogSettings.h") || \
    __has_include("game/level/DialogSettings.h") || __has_include("game/shell/DialogSettings.h")
    names.push_back({"DialogSettings", true});
#endif
#if __has_include("game/common/DialogCredits.h") || __has_include("game/objects/DialogCredits.h") || \
    __has_include("game/level/DialogCredits.h") || __has_include("game/shell/DialogCredits.h")
    names.push_back({"DialogCredits", true});
#endif
#if __has_include("game/common/DialogNameInput.h") || __has_include("game/objects/DialogNameInput.h") || \
    __has_include("game/level/DialogNameInput.h") || __has_include("game/shell/DialogNameInput.h")
    names.push_back({"DialogNameInput", true});
#endif
#if __has_include("game/common/DialogPlayerSelect.h") || __has_include("game/objects/DialogPlayerSelect.h") || \
    __has_include("game/level/DialogPlayerSelect.h") || __has_include("game/shell/DialogPlayerSelect.h")
    names.push_back({"DialogPlayerSelect", true});
#endif
#if __has_include("game/common/SceneMap.h") || __has_include("game/objects/SceneMap.h") || \
    __has_include("game/level/SceneMap.h") || __has_include("game/shell/SceneMap.h")
    names.push_back({"SceneMap", true});
#endif
#if __has_include("game/common/SceneStory.h") || __has_include("game/objects/SceneStory.h") || \
    __has_include("game/level/SceneStory.h") || __has_include("game/shell/SceneStory.h")
    names.push_back({"SceneStory", true});
#endif
#if __has_include("game/common/StoryPage.h") || __has_include("game/objects/StoryPage.h") || \
    __has_include("game/level/StoryPage.h") || __has_include("game/shell/StoryPage.h")
    names.push_back({"StoryPage", true});
#endif
#if __has_include("game/common/StoryText.h") || __has_include("game/objects/StoryText.h") || \
    __has_include("game/level/StoryText.h") || __has_include("game/shell/StoryText.h")
    names.push_back({"StoryText", true});
#endif
#if __has_include("game/common/SceneAncientMap.h") || __has_include("game/objects/SceneAncientMap.h") || \
    __has_include("game/level/SceneAncientMap.h") || __has_include("game/shell/SceneAncientMap.h")
    names.push_back({"SceneAncientMap", true});
#endif
#if __has_include("game/common/SceneTrophy.h") || __has_include("game/objects/SceneTrophy.h") || \
    __has_include("game/level/SceneTrophy.h") || __has_include("game/shell/SceneTrophy.h")
    names.push_back({"SceneTrophy", true});
#endif
#if __has_include("game/common/KavrinTrophy.h") || __has_include("game/objects/KavrinTrophy.h") || \
    __has_include("game/level/KavrinTrophy.h") || __has_include("game/shell/KavrinTrophy.h")
    names.push_back({"KavrinTrophy", true});
#endif
#if __has_include("game/common/DialogStageStart.h") || __has_include("game/objects/DialogStageStart.h") || \
    __has_include("game/level/DialogStageStart.h") || __has_include("game/shell/DialogStageStart.h")
    names.push_back({"DialogStageStart", true});
#endif
#if __has_include("game/common/DialogStageEnd.h") || __has_include("game/objects/DialogStageEnd.h") || \
    __has_include("game/level/DialogStageEnd.h") || __has_include("game/shell/DialogStageEnd.h")
    names.push_back({"DialogStageEnd", true});
#endif
#if __has_include("game/common/DialogMiniGame.h") || __has_include("game/objects/DialogMiniGame.h") || \
    __has_include("game/level/DialogMiniGame.h") || __has_include("game/shell/DialogMiniGame.h")
    names.push_back({"DialogMiniGame", true});
#endif
#if __has_include("game/common/DialogUpgrade.h") || __has_include("game/objects/DialogUpgrade.h") || \
    __has_include("game/level/DialogUpgrade.h") || __has_include("game/shell/DialogUpgrade.h")
    names.push_back({"DialogUpgrade", true});
#endif
#if __has_include("game/common/DialogHelp.h") || __has_include("game/objects/DialogHelp.h") || \
    __has_include("game/level/DialogHelp.h") || __has_include("game/shell/DialogHelp.h")
    names.push_back({"DialogHelp", true});
#endif
#if __has_include("game/common/DialogHighScore.h") || __has_include("game/objects/DialogHighScore.h") || \
    __has_include("game/level/DialogHighScore.h") || __has_include("game/shell/DialogHighScore.h")
    names.push_back({"DialogHighScore", true});
#endif
    // Holds from 0 to 44 rows, depending on which headers were found. The order has no meaning,
    // since each name is looked up on its own.
    return names;
}

// EXPECT is used instead of ASSERT, so one run reports every name that does not resolve, each
// printed beside its failure, and does not stop at the first.
TEST(FactoryNames, EveryBuiltGameClassResolvesInTheGamesLink)
{
    // The vector returned by the call is kept alive until the loop ends, so the reference to each
    // entry stays valid. classBuilt is not read because this list holds only classes that were
    // found.
    for (const FactoryName& entry : gameFactoryNames())
        EXPECT_NE(ObjectFactory::get().findCreator(entry.name), nullptr) << entry.name;
    // The score row has no creator under its class name.
    EXPECT_EQ(ObjectFactory::get().findCreator("KavrinScoreEntry"), nullptr);
    // Without a lower limit, wrong include paths would make every header check false, the list
    // would be empty, and the loop above would pass without a single lookup. With 0 rows this line
    // fails.
    EXPECT_GE(gameFactoryNames().size(), 3u); // the game common layer's classes at least
}

// Walks the fixed-length framework list and looks up only the rows marked as built, keeping its
// own count of them.
TEST(FactoryNames, EveryBuiltFrameworkClassResolvesInTheGamesLink)
{
    // Counts the lookups made, not the ones that succeed.
    int checked = 0;
    for (const FactoryName& entry : frameworkFactoryNames()) {
        if (!entry.classBuilt)
            continue;
        // Raised before the expectation, so a name that fails to resolve still counts. A broken
        // registration then shows up as that name's own failure and does not also trip the minimum
        // below.
        ++checked;
        EXPECT_NE(ObjectFactory::get().findCreator(entry.name), nullptr) << entry.name;
    }
    // The 7 fixed names alone are not enough: at least 5 of the 26 header checks must succeed too.
    // If no framework header is found, the count stops at 7 and the test fails.
    EXPECT_GE(checked, 12); // the property creators and the scene's and app's classes at least
}

// The counterpart of the two tests above: if findCreator returned something non-null for any
// string, they would pass without proving anything.
TEST(FactoryNames, UnknownNamesHaveNoCreator)
{
    // An unknown name has to come back as a null pointer, the value the other tests take as the
    // sign of a missing registration.
    EXPECT_EQ(ObjectFactory::get().findCreator("NoSuchClass"), nullptr);
    // Differs from the listed "Sprite" only in its first letter, so a lookup that ignored case
    // would find a creator here whenever that class is registered.
    EXPECT_EQ(ObjectFactory::get().findCreator("sprite"), nullptr); // names are exact
}

} // namespace
} // namespace QZ2
