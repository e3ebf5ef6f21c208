/*
 * Plays small tone files through the sound manager on the mixer's null output and compares the
 * manager's own state with what reached the mixer. A test makes streams, hands them to playStream
 * or crossFadeMusic and moves time on by calling update with milliseconds. A cross-fade holds the
 * new stream as incomingMusic until it takes over as currentMusic and the outgoing one is closed;
 * a closed stream has handle 0 and channel -1. Where the order or number of mixer calls matters,
 * the mixer records them. The closing test builds its own window and manager, so that mute
 * messages travel over the window's bus.
 */
#include "framework/sound/SoundManager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "framework/core/DataFaults.h"
#include "framework/platform/Message.h"
#include "tests/support/DebugCapture.h"
#include "tests/framework/sound/SoundFixture.h"

namespace QZ2::test {
namespace {

class SoundManagerTest : public SoundFixture {
protected:
    // A music whose sync points file holds `items` in its "SyncPoints" vector.
    SmartPtr<SoundStream> withSyncPoints(const std::string& items)
    {
        const auto file = dir / "sync.xml";
        const std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n"
                                "  <Vector id=\"SyncPoints\">\n" +
                                items + "  </Vector>\n</root>\n";
        kv::test::writeBytes(file, std::vector<std::uint8_t>(xml.begin(), xml.end()));
        SmartPtr<SoundStream> stream = music("a.wav");
        // The file is only named here; the tests read it by calling loadSyncPoints.
        stream->syncPointsFile = file.string();
        return stream;
    }
};

constexpr int kLooped = SoundManager::STREAM_LOOPED;

// Mixes some stereo frames, two samples each, and sums their squares. Positive and negative
// samples cannot cancel out that way, so 0 means complete silence.
double mixedEnergy(kv::audio::Mixer* mixer, int frames = 2000)
{
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
    mixer->mix(out.data(), frames);
    double sum = 0;
    for (std::int16_t s : out)
        sum += double(s) * s;
    return sum;
}

// Hands a message straight to the manager, without a window or its bus.
void send(SoundManager* manager, int kind, bool value)
{
    Message message(new BoolMessageData(value), kind);
    manager->handleMessage(&message);
}

TEST_F(SoundManagerTest, SoundVolumeClampsAndSetsTheEffectsMaster)
{
    // The master is the volume times 255 with the fraction cut off: 0.5 gives 127 and 0.25 gives
    // 63. Volumes outside 0 to 1 are clamped before they are stored.
    for (const auto& [asked, stored, master] :
         {std::tuple{0.5f, 0.5f, 127}, {2.0f, 1.0f, 255}, {-1.0f, 0.0f, 0}, {0.25f, 0.25f, 63}}) {
        manager->setSoundVolume(asked);
        EXPECT_EQ(manager->soundVolume, stored);
        EXPECT_EQ(mixer->effectsMasterVolume(), master);
    }
    // The flag is set directly, so nothing has been silenced yet. The 63 below is left over from
    // the loop's last case, while the new 0.8 is stored for later.
    manager->muted = true;
    manager->setSoundVolume(0.8f);
    EXPECT_EQ(manager->soundVolume, 0.8f);
    EXPECT_EQ(mixer->effectsMasterVolume(), 63); // muted: the master is left alone
    manager->setMusicVolume(1.5f);
    EXPECT_EQ(manager->musicVolume, 1.0f);
}

TEST_F(SoundManagerTest, StreamVolumeMultipliesAndIsClampedAtFull)
{
    // A declared volume above 1 must not wrap round into a quiet level.
    for (const auto& [declared, fade, expected] :
         {std::tuple{1.0f, 1.0f, 255}, {0.5f, 1.0f, 127}, {1.1f, 1.0f, 255}, {3.0f, 0.5f, 255}, {2.0f, 0.25f, 127}}) {
        SmartPtr<SoundStream> a = music("a.wav");
        a->volume = declared;
        ASSERT_TRUE(manager->playStream(a, nullptr, kLooped));
        manager->setStreamVolume(a, fade);
        EXPECT_EQ(channelVolume(a), expected) << declared << " x " << fade;
        manager->stopAllMusic();
    }
    SmartPtr<SoundStream> b = music("b.wav");
    ASSERT_TRUE(manager->playStream(b, nullptr, kLooped));
    manager->setMusicVolume(0.5f);
    // The fade itself is clamped to 1 before the music volume of 0.5 is applied, hence 127. An
    // unclamped fade of 2 would give 255.
    manager->setStreamVolume(b, 2.0f);
    EXPECT_EQ(b->fadeVolume, 1.0f);
    EXPECT_EQ(channelVolume(b), 127);
}

TEST_F(SoundManagerTest, MinimisingAndFocusLossMuteUntilRestored)
{
    SmartPtr<Sound> effect = loadedSound();
    effect->play(1, 0, 1, true);
    SmartPtr<SoundStream> a = music("a.wav");
    ASSERT_TRUE(manager->playStream(a, nullptr, kLooped));
    manager->setSoundVolume(0.5f);
    manager->setStreamVolume(a, 0.5f);
    // Shows that something is audible first; otherwise the silence checked below would prove
    // nothing.
    EXPECT_GT(mixedEnergy(mixer), 0.0);

    // Kind 517 silences with true and kind 518 with false, so each round sends the silencing value
    // and then its opposite. The stored volumes are not touched in between, which is how the old
    // levels can return.
    for (const auto& [kind, silentWhen] : {std::pair{517, true}, {518, false}}) {
        send(manager, kind, silentWhen);
        EXPECT_TRUE(manager->inactive);
        EXPECT_EQ(mixer->effectsMasterVolume(), 0);
        EXPECT_EQ(channelVolume(a), 0);
        EXPECT_EQ(mixedEnergy(mixer), 0.0);
        send(manager, kind, !silentWhen);
        EXPECT_FALSE(manager->inactive);
        EXPECT_EQ(mixer->effectsMasterVolume(), 127);
        EXPECT_EQ(channelVolume(a), 127); // the faded level comes back too
        EXPECT_EQ(a->fadeVolume, 0.5f);
    }
    send(manager, 514, true); // other kinds are ignored
    // A known kind without a payload has to be survived and must leave the state as it is.
    Message noPayload(nullptr, 517);
    manager->handleMessage(&noPayload);
    EXPECT_FALSE(manager->inactive);
}

TEST_F(SoundManagerTest, MuteSwitchSilencesThroughApplyVolumes)
{
    SmartPtr<SoundStream> a = music("a.wav");
    ASSERT_TRUE(manager->playStream(a, nullptr, kLooped));
    // Setting the flag changes no level by itself; applyVolumes carries it to the effects master
    // and to the music channel.
    manager->muted = true;
    manager->applyVolumes();
    EXPECT_EQ(mixer->effectsMasterVolume(), 0);
    EXPECT_EQ(channelVolume(a), 0);
    manager->update(16); // a running fade does not bring the music back
    EXPECT_EQ(channelVolume(a), 0);
    manager->muted = false;
    manager->applyVolumes();
    EXPECT_EQ(mixer->effectsMasterVolume(), 255);
    EXPECT_EQ(channelVolume(a), 255);
}

TEST_F(SoundManagerTest, PlayStreamOpensOnFirstUseAndReplacesTheCurrentMusic)
{
    SmartPtr<SoundStream> a = music("a.wav");
    // The points are put in before the first play because they are passed to the mixer when the
    // stream is opened.
    a->syncPoints.pushBack(100);
    a->syncPoints.pushBack(2000);
    // A null stream is refused even when a previous one is given.
    EXPECT_FALSE(manager->playStream(nullptr, a, kLooped));
    ASSERT_TRUE(manager->playStream(a, nullptr, kLooped));
    EXPECT_EQ(manager->currentMusic, a.get());
    EXPECT_NE(a->stream, 0u);
    EXPECT_TRUE(mixer->isPlaying(a->channel));
    const auto points = mixer->syncPoints(a->stream);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].frame, 2000u);

