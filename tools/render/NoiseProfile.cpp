/*
 * Moves noise profiles between the engine, files and saved states as text. learn drives the engine
 * through a render whose output is discarded and returns the resulting text; apply hands such a
 * text to the processor that will do the real render. Switches travel to the engine as small
 * messages, and success is judged by whether its state text is empty. Processors without our
 * engine are turned away before anything is sent.
 */
#include "NoiseProfile.h"

#include "EngineEdition.h"

#include "Shared/vst3/QiroFx/Engine.h"

namespace qiro::render
{
namespace
{

juce::var setSwitch(const char* name, bool on)
{
    // The returned var takes a counted reference to the object, which frees it with the last
    // holder.
    auto* o = new juce::DynamicObject();
    o->setProperty("type", "set");
    o->setProperty("k", name);
    o->setProperty("v", on);
    return juce::var(o);
}

// The engine's word on a LEARN that made no profile, from the messages it posts for the page.
juce::String refusal(qiro::Engine& engine)
{
    juce::DynamicObject record;
    engine.meter(record);
    // The first post flagged as short supplies the figures; without one the general reason below
    // is used.
    if (const auto* posts = record.getProperty("post").getArray())
        for (const auto& post : *posts)
            if (post.getProperty("short", false))
                return "the noise stretch is too short: LEARN heard "
                       + juce::String((double) post.getProperty("seconds", 0.0), 2) + " s of sound and needs "
                       + juce::String((double) post.getProperty("need", 0.5), 1) + " s";
    return "the noise stretch is silent or too short: LEARN heard nothing to learn from";
}

qiro::Engine* requireEngine(juce::AudioProcessor& processor, juce::String& error)
{
    auto* engine = engineOf(processor);
    if (engine == nullptr)
        error = "this processor has no noise profile or LISTEN";
    return engine;
}

} // namespace

juce::String NoiseProfile::learn(juce::AudioProcessor& processor, const Renderer::Material& material,
                                 const Renderer::Source& source, int blockSize, juce::String& error)
{
    auto* engine = requireEngine(processor, error);
    if (engine == nullptr)
        return {};

    // LEARN takes its switch at block starts: it listens from the first block and stops at
    // the block after the stretch, which is silence. The stretch is cut to whole blocks so
    // that no block mixes noise and that silence.
    const juce::int64 heard = material.length / blockSize * blockSize;
    // With 512-sample blocks, 48000 samples are cut to 47616 and padded to 48128, the extra block
    // being the silent one. A stretch shorter than one block leaves nothing to hear, and the
    // switch goes off at the first read.
    Renderer::Material padded = material;
    padded.length = heard + blockSize;
    bool stopped = false;
    auto read = [&](juce::AudioBuffer<float>& block, juce::int64 start, int n) {
        if (start >= heard)
        {
            if (!stopped)
                engine->receive(setSwitch("learn", false));
            stopped = true;
            block.clear();
            return true;
        }
        return source(block, start, n);
    };
    auto ignore = [](const juce::AudioBuffer<float>&, int, int) { return true; };

    // Sent before rendering, so that it is waiting when the first block starts.
    engine->receive(setSwitch("learn", true));
    Renderer renderer(processor, blockSize);
    const auto result = renderer.render(padded, read, ignore);
    // A render that broke off reports its own error, and the engine is not asked for a profile.
    if (!result.ok)
    {
        error = result.error;
        return {};
    }
    auto text = engine->stateText();
    if (text.isEmpty())
        error = refusal(*engine);
    return text;
}

bool NoiseProfile::apply(juce::AudioProcessor& processor, const juce::String& text, juce::String& error)
{
    auto* engine = requireEngine(processor, error);
    if (engine == nullptr)
        return false;
    engine->restoreText(text);
    // The restore itself is not asked for a result; reading the state back shows whether the
    // engine took the text.
    if (engine->stateText().isEmpty())
    {
        error = "not a noise profile (one line: qiroprof1, the sample rate and 2049 levels in dB)";
        return false;
    }
    return true;
}

// Loading the state changes the processor, so it should not be the one that renders. A processor
// without our engine gives an empty text and no error message.
juce::String NoiseProfile::ofState(juce::AudioProcessor& fresh, const juce::MemoryBlock& state)
{
    auto* engine = engineOf(fresh);
    if (engine == nullptr)
        return {};
    fresh.setStateInformation(state.getData(), (int) state.getSize());
    return engine->stateText();
}

bool NoiseProfile::read(const juce::File& file, juce::String& text, juce::String& error)
{
    if (!file.existsAsFile())
    {
        error = "cannot read the profile '" + file.getFullPathName() + "': no such file";
        return false;
    }
    constexpr juce::int64 MOST = 1 << 20; // a profile text is about 20 kB
    // Checked before loading, so that a large file named by mistake is not pulled into memory. The
    // content is not examined here; apply finds out whether it is a profile.
    if (file.getSize() > MOST)
    {
        error = "'" + file.getFullPathName() + "' is not a noise profile (too large)";
        return false;
    }
    text = file.loadFileAsString().trimCharactersAtEnd("\r\n");
    return true;
}

bool NoiseProfile::listen(juce::AudioProcessor& processor, juce::String& error)
{
    auto* engine = requireEngine(processor, error);
    if (engine == nullptr)
        return false;
    engine->receive(setSwitch("listen", true));
    return true;
}

} // namespace qiro::render
