// Page messages, as any text: each line is parsed as JSON and handed to the product's engine,
// with blocks of audio, meter records, idle calls and state saves in between. Nothing may
// crash and the output stays finite and bounded.
//
// Every input meets the engine alike: after it, LEARN and LISTEN are switched off, the profile
// is cleared and whatever that posted is collected and reported.
#include "Shared/vst3/QiroShell/ShellProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr int MAX_BLOCK = 256;
constexpr int SHORT_BLOCK = 16;

juce::var message(const char* json)
{
    return juce::JSON::parse(json);
}

// Made once and kept for the whole run. The fuzzer may end the process from anywhere, so this
// is never taken down; it stays reachable, and nothing in it counts as a leak.
struct Run
{
    juce::ScopedJuceInitialiser_GUI juce;
    qiro::ShellProcessor processor;
    juce::AudioBuffer<float> noise { 2, MAX_BLOCK };
    juce::AudioBuffer<float> buffer { 2, MAX_BLOCK };
    juce::MidiBuffer midi;
    const juce::var learnOff = message(R"({"type":"set","k":"learn","v":false})");
    const juce::var listenOff = message(R"({"type":"set","k":"listen","v":false})");
    const juce::var clearProfile = message(R"({"type":"profile","clear":true})");
};
Run* run = nullptr;

void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_messages: %s\n", what);
    std::abort();
}

// JUCE 7.0.5's JSON reader has faults of its own that stop the sanitizers before the engine is
// reached: a run of 19 or more digits overflows a signed 64-bit integer, an exponent of 10 or
// more digits overflows an int, and a number cut off by the end of the text ("-" last) is read
// past that end. Page messages are objects, so lines are kept only when they end with a closing
// bracket and hold no such digit run.
bool upsetsJsonReader(const juce::String& line)
{
    const char* const begin = line.toRawUTF8();
    const char* end = begin + line.getNumBytesAsUTF8();
    while (end != begin && (end[-1] == ' ' || (end[-1] >= '\t' && end[-1] <= '\r')))
        --end;
    // Other white space is more than one byte; the reader's own trimming decides then.
    const auto last = end != begin && (unsigned char) end[-1] >= 0x80 ? line.trimEnd().getLastCharacter()
                                                                       : (end != begin ? end[-1] : 0);
    if (last != '}' && last != ']')
        return true;
    int digits = 0;
    bool exponent = false;
    for (const char* p = begin; *p != 0; ++p)
    {
        if (*p >= '0' && *p <= '9')
        {
            if (++digits >= (exponent ? 10 : 19))
                return true;
            continue;
        }
        exponent = *p == 'e' || *p == 'E' || (exponent && (*p == '+' || *p == '-'));
        digits = 0;
    }
    return false;
}

void playBlock(int n)
{
    auto& buffer = run->buffer;
    buffer.setSize(2, n, false, false, true);
    for (int c = 0; c < 2; ++c)
        buffer.copyFrom(c, 0, run->noise, c, 0, n);
    run->processor.processBlock(buffer, run->midi);
    for (int c = 0; c < 2; ++c)
    {
        const float* y = buffer.getReadPointer(c);
        for (int i = 0; i < n; ++i)
            if (!std::isfinite(y[i]) || std::abs(y[i]) > 64.0f)
                fail("output not finite or out of bounds");
    }
}

void report()
{
    juce::DynamicObject record;
    run->processor.engine->meter(record);
}

// A LEARN that ends may keep a profile, so the profile is cleared after its outcome is in; a
// request for the profile that meets a fresh outcome waits for the report after it.
void settle()
{
    auto& engine = *run->processor.engine;
    engine.receive(run->learnOff);
    engine.receive(run->listenOff);
    playBlock(1);
    run->processor.timerCallback();
    engine.receive(run->clearProfile);
    playBlock(1);
    report();
    report();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    run = new Run();
    run->processor.prepareToPlay(48000.0, MAX_BLOCK);
    juce::Random random(1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < MAX_BLOCK; ++i)
            run->noise.setSample(c, i, 0.2f * (random.nextFloat() - 0.5f));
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
    auto& processor = run->processor;

    for (int k = 0; k < lines.size(); ++k)
    {
        // Only an object can change what the engine does: after any other line a short block
        // still varies the block sizes, and a long one would replay what the windows already did.
        bool message = false;
        if (!upsetsJsonReader(lines[k]))
        {
            const auto parsed = juce::JSON::parse(lines[k]);
            message = parsed.isObject();
            processor.engine->receive(parsed);
        }
        playBlock(1 + (lines[k].hashCode() & (message ? MAX_BLOCK - 1 : SHORT_BLOCK - 1)));
        report();
        if (k % 4 == 3)
            processor.timerCallback();
        if (k % 8 == 7)
        {
            juce::MemoryBlock state;
            processor.getStateInformation(state);
        }
    }
    settle();
    return 0;
}