    mixer->startRecording();
    EXPECT_TRUE(manager->playStream(a, a, kLooped)); // the previous one: nothing happens
    EXPECT_TRUE(mixer->takeRecording().empty());

    SmartPtr<SoundStream> b = music("b.wav");
    // Saved beforehand because closing the stream resets its channel to -1.
    const int oldChannel = a->channel;
    ASSERT_TRUE(manager->playStream(b, a, kLooped));
    EXPECT_EQ(manager->currentMusic, b.get());
    EXPECT_EQ(a->stream, 0u);
    EXPECT_EQ(a->channel, -1);
    EXPECT_FALSE(mixer->isPlaying(oldChannel));

    // A stream that cannot be opened still replaces the current music: the call returns false, but
    // b has been closed and the silent stream holds the slot.
    SmartPtr<SoundStream> missing(new SoundStream());
    missing->fileName = (dir / "missing.ogg").string();
    EXPECT_FALSE(manager->playStream(missing, b, kLooped));
    EXPECT_EQ(manager->currentMusic, missing.get()); // current, but silent
    EXPECT_EQ(b->stream, 0u);
}

TEST_F(SoundManagerTest, StopMusicClosesTheCurrentAndStopAllBoth)
{
    EXPECT_FALSE(manager->stopMusic());
    SmartPtr<SoundStream> a = music("a.wav");
    SmartPtr<SoundStream> b = music("b.wav");
    ASSERT_TRUE(manager->playStream(a, nullptr, kLooped));
    EXPECT_TRUE(manager->stopMusic());
    EXPECT_EQ(a->stream, 0u);
    EXPECT_EQ(a->channel, -1);
    EXPECT_FALSE(manager->stopMusic()); // no handle any more

    // A closed stream can be played again; playStream opens it anew.
    ASSERT_TRUE(manager->playStream(a, nullptr, kLooped));
    // Now a is current and b incoming, both with open handles. stopAllMusic has to close the two
    // of them, while stopMusic deals with the current one.
    manager->crossFadeMusic(b, 500, 1.0f, 0);
    ASSERT_NE(b->stream, 0u);
    manager->stopAllMusic();
    EXPECT_EQ(a->stream, 0u);
    EXPECT_EQ(b->stream, 0u);
    EXPECT_EQ(mixer->playingChannelCount(), 0);
}

