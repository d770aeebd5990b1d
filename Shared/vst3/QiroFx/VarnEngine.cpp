/*
 * Passes the host's calls on to the wrapped processor, first turning host parameters into full
 * settings where a call takes them. process() and idle() each fill a scratch array of their own,
 * sized once in the constructor, so the audio and message threads do not write to the same memory.
 * tailSeconds() and latencyOf() build a fresh vector instead.
 */
#include "VarnEngine.h"

#include <algorithm>

namespace qiro
{

VarnEngine::VarnEngine(SettingMap map_, std::unique_ptr<fx::Processor> engine_)
    : map(std::move(map_)), engine(std::move(engine_))
{
    // The frame reads settingsCount() values whatever the map holds; a shorter map leaves the
    // rest at zero instead of letting the frame read past the scratch.
    const size_t size = std::max(map.defaults.size(), static_cast<size_t>(engine->settingsCount()));
    // With 3 defaults and 5 settings both arrays get 5 values, and the last two stay 0 because
    // apply() writes just the first 3.
    audioValues.assign(size, 0.0f);
    idleValues.assign(size, 0.0f);
}

std::vector<float> VarnEngine::settingsFor(const float* params) const
{
    // Only the size of audioValues is read, which is fixed after construction, so this does not
    // touch what the audio thread writes.
    std::vector<float> values(audioValues.size(), 0.0f);
    map.apply(params, values.data());
    return values;
}

void VarnEngine::prepare(double sampleRate, int maxBlockSize, int outputChannels)
{
    engine->prepare(sampleRate, maxBlockSize, outputChannels);
}

void VarnEngine::process(juce::AudioBuffer<float>& buffer, const float* params, const HostInfo& host)
{
    map.apply(params, audioValues.data());
    engine->process(buffer, audioValues.data(), host);
}

double VarnEngine::tailSeconds(const float* params)
{
    const auto values = settingsFor(params);
    return engine->tailSeconds(values.data());
}

int VarnEngine::latency()
{
    return engine->latency();
}

int VarnEngine::latencyOf(const float* params)
{
    const auto values = settingsFor(params);
    return engine->latencyOf(values.data());
}

int VarnEngine::idle(const float* params)
{
    map.apply(params, idleValues.data());
    return engine->idle(idleValues.data());
}

void VarnEngine::watchScreen(bool open)
{
    engine->watchScreen(open);
}

void VarnEngine::meter(juce::DynamicObject& into)
{
    engine->meter(into);
}

void VarnEngine::setSideChain(const float* left, const float* right)
{
    engine->setSideChain(left, right);
}

void VarnEngine::receive(const juce::var& msg)
{
    engine->receive(msg);
}

juce::String VarnEngine::stateText()
{
    return engine->stateText();
}

void VarnEngine::processMidi(juce::MidiBuffer&, int, const float*, const HostInfo&)
{
}

void VarnEngine::restoreText(const juce::String& text)
{
    engine->restoreText(text);
}

} // namespace qiro
