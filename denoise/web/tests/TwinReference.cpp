// The plug-in's engine run on a plan, for the preview twin's parity tests: the effect frame and
// the denoiser exactly as the plug-in builds them, driven in blocks with settings changes and
// engine messages at given sample positions, which the command-line renderer cannot do (its
// settings hold for a whole file).
//
//   denoise_twin_reference PLAN.json IN.f32 OUT.f32 [METERS.json]
//
// PLAN: {"rate": 48000, "block": 128, "settings": [10 values in engine order],
//        "events": [{"at": sample, "settings": [...]} or {"at": sample, "message": {...}}]}
// (events sorted by position; a position inside a block takes effect at that block's start).
// IN and OUT hold the left channel's samples then the right channel's, as 32-bit floats; OUT is
// the engine's output as it comes, delay included. METERS receives the engine data record
// taken after every 512 samples, one JSON object per line.
#include "denoise/engine/DenoiseEngine.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <vector>

namespace
{

constexpr int METER_EVERY = 512;

bool readSettings(const juce::var& list, std::vector<float>& into)
{
    const auto* a = list.getArray();
    if (a == nullptr || a->size() != static_cast<int>(into.size()))
        return false;
    for (int i = 0; i < a->size(); ++i)
        into[static_cast<size_t>(i)] = static_cast<float>(static_cast<double>(a->getReference(i)));
    return true;
}

int fail(const char* what)
{
    std::fprintf(stderr, "denoise_twin_reference: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return fail("usage: denoise_twin_reference PLAN.json IN.f32 OUT.f32 [METERS.json]");

    const juce::var plan = juce::JSON::parse(juce::File(argv[1]).loadFileAsString());
    const double rate = plan["rate"];
    const int block = plan.getProperty("block", 128);
    denoise::Engine engine;
    std::vector<float> settings(static_cast<size_t>(engine.settingsCount()), 0.0f);
    if (!(rate > 0.0) || block < 1 || !readSettings(plan["settings"], settings))
        return fail("the plan needs a rate, a block size and ten settings");

    juce::MemoryBlock raw;
    if (!juce::File(argv[2]).loadFileAsData(raw) || raw.getSize() % (2 * sizeof(float)) != 0)
        return fail("the input cannot be read");
    const int n = static_cast<int>(raw.getSize() / (2 * sizeof(float)));
    const auto* in = static_cast<const float*>(raw.getData());

    engine.prepare(rate, block, 2);
    // The meters are read as an open editor reads them.
    engine.watchScreen(true);
    juce::AudioBuffer<float> buffer(2, block);
    std::vector<float> out(2 * static_cast<size_t>(n), 0.0f);
    const qiro::HostInfo host;
    const juce::Array<juce::var> none;
    const auto* events = plan["events"].getArray() != nullptr ? plan["events"].getArray() : &none;
    int next = 0;
    juce::String meters;
    int sinceMeter = 0;

    for (int at = 0; at < n; at += block)
    {
        const int m = std::min(block, n - at);
        for (; next < events->size() && static_cast<int>((*events)[next]["at"]) < at + m; ++next)
        {
            const auto& e = (*events)[next];
            if (e.hasProperty("settings") && !readSettings(e["settings"], settings))
                return fail("an event's settings need ten values");
            if (e.hasProperty("message"))
                engine.receive(e["message"]);
        }
        buffer.setSize(2, m, false, false, true);
        buffer.copyFrom(0, 0, in + at, m);
        buffer.copyFrom(1, 0, in + n + at, m);
        engine.process(buffer, settings.data(), host);
        std::copy(buffer.getReadPointer(0), buffer.getReadPointer(0) + m, out.begin() + at);
        std::copy(buffer.getReadPointer(1), buffer.getReadPointer(1) + m, out.begin() + n + at);

        sinceMeter += m;
        if (sinceMeter >= METER_EVERY)
        {
            sinceMeter = 0;
            juce::DynamicObject::Ptr record = new juce::DynamicObject();
            engine.meter(*record);
            meters << juce::JSON::toString(juce::var(record.get()), true) << "\n";
        }
    }

    if (!juce::File(argv[3]).replaceWithData(out.data(), out.size() * sizeof(float)))
        return fail("the output cannot be written");
    if (argc > 4 && !juce::File(argv[4]).replaceWithText(meters))
        return fail("the meters cannot be written");
    return 0;
}