TEST_F(SoundManagerTest, CrossFadeWaitsOutItsStartDelayThenFadesIn)
{
    SmartPtr<SoundStream> a = music("a.wav");
    SmartPtr<SoundStream> b = music("b.wav");
    ASSERT_TRUE(manager->playStream(a, nullptr, kLooped));
    // The outgoing music gets 1000 ms to fade, b is to reach 0.8, and its fade in waits 2000 ms.
    // Meanwhile b already plays, at level 0.
    manager->crossFadeMusic(b, 1000, 0.8f, 2000);
    EXPECT_TRUE(manager->crossFading);
    EXPECT_EQ(manager->incomingMusic, b.get());
    EXPECT_EQ(manager->currentMusic, a.get());
    ASSERT_TRUE(mixer->isPlaying(b->channel));
    EXPECT_EQ(channelVolume(b), 0);

    mixer->startRecording();
    // After 1000 ms a is silent, and another 999 leave 2000 - 1999 = 1 ms of delay. No rewind may
    // have been recorded up to here.
    manager->update(1000);
    EXPECT_EQ(a->fadeVolume, 0.0f);
    EXPECT_EQ(b->fadeVolume, 0.0f);
    manager->update(999);
    EXPECT_EQ(manager->startDelay, 1);
    EXPECT_EQ(channelVolume(b), 0);
    const auto waiting = mixer->takeRecording();
    EXPECT_EQ(std::count(waiting.begin(), waiting.end(), "stream position 0"), 0);

    manager->update(2); // the delay drops below 0: the music starts over
    // The delay is held at 0 rather than going to -1. The frame that ends it rewinds b but does
    // not yet raise its level.
    EXPECT_EQ(manager->startDelay, 0);
    EXPECT_EQ(b->fadeVolume, 0.0f);
    const auto started = mixer->takeRecording();
    EXPECT_EQ(std::count(started.begin(), started.end(), "stream position 0"), 1);
    EXPECT_EQ(mixer->streamPosition(b->stream), 0u);

    manager->update(50); // fades in over 100 ms
    // Half of the 100 ms gives half of 0.8. The channel's level is worked out from the stored
    // float, since rounding could put a literal one step off.
    EXPECT_NEAR(b->fadeVolume, 0.4f, 1e-5);
    EXPECT_EQ(channelVolume(b), static_cast<int>(b->fadeVolume * 255.0f));
    EXPECT_TRUE(manager->crossFading);
    // Now 110 ms have passed, more than the fade needs, so the level has to stop at 0.8 instead of
    // overshooting. Reaching it makes b current and closes a.
    manager->update(60);
    EXPECT_EQ(b->fadeVolume, 0.8f); // exactly at the target
    EXPECT_FALSE(manager->crossFading);
    EXPECT_EQ(manager->currentMusic, b.get());
    EXPECT_EQ(a->stream, 0u);
    EXPECT_TRUE(mixer->isPlaying(b->channel));
}

