/*
 * Plays a sound on one mixer channel for several users at a time. play and stop count users, so a
 * repeated play may share the running sound and the channel is stopped only when the count reaches
 * zero; update runs down the remaining time, releases one-shot sounds and can pan by screen
 * position. The channel number, the user count and the remaining time belong together and change
 * with each start and stop.
 */
#include "framework/scene/SoundNode.h"

#include <cmath>

#include "framework/core/AbstractProperty.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/platform/GameWindow.h"
#include "framework/resources/ResourceManager.h"
#include "framework/resources/ResourceObject.h"
#include "framework/sound/SoundManager.h"
#include "host/audio/AudioSystem.h"

namespace QZ2 {

namespace {

// Registers the creator during static initialization, so the factory can make this node by name.
const CreatorRegistration registration("SoundNode", &createFromNode<SoundNode>);

kv::audio::Mixer* availableMixer()
{
    return SoundManager::soundAvailable ? kv::audio::mixer() : nullptr;
}

// Calls `read` only for a key that is present, so a missing key leaves the member at its default.
template <class Read>
void readKey(const PropertyNode& node, const char* key, Read&& read)
{
    if (node.hasProperty(key))
        read(*node.getValue(key));
}

Sound* findSound(const std::string& name, const std::string& section)
{
    ResourceManager* resources = ResourceManager::instance;
    ResourceObject* resource = resources ? resources->getResource(name, section) : nullptr;
    BaseObject* data = resource ? resource->getData() : nullptr;
    return data && data->isKindOf(types::Sound) ? static_cast<Sound*>(data) : nullptr;
}

} // namespace

SoundNode::SoundNode(const PropertyNode* property) : GameNode(property)
{
    const PropertyNode& node = property ? *property : emptyPropertyNode();
    // Both keys are needed to name a resource; with one alone the sound is left as it was.
    if (node.hasProperty("sound") && node.hasProperty("section")) {
        sound.reset();
        sound = findSound(node.getString("sound"), node.getString("section"));
    }
    readKey(node, "looped", [this](const PropertyValue& v) { looped = v.getBool(); });
    readKey(node, "volume", [this](const PropertyValue& v) { volume = v.getFloat(); });
    readKey(node, "panning", [this](const PropertyValue& v) { panning = v.getFloat(); });
    readKey(node, "pitch", [this](const PropertyValue& v) { pitch = v.getFloat(); });
    readKey(node, "screenpospanning", [this](const PropertyValue& v) { screenPosPanning = v.getBool(); });
    readKey(node, "panminvalue", [this](const PropertyValue& v) { panMinValue = v.getFloat(); });
    readKey(node, "panmaxvalue", [this](const PropertyValue& v) { panMaxValue = v.getFloat(); });
    readKey(node, "forcedrestart", [this](const PropertyValue& v) { forcedRestart = v.getBool(); });
    readKey(node, "forcedstop", [this](const PropertyValue& v) { forcedStop = v.getBool(); });
    readKey(node, "maxusers", [this](const PropertyValue& v) { maxUsers = v.getInt(); });
    readKey(node, "minstartinterval", [this](const PropertyValue& v) { minStartInterval = v.getInt(); });
}

SoundNode::~SoundNode()
{
    // The channel is stopped whatever the user count, as nobody can stop it through this node
    // afterwards.
    if (kv::audio::Mixer* mixer = availableMixer())
        mixer->stop(channel);
    clearModifierQueue(this);
}

int32_t SoundNode::play(float playVolume, float playPan, float playPitch)
{
    if (!SoundManager::soundAvailable || !sound)
        return -1;
    // With maxUsers reached, a looped sound is shared and only the count goes up. A one-shot is
    // shared only when it started a short while ago: with a length of 2000, 1900 remaining and an
    // interval of 150, 100 ms have passed, so the running channel is returned; at 1800 remaining
    // it would be 200 ms and the sound starts again. Each accepted call adds a user, so each needs
    // its own stop unless forcedStop is set.
    if (!forcedRestart && users >= maxUsers) {
        if (looped) {
            ++users;
            return channel;
        }
        const auto sinceStart = static_cast<std::uint32_t>(sound->getLength() - remainingMs);
        if (sinceStart < static_cast<std::uint32_t>(minStartInterval)) {
            ++users;
            return channel;
        }
    }
    channel = sound->play(playVolume, playPan, playPitch, looped);
    remainingMs = sound->getLength();
    ++users;
    return channel;
}

bool SoundNode::stop()
{
    kv::audio::Mixer* mixer = availableMixer();
    if (!mixer)
        return false;
    // forcedStop drops all users at once. Otherwise each call gives back one: with three users the
    // first two calls return false and leave the sound playing, and the third stops the channel. A
    // call without users is refused, so the count can't go negative.
    if (forcedStop) {
        users = 0;
    } else {
        if (users < 1)
            return false;
        --users;
    }
    if (users != 0)
        return false;
    const bool stopped = mixer->stop(channel);
    channel = -1;
    return stopped;
}

// Only a looped sound is cut off here; a one-shot plays to its end, but its users and its
// remaining time are forgotten, so update won't stop it later.
void SoundNode::quiet()
{
    if (looped && channel != -1) {
        if (kv::audio::Mixer* mixer = availableMixer())
            mixer->stop(channel);
        channel = -1;
    }
    users = 0;
    remainingMs = 0;
}

void SoundNode::hold(bool held)
{
    // One-shot sounds aren't paused; they go on through a hold.
    if (!looped || channel == -1)
        return;
    if (kv::audio::Mixer* mixer = availableMixer())
        mixer->setPaused(channel, held);
}

void SoundNode::setPan(float value)
{
    kv::audio::Mixer* mixer = availableMixer();
    if (!mixer)
        return;
    if (value <= panMinValue)
        value = panMinValue;
    else if (value > panMaxValue)
        value = panMaxValue;
    // The clamped value is stored even without a sound, so a later play can use it.
    panning = value;
    if (!sound)
        return;
    // A pan factor above 1 could reach past either side: the channel takes 0..255.
    const float pan = 128.0f + std::trunc(value * sound->pan * 127.0f);
    // Written as a negated comparison so that NaN, which fails every comparison, ends up at 0
    // instead of reaching the integer cast. With a value of 0.5 and a sound pan of 1, 128 +
    // trunc(63.5) gives 191.
    const int channelPan = !(pan > 0.0f) ? 0 : pan >= 255.0f ? 255 : static_cast<int>(pan);
    mixer->setPan(channel, channelPan);
}

void SoundNode::update(int32_t elapsedMs)
{
    if (!SoundManager::soundAvailable)
        return;
    if (remainingMs > 0) {
        remainingMs -= elapsedMs;
        // A looped sound may outlast its length and is left running. For a one-shot the countdown
        // releases one user, or all of them with forcedStop; the enclosing test keeps this from
        // repeating on later frames.
        if (!looped && remainingMs <= 0 && users > 0)
            stop();
    }
    if (screenPosPanning) {
        // With a window 800 wide and the parent at x 600, the pan is 2 x 600 / 800 - 1 = 0.5.
        // Without a parent x counts as 0, which is hard left; setPan then limits the value to the
        // node's own range.
        const GameWindow* window = GameWindow::instance;
        // The window's width spans the whole stereo field: its left edge hard left,
        // its middle centred, its right edge hard right.
        if (window && window->width > 0)
            setPan(2.0f * (parent ? getGlobalX(parent) : 0.0f) / float(window->width) - 1.0f);
    }
}

} // namespace QZ2
