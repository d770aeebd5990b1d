#pragma once

#include "BandLevels.h"
#include "SpinLock.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

namespace denoise
{

// What the page is shown of the engine: the latest band levels, handed over under a lock the
// audio thread only tries (a busy lock drops that window's bands), and a snapshot of single
// values written once per block and read without a lock (a report may mix two blocks).
class ScreenData
{
public:
    struct Shown
    {
        float reduction = 0.0f; // dB
        bool learning = false;
        float learnT = 0.0f;    // seconds heard by LEARN
        bool prof = false;      // a profile is in use
        bool autoFloor = false; // the tracked floor is in use
        int32_t size = 0;       // window size in samples
    };

    // Audio thread: after a window's band step.
    void publish(const BandLevels& bands) noexcept;
    // Audio thread: at the end of a block that has a window set.
    void show(const Shown& s) noexcept;

    // Message thread: adds "reduction", "learning", "learnT", "prof", "auto", "size" and, when a
    // band set was published since the last report, "sIn", "sOut", "sNoise", "sGain".
    void report(juce::DynamicObject& record);

private:
    bool takeFresh() noexcept;

    SpinLock bandLock;
    // Written by the audio thread under bandLock, copied out by the message thread under it.
    float bandShared[BandLevels::SIZE] {};
    // Set by the audio thread, cleared by the message thread, both under bandLock.
    bool bandFresh = false;
    // Message thread only.
    float bandTaken[BandLevels::SIZE] {};

    // Written by the audio thread, read by the message thread.
    std::atomic<float> shownReduction { 0.0f };
    std::atomic<bool> shownLearning { false };
    std::atomic<float> shownLearnT { 0.0f };
    std::atomic<bool> shownProf { false };
    std::atomic<bool> shownAuto { false };
    std::atomic<int32_t> shownSize { 0 };
};

} // namespace denoise