TEST_F(SoundManagerTest, ADelayEndingExactlyOnAFrameAlsoStartsTheMusicOver)
{
    SmartPtr<SoundStream> a = music("a.wav");
    SmartPtr<SoundStream> b = music("b.wav");
    ASSERT_TRUE(manager->playStream(a, nullptr, kLooped));
    manager->crossFadeMusic(b, 1000, 1.0f, 200);
    mixer->startRecording();
    // The delay goes 200, 100, 0 and never below zero, so a rewind tied to a negative delay would
    // be missed here.
    manager->update(100);
    manager->update(100);
    EXPECT_EQ(manager->startDelay, 0);
    const auto calls = mixer->takeRecording();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "stream position 0"), 1);
    EXPECT_EQ(b->fadeVolume, 0.0f);
}

TEST_F(SoundManagerTest, CrossFadeToTheCurrentMusicOnlyFadesIt)
{
    SmartPtr<SoundStream> a = music("a.wav");
    // Another object with the same file name: the manager recognises the current music by its
    // file, not by its pointer. It opens nothing and moves the fade target of a to 0.3.
    SmartPtr<SoundStream> same(new SoundStream());
    same->fileName = a->fileName;
    ASSERT_TRUE(manager->playStream(a, nullptr, kLooped));
    const int channel = a->channel;
    mixer->startRecording();
    manager->crossFadeMusic(same, 500, 0.3f, 100);
    const auto calls = mixer->takeRecording();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "open stream"), 0);
    EXPECT_FALSE(manager->crossFading);
    EXPECT_EQ(manager->currentMusic, a.get());
    EXPECT_EQ(same->stream, 0u);
    EXPECT_EQ(a->channel, channel);
    EXPECT_EQ(a->fadeTarget, 0.3f);
    manager->update(1000);
    EXPECT_EQ(a->fadeVolume, 0.3f);
}

TEST_F(SoundManagerTest, CrossFadeStartedDuringAnotherKeepsTheNewMusicPlaying)
{
    SmartPtr<SoundStream> a = music("a.wav");
    SmartPtr<SoundStream> b = music("b.wav");
    ASSERT_TRUE(manager->playStream(a, nullptr, kLooped));
    manager->crossFadeMusic(b, 500, 1.0f, 0);
    manager->update(100);
    // Asked again before the first has finished: the first ends at once.
    manager->crossFadeMusic(b, 500, 1.0f, 0);
    // Ending the first cross-fade makes b current, so the second request is for the music already
    // playing and merely fades it.
    EXPECT_FALSE(manager->crossFading);
    EXPECT_EQ(manager->incomingMusic, nullptr);
    EXPECT_EQ(manager->currentMusic, b.get());
    EXPECT_EQ(a->stream, 0u);
    // These 2000 ms outlast both fades, so a leftover from the first cross-fade would have closed
    // b by now.
    for (int i = 0; i < 20; ++i)
        manager->update(100);
    EXPECT_NE(b->stream, 0u);
    EXPECT_TRUE(mixer->isPlaying(b->channel));
    EXPECT_EQ(b->fadeVolume, 1.0f);

    SmartPtr<SoundStream> c = music("c.wav");
    SmartPtr<SoundStream> d = music("d.wav");
    manager->crossFadeMusic(c, 500, 1.0f, 0);
    manager->crossFadeMusic(d, 500, 1.0f, 0); // c takes over, then fades out for d
    EXPECT_TRUE(manager->crossFading);
    EXPECT_EQ(manager->currentMusic, c.get());
    EXPECT_EQ(manager->incomingMusic, d.get());
    // The forced takeover by c closes b straight away instead of leaving it to finish its fade.
    EXPECT_EQ(b->stream, 0u);
    for (int i = 0; i < 10; ++i)
        manager->update(100);
    EXPECT_EQ(manager->currentMusic, d.get());
    EXPECT_TRUE(mixer->isPlaying(d->channel));
    EXPECT_EQ(c->stream, 0u);
}

