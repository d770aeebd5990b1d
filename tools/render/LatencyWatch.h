#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace qiro::render
{

// Keeps the latency a processor last announced. The processor may announce it from its own
// timer on the message thread while the render runs elsewhere, so it is handed over atomically.
class LatencyWatch : private juce::AudioProcessorListener
{
public:
    explicit LatencyWatch(juce::AudioProcessor& p) : processor(p)
    {
        latest = processor.getLatencySamples();
        processor.addListener(this);
    }

    ~LatencyWatch() override { processor.removeListener(this); }

    int current() const { return latest.load(); }

private:
    void audioProcessorChanged(juce::AudioProcessor* p, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            latest = p->getLatencySamples();
    }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}

    juce::AudioProcessor& processor;
    std::atomic<int> latest { 0 }; // written by whichever thread the processor announces on

    JUCE_DECLARE_NON_COPYABLE(LatencyWatch)
};

} // namespace qiro::render
