// Stored state from the host, as any bytes: a block that does not load changes nothing (every
// value a save is made of is as it was); a block that loads leaves every parameter finite and in
// range, its saved form loads back to itself, and the processor plays on. That last is checked
// for one in four of the inputs that load, chosen by a hash of the input's bytes so that an input
// always or never plays: a played block costs more than the rest of such an input's run.
//
// Every input meets the processor in one state, the one a load of its first save gives: one that
// loads is followed by setting again what that load set (checked once to be what the load gives),
// so what an input leaves stored never depends on the inputs before it. (A load does not reset
// the signal path, so the samples of a block played still follow the blocks played before.)
#include "Shared/vst3/QiroShell/ShellProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

namespace
{
constexpr int BLOCK = 128;

// Made once and kept for the whole run. The fuzzer may end the process from anywhere, so this
// is never taken down; it stays reachable, and nothing in it counts as a leak.
struct Run
{
    juce::ScopedJuceInitialiser_GUI juce;
    qiro::ShellProcessor processor;
    juce::MemoryBlock fresh; // the state of the processor as made
    // What a save is made of, as the processor holds it once the fresh state is loaded.
    juce::ValueTree freshTree;
    std::vector<float> freshValues;
    juce::String freshUi, freshEngine;
    juce::AudioBuffer<float> input { 2, BLOCK };
    juce::AudioBuffer<float> buffer { 2, BLOCK };
    juce::MidiBuffer midi;
};
Run* run = nullptr;

juce::MemoryBlock saved()
{
    juce::MemoryBlock block;
    run->processor.getStateInformation(block);
    return block;
}

void load(const juce::MemoryBlock& block)
{
    run->processor.setStateInformation(block.getData(), (int) block.getSize());
}

void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_state: %s\n", what);
    std::abort();
}

void checkParameters()
{
    for (auto* param : run->processor.getParameters())
    {
        const float v = param->getValue();
        if (!std::isfinite(v) || v < 0.0f || v > 1.0f)
            fail("a parameter left its range");
    }
    float raw[8] {};
    run->processor.getParameterValues(raw);
    for (float v : raw)
        if (!std::isfinite(v))
            fail("a raw parameter value is not finite");
}

void playOneBlock()
{
    run->buffer.makeCopyOf(run->input, true);
    run->processor.processBlock(run->buffer, run->midi);
    for (int c = 0; c < 2; ++c)
    {
        const float* y = run->buffer.getReadPointer(c);
        for (int i = 0; i < BLOCK; ++i)
            if (!std::isfinite(y[i]))
                fail("output not finite");
    }
}

// What a load of the fresh state sets, set directly: the page text, the scale (kept by a load
// of a state without one, so put back by hand), the engine's text and the parameter tree.
void backToFresh()
{
    auto& processor = run->processor;
    processor.setUiText(run->freshUi);
    processor.winScale.store(0.0);
    processor.engine->restoreText(run->freshEngine);
    processor.parameterTree.replaceState(run->freshTree.createCopy());
}

std::vector<float> parameterValues()
{
    std::vector<float> values;
    for (auto* param : run->processor.getParameters())
        values.push_back(param->getValue());
    return values;
}

// Compares what a save would be written from instead of writing one: the parameter tree, the
// parameters' values (bit for bit), the page text, the scale and the engine's text.
bool heldStateIsFresh()
{
    auto& processor = run->processor;
    const auto values = parameterValues();
    return processor.parameterTree.state.isEquivalentTo(run->freshTree)
           && values.size() == run->freshValues.size()
           && std::memcmp(values.data(), run->freshValues.data(), values.size() * sizeof(float)) == 0
           && processor.winScale.load() == 0.0
           && processor.getUiText() == run->freshUi
           && processor.engine->stateText() == run->freshEngine;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    run = new Run();
    run->processor.prepareToPlay(48000.0, BLOCK);
    for (int i = 0; i < BLOCK; ++i)
    {
        run->input.setSample(0, i, 0.25f * std::sin(0.05f * (float) i));
        run->input.setSample(1, i, 0.01f);
    }
    run->fresh = saved();
    load(run->fresh);
    run->processor.winScale.store(0.0);
    run->freshTree = run->processor.parameterTree.state.createCopy();
    run->freshValues = parameterValues();
    run->freshUi = run->processor.getUiText();
    run->freshEngine = run->processor.engine->stateText();
    backToFresh();
    if (!heldStateIsFresh() || saved() != run->fresh)
        fail("putting the fresh state back is not what its load gives");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto& processor = run->processor;
    const int serial = processor.stateSerial.load();
    processor.setStateInformation(data, (int) size);

    if (processor.stateSerial.load() == serial)
    {
        if (!heldStateIsFresh())
            fail("a block that did not load changed the state");
        return 0;
    }

    checkParameters();
    // One save may tidy what the block held (JUCE keeps duplicate attributes when reading and
    // drops them when writing); from then on a save loads back to itself. Most first saves
    // already do, and then the second round adds nothing.
    const auto first = saved();
    load(first);
    if (const auto loaded = saved(); loaded != first)
    {
        load(loaded);
        if (saved() != loaded)
            fail("a saved state does not load back to itself");
    }
    if (std::hash<std::string_view>()({ reinterpret_cast<const char*>(data), size }) % 4 == 0)
        playOneBlock();
    backToFresh();
    return 0;
}