TEST_F(SoundManagerTest, FadesStopExactlyAtTheirTarget)
{
    SmartPtr<SoundStream> a = music("a.wav");
    ASSERT_TRUE(manager->playStream(a, nullptr, kLooped));
    // The speed is the distance divided by the duration in milliseconds: 0.5 over 100 ms is 0.005
    // per ms, and 0.8 over 10 ms is 0.08. A duration of 0 counts as 1 ms, which avoids a division
    // by zero.
    for (const auto& [from, to, duration] : {std::tuple{0.2f, 0.7f, 100}, {0.9f, 0.1f, 10}, {0.0f, 1.0f, 0}}) {
        manager->setFade(a, from, to, duration);
        EXPECT_FLOAT_EQ(a->fadeSpeed, std::abs(to - from) / float(std::max(duration, 1)));
        // A step of 1000 ms overshoots all three fades, one of them downwards. The level must land
        // on the target, and the next update must not move it.
        manager->update(1000);
        EXPECT_EQ(a->fadeVolume, to);
        EXPECT_EQ(channelVolume(a), static_cast<int>(to * 255.0f));
        manager->update(16);
        EXPECT_EQ(a->fadeVolume, to);
    }
}

TEST_F(SoundManagerTest, PlayMusicResumeMusicAndFadeMusicTo)
{
    SmartPtr<SoundStream> a = music("a.wav");
    SmartPtr<SoundStream> b = music("b.wav");
    manager->playMusic(a);
    EXPECT_EQ(manager->currentMusic, a.get());
    ASSERT_TRUE(mixer->isPlaying(a->channel));

    // Set by hand as a marker: a call that really starts music resets it to 0, so a 1 that
    // survives shows that nothing was done.
    manager->fadePending = 1;
    manager->playMusic(a); // already current: nothing at all
    EXPECT_EQ(manager->fadePending, 1);
    manager->playMusic(b);
    EXPECT_EQ(manager->fadePending, 0);
    EXPECT_EQ(manager->currentMusic, b.get());
    EXPECT_EQ(a->stream, 0u);

    manager->crossFadeMusic(a, 500, 1.0f, 0);
    // The incoming music starts at level 0, so the way to target 0 is nothing and the speed is 0.
    // fadeMusicTo takes 200 ms.
    manager->fadeMusicTo(0.0f); // during a cross-fade: the incoming music
    EXPECT_EQ(a->fadeTarget, 0.0f);
    EXPECT_FLOAT_EQ(a->fadeSpeed, 0.0f / 200.0f);

    manager->fadePending = 1;
    // The cross-fade is settled in favour of the current music b, and the incoming a is closed.
    // This differs from a second crossFadeMusic, which lets the incoming music take over.
    manager->resumeMusic(); // ends the cross-fade and plays the current music again
    EXPECT_FALSE(manager->crossFading);
    EXPECT_EQ(manager->fadePending, 0);
    EXPECT_EQ(manager->currentMusic, b.get());
    EXPECT_TRUE(mixer->isPlaying(b->channel));
    EXPECT_EQ(a->stream, 0u);

    b->fadeVolume = 0.6f;
    manager->fadeMusicTo(1.0f);
    EXPECT_EQ(b->fadeTarget, 1.0f);
    // From 0.6 to 1.0 in 200 ms is 0.002 per ms. The 250 ms below would add 0.5, so the level
    // stops at 1.0.
    EXPECT_FLOAT_EQ(b->fadeSpeed, 0.4f / 200.0f);
    manager->update(250);
    EXPECT_EQ(b->fadeVolume, 1.0f);

    const int channel = b->channel;
    manager->playMusic(nullptr); // no stream: the current one again
    EXPECT_EQ(b->channel, channel);
    EXPECT_TRUE(mixer->isPlaying(channel));
}

