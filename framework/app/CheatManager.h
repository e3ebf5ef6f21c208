#pragma once
// Lets a tester type cheat words while the game runs.
//
// The game registers its words (with a call-back, user data, an optional scene or
// dialog the word is bound to, and an optional parameter) from its cheat
// registration step. Ctrl+F8 switches cheat mode on and off; in cheat mode every
// key release is taken: its character is added to the typed text, mistyped
// characters in front of a word are dropped, and a complete word runs its
// call-back at once, after a parameter of fixed length, or, for a parameter of
// any length, on Return. Escape, or Return with nothing to run, leaves cheat mode.
//
// The manager listens outside the game tree (registered with the input handler),
// so it sees every key whatever is on screen. One global instance, made by the
// "cheatmanager" command after the input handler and released first at shutdown;
// it holds one reference on each bound object. Main thread only.
#include <map>
#include <optional>
#include <string>

#include "framework/core/BaseObject.h"
#include "framework/core/SmartPtr.h"
#include "framework/core/TypeRecords.h"
#include "framework/scene/iInputListener.h"

namespace QZ2 {

class CheatManager : public BaseObject, public iInputListener, public iInstance<CheatManager> {
    QZ2_OBJECT(types::CheatManager)
public:
    // context: the current scene, or the bound dialog while it is shown (may be
    // null without a scene); parameter: the typed text. True when the cheat did something.
    using Callback = bool (*)(BaseObject* context, void* userData, const std::string& parameter);

    struct Cheat {
        Callback callback = nullptr;
        std::string name;
        void* userData = nullptr;
        // 0 none; above 0 exactly that many characters; below 0 any length, ended with Return.
        int parameterLength = 0;
        SmartPtr<BaseObject> boundTo; // a scene or a dialog; null works everywhere
    };

    enum Mode : int { Off = 0, Word = 1, Parameter = 2 };

    // Registers the listener with the input handler when one exists.
    CheatManager();
    ~CheatManager() override;
    CheatManager(const CheatManager&) = delete;
    CheatManager& operator=(const CheatManager&) = delete;

    // A new manager becomes the global instance, held once.
    static CheatManager* createInstance();

    void* queryInterface(const TypeRecord* record) override;
    using BaseObject::queryInterface;

    // Stores the cheat under the lower-cased word, replacing one of the same word.
    void addCheat(const std::string& word, Callback callback, void* userData, BaseObject* boundTo,
                  int parameterLength);
    // Off when on, on when off; forgets what was typed.
    void toggleCheatMode();

    bool onKeyUp(KeyboardMessageData* data) override;

    std::map<std::string, Cheat> cheats;
    std::string typed;
    bool playSounds = false;
    int mode = Off;
    std::optional<Cheat> pending; // the word waiting for its parameter

private:
    void cancel();
    void scanWord();
    // Runs or arms a cheat registered under exactly `typed`; true when `typed` is
    // still worth keeping (empty, or the start of a longer registered word).
    bool matchTyped();
    void collectParameter();
    void run(const Cheat& cheat);
};

} // namespace QZ2
