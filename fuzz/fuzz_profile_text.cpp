// The engine's saved text, as any bytes, through the product's engine: a text that is not a
// profile text (not 2051 space-separated fields with "qiroprof1" first) clears the profile; a
// profile text either changes nothing or is taken, and what is kept then reads back to itself.
// A profile taken is heard: audio keeps flowing through it, finite.
//
// Every input meets the engine holding the same profile; one that changed it is followed by
// that profile again, restored from its text: the engine reads a text as written for less than
// it reads the same profile as a page message. What a text that is not a profile text asks for
// is the text reader's answer alone, so such a text (most of what the fuzzer makes) goes to the
// reader and never costs a restore. One profile taken in four, chosen by the input's bytes, is
// read back and heard; the rest cost what reading them costs.
#include "denoise/Plugin.h"
#include "denoise/engine/DenoiseEngine.h"
#include "denoise/engine/ProfileLevels.h"
#include "denoise/engine/ProfileText.h"
#include "Shared/vst3/QiroFx/VarnEngine.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>

namespace
{
// One hop at 48 kHz Balanced: every block played runs one window.
constexpr int BLOCK = 512;

// The edition tracks the noise adaptively, which leaves a profile out of the gains; in Learned
// mode the profile taken is the noise the gain rule works against.
std::unique_ptr<qiro::Engine> learnedEngine()
{
    auto map = denoise::editionMap();
    map.defaults[denoise::MODE] = 0.0f;
    return std::make_unique<qiro::VarnEngine>(std::move(map), std::make_unique<denoise::Engine>());
}

// A falling noise curve, levels already on the 0.01 dB grid the engine keeps.
juce::var standingProfile()
{
    juce::Array<juce::var> db;
    for (int i = 0; i < denoise::profile::PROFN; ++i)
        db.add(std::round(-6000.0 - 3.0 * i) / 100.0);
    auto* message = new juce::DynamicObject();
    message->setProperty("type", "profile");
    message->setProperty("fs", 48000.0);
    message->setProperty("db", db);
    return juce::var(message);
}

// Made once and kept for the whole run. The fuzzer may end the process from anywhere, so this
// is never taken down; it stays reachable, and nothing in it counts as a leak.
struct Run
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<qiro::Engine> engine = learnedEngine();
    const juce::var standing = standingProfile();
    juce::String standingText; // the standing profile as the engine keeps it
    const float params[3] = { 20.0f, 0.0f, 0.0f };
    juce::AudioBuffer<float> input { 2, BLOCK };
    juce::AudioBuffer<float> buffer { 2, BLOCK };
};
Run* run = nullptr;

void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_profile_text: %s\n", what);
    std::abort();
}

// The checks below are the judge, not the code under test: built without coverage, whose
// comparisons per byte cost more than the reading they check and tell the fuzzer nothing new,
// and without the address and overflow checks that keep their byte loops from running a vector
// at a time. They read the fuzzer's own input and texts whose length strlen, which the address
// sanitizer does check, has just measured. Inlined, they would take the caller's.
#define JUDGE __attribute__((noinline, no_sanitize("coverage", "undefined", "address")))

// A space is one byte in UTF-8, so the bytes are counted, in runs short enough for a byte to
// hold each run's count, which lets the compiler count a vector at a time.
JUDGE size_t spacesIn(const char* text, size_t length)
{
    constexpr size_t RUN = 255;
    size_t spaces = 0;
    for (size_t start = 0; start < length; start += RUN)
    {
        const size_t stop = std::min(length, start + RUN);
        unsigned char inRun = 0;
        for (size_t i = start; i < stop; ++i)
            inRun += text[i] == ' ' ? 1 : 0;
        spaces += inRun;
    }
    return spaces;
}

// Split at every space: an empty text has no field, two spaces in a row make an empty one.
JUDGE bool hasProfileShape(const char* text, size_t length)
{
    constexpr char word[] = "qiroprof1 ";
    if (length < sizeof word - 1 || std::memcmp(text, word, sizeof word - 1) != 0)
        return false;
    return spacesIn(text, length) + 1 == denoise::profile::PROFN + 2;
}

JUDGE bool same(const juce::String& a, const juce::String& b)
{
    const char* x = a.toRawUTF8();
    const char* y = b.toRawUTF8();
    const size_t n = std::strlen(x);
    return n == std::strlen(y) && std::memcmp(x, y, n) == 0;
}

// The block played starts from the same input every time; a copy by channel keeps the
// buffer's own per-sample loops out of the coverage.
JUDGE void copyInput()
{
    for (int c = 0; c < 2; ++c)
        std::memcpy(run->buffer.getWritePointer(c), run->input.getReadPointer(c), BLOCK * sizeof(float));
}

JUDGE bool allFinite(const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < 2; ++c)
    {
        const float* y = buffer.getReadPointer(c);
        for (int i = 0; i < BLOCK; ++i)
            if (!std::isfinite(y[i]))
                return false;
    }
    return true;
}

void playOneBlock()
{
    copyInput();
    run->engine->process(run->buffer, run->params, {});
    if (!allFinite(run->buffer))
        fail("output not finite");
}

// A text kept exactly as given has already been read back once: this read gave it.
void checkReadBack(const juce::String& kept, size_t keptLength, const char* given, size_t length)
{
    if (keptLength == length && std::memcmp(kept.toRawUTF8(), given, length) == 0)
        return;
    run->engine->restoreText(kept);
    if (!same(run->engine->stateText(), kept))
        fail("the kept profile's text does not read back to itself");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    run = new Run();
    run->engine->prepare(48000.0, BLOCK, 2);
    run->engine->latencyOf(run->params);
    for (int i = 0; i < BLOCK; ++i)
    {
        run->input.setSample(0, i, 0.1f * std::sin(0.3f * (float) i));
        run->input.setSample(1, i, 0.05f);
    }
    run->engine->receive(run->standing);
    run->standingText = run->engine->stateText();
    run->engine->restoreText(run->standingText);
    if (run->standingText.isEmpty() || !same(run->engine->stateText(), run->standingText))
        fail("the standing profile is not kept as it was given");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Any bytes: a profile file handed to the renderer is not UTF-8 checked before it is read.
    // The text ends at the first zero.
    const auto* chars = reinterpret_cast<const char*>(data);
    const size_t length = strnlen(chars, size);
    const auto text = juce::String::fromUTF8(chars, (int) length);
    if (!hasProfileShape(chars, length))
    {
        if (denoise::profile::readText(text).kind != denoise::profile::Update::Kind::clear)
            fail("a text that is not a profile text does not clear the profile");
        return 0;
    }

    auto& engine = *run->engine;
    engine.restoreText(text);
    const auto after = engine.stateText();
    if (same(after, run->standingText))
        return 0;
    const char* kept = after.toRawUTF8();
    const size_t keptLength = std::strlen(kept);
    if (!hasProfileShape(kept, keptLength))
        fail("a profile text left a kept text that is not a profile text");
    if (std::hash<std::string_view>()({ chars, length }) % 4 == 0)
    {
        checkReadBack(after, keptLength, chars, length);
        playOneBlock();
    }
    engine.restoreText(run->standingText);
    return 0;
}
