// Page messages, as any text: each line is parsed as the page's messages are (strict JSON,
// checked before JUCE's reader sees it, so a refused line costs no exception) and handed to the
// product's engine, with blocks of audio, meter records, idle calls and the engine's part of a
// state save in between. Nothing may crash and the output stays finite and bounded.
//
// Every input meets the engine alike: after it, LEARN and LISTEN are switched off, the profile
// is cleared and whatever that posted is collected and reported.
#include "Shared/vst3/QiroShell/PageJson.h"
#include "Shared/vst3/QiroShell/ShellProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string_view>

namespace
{
// The host's largest block: past the frame's 128-sample chunk, so that blocks up to it are split
// and the largest is reached, yet short enough that most lines do not play a whole hop.
constexpr int MAX_BLOCK = 160;
constexpr int SHORT_BLOCK = 16;

juce::var message(const char* json)
{
    return qiro::parsePageJson(json);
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
    // The meter's record, filled again by every report: its names stay and only their values
    // change, as a page that keeps one snapshot would see. Nothing here reads it back.
    juce::DynamicObject record;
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
    run->processor.engine->meter(run->record);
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
        const auto parsed = qiro::parsePageJson(lines[k]);
        const bool message = parsed.isObject();
        processor.engine->receive(parsed);
        const auto hash = std::hash<std::string_view>()(lines[k].toRawUTF8());
        playBlock(1 + static_cast<int>(hash % (message ? MAX_BLOCK : SHORT_BLOCK)));
        report();
        if (k % 4 == 3)
            processor.timerCallback();
        // What a save asks of the engine; the rest of a save does not depend on the messages
        // and is fuzz_state's to check.
        if (k % 8 == 7)
            processor.engine->stateText();
    }
    settle();
    return 0;
}