TEST_F(SoundManagerTest, StopChannelStopsOneEffect)
{
    SmartPtr<Sound> laugh = loadedSound();
    const int channel = laugh->play(1, 0, 1, true);
    ASSERT_GT(channel, 0);
    // True is returned for a channel that was playing; a second stop finds nothing there and
    // returns false.
    EXPECT_TRUE(SoundManager::stopChannel(channel));
    EXPECT_FALSE(mixer->isPlaying(channel));
    EXPECT_FALSE(SoundManager::stopChannel(channel));
}

TEST_F(SoundManagerTest, StreamGoingAwayLeavesTheMusicSlots)
{
    SmartPtr<SoundStream> a = music("a.wav");
    SmartPtr<SoundStream> b = music("b.wav");
    ASSERT_TRUE(manager->playStream(a, nullptr, kLooped));
    manager->crossFadeMusic(b, 500, 1.0f, 0);
    // These are the last references. The manager's slots do not keep a stream alive, so a stream
    // that goes away has to clear its slot, or the update below would work on freed memory.
    a.reset();
    b.reset();
    EXPECT_EQ(manager->currentMusic, nullptr);
    EXPECT_EQ(manager->incomingMusic, nullptr);
    manager->update(100);
    EXPECT_EQ(mixer->playingChannelCount(), 0);
}

// The incoming music takes over when the outgoing stream is gone mid-fade, when
// there was none, and when the fade was asked to reach more than full level.
TEST_F(SoundManagerTest, CrossFadeEndsWithoutAnOutgoingStreamAndAtAnyTarget)
{
    // The flags say whether music is playing when the cross-fade starts and whether that stream is
    // destroyed after the first 100 ms.
    struct Case {
        const char* name;
        bool withOutgoing;
        bool destroyOutgoing;
        float volume;
    };
    for (const Case& c : {Case{"outgoing destroyed", true, true, 1.0f}, Case{"no current music", false, false, 1.0f},
                          Case{"target above full", true, false, 3.0f}}) {
        SCOPED_TRACE(c.name);
        SmartPtr<SoundStream> a = music("a.wav");
        SmartPtr<SoundStream> b = music("b.wav");
        if (c.withOutgoing) {
            ASSERT_TRUE(manager->playStream(a, nullptr, kLooped));
        }
        manager->crossFadeMusic(b, 500, c.volume, 0);
        manager->update(100);
        if (c.destroyOutgoing)
            a.reset();
        // Ten seconds of updates, far more than the fades take, in a fixed number of steps so that
        // a cross-fade that never ends fails the test instead of hanging it.
        for (int frame = 0; frame < 100; ++frame)
            manager->update(100);
        EXPECT_FALSE(manager->crossFading);
        EXPECT_EQ(manager->currentMusic, b.get());
        // The pointer is empty in the case that destroyed the outgoing stream.
        if (a) {
            EXPECT_EQ(a->stream, 0u); // the outgoing music was closed
        }
        // A target of 3.0 has to be cut to 1.0. Levels stop at 1.0, so a fade aiming higher would
        // never arrive and the cross-fade would never end.
        EXPECT_FLOAT_EQ(b->fadeVolume, std::min(c.volume, 1.0f));
        // Leaves the mixer empty for the next case.
        EXPECT_TRUE(manager->stopMusic());
        EXPECT_EQ(mixer->playingChannelCount(), 0);
    }
}

TEST_F(SoundManagerTest, SyncPointsComeFromTheNodesOfTheirVector)
{
    // Two of the four nodes count: the second has no value and the third is of another type. The
    // hexadecimal 0x800 is read as 2048.
    SmartPtr<SoundStream> a = withSyncPoints("    <SyncPoint value=\"1000\"/>\n"
                                                    "    <SyncPoint other=\"5\"/>\n"
                                                    "    <Integer value=\"7\"/>\n"
                                                    "    <SyncPoint value=\"0x800\"/>\n");
    EXPECT_TRUE(SoundManager::loadSyncPoints(a));
    ASSERT_EQ(a->syncPoints.count, 2);
    EXPECT_EQ(a->syncPoints.items[0], 1000u);
    EXPECT_EQ(a->syncPoints.items[1], 2048u);

    SmartPtr<SoundStream> b = music("b.wav");
    b->syncPointsFile = (dir / "missing.xml").string();
    // A missing file still returns true and leaves the list empty, so the result does not tell
    // whether points were found.
    EXPECT_TRUE(SoundManager::loadSyncPoints(b));
    EXPECT_EQ(b->syncPoints.count, 0);
}

