#pragma once

#include "RenderCommand.h"

namespace qiro::render
{

// The inputs of a batch in order: files as given, a folder as its WAV, AIFF and FLAC files
// (not its subfolders), sorted by name.
juce::Array<juce::File> batchInputs(const juce::StringArray& inputs);

// Renders every input into options.outputDir under its own name, options.jobs files at a time
// (0: one per core), each with its own processor. A file that fails is reported and skipped;
// the others finish. One summary line per file (or JSON object with --json) and a total.
// Returns 0 when every file was done, 1 when any failed or the run was stopped.
int runBatch(const RenderOptions& options, const ProcessorFactory& makeProcessor, const Console& console);

} // namespace qiro::render
