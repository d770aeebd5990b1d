// Page messages, as any text: each line is parsed as JSON and handed to the product's engine,
// with blocks of audio, meter records, idle calls and state saves in between. Nothing may
// crash and the output stays finite and bounded.
#include "Shared/vst3/QiroShell/ShellProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
qiro::ShellProcessor* processor = nullptr;
juce::AudioBuffer<float>* buffer = nullptr;
juce::Random* noise = nullptr;

void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_messages: %s\n", what);
    std::abort();
}

// JUCE 7.0.5's JSON reader has two faults of its own that stop the sanitizers before the
// engine is reached: a run of 19 or more digits overflows a signed 64-bit integer, and a number
// cut off by the end of the text ("-" last) is read past that end. Page messages are objects,
// so lines are kept only when they end with a closing bracket and hold no such digit run.
bool upsetsJsonReader(const juce::String& line)
{
    const auto last = line.trimEnd().getLastCharacter();
    if (last != '}' && last != ']')
        return true;
    int run = 0;
    for (auto p = line.getCharPointer(); !p.isEmpty(); ++p)
        if ((run = juce::CharacterFunctions::isDigit(*p) ? run + 1 : 0) >= 19)
            return true;
    return false;
}

void playBlock(int n)
{
    buffer->setSize(2, n, false, false, true);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            buffer->setSample(c, i, 0.2f * (noise->nextFloat() - 0.5f));
    juce::MidiBuffer midi;
    processor->processBlock(*buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            if (const float y = buffer->getSample(c, i); !std::isfinite(y) || std::abs(y) > 64.0f)
                fail("output not finite or out of bounds");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    new juce::ScopedJuceInitialiser_GUI();
    processor = new qiro::ShellProcessor();
    processor->prepareToPlay(48000.0, 1024);
    buffer = new juce::AudioBuffer<float>(2, 1024);
    noise = new juce::Random(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The page's messages arrive as valid text.
    const auto* chars = reinterpret_cast<const char*>(data);
    if (!juce::CharPointer_UTF8::isValidString(chars, (int) size))
        return 0;
    const auto text = juce::String::fromUTF8(chars, (int) size);
    const auto lines = juce::StringArray::fromLines(text);
    auto& engine = *processor->engine;

    for (int k = 0; k < lines.size(); ++k)
    {
        if (!upsetsJsonReader(lines[k]))
            engine.receive(juce::JSON::parse(lines[k]));
        playBlock(1 + (lines[k].hashCode() & 1023));
        juce::DynamicObject record;
        engine.meter(record);
        if (k % 4 == 3)
            processor->timerCallback();
        if (k % 8 == 7)
        {
            juce::MemoryBlock state;
            processor->getStateInformation(state);
        }
    }
    return 0;
}
