/*
 * Pushes audio through a processor block by block, pulling input from one callback and handing
 * output to another. A run sets the channel layout, prepares the processor, optionally plays a
 * reversed primer, and then feeds the material followed by silence as long as the latency. That
 * many samples are dropped from the front of the output. One buffer is used in place for reading,
 * processing and writing, so a sink must take its samples before it returns.
 */
#include "Renderer.h"

#include "LatencyWatch.h"
#include "RenderTransport.h"

#include <algorithm>

namespace qiro::render
{

// The size is held between 1 and 1048576. A block of 0 would keep the loops below from ever
// advancing.
Renderer::Renderer(juce::AudioProcessor& p, int block)
    : processor(p), blockSize(juce::jlimit(1, 1 << 20, block))
{
}

bool Renderer::setLayout(int numChannels, juce::String& error)
{
    if (numChannels < 1 || numChannels > 2)
    {
        error = "only mono and stereo material can be processed (this has "
                + juce::String(numChannels) + " channels)";
        return false;
    }
    // The first bus on each side is accessed by reference below, so both must exist.
    if (processor.getBusCount(true) < 1 || processor.getBusCount(false) < 1)
    {
        error = "the processor has no audio input or output";
        return false;
    }

    auto set = juce::AudioChannelSet::canonicalChannelSet(numChannels);
    auto layout = processor.getBusesLayout();
    // All buses are switched off before the first input and output are set, so extra ones such as
    // a side chain carry no channels.
    for (auto& bus : layout.inputBuses)
        bus = juce::AudioChannelSet::disabled();
    for (auto& bus : layout.outputBuses)
        bus = juce::AudioChannelSet::disabled();
    layout.inputBuses.getReference(0) = set;
    layout.outputBuses.getReference(0) = set;

    if (!processor.setBusesLayout(layout))
    {
        error = "the processor does not accept " + set.getDescription().toLowerCase() + " input and output";
        return false;
    }
    return true;
}

// Reads the opening from its end towards its start and reverses each block. With 1000 samples and
// blocks of 512, the first block reads 488 to 999 and plays 999 down to 488, the second plays 487
// down to 0, and the material then starts at 0.
bool Renderer::warmUp(const Material& material, const Source& primer, juce::AudioBuffer<float>& io,
                      RenderTransport& transport)
{
    const juce::int64 length = juce::jlimit<juce::int64>(0, material.length, material.warmUp);
    juce::MidiBuffer midi;
    for (juce::int64 pos = 0; pos < length; pos += blockSize)
    {
        const int n = (int) juce::jmin<juce::int64>(blockSize, length - pos);
        io.clear();
        juce::AudioBuffer<float> view(io.getArrayOfWritePointers(), material.numChannels, n);
        if (!primer(view, length - pos - n, n))
            return false;
        for (int c = 0; c < material.numChannels; ++c)
            std::reverse(view.getWritePointer(c), view.getWritePointer(c) + n);
        juce::AudioBuffer<float> block(io.getArrayOfWritePointers(), io.getNumChannels(), n);
        midi.clear();
        // The position stays at 0 throughout, as the primer lies before the material's timeline.
        transport.moveTo(0, material.sampleRate);
        processor.processBlock(block, midi);
    }
    return true;
}

Renderer::Result Renderer::render(const Material& material, const Source& source, const Sink& sink,
                                  const Progress& progress, const Source& primer)
{
    Result result;
    if (material.sampleRate <= 0.0 || material.length < 0)
    {
        result.error = "the material has no valid sample rate or length";
        return result;
    }
    if (!setLayout(material.numChannels, result.error))
        return result;

    // Lives on the stack, so each return after this point must first take it away from the
    // processor, or the processor would keep a dangling play head.
    RenderTransport transport;
    processor.setPlayHead(&transport);
    processor.setNonRealtime(true);
    processor.setRateAndBufferSizeDetails(material.sampleRate, blockSize);
    processor.prepareToPlay(material.sampleRate, blockSize);
    LatencyWatch latencyWatch(processor);
    // Read once, before any audio is processed. The compensation stays at this value even if the
    // processor reports another latency later; that is only recorded in the result.
    result.latency = juce::jmax(0, latencyWatch.current());
    result.finalLatency = result.latency;

    const int numChannels = material.numChannels;
    // The processor works in place, so the buffer needs room for the larger of its input and
    // output channel counts.
    const int bufferChannels = juce::jmax(processor.getTotalNumInputChannels(),
                                          processor.getTotalNumOutputChannels(), numChannels);
    juce::AudioBuffer<float> io(bufferChannels, blockSize);
    juce::MidiBuffer midi;

    if (material.warmUp > 0 && !warmUp(material, primer ? primer : source, io, transport))
    {
        processor.releaseResources();
        processor.setPlayHead(nullptr);
        result.error = "reading the input failed";
        return result;
    }

    // The input is followed by `latency` samples of silence; the first `latency` output samples
    // are the processor's delay and are dropped.
    const juce::int64 latency = result.latency;
    // With length 1000, latency 100 and blocks of 512, three blocks of 512, 512 and 76 samples
    // run. They keep 412, 512 and 76 samples, which adds up to 1000.
    const juce::int64 total = material.length + latency;
    juce::int64 written = 0;

    for (juce::int64 pos = 0; pos < total; pos += blockSize)
    {
        const int n = (int) juce::jmin<juce::int64>(blockSize, total - pos);
        // The last output is still in the buffer. Clearing it gives silence after the end of the
        // input and in channels the source does not fill.
        io.clear();

        const int fromInput = (int) juce::jlimit<juce::int64>(0, n, material.length - pos);
        if (fromInput > 0)
        {
            // The view shares the buffer's memory, so the source writes straight into what is
            // processed.
            juce::AudioBuffer<float> view(io.getArrayOfWritePointers(), numChannels, fromInput);
            if (!source(view, pos, fromInput))
            {
                result.error = "reading the input failed";
                break;
            }
        }

        juce::AudioBuffer<float> block(io.getArrayOfWritePointers(), bufferChannels, n);
        midi.clear();
        transport.moveTo(pos, material.sampleRate);
        processor.processBlock(block, midi);
        result.finalLatency = latencyWatch.current();
        result.latencyChanged = result.latencyChanged || result.finalLatency != result.latency;

        // A latency longer than a block is dropped over several: with 700 and blocks of 512, the
        // first skips 512 and keeps nothing, the second skips 188.
        const int skip = (int) juce::jlimit<juce::int64>(0, n, latency - pos);
        const int keep = (int) juce::jmin<juce::int64>(n - skip, material.length - written);
        if (keep > 0)
        {
            juce::AudioBuffer<float> out(io.getArrayOfWritePointers(), numChannels, n);
            if (!sink(out, skip, keep))
            {
                result.error = "writing the output failed";
                break;
            }
            written += keep;
            if (progress)
                progress(written, material.length);
        }
    }

    processor.releaseResources();
    processor.setPlayHead(nullptr);
    // Success also requires the full length to have reached the sink.
    result.ok = result.error.isEmpty() && written == material.length;
    return result;
}

juce::AudioBuffer<float> Renderer::renderBuffer(const juce::AudioBuffer<float>& input, double sampleRate,
                                                juce::String& error)
{
    juce::AudioBuffer<float> output(input.getNumChannels(), input.getNumSamples());
    output.clear();
    Material material { input.getNumChannels(), sampleRate, input.getNumSamples() };

    auto source = [&](juce::AudioBuffer<float>& block, juce::int64 start, int n) {
        for (int c = 0; c < block.getNumChannels(); ++c)
            block.copyFrom(c, 0, input, c, (int) start, n);
        return true;
    };
    // Write position in the output; it relies on the sink being called in order and without gaps.
    int at = 0;
    auto sink = [&](const juce::AudioBuffer<float>& block, int offset, int n) {
        for (int c = 0; c < output.getNumChannels(); ++c)
            output.copyFrom(c, at, block, c, offset, n);
        at += n;
        return true;
    };

    auto result = render(material, source, sink);
    if (!result.ok)
    {
        error = result.error;
        return {};
    }
    error.clear();
    return output;
}

} // namespace qiro::render
