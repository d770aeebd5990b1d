/*
 * Lets a test predict every output sample: what goes in comes out `latency` samples later,
 * multiplied by `gain`. prepareToPlay has to run before processBlock, because it sizes the delay
 * lines and resets the write position that the channels share. While it processes, the object
 * notes block lengths and play head positions in public fields for tests to read afterwards. The
 * three parameters do not touch the audio; they exist to be set, saved and loaded.
 */
#pragma once

#include "denoise/engine/Settings.h"
#include "tests/support/StubProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace qiro::render::test
{

// Stands in for the product: delays every channel by a known latency and scales it, with the
// product's three host parameter ids and a state block in the framework's binary XML form.
class FakeProcessor : public qiro::test::StubProcessor
{
public:
    explicit FakeProcessor(int latencyInSamples = 2048, float gainFactor = 0.5f)
        : qiro::test::StubProcessor(BusesProperties()
                                        .withInput("Input", juce::AudioChannelSet::stereo(), true)
                                        .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
          latency(latencyInSamples), gain(gainFactor)
    {
        // addParameter gives ownership to the base class, so these raw pointers stay valid as long
        // as the processor does and must not be deleted here.
        addParameter(reduction = floatParameter(denoise::SETTINGS[denoise::REDUCTION], "Reduction"));
        addParameter(threshold = floatParameter(denoise::SETTINGS[denoise::THRESHOLD], "Sensitivity"));
        addParameter(bypass = new juce::AudioParameterBool({ denoise::SETTINGS[denoise::BYPASS].id, 1 }, "Bypass", false));
    }

    static juce::AudioParameterFloat* floatParameter(const qiro::SettingInfo& s, const char* name)
    {
        return new juce::AudioParameterFloat({ s.id, 1 }, name, s.min, s.max, s.def);
    }

    // After this many blocks the processor reports another latency (its output keeps the first).
    void changeLatencyAfter(int afterBlocks, int newLatency)
    {
        changeAfterBlocks = afterBlocks;
        changedLatency = newLatency;
    }

    const juce::String getName() const override { return "Fake"; }

    void prepareToPlay(double rate, int maxBlock) override
    {
        preparedRate = rate;
        preparedBlock = maxBlock;
        setLatencySamples(latency);
        // One slot more than the latency, because a sample is written before the oldest one is
        // read. Two lines are enough, as isBusesLayoutSupported accepts only mono and stereo.
        lines.assign(2, std::vector<float>((size_t) latency + 1, 0.0f));
        pos = 0;
        blocks = 0;
    }

    using juce::AudioProcessor::processBlock;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        const int chans = getTotalNumOutputChannels();
        const int length = latency + 1;
        int p = pos;
        for (int c = 0; c < chans; ++c)
        {
            // Each channel starts again from the same position; only after the last one does `pos`
            // move on.
            p = pos;
            auto* x = buffer.getWritePointer(c);
            auto& line = lines[(size_t) c];
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                line[(size_t) p] = x[i];
                // With a latency of 2 the ring has 3 slots: a write at 0 is followed by a read at
                // 1, the slot filled two samples earlier. With a latency of 0 the one slot is read
                // straight back.
                p = (p + 1) % length;
                x[i] = line[(size_t) p] * gain; // the oldest sample: `latency` samples ago
            }
        }
        pos = p;
        longestBlock = juce::jmax(longestBlock, buffer.getNumSamples());
        if (auto* head = getPlayHead())
            if (auto position = head->getPosition())
            {
                // -1 marks a block whose position carried no sample time.
                blockStarts.push_back(position->getTimeInSamples().orFallback(-1));
                allPlaying = allPlaying && position->getIsPlaying();
            }
        // The count includes the block just done, so a value of 2 reports the new latency at the
        // end of the second block. The default of -1 is never met by a count that rises from 0.
        if (++blocks == changeAfterBlocks)
            setLatencySamples(changedLatency);
    }

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override
    {
        const auto out = layouts.getMainOutputChannelSet();
        return (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo())
               && layouts.getMainInputChannelSet() == out;
    }

    void getStateInformation(juce::MemoryBlock& dest) override
    {
        juce::XmlElement xml("FAKESTATE");
        xml.setAttribute("reduction", (double) reduction->get());
        xml.setAttribute("threshold", (double) threshold->get());
        xml.setAttribute("bypass", bypass->get() ? 1 : 0);
        if (statePadding > 0)
            xml.setAttribute("padding", juce::String::repeatedString("x", statePadding));
        copyXmlToBinary(xml, dest);
    }

    void setStateInformation(const void* data, int size) override
    {
        // Data that is not in the binary XML form yields no element and leaves the parameters
        // alone; a missing attribute falls back to 12, 4 or off.
        if (auto xml = getXmlFromBinary(data, size))
        {
            *reduction = (float) xml->getDoubleAttribute("reduction", 12.0);
            *threshold = (float) xml->getDoubleAttribute("threshold", 4.0);
            *bypass = xml->getIntAttribute("bypass") != 0;
        }
    }

    juce::AudioParameterFloat* reduction = nullptr;
    juce::AudioParameterFloat* threshold = nullptr;
    juce::AudioParameterBool* bypass = nullptr;

    int statePadding = 0; // characters added to the state, to make it as big as a test needs

    double preparedRate = 0.0;
    int preparedBlock = 0;
    int longestBlock = 0;
    std::vector<juce::int64> blockStarts; // as the play head told each block
    bool allPlaying = true;

private:
    const int latency;
    const float gain;
    std::vector<std::vector<float>> lines;
    int pos = 0;
    int blocks = 0;
    int changeAfterBlocks = -1;
    int changedLatency = 0;
};

} // namespace qiro::render::test
