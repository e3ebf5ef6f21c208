#pragma once
// The game's sound manager on the mixer's null output, with tunes written on the
// spot into a temporary folder (the working folder while the object lives) and
// declared as resources of named sections: streams from one-second Ogg tones,
// sounds from short WAV tones. What is heard is read back from the mixer: the
// level of a stream's channel, and the peak of a block mixed by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/resources/ResourceManagerWin32.h"
#include "framework/resources/ResourceSound.h"
#include "framework/resources/ResourceStream.h"
#include "framework/sound/SoundManager.h"
#include "framework/sound/SoundStream.h"
#include "game/shell/ShellSupport.h"
#include "host/audio/AudioSystem.h"
#include "host/audio/Mixer.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TestEnvironment.h"

namespace shelltest {

class NullOutputMusic {
public:
    explicit NullOutputMusic(QZ2::ResourceManagerWin32& resources)
        : resources_(resources), previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(kv::test::makeTempDir("null_music"));
        kv::audio::selectOutput(kv::audio::Output::Null);
        QZ2::SoundManager::createInstance();
    }
    ~NullOutputMusic()
    {
        if (QZ2::SoundManager::instance)
            QZ2::SoundManager::instance->release();
        kv::audio::selectOutput(kv::audio::Output::Device);
        std::filesystem::current_path(previous_);
    }
    NullOutputMusic(const NullOutputMusic&) = delete;
    NullOutputMusic& operator=(const NullOutputMusic&) = delete;

    // One second of a `hz` tone as the stream `name` of `section`.
    QZ2::SoundStream* addStream(const std::string& section, const std::string& name, double hz)
    {
        const std::string file = fileName(name, ".ogg");
        kv::test::writeBytes(file, kv::test::makeOggVorbis(kv::test::sineWave(hz, kRate, kRate), 1, kRate));
        declare(section, name, "Stream", file);
        return shell::findStream(name, section);
    }
    // The two streams the stories and the ancient map hand the music between.
    QZ2::SoundStream* addMapMusic() { return addStream("music", "MUSIC_MAP_SELECTION", 330); }
    QZ2::SoundStream* addVignetteTune() { return addStream("default", "SOUND_VIGNETTE_GIVE_ARTIFACTS", 550); }
    // `ms` of a `hz` tone as the sound `name` of `section`.
    void addSound(const std::string& section, const std::string& name, double hz, int ms)
    {
        const std::string file = fileName(name, ".wav");
        kv::test::writeBytes(file, kv::test::makeWav(kv::test::sineWave(hz, kRate, kRate * ms / 1000), 1, kRate));
        declare(section, name, "Sound", file);
    }

    // The level the mixer gives the stream's channel, 0..255; -1 when it plays nothing.
    static int level(const QZ2::SoundStream* stream)
    {
        kv::audio::ChannelInfo info;
        kv::audio::Mixer* mixer = kv::audio::mixer();
        if (!stream || !mixer || !mixer->isPlaying(stream->channel) || !mixer->channelInfo(stream->channel, info))
            return -1;
        return info.volume;
    }
    // The loudest sample of 50 ms of output, 0..32767.
    static int peakOfNextBlock()
    {
        std::vector<std::int16_t> block(std::size_t(kRate / 20) * 2);
        kv::audio::mixer()->mix(block.data(), kRate / 20);
        int peak = 0;
        for (const std::int16_t sample : block)
            peak = std::max(peak, std::abs(int(sample)));
        return peak;
    }

private:
    static constexpr int kRate = 44100;

    // Resource files are looked up by lower-case name.
    static std::string fileName(const std::string& name, const char* extension)
    {
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return lower + extension;
    }
    void declare(const std::string& sectionName, const std::string& name, const std::string& kind,
                 const std::string& file)
    {
        QZ2::ResourceSection* section = resources_.getSection(sectionName);
        if (!section) {
            section = new QZ2::ResourceSection(sectionName, false);
            resources_.registerSection(section);
        }
        const QZ2::SmartPtr<QZ2::PropertyNode> node(new QZ2::PropertyNode(name, kind));
        node->add(new QZ2::PropertyValue("file", "", file));
        if (kind == "Stream")
            section->addResource(name, new QZ2::ResourceStream(node.get()));
        else
            section->addResource(name, new QZ2::ResourceSound(node.get()));
    }

    QZ2::ResourceManagerWin32& resources_;
    std::filesystem::path previous_;
};

} // namespace shelltest
