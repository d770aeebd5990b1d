#pragma once

#include <cstdint>
#include <vector>

namespace denoise
{

enum class LearnOutcome : int32_t
{
    none = 0, // nothing new
    learned = 1,
    empty = 2,    // fewer than LEAST_HEARD windows heard
    tooShort = 3, // less than LEARN_MIN_S heard
};

// The LEARN statistics of one window set, over arrays the set owns (nb = bins):
// acc (nb) the sum of every power heard, cnt the windows heard, the open stretch sacc (nb) and
// sn, sLen windows per stretch, seg (SEG_MAX x nb, stretch s at s * nb) the mean power of each
// closed stretch, ns the closed stretches, srt (SEG_MAX) sorting work. A noise passage is cut
// into stretches so that a note, a word or a click caught in it can be left out of the profile:
// at each frequency the mean takes only the stretches within LEARN_OUT times the middle one.
// Audio thread; nothing here allocates.
class LearnStats
{
public:
    static constexpr int SEG0 = 4;             // windows per stretch at the start
    static constexpr int SEG_MAX = 32;         // stretches kept before neighbours are joined
    static constexpr double LEARN_OUT = 4.0;   // 6 dB above the middle stretch is left out
    static constexpr double LEARN_MIN_S = 0.5; // the least noise that makes a profile
    static constexpr int LEAST_HEARD = 4;

    LearnStats(int bins, double* accSums, double* openSums, double* stretches, double* sortWork,
               int& openCount, int& stretchLength, int& closedCount, int& heardCount) noexcept
        : nb(bins), acc(accSums), sacc(openSums), seg(stretches), srt(sortWork),
          sn(openCount), sLen(stretchLength), ns(closedCount), cnt(heardCount)
    {
    }

    // The statistics over fields of these names held in std::vector (acc holds nb values).
    template <typename Set>
    static LearnStats of(Set& s) noexcept
    {
        return LearnStats(static_cast<int>(s.acc.size()), s.acc.data(), s.sacc.data(), s.seg.data(),
                          s.srt.data(), s.sn, s.sLen, s.ns, s.cnt);
    }

    // Starts a passage: every sum and count back to zero, stretches of SEG0 windows.
    void begin() noexcept;

    // Adds one heard window's power per bin.
    void hear(const double* psd) noexcept;

    // Closes the open stretch (it must hold at least one window); when SEG_MAX are closed,
    // neighbours are joined into SEG_MAX / 2 stretches twice as long.
    void closeStretch() noexcept;

    // What the passage heard so far amounts to, hopT seconds between windows.
    LearnOutcome outcome(double hopT) const noexcept;
    double seconds(double hopT) const noexcept { return cnt * hopT; }

    // The median-guarded mean power per bin into means (nb values). Closes the open stretch
    // first when it holds at least 2 windows and at least half a stretch.
    void meanInto(double* means) noexcept;

private:
    double guardedMean(int k) noexcept;
    void sortReadings(int k) noexcept;

    const int nb;
    double* const acc;
    double* const sacc;
    double* const seg;
    double* const srt;
    int& sn;
    int& sLen;
    int& ns;
    int& cnt;
};

// The LEARN arrays and counts of one window size (nb bins), owned by its window set.
struct LearnState
{
    // Sizes every array; no passage yet.
    void build(int nb);
    // Drops the windows heard (acc, cnt); the stretches of a passage stay.
    void clear() noexcept;

    std::vector<double> acc;  // sum of every power heard
    std::vector<double> sacc; // sum of the open stretch
    std::vector<double> seg;  // SEG_MAX x nb: mean power of each closed stretch
    std::vector<double> srt;  // SEG_MAX: sorting work
    std::vector<double> mean; // the passage's guarded mean, on its way to a profile
    int sn = 0;               // windows in the open stretch
    int sLen = 0;             // windows per stretch
    int ns = 0;               // closed stretches
    int cnt = 0;              // windows heard while learning
};

} // namespace denoise