// A position before the start of the music is no position: it is refused, and the
// warning names the file, the key and the value.
TEST_F(SoundManagerTest, ANegativeSyncPointIsRefusedByName)
{
    // 0xFFFFFFFF is refused like -5, being -1 as a signed 32-bit number. The valid points around
    // the two are kept in order.
    SmartPtr<SoundStream> stream = withSyncPoints("    <SyncPoint value=\"100\"/>\n"
                                                         "    <SyncPoint value=\"-5\"/>\n"
                                                         "    <SyncPoint value=\"0xFFFFFFFF\"/>\n"
                                                         "    <SyncPoint value=\"200\"/>\n");
    kv::test::DebugCapture debug;
    EXPECT_TRUE(SoundManager::loadSyncPoints(stream));
    debug.end();
    ASSERT_EQ(stream->syncPoints.count, 2);
    EXPECT_EQ(stream->syncPoints.items[0], 100u);
    EXPECT_EQ(stream->syncPoints.items[1], 200u);
    // The warning has to quote the value as the file writes it, so that the entry can be found by
    // searching for it.
    for (const char* value : {"value=\"-5\"", "value=\"0xFFFFFFFF\""}) {
        EXPECT_TRUE(debug.said({value, stream->syncPointsFile})) << debug.text();
    }
}

// A tune whose file was missing when its resource loaded is a stream without a file;
// the resource has told it already, so playing it (a world's day starting its music)
// tells nothing more, least of all a damaged file without a name.
TEST_F(SoundManagerTest, ATuneWithoutItsFileIsNotToldAgainWhenItPlays)
{
    // Cleared at both ends, so the test neither starts with faults noted earlier nor leaves its
    // own behind.
    DataFaults::clear();
    kv::test::DebugCapture debug;
    SmartPtr<SoundStream> missing(new SoundStream());
    EXPECT_FALSE(manager->playStream(missing, nullptr, kLooped));
    // The cross-fade is a second way to the same stream and has to stay just as quiet as
    // playStream.
    manager->crossFadeMusic(missing, 1000, 0.7f, 0);
    debug.end();
    EXPECT_EQ(debug.text().find("data file"), std::string::npos) << debug.text();
    EXPECT_EQ(missing->stream, 0u);
    DataFaults::clear();
}

TEST(SoundManagerOnTheBus, WindowMessagesMuteAndRestore)
{
    SmartPtr<TestWindow> window(new TestWindow());
    // The window becomes the instance before the manager is created, so that the manager can join
    // its bus.
    GameWindow::instance = window;
    kv::audio::selectOutput(kv::audio::Output::Null);
    SoundManager::createInstance();
    SoundManager* manager = SoundManager::instance;
    ASSERT_TRUE(SoundManager::soundAvailable);
    kv::audio::Mixer* mixer = kv::audio::mixer();
    // 0.6 x 255 is 153, the level that has to come back after each silence.
    manager->setSoundVolume(0.6f);

    window->setMinimised(true);
    EXPECT_TRUE(manager->inactive);
    EXPECT_EQ(mixer->effectsMasterVolume(), 0);
    window->setMinimised(false);
    EXPECT_EQ(mixer->effectsMasterVolume(), 153);
    // Losing focus silences on its own, with the window no longer minimised.
    window->setActive(false);
    EXPECT_EQ(mixer->effectsMasterVolume(), 0);
    window->setActive(true);
    EXPECT_FALSE(manager->inactive);
    EXPECT_EQ(mixer->effectsMasterVolume(), 153);

    manager->release(); // leaves the bus
    // Sent when the manager is gone: had it stayed on the bus, this message would reach a released
    // object.
    window->setMinimised(true);
    GameWindow::instance = nullptr;
    kv::audio::selectOutput(kv::audio::Output::Device);
}

} // namespace
} // namespace QZ2::test
