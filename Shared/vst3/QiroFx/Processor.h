#pragma once

#include "HostInfo.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace qiro::fx
{

inline constexpr int DLEN = 131072;           // dry delay line length, a power of two
inline constexpr int MAX_DELAY = DLEN - 4096; // largest engine delay accepted
inline constexpr int CHUNK = 128;             // most samples handed to run() at once
inline constexpr double LIMIT = 64.0;         // input samples are clamped to +-LIMIT

// The cleaning rule for every input sample: NaN and |x| < 1e-20 become 0, the rest is
// clamped to [-LIMIT, LIMIT].
double clean(float x) noexcept;

// The frame every engine is built on. It cuts host blocks into chunks of at most 128 samples
// in double precision, cleans the input, lines the dry signal up with the engine's delay,
// fades across delay changes, glides MIX, OUTPUT and bypass, guards the output, keeps the
// meters and routes the page's messages. An engine derives from it and implements run().
//
// Threads: process() and every hook it calls run on the audio thread; idle, meter,
// watchScreen, receive, stateText and restoreText on the message thread; prepare and latencyOf while audio is
// stopped. The frame itself takes no lock.
class Processor
{
public:
    // How many settings values the engine has and the positions of MIX (percent), OUTPUT (dB)
    // and bypass (on above 0.5) among them, as the engine's table of settings gives them; an
    // index below 0 or past numSettings means the engine has no such setting and the frame
    // uses MIX 100, OUTPUT 0 dB and bypass off.
    Processor(int numSettings, int mixIndex, int outIndex, int bypassIndex);
    virtual ~Processor();

    Processor(const Processor&) = delete;
    Processor& operator=(const Processor&) = delete;

    virtual void prepare(double sampleRate, int maxBlockSize, int outputChannels);
    virtual void process(juce::AudioBuffer<float>& buffer, const float* settings, const HostInfo& hostInfo);
    virtual double tailSeconds(const float* settings);
    virtual int latency();
    virtual int latencyOf(const float* settings);
    virtual int idle(const float* settings);
    virtual void meter(juce::DynamicObject& into);
    // Counts the open editors that show the screen data (see qiro::Engine::watchScreen).
    void watchScreen(bool open) noexcept;
    virtual void setSideChain(const float* left, const float* right);
    virtual void receive(const juce::var& msg);
    virtual juce::String stateText();
    virtual void reserved() {}
    virtual void restoreText(const juce::String& text);

    // How many settings values process() and latencyOf() read from the array they are given.
    int settingsCount() const noexcept { return numSettings; }

protected:
    // Engine hooks (see the class comment for their threads).
    virtual void start() {}
    virtual void reset() {}
    virtual int latencyFor() { return 0; }
    virtual void changed() {}
    virtual void run(double* L, double* R, int n) = 0;
    virtual void report(juce::DynamicObject&) {}
    virtual void rendered(const float* /*left*/, const float* /*right*/, int /*n*/) {}
    virtual void setSwitch(const juce::String& /*key*/, const juce::var& /*value*/) {}
    virtual void message(const juce::var& /*msg*/) {}

    // Whether an editor shows the screen data now (any thread; the audio thread asks it once a
    // window to decide whether to compute that data).
    bool screenWatched() const noexcept { return screenWatchers.load(std::memory_order_relaxed) > 0; }

    // Wet share in percent the engine may force from inside run() (audio thread); negative:
    // MIX applies.
    double mixOverride = -1.0;
    double fs = 48000.0;                     // written by prepare (audio stopped)
    const float* p = nullptr;                // the current settings values, by index
    HostInfo host;                           // the current chunk's transport
    double dryL[CHUNK] {}, dryR[CHUNK] {};   // input delayed by lat, for this chunk
    double sideL[CHUNK] {}, sideR[CHUNK] {}; // cleaned side chain, not delayed
    bool hasSide = false;
    int32_t lat = 0; // delay applied to the dry path now

    const int32_t numSettings;
    const int32_t mixIndex, outIndex, bypassIndex;

private:
    void adoptSettings();
    void chunk(float* left, float* right, int off, int n);
    void readSideChain(int off, int n);
    double fade(int n); // the fade decision; returns the gate at the chunk's end
    void alignDry(const double* L, const double* R, int n);
    // Cleans the chunk's input into L and R and raises peakIn.
    void cleanInput(const float* left, const float* right, double* L, double* R, int n) noexcept;
    // The output step: blends, fades, guards, writes and raises peakOut; true when a pair was
    // silenced. writeSteady is the case where no glide or fade moves during the chunk.
    struct Glides
    {
        double mix, gain, byp, gate;
    };
    bool writeSteady(float* left, float* right, const double* L, const double* R, int n, double mix0,
                     double gain0, double byp0, double g0) noexcept;
    bool writeGliding(float* left, float* right, const double* L, const double* R, int n, Glides from,
                      Glides to) noexcept;
    void clearDry();
    void recoverFromFault();
    double setting(int32_t index, double absent) const noexcept;
    double targetMix() const noexcept;
    double targetGain() const noexcept;
    double targetBypass() const noexcept;

    std::vector<float> lastValues, values;
    bool ready = false, started = false;
    double mix = 1.0, gain = 1.0, byp = 0.0, gate = 1.0;
    double peakIn = 0.0, peakOut = 0.0;
    double busySec = 0.0, spanSec = 0.0;
    int32_t wait = 0;
    int32_t dpos = 0;
    std::vector<float> dry[2];
    const float* sideInL = nullptr;
    const float* sideInR = nullptr;

    // Written by the audio thread, read (and for the holds and counts, cleared) by meter().
    std::atomic<float> holdIn { 0.0f }, holdOut { 0.0f };
    std::atomic<float> load { 0.0f };
    std::atomic<int32_t> chunkCount { 0 }, sampleCount { 0 };
    // Written by the audio thread (chunk step) and by latencyOf/prepare; read by any thread.
    std::atomic<int32_t> latencyReported { 0 };
    // Copy of fs for meter() on the message thread; written by prepare.
    std::atomic<double> fsShown { 48000.0 };
    // Open editors showing the screen data; written by watchScreen (message thread).
    std::atomic<int32_t> screenWatchers { 0 };
};

} // namespace qiro::fx
