#pragma once

#include "EngineEdition.h"
#include "RenderOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace qiro::render
{

// Where the command's words go: `out` for the summary, `err` for errors, notes and the
// progress bar; and whether the user asked it to stop (checked between blocks).
struct Console
{
    std::function<void(const juce::String&)> out;
    std::function<void(const juce::String&)> err;
    bool errIsTerminal = false;
    std::function<bool()> interrupted;
    // When set, told the share of the current file done (0..1) instead of drawing a bar.
    std::function<void(double share)> progress;
};

// Makes the edition's processor for a run, with the held engine settings the run sets (the
// Varn edition with none: the plug-in's).
using ProcessorFactory =
    std::function<std::unique_ptr<juce::AudioProcessor>(const denoise::Edition& edition, const EngineValues& values)>;

// Runs the rendering job and returns when it is done. A host renders on an audio thread while
// its message thread keeps the processor's timers going; empty means: on the calling thread.
using AudioThread = std::function<void(const std::function<void()>& job)>;

// The whole command for parsed options (help aside): checks the files, makes the processor,
// loads the state, sets the parameters, renders, and only when everything succeeded moves the
// finished files onto their names. Returns the process exit status.
int runRenderCommand(const RenderOptions& options, const ProcessorFactory& makeProcessor, const Console& console,
                     const AudioThread& audioThread = {});

// The command line after the program name: parses it (help, errors) and runs the command.
int runCommandLine(const juce::StringArray& args, const ProcessorFactory& makeProcessor, const Console& console,
                   const AudioThread& audioThread = {});

} // namespace qiro::render
