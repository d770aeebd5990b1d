// varn-render: the product's processor run over audio files from the command line.

#include "EngineEdition.h"
#include "RenderCommand.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>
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

// As in a host: the audio runs on its own thread while this, the message thread, serves the
// processor's timers (latency changes, idle work). The dispatch loop can run only once.
void renderOnAudioThread(const std::function<void()>& job)
{
    auto* messages = juce::MessageManager::getInstance();
    std::thread audio([&] {
        job();
        messages->stopDispatchLoop();
    });
    messages->runDispatchLoop();
    audio.join();
}

} // namespace

int main(int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));

    juce::ScopedJuceInitialiser_GUI juceRuntime;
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

    // With no engine setting of its own a run uses the plug-in's entry, exactly as a host does.
    auto makeProcessor = [](const qiro::render::EngineValues& values)
    {
        return values.empty() ? std::unique_ptr<juce::AudioProcessor>(createPluginFilter())
                              : qiro::render::makeProductProcessor(values);
    };
    return qiro::render::runCommandLine(args, makeProcessor, console, renderOnAudioThread);
}
