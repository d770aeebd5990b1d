#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>

namespace qiro
{
class Engine;
}

namespace qiro::render
{

// The engine's own settings a run sets, by position in the engine's table; the rest keep the
// edition's values.
using EngineValues = std::map<int, float>;

// The product's processor. With no values it is the plug-in's own; otherwise the same shell
// and engine, with the given settings in place of the edition's values for them.
std::unique_ptr<juce::AudioProcessor> makeProductProcessor(const EngineValues& values);

// The engine inside a processor of ours; null for any other processor.
qiro::Engine* engineOf(juce::AudioProcessor& processor);

} // namespace qiro::render
