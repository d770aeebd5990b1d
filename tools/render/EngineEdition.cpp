/*
 * Builds the shell processor around an edition's engine, optionally with some engine settings
 * replaced, and finds the engine inside such a processor again.
 */
#include "EngineEdition.h"

#include "Shared/vst3/QiroShell/ShellProcessor.h"
#include "denoise/Edition.h"

namespace qiro::render
{

std::unique_ptr<juce::AudioProcessor> makeEditionProcessor(const denoise::Edition& edition,
                                                           const EngineValues& values)
{
    auto descriptor = denoise::describe(edition);
    if (!values.empty())
    {
        auto held = edition;
        // Positions outside the table are skipped without a message.
        for (const auto& [setting, value] : values)
            if (setting >= 0 && setting < (int) held.values.size())
                held.values[(size_t) setting] = value;
        // The lambda owns its copy of the edition, so it stays valid after this function returns.
        descriptor.createEngine = [held] { return denoise::createEngine(held); };
    }
    return std::make_unique<qiro::ShellProcessor>(descriptor);
}

std::unique_ptr<juce::AudioProcessor> makeProductProcessor(const EngineValues& values)
{
    if (values.empty())
        return std::make_unique<qiro::ShellProcessor>();
    return makeEditionProcessor(denoise::varnEdition(), values);
}

qiro::Engine* engineOf(juce::AudioProcessor& processor)
{
    // The pointer is borrowed: the shell keeps ownership.
    if (auto* shell = dynamic_cast<qiro::ShellProcessor*>(&processor))
        return shell->engine.get();
    return nullptr;
}

} // namespace qiro::render
