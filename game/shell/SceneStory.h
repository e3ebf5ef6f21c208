#pragma once
// A story: a scene of illustrated pages shown one at a time, before and after the
// countries, before the last country and at the end. Texts on a page may type
// themselves; two god-ray images may cross-fade over the pages for as long as the
// story is shown. "BUTTON_NEXT" turns the page (past the last one it leaves); while
// the page's text is still to come it first shows the whole text instead.
// "BUTTON_SKIP" leaves at once. Leaving marks the story seen for the current
// player and shows the scene the data names as "next_scene", building it first
// when needed (the world map when there is none).
//
// Built from its blueprint by the factory ("SceneStory"), registered with the
// scene manager by whoever prepares it. Holds its buttons, god-ray images and
// running modifier containers; the containers live under the scene's own modifier
// container, so a discarded story stops them. Main thread only.
#include <array>
#include <string>

#include "framework/core/SmartPtr.h"
#include "framework/scene/Modifier.h"
#include "framework/scene/Sprite.h"
#include "game/common/SceneKavrin.h"

class ModifierTypeText;
class StoryPage;
class StoryText;

class SceneStory : public SceneKavrin {
    QZ2_OBJECT(kv::types::SceneStory)

public:
    explicit SceneStory(const QZ2::PropertyNode* node);
    ~SceneStory() override;

    bool show() override;
    void hide() override;
    void buildComponents() override;

    // Whether the shown page's text is still to come (in the delay before it or
    // being typed).
    [[nodiscard]] bool isTyping() const;
    void onNext();
    void onSkip();
    void finishStory();
    // Sets the current player's seen flag of this story.
    void markStorySeen();
    // Cross-fades the music into the map's; always done (true).
    static bool restartMapMusic(void* target, void* sender);

    int currentPage = 1;
    int pageCount = 0;
    int godRayIndex = 0;
    std::string storyName;
    std::string nextScene;
    QZ2::SmartPtr<QZ2::Sprite> nextButton;
    QZ2::SmartPtr<QZ2::Sprite> skipButton;
    std::array<QZ2::SmartPtr<QZ2::Sprite>, 2> godRays;
    QZ2::SmartPtr<QZ2::ModifierContainer> typingContainer;
    QZ2::SmartPtr<ModifierTypeText> typing; // the running typing, in typingContainer
    QZ2::SmartPtr<QZ2::ModifierContainer> godRayContainer;

private:
    void startMusic();
    void showPages();
    void showPage(bool visible, StoryPage* page);
    void startTyping(StoryText* text);
    void runGodRays(bool on);
    void onGodRaysDone();
    void logNoNextScene(const std::string& target) const;
    [[nodiscard]] QZ2::ModifierContainer* newContainer();
};
