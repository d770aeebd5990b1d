#pragma once

// Helpers for the programs that drive the whole product through its processor: parameters set
// the way a host sets them, engine messages as the page sends them, noise profiles, test
// material and a play head.
#include "Shared/vst3/QiroShell/ShellProcessor.h"
#include "denoise/engine/Settings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace rig
{

inline constexpr int PROFILE_POINTS = 2049;

// Sets a host parameter in its own unit, with host notification, as automation does.
inline void setParam(qiro::ShellProcessor& processor, const char* id, float plain)
{
    if (auto* param = processor.parameterTree.getParameter(id))
        param->setValueNotifyingHost(param->convertTo0to1(plain));
}

// A value of a setting's range at share u (0..1) of the way up, for random automation.
inline float within(denoise::Setting setting, float u)
{
    const auto& s = denoise::SETTINGS[setting];
    return s.min + (s.max - s.min) * u;
}

inline float getParam(qiro::ShellProcessor& processor, const char* id)
{
    auto* param = processor.parameterTree.getParameter(id);
    return param != nullptr ? param->convertFrom0to1(param->getValue()) : 0.0f;
}

// An engine message from its JSON text, as the editor hands page messages on.
inline void send(qiro::Engine& engine, const char* json)
{
    engine.receive(juce::JSON::parse(juce::String(json)));
}

inline void setSwitch(qiro::Engine& engine, const char* key, bool on)
{
    auto* msg = new juce::DynamicObject();
    msg->setProperty("type", "set");
    msg->setProperty("k", key);
    msg->setProperty("v", on);
    engine.receive(juce::var(msg));
}

// A profile text in the engine's saved form: the word, fs and the levels, two decimals each.
inline juce::String profileText(double fs, const std::function<float(int)>& levelAt)
{
    std::string text = "qiroprof1";
    char field[64];
    std::snprintf(field, sizeof field, " %.2f", fs);
    text += field;
    for (int i = 0; i < PROFILE_POINTS; ++i)
    {
        std::snprintf(field, sizeof field, " %.2f", (double) levelAt(i));
        text += field;
    }
    return juce::String(text);
}

// A profile message as the page sends one back.
inline juce::var profileMessage(double fs, const std::function<float(int)>& levelAt)
{
    juce::Array<juce::var> db;
    for (int i = 0; i < PROFILE_POINTS; ++i)
        db.add((double) levelAt(i));
    auto* msg = new juce::DynamicObject();
    msg->setProperty("type", "profile");
    msg->setProperty("fs", fs);
    msg->setProperty("db", db);
    return juce::var(msg);
}

// A falling noise floor, the shape of a tape or amplifier hiss.
inline float hissLevel(int i)
{
    return -70.0f - 20.0f * (float) i / (float) PROFILE_POINTS;
}

// A play head that reports a running transport at a steady tempo.
class RunningPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm(97.0);
        info.setIsPlaying(true);
        info.setPpqPosition(ppq);
        info.setTimeSignature(TimeSignature { 7, 8 });
        return info;
    }

    double ppq = 0.0; // advanced by the test between blocks
};

// Random test material, one kind per stretch: noise, tones, silence and bursts.
class Material
{
public:
    enum Kind
    {
        Noise,
        Tone,
        Silence,
        Burst,
        KINDS
    };

    explicit Material(juce::int64 seed) : random(seed) {}

    void choose(int kind)
    {
        current = kind;
        level = 0.02f + 0.6f * random.nextFloat();
        step = 2.0 * juce::MathConstants<double>::pi * (40.0 + 8000.0 * random.nextDouble()) / 48000.0;
    }
    void chooseAny() { choose(random.nextInt(KINDS)); }

    // Fills the first n samples of every channel.
    void fill(juce::AudioBuffer<float>& buffer, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            const float s = next();
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.setSample(c, i, c == 0 ? s : 0.7f * s + 0.1f * level * (random.nextFloat() - 0.5f));
        }
    }

    juce::Random random;

private:
    float next()
    {
        switch (current)
        {
            case Noise: return level * (2.0f * random.nextFloat() - 1.0f);
            case Tone: phase += step; return level * (float) std::sin(phase);
            case Silence: return 0.0f;
            default:
                if (random.nextInt(2000) == 0)
                    burst = 400;
                return burst-- > 0 ? 0.9f * (2.0f * random.nextFloat() - 1.0f) : 0.01f * (random.nextFloat() - 0.5f);
        }
    }

    int current = Noise;
    float level = 0.1f;
    double phase = 0.0, step = 0.01;
    int burst = 0;
};

} // namespace rig
