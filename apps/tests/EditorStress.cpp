#include "EditorStress.h"

#include "MessageLoop.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace varnhost
{

namespace
{
constexpr int BLOCK = 512;

// The audio thread: blocks at about the pace a device asks for them, every parameter moved now
// and then as automation does. The host's own bypass is left alone, so that sound flows.
class AutomatedAudio
{
public:
    explicit AutomatedAudio(juce::AudioProcessor& p) : processor(p), thread([this] { run(); }) {}
    ~AutomatedAudio()
    {
        stop = true;
        thread.join();
    }

    int blocks() const { return done.load(); }
    bool allFinite() const { return finite.load(); }

private:
    void run()
    {
        const auto noise = toneAndNoise(2, 48000, 48000.0, 7);
        juce::AudioBuffer<float> block(2, BLOCK);
        juce::MidiBuffer midi;
        juce::Random random(3);
        const auto& parameters = processor.getParameters();
        for (int n = 0; !stop; ++n)
        {
            const int from = (n * BLOCK) % (noise.getNumSamples() - BLOCK);
            for (int c = 0; c < 2; ++c)
                block.copyFrom(c, 0, noise, c, from, BLOCK);
            if (n % 3 == 0)
            {
                auto* p = parameters[n / 3 % parameters.size()];
                if (p != processor.getBypassParameter())
                    p->setValueNotifyingHost(random.nextFloat());
            }
            processor.processBlock(block, midi);
            if (!varnhost::allFinite(block))
                finite = false;
            done = n + 1;
            std::this_thread::sleep_for(std::chrono::microseconds(2000));
        }
    }

    juce::AudioProcessor& processor;
    std::atomic<bool> stop { false };  // written by the owning thread
    std::atomic<int> done { 0 };       // written by the audio thread
    std::atomic<bool> finite { true }; // written by the audio thread
    std::thread thread;
};

// The message thread's own turn of a parameter, as a host's control or the face gives it.
void turn(juce::AudioProcessorParameter& p, float to)
{
    p.beginChangeGesture();
    p.setValueNotifyingHost(to);
    p.endChangeGesture();
}
} // namespace

int stressCycles()
{
    const char* env = std::getenv("QIRO_STRESS_CYCLES");
    return env != nullptr && std::atoi(env) > 0 ? std::atoi(env) : 100;
}

int openAndCloseWhileAutomated(juce::AudioProcessor& processor, int cycles)
{
    juce::MemoryBlock saved;
    processor.getStateInformation(saved);
    const auto& parameters = processor.getParameters();
    AutomatedAudio audio(processor);
    for (int i = 0; i < cycles; ++i)
    {
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
            EXPECT_NE(editor, nullptr) << "cycle " << i;
            if (editor == nullptr)
                break;
            editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
            editor->setVisible(true);
            // Closed at once, while the page loads, or after it has had a moment.
            runMessageLoop(i % 4 == 0 ? 0 : 5 * (i % 7));
            turn(*parameters[i % parameters.size()], (float) (i % 5) / 4.0f);
            if (i % 10 == 5)
                processor.setStateInformation(saved.getData(), (int) saved.getSize());
            runMessageLoop(i % 3);
        }
        runMessageLoop(i % 2);
    }
    EXPECT_TRUE(audio.allFinite());
    return audio.blocks();
}

} // namespace varnhost
