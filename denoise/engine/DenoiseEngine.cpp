#include "DenoiseEngine.h"

#include "NoiseTracker.h"
#include "Resample.h"
#include "Settings.h"
#include "Vectorise.h"

#include <algorithm>
#include <cmath>

namespace denoise
{

int baseSize(int quality) noexcept
{
    return 1024 << std::clamp(quality, 0, 2);
}

int rateMul(double fs) noexcept
{
    if (fs > 140000.0)
        return 4;
    if (fs > 70000.0)
        return 2;
    return 1;
}

int windowSize(int quality, double fs) noexcept
{
    return baseSize(quality) * rateMul(fs);
}

int qualityOf(float value) noexcept
{
    if (!std::isfinite(value))
        return 1;
    const double q = std::nearbyint(std::clamp(static_cast<double>(value), -1.0, 3.0));
    return std::clamp(static_cast<int>(q), 0, 2);
}

bool adaptiveOf(float mode) noexcept
{
    return std::isfinite(mode) && std::nearbyint(static_cast<double>(mode)) == 1.0;
}

Engine::Engine() : Processor(NUM_SETTINGS, MIX, OUT, BYPASS) {}
Engine::~Engine() = default;

void Engine::start()
{
    for (int q = 0; q < 3; ++q)
    {
        sets[q].reset();
        sets[q] = std::make_unique<WindowSet>();
        sets[q]->build(windowSize(q, fs), baseSize(q), fs);
    }
    current = sets[1].get();
    learning = false;
    autoFloor = false;
    lis = 0.0;
    red = 0.0;
    profPow.assign(PROFN, 0.0);
    learnedDb.assign(PROFN, 0.0f);
    // The audio is stopped here, so a pending profile change may be waited for.
    adoptInbox(exchange.applyInboxWaiting(profDb.data(), profFs));
    if (hasProfile)
        rebuildProfilePower();
}

void Engine::reset()
{
    WindowSet* s = setOfSize(lat);
    if (s == nullptr && p != nullptr)
        s = sets[qualityOf(p[QUALITY])].get();
    if (s == nullptr)
        return;
    current = s;
    startSet(*s);
    red = 0.0;
}

int Engine::latencyFor()
{
    return windowSize(p != nullptr ? qualityOf(p[QUALITY]) : 1, fs);
}

void Engine::setSwitch(const juce::String& key, const juce::var& value)
{
    switches.set(key, value);
}

void Engine::message(const juce::var& msg)
{
    exchange.message(msg);
}

int Engine::idle(const float*)
{
    return exchange.idle();
}

juce::String Engine::stateText()
{
    return exchange.stateText();
}

void Engine::restoreText(const juce::String& text)
{
    exchange.restoreText(text);
}

void Engine::report(juce::DynamicObject& record)
{
    screen.report(record);
    exchange.addPosts(record);
}

WindowSet* Engine::setOfSize(int n) noexcept
{
    for (auto& s : sets)
        if (s != nullptr && s->size == n)
            return s.get();
    return nullptr;
}

void Engine::startSet(WindowSet& s) noexcept
{
    s.clear();
    projectProfile(s);
    // Clearing drops the windows heard so far but not the stretches; a LEARN that goes on
    // starts its passage afresh so that stale stretches (or a set never used for LEARN) do not
    // leak into the profile.
    if (learning)
        LearnStats::of(s).begin();
}

void Engine::projectProfile(WindowSet& s) noexcept
{
    if (!hasProfile || profPow.size() != PROFN || !(profFs > 0.0))
        return;
    const double step = s.binHz / (profFs / 2.0 / (PROFN - 1));
    resample(profPow.data(), PROFN, s.noise.data(), s.half + 1, step);
}

void Engine::rebuildProfilePower() noexcept
{
    for (int i = 0; i < PROFN; ++i)
        profPow[static_cast<size_t>(i)] = std::pow(10.0, profDb[static_cast<size_t>(i)] / 10.0);
}

// The inbox has already written profDb and profFs for a take.
void Engine::adoptInbox(InboxCommand command) noexcept
{
    if (command == InboxCommand::clear)
    {
        hasProfile = false;
    }
    else if (command == InboxCommand::take)
    {
        hasProfile = true;
        if (profPow.size() == PROFN)
        {
            rebuildProfilePower();
            if (current != nullptr)
                projectProfile(*current);
        }
    }
}

void Engine::run(double* L, double* R, int n)
{
    adoptInbox(exchange.applyInbox(profDb.data(), profFs));

    if (!followDelay())
    {
        // No window fits the delay in effect: the sound passes untouched.
        std::copy(dryL, dryL + n, L);
        std::copy(dryR, dryR + n, R);
        return;
    }

    followLearnSwitch();
    applySettings();
    processSamples(L, R, n);
    lis = listen(lis, listenOn, L, R, dryL, dryR, n, fs);
    exchange.retryOutcome(profDb.data(), profFs);
    showSnapshot();
}

bool Engine::followDelay() noexcept
{
    if (current != nullptr && current->size == lat)
        return true;
    WindowSet* s = setOfSize(lat);
    if (s == nullptr)
        return false;
    current = s;
    startSet(*s);
    return true;
}

void Engine::followLearnSwitch() noexcept
{
    const bool wanted = switches.learnRequested();
    if (wanted == learning)
        return;

    WindowSet& s = *current;
    LearnStats stats = LearnStats::of(s);
    learning = wanted;
    if (learning)
    {
        stats.begin();
        return;
    }

    const LearnOutcome kind = stats.outcome(s.hopT);
    if (kind == LearnOutcome::learned)
        learnProfile(s, stats);
    exchange.postOutcome(kind, stats.seconds(s.hopT), profDb.data(), profFs);
}

// The passage's guarded mean becomes the working profile at once, rounded as it will be kept.
void Engine::learnProfile(WindowSet& s, LearnStats& stats) noexcept
{
    stats.meanInto(s.tmp.data());
    resample(s.tmp.data(), s.half + 1, profPow.data(), PROFN, s.half / static_cast<double>(PROFN - 1));
    for (int i = 0; i < PROFN; ++i)
        learnedDb[static_cast<size_t>(i)] = profile::levelOfPower(profPow[static_cast<size_t>(i)]);
    std::copy(learnedDb.begin(), learnedDb.end(), profDb.begin());
    profFs = fs;
    hasProfile = true;
    rebuildProfilePower();
    projectProfile(s);
}

void Engine::applySettings() noexcept
{
    WindowSet& s = *current;
    rule = gainConstants(p[THRESHOLD], p[SMOOTHING], p[RELEASE], s.hopT);
    listenOn = switches.listenRequested();
    mixOverride = listenOn ? 100.0 : -1.0;
    updateSmoothingWidths(s, p[SMOOTHING]);
    updateFloor(s, p[REDUCTION], p[TILT]);
    autoFloor = adaptiveOf(p[MODE]) || !hasProfile;
}

namespace
{

// Input into the rings, delayed output out of them (its place cleared for the next sums), in
// straight runs between the ring ends.
void exchangeRings(WindowSet& s, double* L, double* R, int m) noexcept
{
    int done = 0;
    while (done < m)
    {
        const int run = std::min({ m - done, s.size - s.pos, s.size - s.opos });
        double* l = L + done;
        double* r = R + done;
        std::copy(l, l + run, s.inL.data() + s.pos);
        std::copy(r, r + run, s.inR.data() + s.pos);
        double* oL = s.outL.data() + s.opos;
        double* oR = s.outR.data() + s.opos;
        std::copy(oL, oL + run, l);
        std::copy(oR, oR + run, r);
        std::fill(oL, oL + run, 0.0);
        std::fill(oR, oR + run, 0.0);
        s.pos = (s.pos + run) & s.mask;
        s.opos = (s.opos + run) & s.mask;
        done += run;
    }
}

} // namespace

void Engine::processSamples(double* L, double* R, int n) noexcept
{
    WindowSet& s = *current;
    int i = 0;
    while (i < n)
    {
        const int m = std::min(n - i, s.hop - s.fill);
        exchangeRings(s, L + i, R + i, m);
        i += m;
        s.fill += m;
        if (s.fill >= s.hop)
        {
            s.fill = 0;
            processWindow(s);
        }
    }
}

void Engine::processWindow(WindowSet& s) noexcept
{
    if (!windowInput(s))
    {
        s.frames = 4;
        return;
    }
    s.fft.forward();
    const double total = spectrumPower(s);

    s.frames += 1;
    const bool heard = s.frames > 4 && total > (s.half + 1) * 1e-13;
    if (heard)
        trackNoise(s);

    const double* nz = autoFloor ? s.nAd.data() : s.noise.data();
    if (learning)
    {
        if (heard)
            LearnStats::of(s).hear(s.psd.data());
        std::fill(s.tmp.begin(), s.tmp.end(), 1.0);
    }
    else
    {
        targetGains(s, nz, rule);
    }

    const double sum = smoothGains(s, rule, rule.soft && !learning);
    if (!(sum >= 0.0 && sum < 1e9))
    {
        startSet(s);
        return;
    }

    applyGains(s);
    s.fft.inverseUnscaled();
    overlapAdd(s);
    bandStep(s, nz);
}

// While learning the noise curve shows the mean heard so far.
void Engine::bandStep(WindowSet& s, const double* nz) noexcept
{
    const bool cut = lis > 0.5;
    const BandMap map = BandMap::of(s);
    if (learning)
        red = bands.compute(s.psd.data(), s.gain.data(), s.acc.data(), s.cnt > 0 ? 1.0 / s.cnt : 0.0, cut, map);
    else
        red = bands.compute(s.psd.data(), s.gain.data(), nz, 1.0, cut, map);
    screen.publish(bands);
}

void Engine::showSnapshot() noexcept
{
    const WindowSet& s = *current;
    ScreenData::Shown shown;
    shown.reduction = static_cast<float>(red);
    shown.learning = learning;
    shown.learnT = static_cast<float>(s.cnt * s.hopT);
    shown.prof = hasProfile;
    shown.autoFloor = autoFloor;
    shown.size = s.size;
    screen.show(shown);
}

namespace
{

// A sum of the per-sample energies is zero exactly when every one of them is: each is a sum of
// squares, so +0 or at least the smallest normal (or inf, NaN) whatever the denormal mode, and
// adding such values to a running sum never rounds it back to zero. So the first sample with
// energy ends the search, and a ring of sound is seldom read further than its first sample.
bool anyEnergy(const WindowSet& s) noexcept
{
    const double* l = s.inL.data();
    const double* r = s.inR.data();
    for (int i = 0; i < s.size; ++i)
        if (l[i] * l[i] + r[i] * r[i] != 0.0)
            return true;
    return false;
}

} // namespace

// Windows the ring, oldest sample first, into the transform's input: left in the real part,
// right in the imaginary part. False (and nothing written) when the ring is all zero.
DENOISE_VECTOR_CLONES
bool Engine::windowInput(WindowSet& s) noexcept
{
    if (!anyEnergy(s))
        return false;
    const int n = s.size;
    const int first = n - s.pos;
    const double* w = s.win.data();
    double* z = s.fft.time();
    const auto copy = [z, w](int to, const double* l, const double* r, int count) {
        for (int i = 0; i < count; ++i)
        {
            z[2 * (to + i)] = l[i] * w[to + i];
            z[2 * (to + i) + 1] = r[i] * w[to + i];
        }
    };
    copy(0, s.inL.data() + s.pos, s.inR.data() + s.pos, first);
    copy(first, s.inL.data(), s.inR.data(), s.pos);
    return true;
}

// Power of both channels per bin, taken apart from the one packed transform: bins k and N - k
// together hold left and right.
DENOISE_VECTOR_CLONES
double Engine::spectrumPower(WindowSet& s) noexcept
{
    const int n = s.size;
    const int h = s.half;
    const double* z = s.fft.spectrum();
    double* psd = s.psd.data();
    const double scale = 1.0 / (2.0 * n);
    const auto bin = [z, psd, scale](int k, int j) {
        psd[k] = (z[2 * k] * z[2 * k] + z[2 * k + 1] * z[2 * k + 1] + z[2 * j] * z[2 * j]
                  + z[2 * j + 1] * z[2 * j + 1]) * scale;
    };
    // Bins 0 and h are their own mirrors. The rest pair with N - k: bins 1..h-1 first, then
    // their mirrors h+1..N-1 added on in the same order as in bin(), each run unmasked and in
    // forward steps through the transform so that it vectorises.
    bin(0, n & s.mask);
    bin(h, (n - h) & s.mask);
    for (int k = 1; k < h; ++k)
        psd[k] = z[2 * k] * z[2 * k] + z[2 * k + 1] * z[2 * k + 1];
    double* pm = psd + n;
    for (int j = h + 1; j < n; ++j)
        pm[-j] = (pm[-j] + z[2 * j] * z[2 * j] + z[2 * j + 1] * z[2 * j + 1]) * scale;
    // Summed apart and in bin order, so the sum rounds as it always has.
    double total = 0.0;
    for (int k = 0; k <= h; ++k)
        total += psd[k];
    return total;
}

// One real gain per bin, the same at +f and -f and for both channels, keeps the channels
// apart on the way back.
DENOISE_VECTOR_CLONES
void Engine::applyGains(WindowSet& s) noexcept
{
    const int n = s.size;
    const int h = s.half;
    double* z = s.fft.spectrum();
    const double* g = s.gain.data();
    z[0] *= g[0];
    z[1] *= g[0];
    z[2 * h] *= g[h];
    z[2 * h + 1] *= g[h];
    // Two plain runs, bins 1..h-1 and bins h+1..N-1 (gain of N - j), so that each vectorises.
    for (int k = 1; k < h; ++k)
    {
        z[2 * k] *= g[k];
        z[2 * k + 1] *= g[k];
    }
    const double* gm = g + n;
    for (int j = h + 1; j < n; ++j)
    {
        z[2 * j] *= gm[-j];
        z[2 * j + 1] *= gm[-j];
    }
}

// The inverse transform's division by N rides on the window weight.
DENOISE_VECTOR_CLONES
void Engine::overlapAdd(WindowSet& s) noexcept
{
    const int n = s.size;
    const int first = n - s.opos;
    const double* hw = s.winOut.data();
    const double* z = s.fft.time();
    const auto add = [hw, z](int from, double* l, double* r, int count) {
        for (int i = 0; i < count; ++i)
        {
            l[i] += z[2 * (from + i)] * hw[from + i];
            r[i] += z[2 * (from + i) + 1] * hw[from + i];
        }
    };
    add(0, s.outL.data() + s.opos, s.outR.data() + s.opos, first);
    add(first, s.outL.data(), s.outR.data(), s.opos);
}

} // namespace denoise
