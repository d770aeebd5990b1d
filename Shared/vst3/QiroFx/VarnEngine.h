#pragma once

#include "Engine.h"
#include "Processor.h"
#include "SettingMap.h"

#include <memory>
#include <vector>

namespace qiro
{

// The system's Engine: one effect frame behind a SettingMap that expands the host's few
// parameters into the frame's full settings before every call that needs them.
class VarnEngine final : public Engine
{
public:
    // engine must not be null.
    VarnEngine(SettingMap map, std::unique_ptr<fx::Processor> engine);

    void prepare(double sampleRate, int maxBlockSize, int outputChannels) override;
    void process(juce::AudioBuffer<float>& buffer, const float* params, const HostInfo& host) override;
    double tailSeconds(const float* params) override;
    int latency() override;
    int latencyOf(const float* params) override;
    int idle(const float* params) override;
    void meter(juce::DynamicObject& into) override;
    void watchScreen(bool open) override;
    void setSideChain(const float* left, const float* right) override;
    void receive(const juce::var& msg) override;
    juce::String stateText() override;
    void processMidi(juce::MidiBuffer& midi, int numSamples, const float* params, const HostInfo& host) override;
    void restoreText(const juce::String& text) override;

    fx::Processor& frame() noexcept { return *engine; }

private:
    // The settings for params in a fresh vector, for the calls that are off the audio path.
    std::vector<float> settingsFor(const float* params) const;

    SettingMap map; // read by every thread, never written after construction
    std::unique_ptr<fx::Processor> engine;
    std::vector<float> audioValues; // written only by process (audio thread)
    std::vector<float> idleValues;  // written only by idle (message thread)
};

} // namespace qiro
