// The engine's saved text, as any bytes, through the product's engine: a text that is not a
// profile text (not 2051 space-separated fields with "qiroprof1" first) clears the profile; a
// profile text either changes nothing or is taken, and what is kept then reads back to itself.
// Audio keeps flowing, finite.
#include "denoise/Plugin.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
qiro::Engine* engine = nullptr;

void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_profile_text: %s\n", what);
    std::abort();
}

// Split at every space: an empty text has no field, two spaces in a row make an empty one.
bool hasProfileShape(const juce::String& text)
{
    if (text.isEmpty())
        return false;
    int fields = 1;
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        if (*p == ' ')
            ++fields;
    return fields == 2051 && text.upToFirstOccurrenceOf(" ", false, false) == "qiroprof1";
}

void playOneBlock()
{
    juce::AudioBuffer<float> buffer(2, 256);
    for (int i = 0; i < 256; ++i)
    {
        buffer.setSample(0, i, 0.1f * std::sin(0.3f * (float) i));
        buffer.setSample(1, i, 0.05f);
    }
    const float params[] = { 20.0f, 0.0f, 0.0f };
    engine->process(buffer, params, {});
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            if (!std::isfinite(buffer.getSample(c, i)))
                fail("output not finite");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    new juce::ScopedJuceInitialiser_GUI();
    engine = denoise::createEngine().release();
    engine->prepare(48000.0, 256, 2);
    const float params[] = { 20.0f, 0.0f, 0.0f };
    engine->latencyOf(params);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The engine gets its text from the parsed state, which holds valid UTF-8 only; invalid
    // bytes are the state parser's to survive (fuzz_state).
    const auto* chars = reinterpret_cast<const char*>(data);
    if (!juce::CharPointer_UTF8::isValidString(chars, (int) size))
        return 0;
    const auto text = juce::String::fromUTF8(chars, (int) size);
    const auto before = engine->stateText();
    engine->restoreText(text);
    const auto after = engine->stateText();

    if (!hasProfileShape(text))
    {
        if (after.isNotEmpty())
            fail("a text that is not a profile text did not clear the profile");
    }
    else if (after != before)
    {
        if (!hasProfileShape(after))
            fail("the kept profile's text is not a profile text");
        engine->restoreText(after);
        if (engine->stateText() != after)
            fail("the kept profile's text does not read back to itself");
    }
    playOneBlock();
    return 0;
}
