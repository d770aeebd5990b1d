#pragma once

#include "HostInfo.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace qiro
{

// What the shell drives. The shell hands over its host parameter values as they are, in
// descriptor order; the engine expands them into its own settings. Threads:
//   audio thread:   process, setSideChain, processMidi
//   message thread: idle, latency, meter, watchScreen, receive, stateText, restoreText
//   any thread:     tailSeconds
//   audio stopped:  prepare, latencyOf
class Engine
{
public:
    virtual ~Engine() = default;

    virtual void prepare(double sampleRate, int maxBlockSize, int outputChannels) = 0;
    virtual void process(juce::AudioBuffer<float>& buffer, const float* params, const HostInfo& host) = 0;
    virtual double tailSeconds(const float* params) = 0;
    virtual int latency() = 0;
    virtual int latencyOf(const float* params) = 0;
    virtual int idle(const float* params) = 0;
    virtual void meter(juce::DynamicObject& into) = 0;
    // An editor that shows the engine's screen data opens (true) or closes (false); each open
    // is matched by one close. The engine keeps that data up to date only while at least one
    // is open, so a closed editor and a renderer do not pay for it. Engines without screen
    // data ignore it.
    virtual void watchScreen(bool /*open*/) {}
    virtual void setSideChain(const float* left, const float* right) = 0;
    virtual void receive(const juce::var& msg) = 0;
    virtual juce::String stateText() = 0;
    virtual void processMidi(juce::MidiBuffer& midi, int numSamples, const float* params, const HostInfo& host) = 0;
    virtual void restoreText(const juce::String& text) = 0;
};

} // namespace qiro
