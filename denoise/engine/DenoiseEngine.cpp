#include "DenoiseEngine.h"

#include "NoiseTracker.h"
#include "Resample.h"
#include "Settings.h"

#include <algorithm>
#include <cmath>

namespace denoise
{

namespace
{
// The first windows after a clear are not heard: the rings still hold the zeros of the clear.
constexpr int FRAMES_UNHEARD = 4;
// A window is heard when its mean power per bin is above this (near-silence is not noise).
constexpr double HEARD_POWER_PER_BIN = 1e-13;
// The gains of a window add up to at most one per bin; a sum past this (or not a number) means
// they went wrong, and the set starts clean.
constexpr double GAIN_SUM_LIMIT = 1e9;
// Window size of the Fast quality at base rates; each quality up doubles it.
constexpr int FAST_SIZE = 1024;
// Above these rates the windows double, and double again, so that they keep their length in time.
constexpr double DOUBLE_ABOVE_HZ = 70000.0, QUADRUPLE_ABOVE_HZ = 140000.0;
} // namespace

int baseSize(int quality) noexcept
{
    return FAST_SIZE << std::clamp(quality, 0, 2);
}

int rateMul(double fs) noexcept
{
    if (fs > QUADRUPLE_ABOVE_HZ)
        return 4;
    if (fs > DOUBLE_ABOVE_HZ)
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
        LearnStats::of(s.learn).begin();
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
    current->stft.process(L, R, n, *this);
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
    LearnStats stats = LearnStats::of(s.learn);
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
    stats.meanInto(s.learn.mean.data());
    resample(s.learn.mean.data(), s.half + 1, profPow.data(), PROFN, s.half / static_cast<double>(PROFN - 1));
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
    rule.update(p[THRESHOLD], p[SMOOTHING], p[RELEASE], s.hopT);
    listenOn = switches.listenRequested();
    mixOverride = listenOn ? 100.0 : -1.0;
    updateSmoothingWidths(s.gainRule, p[SMOOTHING], s.binHz);
    updateFloor(s.gainRule, p[REDUCTION], p[TILT]);
    autoFloor = adaptiveOf(p[MODE]) || !hasProfile;
}

void Engine::silentWindow() noexcept
{
    // The next window with sound counts as heard at once.
    current->frames = FRAMES_UNHEARD;
}

const double* Engine::gains(const double* psd, const WindowPower& power) noexcept
{
    WindowSet& s = *current;
    s.frames += 1;
    const bool heard = s.frames > FRAMES_UNHEARD && power.above((s.half + 1) * HEARD_POWER_PER_BIN);
    if (heard)
        trackNoise(s.tracker, psd);

    const double* nz = autoFloor ? s.tracker.nAd.data() : s.noise.data();
    if (learning)
    {
        if (heard)
            LearnStats::of(s.learn).hear(psd);
        std::fill(s.gainRule.tmp.begin(), s.gainRule.tmp.end(), 1.0);
    }
    else
    {
        targetGains(s.gainRule, psd, nz, rule.value);
    }

    const double sum = smoothGains(s.gainRule, rule.value, rule.value.soft && !learning);
    if (!(sum >= 0.0 && sum < GAIN_SUM_LIMIT))
    {
        startSet(s);
        return nullptr;
    }
    // The bands are for the screen alone: nobody looking, nothing to compute.
    if (screenWatched())
        bandStep(s, nz);
    return s.gainRule.gain.data();
}

// While learning the noise curve shows the mean heard so far.
void Engine::bandStep(WindowSet& s, const double* nz) noexcept
{
    const bool cut = lis > 0.5;
    const BandMap map = BandMap::of(s.bands);
    const double* psd = s.stft.psd.data();
    const double* applied = s.gainRule.gain.data();
    if (learning)
        red = bands.compute(psd, applied, s.learn.acc.data(), s.learn.cnt > 0 ? 1.0 / s.learn.cnt : 0.0, cut, map);
    else
        red = bands.compute(psd, applied, nz, 1.0, cut, map);
    screen.publish(bands);
}

void Engine::showSnapshot() noexcept
{
    const WindowSet& s = *current;
    ScreenData::Shown shown;
    shown.reduction = static_cast<float>(red);
    shown.learning = learning;
    shown.learnT = static_cast<float>(s.learn.cnt * s.hopT);
    shown.prof = hasProfile;
    shown.autoFloor = autoFloor;
    shown.size = s.size;
    screen.show(shown);
}

} // namespace denoise
