#pragma once
// One screen of the program (splash, menu, map, level, story): a full-window
// dialog that builds its components from its data node on its first show, owns
// its own branch of the animation tree and keeps a cache of the dialogs it opens.
//
// A new scene is hidden, suspended, its container paused and its input off; the
// scene manager shows and resumes it when it switches to it and hides it again
// when it switches away (the scene stays registered and built). Game scenes
// derive from it and open their dialogs through getDialog and showDialog.
//
// Ownership: holds one reference on its modifier container (which the scene
// manager also links under its own), one on each cached dialog and one on each
// entry of the shown list. Main thread only.
#include <map>
#include <string>

#include "framework/core/QZVector.h"
#include "framework/core/SmartPtr.h"
#include "framework/gui/Dialog.h"

namespace QZ2 {

class DataManager;
class ModifierContainer;

class Scene : public Dialog {
    QZ2_OBJECT(types::Scene)
public:
    enum State : int { NotBuilt = 0, Active = 1, Inactive = 2 };
    // Milliseconds after the first resume at which the labels are laid out afresh.
    static constexpr int kStartupDelay = 100;

    explicit Scene(const PropertyNode* node);
    ~Scene() override;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Holds or lets go of the scene's looped sounds as the game pauses its
    // container; runs the start-up countdown: once it has run out, every label
    // below the scene lays itself out again (fonts may have arrived since it was built).
    void update(int32_t elapsedMs) override;
    // Builds the components on the first show, shows the dialog part and keeps
    // the scene's own input off until resume.
    bool show() override;
    // Hidden, suspended, paused, input off; lets the renderer evict textures.
    void hide() override;

    // Visible, ticking, its modifiers running and its input on.
    virtual void resume();
    // The "scenecomponents" and the "scenebackground" of the data node.
    virtual void buildComponents();
    // Whether the scene takes a quit request over (opens its own question).
    virtual bool handleQuitRequest() { return false; }
    // What ending the game now would lose that no save keeps (a day under way), in
    // words that follow "Not saved:"; empty when nothing.
    [[nodiscard]] virtual std::string unsavedWork() const { return {}; }
    // Whether all the scene shows now is one opaque colour (0xRRGGBB) over the
    // whole screen: a transition through that colour has nothing to fade to.
    [[nodiscard]] virtual bool showsOnlyColour(uint32_t) const { return false; }

    // The cached dialog of the key (cacheName, or id when empty), hidden first
    // when it is shown; else one made from the "dialogs" blueprint `id` and
    // cached, not shown. Null when there is no such dialog blueprint.
    Dialog* getDialog(const std::string& id, std::string cacheName = std::string());
    // Links the dialog as the scene's last child (on top), first in the shown list
    // (once: a dialog shown again moves to the front).
    void showDialog(Dialog* dialog);
    // Hides the dialog and takes it out of the display tree; it stays cached.
    void hideDialog(Dialog* dialog);
    [[nodiscard]] bool isDialogShown(const std::string& name) const;
    // Hides the cached dialog of the name and drops it from the cache.
    void closeDialog(const std::string& name);

    [[nodiscard]] ModifierContainer* getContainer() const { return container.get(); }

    int sceneState = NotBuilt;
    std::map<std::string, SmartPtr<Dialog>> dialogCache;
    QZVector<SmartPtr<Dialog>> shownDialogs; // most recent first
    SmartPtr<ModifierContainer> container;
    bool soundsHeld = false; // the looped sounds held while the game pauses the scene
    bool startupPending = true;
    int startupCountdown = kStartupDelay;

protected:
    // Input off, resetting what the listener part held.
    void switchInputOff();

private:
    template <class Act>
    void forEachSoundNode(Act act);
};

// The object the factory builds from the data manager's "dialogs" entry `id`
// (not retained); null when there is no manager or nothing to build.
BaseObject* createDialogFromBlueprint(const std::string& id, DataManager* dataManager);

} // namespace QZ2
