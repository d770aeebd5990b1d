/*
 * Gives the shell's tests a processor whose engine is a recorder under their control. A test sets
 * the answers in EngineLog, drives the processor, then reads from the same log what the engine was
 * handed. The log is shared by pointer because the processor creates and owns the engine, which
 * the test has no direct access to. Shell ties log, descriptor and processor together.
 */
#pragma once

#include "Shared/vst3/QiroShell/ShellProcessor.h"
#include "denoise/engine/Settings.h"

#include <functional>
#include <memory>
#include <vector>

namespace shelltest
{

// What a test engine was asked and what it answers; shared between the test and the engine the
// processor owns.
struct EngineLog
{
    // Answers latency(), while latencyOfResult answers latencyOf() for given parameters; two
    // fields let a test tell which one was used.
    int latencyNow = 0;
    int latencyOfResult = 0;
    double tail = 0.0;
    juce::String text;
    // Stands in for signal processing and may rewrite the buffer in place. Left empty, the engine
    // passes its input through.
    std::function<void(juce::AudioBuffer<float>&)> onProcess;

    int prepareCalls = 0;
    int processCalls = 0;
    int idleCalls = 0;
    int restoreCalls = 0;
    int midiCalls = 0;
    // Number of process() calls at the time of the latest MIDI call: 0 means MIDI came before any
    // audio, -1 that no MIDI call happened.
    int processCallsAtMidi = -1;
    std::vector<float> sideLeft, sideRight;
    // Starts at -1 because 0 is a real answer: a MIDI effect is prepared with no channels.
    int preparedChannels = -1;
    int processedChannels = 0;
    juce::String restored;
    qiro::HostInfo lastHost;
    std::vector<float> lastParams;
};

class FakeEngine final : public qiro::Engine
{
public:
    explicit FakeEngine(std::shared_ptr<EngineLog> l) : log(std::move(l)) {}

    void prepare(double, int, int outputChannels) override
    {
        ++log->prepareCalls;
        log->preparedChannels = outputChannels;
    }
    void process(juce::AudioBuffer<float>& buffer, const float* params, const qiro::HostInfo& host) override
    {
        ++log->processCalls;
        log->processedChannels = buffer.getNumChannels();
        log->lastHost = host;
        // Reads exactly three values, so a descriptor used with this engine needs at least three
        // parameters.
        log->lastParams.assign(params, params + 3);
        // Emptied on every block, so samples from an earlier block can't pass for a side chain in
        // this one.
        log->sideLeft.clear();
        log->sideRight.clear();
        if (sideLeft != nullptr && sideRight != nullptr)
        {
            log->sideLeft.assign(sideLeft, sideLeft + buffer.getNumSamples());
            log->sideRight.assign(sideRight, sideRight + buffer.getNumSamples());
        }
        // Runs after the recording, so the log holds what the processor handed over, whatever the
        // callback does to the buffer.
        if (log->onProcess)
            log->onProcess(buffer);
    }
    double tailSeconds(const float*) override { return log->tail; }
    int latency() override { return log->latencyNow; }
    int latencyOf(const float*) override { return log->latencyOfResult; }
    int idle(const float*) override { return ++log->idleCalls; }
    void meter(juce::DynamicObject&) override {}
    // Keeps the pointers without copying, so the samples must stay valid until process() has read
    // them.
    void setSideChain(const float* left, const float* right) override
    {
        sideLeft = left;
        sideRight = right;
    }
    void receive(const juce::var&) override {}
    juce::String stateText() override { return log->text; }
    void processMidi(juce::MidiBuffer&, int, const float*, const qiro::HostInfo&) override
    {
        ++log->midiCalls;
        log->processCallsAtMidi = log->processCalls;
    }
    void restoreText(const juce::String& t) override
    {
        ++log->restoreCalls;
        log->restored = t;
    }

private:
    std::shared_ptr<EngineLog> log;
    const float* sideLeft = nullptr;
    const float* sideRight = nullptr;
};

// A host parameter made from one of the denoiser's settings (its table) under a host name.
inline qiro::ParamSpec hostParam(denoise::Setting setting, const char* name)
{
    auto spec = qiro::specOf(denoise::SETTINGS[setting]);
    spec.name = name;
    return spec;
}

// The product's three host parameters on a test engine.
inline qiro::PluginDescriptor testDescriptor(std::shared_ptr<EngineLog> log, bool engineBypass)
{
    qiro::PluginDescriptor d;
    // The order is part of the contract: indexOf("threshold") is 1 and lastParams lists the values
    // in this order.
    d.params = { hostParam(denoise::REDUCTION, "Reduction"), hostParam(denoise::THRESHOLD, "Sensitivity"),
                 hostParam(denoise::BYPASS, "Bypass") };
    d.engineBypass = engineBypass;
    // The lambda holds its own share of the log, so the log lives as long as the factory or an
    // engine does.
    d.createEngine = [log] { return std::make_unique<FakeEngine>(log); };
    return d;
}

struct Shell
{
    explicit Shell(bool engineBypass = true,
                   std::function<void(qiro::PluginDescriptor&)> adjust = nullptr)
        : log(std::make_shared<EngineLog>()),
          processor([l = log, engineBypass, adjust] {
              auto d = testDescriptor(l, engineBypass);
              if (adjust)
                  adjust(d);
              return d;
          })
    {
    }

    // Takes the value in the parameter's own units and converts it to the host's 0 to 1. The id
    // must exist, as the pointer is used unchecked.
    void set(const char* id, float plainValue)
    {
        auto* param = processor.parameterTree.getParameter(id);
        param->setValueNotifyingHost(param->convertTo0to1(plainValue));
    }

    float get(const char* id) { return processor.parameterTree.getRawParameterValue(id)->load(); }

    // Must stay declared before processor: members are built in declaration order and the
    // processor's factory copies this pointer. Destruction runs the other way, processor first.
    std::shared_ptr<EngineLog> log;
    qiro::ShellProcessor processor;
};

} // namespace shelltest
