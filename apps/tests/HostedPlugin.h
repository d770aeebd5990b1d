#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace varnhost
{

// What JUCE's VST3 format finds in the bundle under test, scanned once per process.
struct BundleScan
{
    juce::File bundle;
    juce::OwnedArray<juce::PluginDescription> types;
    juce::String problem; // why nothing usable was found; empty when types holds one or more
};
const BundleScan& scanBundle();

// One instance of the bundle's plug-in, hosted through JUCE's VST3 format and driven from the
// test's main thread the way a host drives it (prepare, blocks, parameter changes, state).
class HostedPlugin
{
public:
    // A fresh instance, or null with the reason in problem.
    static std::unique_ptr<HostedPlugin> load(juce::String& problem);

    ~HostedPlugin();

    juce::AudioPluginInstance& processor() { return *instance; }

    // Parameters are looked up by name: hosts see VST3 ids as hashes of the string ids.
    juce::AudioProcessorParameter* parameter(const juce::String& name) const;

    // The plug-in's own parameters in host order: what the host lists, less the program
    // parameter JUCE's VST3 wrapper adds last for a plug-in with more than one program.
    juce::Array<juce::AudioProcessorParameter*> ownParameters() const;

    // Sets a parameter as a host automates it; the plug-in receives it with the next block.
    void setNormalised(const juce::String& name, float value);

    // Deactivates, prepares at the new rate and block size and waits until the latency the
    // plug-in reports has reached the host. False when that did not happen in time.
    bool prepare(double rate, int block);

    // Prepares a live instance again without deactivating it first, as some hosts do.
    bool prepareLive(double rate, int block);

    // The latency the plug-in's VST3 audio processor interface reports now, asked directly.
    int reportedLatency() const;

    // The names in the first program list the plug-in's unit information offers, asked directly
    // as a validator does; empty when it offers none.
    juce::StringArray programListNames() const;

    // Runs input through the plug-in in blocks of at most block samples. beforeBlock, when set,
    // is called with the block's start position before each block. The result has the output
    // bus's channel count and the input's length.
    juce::AudioBuffer<float> render(const juce::AudioBuffer<float>& input, int block,
                                    const std::function<void(int)>& beforeBlock = {});

    // A block of no samples, as hosts send to hand over parameter changes alone.
    void processEmptyBlock();

    struct Impulse
    {
        int delay = -1;    // samples between the impulse and the output's largest sample
        float peak = 0.0f; // that sample's magnitude on the first output channel
    };

    // Prepares afresh and sends one unit impulse through all input channels.
    Impulse measureImpulse(double rate, int block);

    int inputChannels() const;
    int outputChannels() const;

private:
    explicit HostedPlugin(std::unique_ptr<juce::AudioPluginInstance>);
    bool waitForLatencyReport();

    std::unique_ptr<juce::AudioPluginInstance> instance;
};

} // namespace varnhost
