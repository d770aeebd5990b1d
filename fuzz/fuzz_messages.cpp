// Page messages, as any bytes: each line is parsed as the page's messages are (valid UTF-8 and
// strict JSON, checked before it is read, so a refused line costs its scan alone) and handed to
// the product's engine, with blocks of audio, meter records, idle calls and the engine's part of
// a state save after each message. Nothing may crash and the output stays finite and bounded.
//
// The audio is sampled: a window of the engine (every 512 samples) costs more under the
// sanitizers than everything else a message drives, so most blocks are short, and long ones
// come more often while the engine learns, which is what hears them.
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
#include <cstring>
#include <functional>
#include <string_view>

namespace
{
// The host's largest block: past the frame's 128-sample chunk, so that blocks up to it are split
// and the largest is reached. While the engine learns, one message in four is followed by a
// block up to it and the rest by one up to 16, so that a LEARN that hears enough to keep a
// profile is within an input's reach (half a second, some 900 messages); otherwise one in eight
// by one up to it and the rest by one up to 4, under half the audio a message drove before.
constexpr int MAX_BLOCK = 160;
constexpr int LEARNING_SHORT_BLOCK = 16;
constexpr int SHORT_BLOCK = 4;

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
    const juce::Identifier learning { "learning" };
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

// The driver's own work below is the judge, not the code under test: built without coverage,
// whose counters and comparisons per sample tell the fuzzer nothing, and without the overflow
// checks (the address sanitizer still checks every access). Inlined, it would take the caller's.
#define JUDGE __attribute__((noinline, no_sanitize("coverage", "undefined")))

JUDGE void playBlock(int n)
{
    auto& buffer = run->buffer;
    buffer.setSize(2, n, false, false, true);
    for (int c = 0; c < 2; ++c)
        std::memcpy(buffer.getWritePointer(c), run->noise.getReadPointer(c), static_cast<size_t>(n) * sizeof(float));
    run->processor.processBlock(buffer, run->midi);
    for (int c = 0; c < 2; ++c)
    {
        const float* y = buffer.getReadPointer(c);
        for (int i = 0; i < n; ++i)
            if (!std::isfinite(y[i]) || std::abs(y[i]) > 64.0f)
                fail("output not finite or out of bounds");
    }
}

JUDGE void report()
{
    run->processor.engine->meter(run->record);
}

// The length of the block after a message, from the hash of its bytes; whether the engine
// learns is what its last report says.
JUDGE int blockAfter(size_t hash)
{
    const bool learning = static_cast<bool>(run->record.getProperty(run->learning));
    const int longEvery = learning ? 4 : 8;
    const auto most = hash % longEvery == 0 ? MAX_BLOCK : (learning ? LEARNING_SHORT_BLOCK : SHORT_BLOCK);
    return 1 + static_cast<int>(hash / 8 % static_cast<size_t>(most));
}

// What follows the k-th message: a block, a meter record, every fourth an idle call and every
// eighth the engine's part of a save (the rest of a save does not depend on the messages and is
// fuzz_state's to check).
JUDGE void respond(int k, size_t hash)
{
    playBlock(blockAfter(hash));
    report();
    if (k % 4 == 3)
        run->processor.timerCallback();
    if (k % 8 == 7)
        run->processor.engine->stateText();
}

// A LEARN that ends may keep a profile, so the profile is cleared after its outcome is in; a
// request for the profile that meets a fresh outcome waits for the report after it.
JUDGE void settle()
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
    const auto* text = reinterpret_cast<const char*>(data);
    const auto* const end = text + size;
    auto& processor = run->processor;
    int messages = 0;

    // Each line is one message as the page sends it, bytes and all.
    for (const char* line = text; line != end;)
    {
        const auto* stop = static_cast<const char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
        const auto length = static_cast<size_t>((stop != nullptr ? stop : end) - line);
        const auto parsed = qiro::parsePageJson(line, length);
        processor.engine->receive(parsed);
        // Only an object can change what the engine does, so only an object is followed by audio
        // and the rest: any other line costs its scan alone. An object that asks for nothing
        // ("{}") still plays a block, so blocks in a row stay within reach.
        if (parsed.isObject())
            respond(messages++, std::hash<std::string_view>()({ line, length }));
        line = stop != nullptr ? stop + 1 : end;
    }
    // No message, nothing to put back.
    if (messages > 0)
        settle();
    return 0;
}
