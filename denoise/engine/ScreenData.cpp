/*
 * Moves engine readings into a report record by two routes. Band levels pass from publish through
 * a shared buffer to takeFresh, which copies them into a buffer that report reads without the
 * lock. Single values pass from show through separate atomics.
 */
#include "ScreenData.h"

#include <algorithm>

namespace denoise
{

void ScreenData::publish(const BandLevels& bands) noexcept
{
    // If the try fails, the shared set and its flag stay as they were.
    SpinLockTry held(bandLock);
    if (!held.held())
        return;
    std::copy(bands.all(), bands.all() + BandLevels::SIZE, bandShared);
    bandFresh = true;
}

void ScreenData::show(const Shown& s) noexcept
{
    // Relaxed order is enough because no value here signals that another is ready.
    shownReduction.store(s.reduction, std::memory_order_relaxed);
    shownLearning.store(s.learning, std::memory_order_relaxed);
    shownLearnT.store(s.learnT, std::memory_order_relaxed);
    shownProf.store(s.prof, std::memory_order_relaxed);
    shownAuto.store(s.autoFloor, std::memory_order_relaxed);
    shownSize.store(s.size, std::memory_order_relaxed);
}

bool ScreenData::takeFresh() noexcept
{
    SpinLockWait held(bandLock);
    if (!bandFresh)
        return false;
    // Only this copy runs under the lock; the lists, which allocate, are built after its release,
    // so publish finds it busy less often.
    std::copy(bandShared, bandShared + BandLevels::SIZE, bandTaken);
    bandFresh = false;
    return true;
}

void ScreenData::report(juce::DynamicObject& record)
{
    const bool fresh = takeFresh();

    // Names made once: an Identifier made from text looks it up in JUCE's string pool under a lock.
    static const juce::Identifier reduction("reduction"), learning("learning"), learnT("learnT"), prof("prof"),
        autoKey("auto"), sizeKey("size");
    record.setProperty(reduction, static_cast<double>(shownReduction.load(std::memory_order_relaxed)));
    record.setProperty(learning, shownLearning.load(std::memory_order_relaxed));
    record.setProperty(learnT, static_cast<double>(shownLearnT.load(std::memory_order_relaxed)));
    record.setProperty(prof, shownProf.load(std::memory_order_relaxed));
    record.setProperty(autoKey, shownAuto.load(std::memory_order_relaxed));
    record.setProperty(sizeKey, static_cast<int>(shownSize.load(std::memory_order_relaxed)));

    // Without a new set the list keys are left out, not sent as zeros.
    if (!fresh)
        return;

    // The names must follow the order of the lists in the buffer: "sNoise" is list 2 and starts at
    // 2 * BANDS.
    static const juce::Identifier keys[BandLevels::LISTS] = { "sIn", "sOut", "sNoise", "sGain" };
    for (int l = 0; l < BandLevels::LISTS; ++l)
    {
        juce::Array<juce::var> list;
        list.ensureStorageAllocated(BandMap::BANDS);
        for (int b = 0; b < BandMap::BANDS; ++b)
            list.add(static_cast<double>(bandTaken[l * BandMap::BANDS + b]));
        record.setProperty(keys[l], juce::var(std::move(list)));
    }
}

} // namespace denoise
