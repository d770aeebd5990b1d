#pragma once

#include "denoise/Edition.h"
#include "denoise/engine/Settings.h"

#include <juce_core/juce_core.h>

#include <map>
#include <optional>

namespace qiro::render
{

// What one invocation of the renderer was asked to do, as read from its command line.
struct RenderOptions
{
    // Whose processor renders: its host parameters, held values, defaults and state.
    const denoise::Edition* edition = &denoise::varnEdition();

    juce::String inputPath;
    juce::String outputPath;

    // Host parameter values in their own units; unset ones keep what the processor (or the
    // loaded state) holds.
    std::optional<double> reduction;
    std::optional<double> sensitivity;
    bool bypass = false;

    int blockSize = 512;
    juce::String stateIn;
    juce::String stateOut;

    // The engine's own settings, by position in the engine's table of settings; the ones not
    // given keep the edition's values. Those the edition shows are set as host parameters.
    std::map<int, float> engineValues;
    bool listen = false; // write what is removed instead of what is kept

    // A noise profile: learned from a stretch of the input (seconds) or of another file, or
    // read from a profile file; the render then uses it from the first sample.
    std::optional<std::pair<double, double>> learnFrom;
    juce::String learnFile;
    juce::String profileIn;
    juce::String profileOut;
    bool warmUp = false; // prime the adaptive estimate on the opening seconds

    // Batches: with -o every positional argument is an input (a folder stands for its audio
    // files) and each output goes into outputDir under the input's name.
    juce::StringArray inputs;
    juce::String outputDir;
    int jobs = 0;      // parallel files; 0: one per core
    bool json = false; // one JSON object per file instead of the summary line

    bool demo = false;
    juce::String demoDir; // empty: the current directory
    bool help = false;

    // The host parameters' ids and ranges, from the engine's settings they copy.
    static constexpr const qiro::SettingInfo& REDUCTION = denoise::SETTINGS[denoise::REDUCTION];
    static constexpr const qiro::SettingInfo& SENSITIVITY = denoise::SETTINGS[denoise::THRESHOLD];
    static constexpr const qiro::SettingInfo& BYPASS = denoise::SETTINGS[denoise::BYPASS];
    static constexpr double MIN_REDUCTION = REDUCTION.min, MAX_REDUCTION = REDUCTION.max;
    static constexpr double MIN_SENSITIVITY = SENSITIVITY.min, MAX_SENSITIVITY = SENSITIVITY.max;
    static constexpr int MIN_BLOCK = 1, MAX_BLOCK = 65536;
    static constexpr int MAX_JOBS = 256;

    bool batch() const { return outputDir.isNotEmpty(); }
    bool usesProfile() const { return learnFrom.has_value() || learnFile.isNotEmpty() || profileIn.isNotEmpty(); }
};

struct ParsedOptions
{
    bool ok = false;
    juce::String error; // one line, set when ok is false
    RenderOptions options;
};

// Reads the arguments after the program name. Without an input file the demo is rendered.
ParsedOptions parseOptions(const juce::StringArray& args);

// A decimal number that uses the whole text ("12", "-3.5", "1e1"); "12dB", "abc", "", "nan",
// "inf" and one the framework's reader overflows on ("1e9999999999") are refused.
std::optional<double> parseNumber(const juce::String& text);

// The --help text for an edition.
juce::String usageText(const denoise::Edition& edition);

} // namespace qiro::render
