/*
 * Turns key releases into cheat calls by way of three shared fields: the typed text, the mode and
 * the pending cheat. In Word mode scanWord and matchTyped cut the text down to something that can
 * still become a registered word. A complete word either runs at once or is copied into pending,
 * and the mode moves on to Parameter until collectParameter or Return ends the input. Both run and
 * cancel leave the manager switched off with nothing typed, so each cheat needs cheat mode
 * switched on anew.
 */
#include "framework/app/CheatManager.h"

#include <cctype>

#include "framework/app/Application.h"
#include "framework/app/ApplicationServices.h"
#include "framework/core/Platform.h"
#include "framework/platform/Message.h"
#include "framework/scene/InputHandler.h"
#include "framework/scenes/SceneManager.h"
#include "framework/scenes/SceneTransition.h"

namespace QZ2 {

namespace {

// Relies on the function keys having consecutive codes: F1 + 7 is F8.
constexpr KeyCode kF8 = KeyCodes::F1 + 7;

std::string lowerBytes(std::string text)
{
    // The cast matters: std::tolower is undefined for a negative char, which bytes above 0x7F can
    // be.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Bytes of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
size_t sequenceLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    // Leads of 0xF8 and above also get here and count as one stray byte, as continuation bytes
    // (0x80 to 0xBF) do at the end.
    if (lead >= 0xE0)
        return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// Who a cheat runs for: the current scene (the scene a transition leads to while
// one runs), or the bound dialog while that scene shows it.
BaseObject* cheatContext(const CheatManager::Cheat& cheat)
{
    Scene* scene = SceneManager::instance ? SceneManager::instance->currentScene.get() : nullptr;
    if (scene && scene->isKindOf(types::SceneTransition))
        scene = static_cast<SceneTransition*>(scene)->incoming;
    BaseObject* bound = cheat.boundTo.get();
    // A cheat bound to a scene gets the current scene here, not the bound one; run compares the
    // two and refuses when they differ.
    if (!scene || !bound || bound->isKindOf(types::Scene))
        return scene;
    for (const SmartPtr<Dialog>& dialog : scene->shownDialogs) {
        // Hiding marks a dialog obsolete; showing it again clears the mark.
        if (dialog.get() == bound && !dialog->obsolete)
            return bound;
    }
    return scene;
}

void startCheatManager(Application& app, const PropertyNode& entry)
{
    // A manager made before would otherwise keep listening through the handler's reference.
    if (CheatManager::instance && InputHandler::instance)
        InputHandler::removeListener(InputHandler::instance->registeredListeners, CheatManager::instance);
    // The old manager must go before the new one is made, and registerCheats comes last, when the
    // new instance is in place.
    releaseInstance<CheatManager>();
    CheatManager* manager = CheatManager::createInstance();
    if (entry.hasProperty("playsound"))
        manager->playSounds = Application::parseFlag(entry.getString("playsound"));
    app.registerCheats();
}

const ApplicationCommandRegistration kCommand("cheatmanager", &startCheatManager);
const ApplicationShutdownRegistration kRelease(ShutdownSlot::CheatManager, &releaseInstance<CheatManager>);

} // namespace

CheatManager::CheatManager()
{
    exclusive = false;
    if (InputHandler* handler = InputHandler::instance)
        handler->registerListener(this);
}

CheatManager::~CheatManager() = default;

CheatManager* CheatManager::createInstance()
{
    auto* manager = new CheatManager();
    instance = manager;
    manager->addRef();
    return manager;
}

void* CheatManager::queryInterface(const TypeRecord* record)
{
    // The cast to the interface has to happen here: the result is a void pointer, so the caller
    // can no longer adjust it to the right base.
    if (record == iInputListener::staticTypeRecord())
        return static_cast<iInputListener*>(this);
    return BaseObject::queryInterface(record);
}

void CheatManager::addCheat(const std::string& word, Callback callback, void* userData, BaseObject* boundTo,
                            int parameterLength)
{
    Cheat cheat;
    cheat.callback = callback;
    cheat.name = lowerBytes(word);
    cheat.userData = userData;
    cheat.parameterLength = parameterLength;
    cheat.boundTo = boundTo;
    // std::move is only a cast, so the name is still whole when the map copies it as the key; the
    // contents move afterwards, in the assignment.
    cheats[cheat.name] = std::move(cheat);
}

void CheatManager::toggleCheatMode()
{
    pending.reset();
    typed.clear();
    mode = mode != Off ? Off : Word;
}

bool CheatManager::onKeyUp(KeyboardMessageData* data)
{
    // Without data there is no key to handle, so the answer just tells whether cheat mode is on.
    if (!data)
        return mode != Off;
    if (data->keyCode == kF8 && Platform::isKeyDown(KeyCodes::Control)) {
        toggleCheatMode();
        return false;
    }
    if (mode == Off)
        return false;
    switch (data->keyCode) {
    case KeyCodes::Return:
        // Only a negative length gets its call from Return; a fixed length still short of
        // characters is cancelled. The copy keeps the cheat intact while its call-back runs, even
        // if that changes pending or the map.
        if (mode == Parameter && pending && pending->parameterLength < 1)
            run(Cheat(*pending));
        else
            cancel();
        break;
    case KeyCodes::Escape: cancel(); break;
    default:
        typed += data->text;
        if (mode == Word)
            scanWord();
        else if (mode == Parameter)
            collectParameter();
        break;
    }
    return true;
}

void CheatManager::cancel()
{
    pending.reset();
    typed.clear();
    mode = Off;
}

void CheatManager::scanWord()
{
    typed = lowerBytes(typed);
    // Drops whole characters from the front until the rest could begin a word. With "gold"
    // registered, "xgo" loses its x and "go" stays for the next key.
    while (!typed.empty()) {
        if (matchTyped())
            return;
        typed.erase(0, sequenceLength(static_cast<unsigned char>(typed[0])));
    }
}

bool CheatManager::matchTyped()
{
    const auto found = cheats.find(typed);
    // An exact match goes before the search for longer words: with "gold" and "goldrush"
    // registered, "gold" fires on its d.
    if (found != cheats.end()) {
        if (found->second.parameterLength != 0) {
            pending = found->second;
            typed.clear();
            mode = Parameter;
        } else {
            run(Cheat(found->second));
        }
    }
    if (typed.empty())
        return true;
    // The first word at or after the text in order is the one that could begin with it.
    const auto next = cheats.lower_bound(typed);
    // With "gold" and "lives" registered, "go" finds "gold" and is kept, while "gom" finds
    // "lives", which does not start with it, and is refused.
    return next != cheats.end() && next->first.size() > typed.size() && next->first.compare(0, typed.size(), typed) == 0;
}

void CheatManager::collectParameter()
{
    if (!pending) {
        mode = Word;
        return;
    }
    // A length of 3 runs on the third byte: "0" and "07" wait, "075" is passed on. Unlike a word,
    // a parameter keeps its case.
    if (pending->parameterLength > 0 && typed.size() >= size_t(pending->parameterLength))
        run(Cheat(*pending));
}

void CheatManager::run(const Cheat& cheat)
{
    BaseObject* context = cheatContext(cheat);
    // An unbound cheat runs even with a null context.
    const bool valid = !cheat.boundTo || context == cheat.boundTo.get();
    // A word registered without a call-back is recognised and does nothing.
    if (valid && cheat.callback)
        cheat.callback(context, cheat.userData, typed);
    // Cleared only after the call, because the call-back reads typed; a cheat without a parameter
    // finds its own word there.
    typed.clear();
    pending.reset();
    mode = Off;
}

} // namespace QZ2
