/*
 * Carries the player's settings between a GameSettings object and the registry, with a property
 * node as the go-between in both directions. Construction reads the key into a node and lets the
 * settings take their values from it; saving has the settings fill a fresh node, which is then
 * written out value by value. A marker for a clean end travels with them and decides at load
 * whether full screen is kept. The registrations near the top tie the manager to the application's
 * startup, window and shutdown.
 */
#include "framework/app/SettingsManager.h"

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <vector>

#include "framework/app/Application.h"
#include "framework/app/ApplicationServices.h"
#include "framework/core/Platform.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/files/Files.h"
#include "framework/platform/GameWindow.h"
#include "framework/platform/Message.h"
#include "framework/platform/Registry.h"
#include "host/Registry.h"

namespace QZ2 {

namespace {

// The result tells whether fullScreen was written; without a manager it keeps the value the caller
// gave it.
bool storedFullScreen(bool& fullScreen)
{
    SettingsManager* manager = SettingsManager::instance;
    if (!manager)
        return false;
    fullScreen = manager->getSettings()->getFullscreen();
    return true;
}

iMessageListener* settingsListener() { return SettingsManager::instance; }

void startSettingsManager(Application& app, const PropertyNode&)
{
    // The new settings object is handed over here. When it is null, createInstance only logs and
    // the command returns normally, so startup goes on without a manager.
    SettingsManager::createInstance(app.createGameSettings());
}

// Exists for its constructor, which installs both hooks during static initialisation. No manager
// has been made that early, so the hooks look the instance up when they are called and may find
// none.
struct WindowHooksRegistration {
    WindowHooksRegistration() { ApplicationServices::setWindowSettingsHooks({&storedFullScreen, &settingsListener}); }
};

const WindowHooksRegistration kWindowHooks;
const ApplicationCommandRegistration kCommand("settingsmanager", &startSettingsManager);
// The clean end depends on this release: the destructor that writes the marker runs when the last
// reference goes.
const ApplicationShutdownRegistration kRelease(ShutdownSlot::SettingsManager, &releaseInstance<SettingsManager>);

} // namespace

SettingsManager* SettingsManager::createInstance(GameSettings* settings)
{
    if (!settings) {
        Platform::debugLog("", "Error: no game settings to manage; the settings manager is not created\n");
        return nullptr;
    }
    // The constructor loads, and may save, before instance is set, so code it reaches cannot find
    // this manager through instance yet.
    auto* manager = new SettingsManager(settings);
    instance = manager;
    manager->addRef();
    return manager;
}

SettingsManager::SettingsManager(GameSettings* settings_)
    : settings(settings_ ? settings_ : new GameSettings())
{
    // The key must be final before load(), which reads from it and may save to it. Slashes become
    // backslashes: "Maker/Game" is used as "Maker\Game".
    registryKey = getGameRegistryKey();
    std::replace(registryKey.begin(), registryKey.end(), '/', '\\');
    load();
    if (GameWindow* window = GameWindow::instance)
        window->messageHandler.addListener(this);
}

SettingsManager::~SettingsManager()
{
    // The marker is set before save() so that it is part of what is written. The settings are
    // still alive here, as members are destroyed only after the destructor's body.
    shutdownCorrect = true;
    save();
    // If another manager has taken the slot, it is left in place.
    if (instance == this)
        instance = nullptr;
}

void SettingsManager::readRegistryNode(const std::string& key, PropertyNode& node)
{
    const std::optional<kv::host::RegistryKey> handle = kv::host::RegistryKey::open(key);
    if (!handle)
        return;
    for (size_t index = 0; index < handle->valueCount(); ++index) {
        const kv::host::RegistryValue* value = handle->valueAt(index);
        if (!value)
            continue;
        // Text and 32-bit numbers are taken over; a value of any other type is passed over.
        if (value->type == kv::host::RegistryType::String) {
            node.add(new PropertyValue(value->name, value->text(), false));
        } else if (value->type == kv::host::RegistryType::Dword) {
            // The whole 32-bit value, as the signed number an integer setting was written from.
            node.add(new PropertyValue(value->name, static_cast<int>(static_cast<int32_t>(value->number()))));
        }
    }
}

void SettingsManager::load()
{
    SmartPtr<PropertyNode> node(new PropertyNode(NODE_NAME, ""));
    readRegistryNode(registryKey, *node);
    settings->read(*node);
    reportCorrections();
    // With no stored marker, as on a first start, the member keeps its initial true and full
    // screen is left as read.
    if (node->hasProperty("shutdowncorrect"))
        shutdownCorrect = node->getValue("shutdowncorrect")->getBool();

    if (shutdownCorrect) {
        // "false" stands in the registry until the destructor records a clean end.
        shutdownCorrect = false;
        save();
    } else {
        // The stored marker already reads as false, so no save is needed here; the change to
        // windowed mode stays in memory until the next one.
        settings->setFullscreen(false);
    }
}

void SettingsManager::reportCorrections() const
{
    const std::vector<SettingCorrection>& corrections = settings->corrections();
    const std::string file = kv::host::registryKeyFolder(registryKey) + "/" + kv::host::kRegistryFileName;
    const std::string subject = "settings read " + file;
    if (corrections.empty()) {
        Platform::faultMended(subject);
        return;
    }
    std::string text = "Settings in '" + file + "' could not be used as stored:";
    for (const SettingCorrection& correction : corrections) {
        std::ostringstream used;
        used << correction.used;
        text += "\n" + correction.key + " reads '" + correction.read + "' (" + correction.why + "): " + used.str() +
                " is used.";
    }
    // The next save writes the values used, so a later start finds nothing to tell.
    Platform::reportFault(subject, text, kSettingsCorrectedCaption);
}

void SettingsManager::save()
{
    SmartPtr<PropertyNode> node(new PropertyNode(NODE_NAME, ""));
    settings->write(*node);
    node->addBool("shutdowncorrect", shutdownCorrect, true);

    std::string failure;
    for (const SmartPtr<AbstractProperty>& property : node->children()) {
        const std::string path = registryKey + "\\" + property->name();
        // The type name picks the registry type. An integer of -1 goes out as 4294967295, which
        // readRegistryNode turns back into -1; anything not named "Integer" is stored as text.
        if (property->typeName() == "Integer") {
            RegistryInt value(path, true);
            // set() stands first in the condition so that each value is still attempted after one
            // has failed; swapping the tests would skip the writes after the first error. If the
            // second and fourth values fail, the second's error is reported.
            if (!value.set(static_cast<uint32_t>(property->getInt())) && failure.empty())
                failure = value.getError();
        } else {
            std::string text;
            property->getString(text);
            RegistryString value(path, true);
            if (!value.set(text) && failure.empty())
                failure = value.getError();
        }
    }
    reportSaveResult(failure);
}

void SettingsManager::reportSaveResult(const std::string& failure) const
{
    // One subject for every value of the key: a slider moved step by step tells once.
    const std::string subject = "settings " + registryKey;
    // An empty failure text stands for success, both here and in the test below.
    Platform::recordSaveResult(subject, "the settings", failure.empty(), failure);
    if (failure.empty()) {
        Platform::faultMended(subject);
        return;
    }
    Platform::reportFault(subject,
                          "Saving the game's settings failed: " + failure + ". " + Platform::lostSaveTail(),
                          kSaveFailedCaption, kSaveFailedCaption);
}

bool SettingsManager::handleMessage(Message* message)
{
    if (!message || message->kind != MessageType::FullScreenChanged)
        return false;
    // The new mode goes into the settings first, because save() writes what they hold.
    if (const auto* data = message->dataAs<BoolMessageData>()) {
        settings->setFullscreen(data->value);
        save();
    }
    return false;
}

} // namespace QZ2
