#pragma once

#include "Shared/vst3/QiroFx/Processor.h"
#include "denoise/engine/Settings.h"

#include <array>
#include <functional>
#include <vector>

namespace qiro::fx::test
{

// The frame's tests run with the denoiser's layout of settings, read from its table.
inline constexpr int NUM_SETTINGS = denoise::NUM_SETTINGS;
inline constexpr int MIX = denoise::MIX, OUT = denoise::OUT, BYPASS = denoise::BYPASS;

using Settings = std::array<float, NUM_SETTINGS>;

inline Settings settings(float mix = 100.0f, float outDb = 0.0f, float bypass = 0.0f)
{
    Settings s {};
    s[MIX] = mix;
    s[OUT] = outDb;
    s[BYPASS] = bypass;
    return s;
}

// A frame engine with that layout unless a test gives one of its own.
class TableEngine : public Processor
{
public:
    TableEngine() : Processor(NUM_SETTINGS, MIX, OUT, BYPASS) {}
    TableEngine(int numSettings_, int mixIndex_, int outIndex_, int bypassIndex_)
        : Processor(numSettings_, mixIndex_, outIndex_, bypassIndex_)
    {
    }
};

// An engine whose behaviour the test sets and whose hook calls it records. Single-threaded use
// unless a test says otherwise.
class FakeEngine : public TableEngine
{
public:
    using TableEngine::TableEngine;

    // What the engine does.
    int latencyValue = 0;
    std::function<void(FakeEngine&, double* L, double* R, int n)> onRun;

    // What the frame did to it.
    int starts = 0, resets = 0, changes = 0;
    std::vector<int> runSizes;
    std::vector<double> runPpq;
    std::vector<float> changedWith;  // the settings values seen by the last changed()
    std::vector<double> dryLeftSeen; // dryL of every run, in order
    std::vector<bool> rightWasCopy;  // per run: R equal to L on entry
    struct Render
    {
        const float* left;
        const float* right;
        int n;
    };
    std::vector<Render> renders;
    std::vector<std::pair<juce::String, juce::var>> switches;
    std::vector<juce::var> messages;

    // The frame's protected state, for the tests to look at.
    int32_t delayNow() const { return lat; }
    const HostInfo& hostNow() const { return host; }
    double sampleRate() const { return fs; }
    bool sideNow() const { return hasSide; }
    const double* sideLeft() const { return sideL; }
    const double* sideRight() const { return sideR; }
    void forceMix(double percent) { mixOverride = percent; }
    const float* values() const { return p; }

protected:
    void start() override { ++starts; }
    void reset() override { ++resets; }
    int latencyFor() override { return latencyValue; }
    void changed() override
    {
        ++changes;
        changedWith.assign(p, p + numSettings);
    }
    void run(double* L, double* R, int n) override
    {
        runSizes.push_back(n);
        runPpq.push_back(host.ppq);
        dryLeftSeen.insert(dryLeftSeen.end(), dryL, dryL + n);
        rightWasCopy.push_back(std::equal(L, L + n, R));
        if (onRun)
            onRun(*this, L, R, n);
    }
    void rendered(const float* left, const float* right, int n) override { renders.push_back({ left, right, n }); }
    void setSwitch(const juce::String& key, const juce::var& value) override { switches.emplace_back(key, value); }
    void message(const juce::var& msg) override { messages.push_back(msg); }
};

// Feeds `in` (one vector per channel) through the engine in blocks of `block` samples and
// returns the output.
inline std::vector<std::vector<float>> processInBlocks(Processor& engine, const std::vector<std::vector<float>>& in,
                                                       int block, const Settings& s, HostInfo host = {})
{
    const int channels = static_cast<int>(in.size());
    const int total = static_cast<int>(in[0].size());
    std::vector<std::vector<float>> out(in.size(), std::vector<float>(static_cast<size_t>(total)));
    for (int off = 0; off < total; off += block)
    {
        const int n = std::min(block, total - off);
        juce::AudioBuffer<float> buffer(channels, n);
        for (int c = 0; c < channels; ++c)
            buffer.copyFrom(c, 0, in[static_cast<size_t>(c)].data() + off, n);
        engine.process(buffer, s.data(), host);
        for (int c = 0; c < channels; ++c)
            std::copy_n(buffer.getReadPointer(c), n, out[static_cast<size_t>(c)].begin() + off);
    }
    return out;
}

} // namespace qiro::fx::test
