#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>

namespace denoise
{
struct Edition;
}

namespace qiro
{
class Engine;
}

namespace qiro::render
{

// The engine's own settings a run sets, by position in the engine's table; the rest keep the
// edition's values.
using EngineValues = std::map<int, float>;

// An edition's processor: the plug-in's shell and engine, with the given settings in place of
// the edition's values for them (a setting the edition shows the host follows its parameter
// whatever is given here).
std::unique_ptr<juce::AudioProcessor> makeEditionProcessor(const denoise::Edition& edition,
                                                           const EngineValues& values);

// The Varn edition's processor. With no values it is the plug-in's own.
std::unique_ptr<juce::AudioProcessor> makeProductProcessor(const EngineValues& values);

// The engine inside a processor of ours; null for any other processor.
qiro::Engine* engineOf(juce::AudioProcessor& processor);

} // namespace qiro::render
