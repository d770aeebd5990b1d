// Stored state from the host, as any bytes: a block that does not load changes nothing (the
// state saved before and after is the same); a block that loads leaves every parameter finite
// and in range, its saved form loads back to itself, and the processor plays on.
#include "Shared/vst3/QiroShell/ShellProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
qiro::ShellProcessor* processor = nullptr;

juce::MemoryBlock saved()
{
    juce::MemoryBlock block;
    processor->getStateInformation(block);
    return block;
}

void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_state: %s\n", what);
    std::abort();
}

void checkParameters()
{
    for (auto* param : processor->getParameters())
    {
        const float v = param->getValue();
        if (!std::isfinite(v) || v < 0.0f || v > 1.0f)
            fail("a parameter left its range");
    }
    float raw[8] {};
    processor->getParameterValues(raw);
    for (float v : raw)
        if (!std::isfinite(v))
            fail("a raw parameter value is not finite");
}

void playOneBlock()
{
    juce::AudioBuffer<float> buffer(2, 512);
    for (int i = 0; i < 512; ++i)
    {
        buffer.setSample(0, i, 0.25f * std::sin(0.05f * (float) i));
        buffer.setSample(1, i, 0.01f);
    }
    juce::MidiBuffer midi;
    processor->processBlock(buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            if (!std::isfinite(buffer.getSample(c, i)))
                fail("output not finite");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Both live for the whole run: the fuzzer never returns to tear them down in order.
    new juce::ScopedJuceInitialiser_GUI();
    processor = new qiro::ShellProcessor();
    processor->prepareToPlay(48000.0, 512);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto before = saved();
    const int serial = processor->stateSerial.load();
    processor->setStateInformation(data, (int) size);

    if (processor->stateSerial.load() == serial)
    {
        if (saved() != before)
            fail("a block that did not load changed the state");
        return 0;
    }

    checkParameters();
    // One save may tidy what the block held (JUCE keeps duplicate attributes when reading and
    // drops them when writing); from then on a save loads back to itself.
    const auto tidied = saved();
    processor->setStateInformation(tidied.getData(), (int) tidied.getSize());
    const auto loaded = saved();
    processor->setStateInformation(loaded.getData(), (int) loaded.getSize());
    if (saved() != loaded)
        fail("a saved state does not load back to itself");
    playOneBlock();
    return 0;
}
