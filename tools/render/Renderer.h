#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace qiro::render
{

class RenderTransport;

// Drives an audio processor the way a host renders offline: sets the channel layout of the
// material (mono in and out, or stereo in and out), prepares it at the material's rate, feeds
// fixed-size blocks and compensates the latency the processor reports after preparation, so
// that the output lines up with the input sample for sample and has the same length (the
// processor's tail is flushed with silence). Runs on the calling thread, which acts as the
// host's audio thread; the processor may change its latency from another thread meanwhile.
class Renderer
{
public:
    // Fills block (numChannels × n samples) with the material's samples [start, start + n).
    using Source = std::function<bool(juce::AudioBuffer<float>& block, juce::int64 start, int n)>;
    // Takes n output samples of block, from offset on, in order.
    using Sink = std::function<bool(const juce::AudioBuffer<float>& block, int offset, int n)>;
    // Told how many of the material's samples have been written so far.
    using Progress = std::function<void(juce::int64 done, juce::int64 total)>;

    struct Material
    {
        int numChannels = 0;
        double sampleRate = 0.0;
        juce::int64 length = 0;
        // Samples of the opening played backwards before the material, output discarded, so
        // that the processor starts it with its estimates settled (an offline choice). Backwards,
        // the primer joins the material without a jump.
        juce::int64 warmUp = 0;
    };

    struct Result
    {
        bool ok = false;
        juce::String error;
        int latency = 0;             // the latency compensated: reported after prepareToPlay
        int finalLatency = 0;        // the latency reported at the end of the run
        bool latencyChanged = false; // the processor reported another latency during the run
    };

    Renderer(juce::AudioProcessor& processor, int blockSize);

    // primer reads the warm-up's samples; empty: source does.
    Result render(const Material& material, const Source& source, const Sink& sink,
                  const Progress& progress = {}, const Source& primer = {});

    // Renders a whole buffer in memory; on failure the result is empty and error is set.
    juce::AudioBuffer<float> renderBuffer(const juce::AudioBuffer<float>& input, double sampleRate,
                                          juce::String& error);

private:
    bool setLayout(int numChannels, juce::String& error);
    bool warmUp(const Material& material, const Source& primer, juce::AudioBuffer<float>& io, RenderTransport& transport);

    juce::AudioProcessor& processor;
    const int blockSize;
};

} // namespace qiro::render
