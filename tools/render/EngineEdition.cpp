/*
 * Builds the plug-in's shell, with an engine factory of its own when settings are given, and
 * reaches into a shell for the engine it holds.
 */
#include "EngineEdition.h"

#include "Shared/vst3/QiroFx/VarnEngine.h"
#include "Shared/vst3/QiroShell/ShellProcessor.h"
#include "denoise/Plugin.h"
#include "denoise/engine/DenoiseEngine.h"

namespace qiro::render
{

std::unique_ptr<juce::AudioProcessor> makeProductProcessor(const EngineValues& values)
{
    if (values.empty())
        return std::make_unique<qiro::ShellProcessor>();

    // Both lambdas copy the values, so they stay usable after this function has returned. Each
    // engine starts from a new edition map, and positions outside its table are ignored.
    return std::make_unique<qiro::ShellProcessor>([values] {
        auto descriptor = qiro::describe();
        descriptor.createEngine = [values] {
            auto map = denoise::editionMap();
            for (const auto& [setting, value] : values)
                if (setting >= 0 && setting < (int) map.defaults.size())
                    map.defaults[(size_t) setting] = value;
            return std::unique_ptr<qiro::Engine>(
                std::make_unique<qiro::VarnEngine>(std::move(map), std::make_unique<denoise::Engine>()));
        };
        return descriptor;
    });
}

qiro::Engine* engineOf(juce::AudioProcessor& processor)
{
    if (auto* shell = dynamic_cast<qiro::ShellProcessor*>(&processor))
        return shell->engine.get();
    return nullptr;
}

} // namespace qiro::render
