#pragma once

#include "EngineDriver.h"

#include "denoise/engine/ProfileLevels.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace denoise::test
{

// What the page would be sent: the frame's meter record with the engine's screen data.
inline juce::var meterOf(Engine& engine)
{
    juce::DynamicObject::Ptr record = new juce::DynamicObject();
    engine.meter(*record);
    return juce::var(record.get());
}

// The record's "post" list (empty when it has none).
inline juce::Array<juce::var> postsOf(const juce::var& record)
{
    if (const auto* list = record["post"].getArray())
        return *list;
    return {};
}

inline std::vector<float> floatsOf(const juce::var& list)
{
    std::vector<float> out;
    if (const auto* a = list.getArray())
        for (const auto& v : *a)
            out.push_back(static_cast<float>(static_cast<double>(v)));
    return out;
}

inline juce::var typeMessage(const char* type)
{
    juce::DynamicObject::Ptr o = new juce::DynamicObject();
    o->setProperty("type", type);
    return juce::var(o.get());
}

inline juce::var profileMessage(const std::vector<float>& db, const juce::var& fs)
{
    juce::Array<juce::var> list;
    for (float v : db)
        list.add(static_cast<double>(v));
    juce::DynamicObject::Ptr o = new juce::DynamicObject();
    o->setProperty("type", "profile");
    o->setProperty("fs", fs);
    o->setProperty("db", list);
    return juce::var(o.get());
}

inline std::vector<float> flatProfile(float level)
{
    return std::vector<float>(profile::PROFN, level);
}

// The level white noise of this RMS in each channel reads on the engine's power scale (both
// channels summed, over the sine window's energy N / 2, bins k and N - k together, divided by
// 2N): rms^2 per bin, whatever the window size.
inline double whiteNoiseLevelDb(double rmsPerChannel)
{
    return 10.0 * std::log10(rmsPerChannel * rmsPerChannel);
}

inline Stereo concat(const Stereo& a, const Stereo& b)
{
    Stereo s = a;
    s.L.insert(s.L.end(), b.L.begin(), b.L.end());
    s.R.insert(s.R.end(), b.R.begin(), b.R.end());
    return s;
}

} // namespace denoise::test
