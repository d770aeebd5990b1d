// varn-render: the product's processor run over audio files from the command line.

#include "EngineEdition.h"
#include "RenderCommand.h"

#include "denoise/Edition.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <unistd.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{

// Written by the signal handler, read by the rendering between blocks.
std::atomic<bool> interruptRequested { false };

extern "C" void requestInterrupt(int)
{
    interruptRequested = true;
}

void write(FILE* stream, const juce::String& text)
{
    std::fputs(text.toRawUTF8(), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));

    // No message manager: on Windows it is a hidden window, which needs a graphics adapter and
    // a desktop. The processor's timers therefore never run, as in a batch; with the settings
    // fixed for the whole run an offline render needs none of their work.
    qiro::render::Console console;
    console.out = [](const juce::String& text) { write(stdout, text); };
    console.err = [](const juce::String& text) { write(stderr, text); };
    console.errIsTerminal = isatty(STDERR_FILENO) != 0;
    // Ctrl-C, a closed terminal or a request to end the run end it through its failure path,
    // which removes the unfinished files.
    console.interrupted = [] { return interruptRequested.load(); };
    std::signal(SIGINT, requestInterrupt);
    std::signal(SIGTERM, requestInterrupt);
#ifdef SIGHUP // not on Windows
    std::signal(SIGHUP, requestInterrupt);
#endif
#ifdef SIGPIPE
    // A reader that closes the pipe early makes the writing fail, which ends the run the same way.
    std::signal(SIGPIPE, SIG_IGN);
#endif

    // The Varn edition with no engine setting of its own uses the plug-in's entry, exactly as a
    // host does.
    auto makeProcessor = [](const denoise::Edition& edition, const qiro::render::EngineValues& values) {
        return values.empty() && &edition == &denoise::varnEdition()
                   ? std::unique_ptr<juce::AudioProcessor>(createPluginFilter())
                   : qiro::render::makeEditionProcessor(edition, values);
    };
    const int status = qiro::render::runCommandLine(args, makeProcessor, console);
    juce::DeletedAtShutdown::deleteAll();
    return status;
}
