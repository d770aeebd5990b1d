#pragma once

#include "BandLevels.h"
#include "GainRule.h"
#include "LearnStats.h"
#include "ProfileExchange.h"
#include "ProfileLevels.h"
#include "ScreenData.h"
#include "ShortTimeTransform.h"
#include "Switches.h"
#include "WindowSet.h"

#include "Shared/vst3/QiroFx/Processor.h"

#include <memory>
#include <vector>

namespace denoise
{

using profile::PROFN;

// Window size for a quality (0 Fast, 1 Balanced, 2 Fine) at a sample rate: the base size
// 1024, 2048 or 4096, doubled above 70 kHz and doubled again above 140 kHz so that a window
// keeps its length in time.
int baseSize(int quality) noexcept;
int rateMul(double fs) noexcept;
int windowSize(int quality, double fs) noexcept;

// A choice setting rounded to the nearest integer, halves to even; quality clamped to 0..2.
int qualityOf(float value) noexcept;
bool adaptiveOf(float mode) noexcept;

// The noise reducer: short-time spectral processing of the stereo signal in windows a
// quarter window apart (sine window in and out, both channels in one complex transform),
// noise by minimum statistics or from a learned profile, one real gain per bin. The output is
// the input delayed by exactly one window, which is the delay the engine reports.
//
// Per block, run() goes: profile inbox, window set for the delay in effect, LEARN switch,
// settings, samples through the short-time transform (a window every hop), LISTEN, learn
// outbox retry, snapshot. The transform windows, transforms and overlap-adds; per window the
// engine is its rule (spectrum in, gains out): tracker (heard windows), noise reference, LEARN
// statistics or gain rule, smoothing, guard, screen bands.
//
// Threads: run and the window steps on the audio thread, which only ever tries its hand-over
// locks once; setSwitch, message, idle, stateText, restoreText and report on the message
// thread. What crosses goes through the switches, the profile exchange and the screen data.
class Engine : public qiro::fx::Processor, private SpectralRule
{
public:
    Engine();
    ~Engine() override;

    // Message thread: LEARN results collected, the kept profile saved and restored.
    int idle(const float* settings) override;
    juce::String stateText() override;
    void restoreText(const juce::String& text) override;

protected:
    void start() override;
    void reset() override;
    int latencyFor() override;
    void run(double* L, double* R, int n) override;
    void report(juce::DynamicObject& record) override;
    void setSwitch(const juce::String& key, const juce::var& value) override;
    void message(const juce::var& msg) override;

private:
    WindowSet* setOfSize(int n) noexcept;
    bool followDelay() noexcept;
    void startSet(WindowSet& s) noexcept;
    void projectProfile(WindowSet& s) noexcept;
    void rebuildProfilePower() noexcept;
    void adoptInbox(InboxCommand command) noexcept;
    void followLearnSwitch() noexcept;
    void learnProfile(WindowSet& s, LearnStats& stats) noexcept;
    void applySettings() noexcept;
    // The per-window rule on the current set (SpectralRule).
    void silentWindow() noexcept override;
    const double* gains(const double* psd, const WindowPower& power) noexcept override;
    void bandStep(WindowSet& s, const double* nz) noexcept;
    void showSnapshot() noexcept;

    // Window sets, one per quality; built by start(), used by the audio thread only.
    std::unique_ptr<WindowSet> sets[3];
    WindowSet* current = nullptr;

    // Working noise profile (audio thread).
    std::vector<float> profDb = std::vector<float>(PROFN, 0.0f);
    double profFs = 48000.0;
    std::vector<double> profPow;
    bool hasProfile = false;
    bool autoFloor = false;
    // Staging for a profile being learned (audio thread); sized by start().
    std::vector<float> learnedDb;

    // LEARN is running (audio thread).
    bool learning = false;

    // Gain-rule constants of the current block: thr, beta, soft, aAtt, aRel (audio thread).
    KeptGainConstants rule;
    // listenRequest as read at the start of the current block (audio thread).
    bool listenOn = false;
    // LISTEN mix, 0..1 (audio thread).
    double lis = 0.0;
    // Mean reduction of the last window in dB (audio thread).
    double red = 0.0;

    // The screen's band levels of the last window (audio thread).
    BandLevels bands;

    // LEARN and LISTEN: set by the message thread, read once per block by run().
    Switches switches;
    // Profiles and LEARN outcomes between the two threads (its own locks and atomics).
    ProfileExchange exchange;
    // Band levels and the per-block snapshot, audio thread to report() (its own lock and atomics).
    ScreenData screen;
};

} // namespace denoise
