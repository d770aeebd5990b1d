#pragma once

#include "ParameterWatch.h"
#include "PluginDescriptor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace qiro
{

// The host-facing processor: declares the descriptor's buses and parameters, owns the engine,
// hands it every block with the parameter values and the transport, and applies the last
// stage (bypass crossfade against the delayed input, cleaning, meters). Knows nothing of the
// product's signal processing.
class ShellProcessor : public juce::AudioProcessor, private juce::Timer
{
public:
    // The product's processor, described by describe().
    ShellProcessor();
    // Any descriptor; called twice, once for the buses and once to keep.
    explicit ShellProcessor(std::function<PluginDescriptor()> makeDescriptor);
    explicit ShellProcessor(const PluginDescriptor& descriptor);
    ~ShellProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int) override;
    const juce::String getProgramName(int) override;
    void changeProgramName(int, const juce::String&) override;
    void getStateInformation(juce::MemoryBlock& dest) override;
    void setStateInformation(const void* data, int size) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // The 50 ms timer: engine idle work and latency changes (public so tests can tick it).
    void timerCallback() override;
    // While an open window ticks anyway, its tick does that work and this timer rests, so the
    // program wakes once per tick instead of twice. Message thread.
    void carryIdleWork(bool byEditor);
    bool idleTimerRunning() const { return isTimerRunning(); }
    // The open window hears of parameter changes made on its own thread; an empty function ends
    // that. Message thread.
    void watchParameters(std::function<void()> onChange) { parameterWatch.watch(std::move(onChange)); }

    // Editor and state interface.
    void getParameterValues(float* out) const;
    int indexOf(const juce::String& id) const;
    void setUiText(const juce::String& text);
    juce::String getUiText() const;

    const PluginDescriptor descriptor;
    juce::AudioProcessorValueTreeState parameterTree;
    // Made once by the descriptor's factory; never null. The engine guards its own state
    // across the audio and message threads.
    std::unique_ptr<Engine> engine;

    // Shared with the editor (see the writer of each).
    std::atomic<float> peak { 0.0f };        // audio thread raises; editor exchanges with 0
    std::atomic<float> rms { 0.0f };         // audio thread, per block
    std::atomic<float> bpm { 120.0f };       // audio thread, per block
    std::atomic<bool> playing { false };     // audio thread, per block
    std::atomic<bool> hasPosition { false }; // audio thread, per block
    std::atomic<double> ppq { 0.0 };         // audio thread, per block
    std::atomic<int> stateSerial { 0 };      // setStateInformation
    std::atomic<double> winScale { 0.0 };    // editor on resize, setStateInformation
    std::atomic<int> currentProgram { 0 };   // setCurrentProgram (the host's thread for it)

    static constexpr int MAX_UI_TEXT = 8000;

private:
    // None for a MIDI effect, one stereo output for an instrument, otherwise stereo in and out
    // plus an optional side chain that starts disabled.
    static BusesProperties makeBuses(const PluginDescriptor& descriptor);

    HostInfo readHostInfo();
    void runMidi(juce::MidiBuffer& midi, int numSamples);
    void processMidiEffect(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void delayInput(const juce::AudioBuffer<float>& buffer, int chans, int n);
    void crossfadeAndMeter(juce::AudioBuffer<float>& buffer, int chans, int n);
    void readSideChain(const juce::AudioBuffer<float>& buffer, int n, const float*& left, const float*& right);
    bool bypassOn() const;

    std::vector<std::atomic<float>*> rawValues; // fixed at construction; the values are the tree's atomics
    std::vector<float> hostValues;              // audio thread and prepareToPlay only
    juce::AudioParameterBool* bypassParam = nullptr;
    int bypassParamIndex = -1;
    int carriers = 0; // message thread: open windows doing the idle work
    juce::CriticalSection mutable uiLock;
    juce::String uiText; // under uiLock
    // Audio thread and prepareToPlay only (the host never runs them at once).
    juce::AudioBuffer<float> dryBuffer, sideBuffer, dryDelay;
    int dryDelayPos = 0;
    float bypassMix = 0.0f; // 0 = processed signal, 1 = delayed input
    float bypassStep = 0.001f;
    std::atomic<bool> prepared { false }; // prepareToPlay; read by the timer
    ParameterWatch parameterWatch { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ShellProcessor)
};

} // namespace qiro
