#pragma once

#include "Shared/vst3/QiroShell/ShellProcessor.h"

#include <functional>
#include <memory>
#include <vector>

namespace shelltest
{

// What a test engine was asked and what it answers; shared between the test and the engine the
// processor owns.
struct EngineLog
{
    int latencyNow = 0;
    int latencyOfResult = 0;
    double tail = 0.0;
    juce::String text;
    std::function<void(juce::AudioBuffer<float>&)> onProcess;

    int prepareCalls = 0;
    int processCalls = 0;
    int idleCalls = 0;
    int restoreCalls = 0;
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
        log->lastParams.assign(params, params + 3);
        if (log->onProcess)
            log->onProcess(buffer);
    }
    double tailSeconds(const float*) override { return log->tail; }
    int latency() override { return log->latencyNow; }
    int latencyOf(const float*) override { return log->latencyOfResult; }
    int idle(const float*) override { return ++log->idleCalls; }
    void meter(juce::DynamicObject&) override {}
    void setSideChain(const float*, const float*) override {}
    void receive(const juce::var&) override {}
    juce::String stateText() override { return log->text; }
    void processMidi(juce::MidiBuffer&, int, const float*, const qiro::HostInfo&) override {}
    void restoreText(const juce::String& t) override
    {
        ++log->restoreCalls;
        log->restored = t;
    }

private:
    std::shared_ptr<EngineLog> log;
};

// The product's three host parameters on a test engine.
inline qiro::PluginDescriptor testDescriptor(std::shared_ptr<EngineLog> log, bool engineBypass)
{
    qiro::PluginDescriptor d;
    d.params = { qiro::floatSpec("reduction", "Reduction", 0.0f, 40.0f, 12.0f, "dB", qiro::ParamStyle::Level),
                 qiro::floatSpec("threshold", "Sensitivity", -12.0f, 18.0f, 4.0f, "dB", qiro::ParamStyle::Level),
                 qiro::boolSpec("bypass", "Bypass") };
    d.engineBypass = engineBypass;
    d.createEngine = [log] { return std::make_unique<FakeEngine>(log); };
    return d;
}

struct Shell
{
    explicit Shell(bool engineBypass = true)
        : log(std::make_shared<EngineLog>()),
          processor([l = log, engineBypass] { return testDescriptor(l, engineBypass); })
    {
    }

    void set(const char* id, float plainValue)
    {
        auto* param = processor.parameterTree.getParameter(id);
        param->setValueNotifyingHost(param->convertTo0to1(plainValue));
    }

    float get(const char* id) { return processor.parameterTree.getRawParameterValue(id)->load(); }

    std::shared_ptr<EngineLog> log;
    qiro::ShellProcessor processor;
};

} // namespace shelltest
