/*
 * Runs an engine's run() on host audio and looks after everything around it. process() takes over
 * the settings and cuts the block up; each chunk is then cleaned, given its delay and gate,
 * written into the dry line, passed to run(), and mixed with the delayed dry signal on the way
 * out. prepare() must come first, as it allocates the dry lines. Gate, glides and line position
 * carry over from chunk to chunk, so a change can stretch over several host blocks. Levels, load
 * and latency reach the message thread through atomics.
 */
#include "Processor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "Lanes.h"
#include "VectorClones.h"

namespace qiro::fx
{

namespace
{
// Wraps a line position only because DLEN is a power of two: 131072 & MASK is 0.
constexpr int32_t MASK = DLEN - 1;
constexpr double FADE_SECONDS = 0.010;
constexpr double GLIDE_SECONDS = 0.02;
constexpr double SNAP = 1e-5;
constexpr double OUTPUT_BOUND = 1e9;

int32_t clampDelay(int d) noexcept
{
    return std::clamp(d, 0, MAX_DELAY);
}

// A pair whose either side is not a number or absurdly large fails.
bool outputOk(double l, double r) noexcept
{
    return l > -OUTPUT_BOUND && l < OUTPUT_BOUND && r > -OUTPUT_BOUND && r < OUTPUT_BOUND;
}

// With wet 0 and a finite processed sample this gives the dry sample, with wet 1 the processed one
// up to rounding; gain and fade act on both alike.
double blend(double dry, double processed, double wet, double gain, double fade) noexcept
{
    return (dry + wet * (processed - dry)) * gain * fade;
}

// Writes output pair i, silenced when it fails, and raises peak; true when it was silenced.
bool writePair(float* left, float* right, int i, double l, double r, double& peak) noexcept
{
    // One bad side silences both. The peak is taken after that, so a NaN cannot get into the
    // meter.
    const bool ok = outputOk(l, r);
    l = ok ? l : 0.0;
    r = ok ? r : 0.0;
    left[i] = static_cast<float>(l);
    if (right != nullptr)
        right[i] = static_cast<float>(r);
    peak = std::max(peak, std::max(std::abs(l), std::abs(r)));
    return !ok;
}

// Moves a the share k of the way to t. The approach alone could hang just short of t; the snap
// makes it land exactly, which chunk() needs to recognise a steady state.
double glide(double a, double t, double k) noexcept
{
    const double v = a + (t - a) * k;
    return std::abs(t - v) < SNAP ? t : v;
}

// The audio thread is the only writer of the holds; meter() only exchanges them with 0.
void raise(std::atomic<float>& hold, double value) noexcept
{
    // A plain load and store is enough: if meter() takes the hold in between, the value it took
    // was already at least v, or v is stored for its next call.
    const auto v = static_cast<float>(value);
    if (v > hold.load(std::memory_order_relaxed))
        hold.store(v, std::memory_order_relaxed);
}

#if QIRO_LANES
using namespace qiro::lanes;

// clean() of four samples: a NaN fails the magnitude test, infinities clamp.
Doubles4 cleanFour(Doubles4 v) noexcept
{
    // A NaN compares false and turns into -LIMIT here; the mask in the return line then makes it
    // 0.
    Doubles4 c = v > splat(-LIMIT) ? v : splat(-LIMIT);
    c = c < splat(LIMIT) ? c : splat(LIMIT);
    return keep(magnitude(v) >= splat(1e-20), c);
}
#endif

double secondsSince(std::chrono::steady_clock::time_point t0) noexcept
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
} // namespace

double clean(float x) noexcept
{
    // Written without branches so that a chunk's samples are cleaned several at a time: a NaN
    // fails the magnitude test and becomes 0 like the tiny values.
    const double v = x;
    const double c = std::min(std::max(v, -LIMIT), LIMIT);
    return std::abs(v) >= 1e-20 ? c : 0.0;
}

// The vectors are sized from the numSettings member, which is declared before them and so
// initialised first. They keep this size, so p stays valid and copying one into the other on the
// audio thread does not allocate.
Processor::Processor(int numSettings_, int mixIndex_, int outIndex_, int bypassIndex_)
    : numSettings(std::max(0, numSettings_)),
      mixIndex(mixIndex_),
      outIndex(outIndex_),
      bypassIndex(bypassIndex_),
      lastValues(static_cast<size_t>(numSettings), 0.0f),
      values(static_cast<size_t>(numSettings), 0.0f)
{
    p = values.data();
}

Processor::~Processor() = default;

void Processor::prepare(double sampleRate, int, int)
{
    fs = (std::isfinite(sampleRate) && sampleRate > 0.0) ? sampleRate : 48000.0;
    fsShown.store(fs);
    mix = gain = gate = 1.0;
    byp = 0.0;
    lat = 0;
    wait = 0;
    dpos = 0;
    peakIn = peakOut = 0.0;
    // Cleared flags make the first chunk take its settings and delay at once, with no glide from
    // the defaults and no fade.
    ready = started = false;

    for (auto& line : dry)
        line.assign(DLEN, 0.0f);

    std::fill(values.begin(), values.end(), 0.0f);
    p = values.data();

    // The engine hooks run last so that they find fs, the cleared settings and the zeroed
    // transport of the delay line in place.
    start();
    reset();

    latencyReported.exchange(0);
    busySec = spanSec = 0.0;
}

void Processor::process(juce::AudioBuffer<float>& buffer, const float* settings, const HostInfo& hostInfo)
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = std::min(2, buffer.getNumChannels());
    // Without prepare there are no delay lines to work with: leave the block as it came.
    if (numSamples <= 0 || numChannels <= 0 || dry[0].size() != static_cast<size_t>(DLEN))
        return;

    const auto t0 = std::chrono::steady_clock::now();

    host = hostInfo;
    float* left = buffer.getWritePointer(0);
    float* right = numChannels == 2 ? buffer.getWritePointer(1) : nullptr;

    // A null settings pointer keeps the values of the block before.
    if (settings != nullptr && numSettings > 0)
        std::memcpy(values.data(), settings, sizeof(float) * static_cast<size_t>(numSettings));
    p = values.data();
    adoptSettings();

    for (int off = 0; off < numSamples; off += CHUNK)
    {
        const int n = std::min(CHUNK, numSamples - off);
        chunk(left + off, right != nullptr ? right + off : nullptr, off, n);
        // Moves the position to the next chunk's first sample: 128 samples at 48000 Hz and 120 bpm
        // are 128 / 48000 * 120 / 60, about 0.0053 quarter notes.
        if (host.playing && host.hasPosition)
            host.ppq += n / fs * host.bpm / 60.0;
    }

    // The side chain pointers count for one block only; setSideChain() has to be called again
    // before the next one.
    sideInL = sideInR = nullptr;

    busySec += secondsSince(t0);
    spanSec += numSamples / fs;
    // Load is processing time over audio time, averaged over at least a second of audio: 0.25 s of
    // work for 1 s of sound shows as 0.25.
    if (spanSec >= 1.0)
    {
        load.store(static_cast<float>(busySec / spanSec));
        busySec = spanSec = 0.0;
    }
}

void Processor::adoptSettings()
{
    // Settings are compared as bytes, so a NaN that stays the same does not call changed() for
    // every block, as a float comparison would.
    const size_t bytes = sizeof(float) * static_cast<size_t>(numSettings);
    if (!ready)
    {
        mix = targetMix();
        gain = targetGain();
        byp = targetBypass();
        ready = true;
        lastValues = values;
        changed();
    }
    else if (bytes > 0 && std::memcmp(values.data(), lastValues.data(), bytes) != 0)
    {
        lastValues = values;
        changed();
    }
}

void Processor::chunk(float* left, float* right, int off, int n)
{
    double L[CHUNK], R[CHUNK];

    readSideChain(off, n);
    cleanInput(left, right, L, R, n);

    // Taken before fade() overwrites gate; the output step needs both ends of the ramp.
    const double g0 = gate;
    const double g1 = fade(n);
    // Must follow fade(), which may change lat and clear the line; clearing afterwards would lose
    // this chunk's dry input.
    alignDry(L, R, n);

    run(L, R, n);

    // The share depends on the chunk's length, so the glide keeps its speed in seconds whatever
    // the block size. 128 samples at 48000 Hz give 1 - exp(-128 / 960), about 0.125.
    const double k = 1.0 - std::exp(-n / (fs * GLIDE_SECONDS));
    const double mix0 = mix, gain0 = gain, byp0 = byp;
    // The targets are read after run() so that a mixOverride set there already applies to this
    // chunk.
    mix = glide(mix0, targetMix(), k);
    gain = glide(gain0, targetGain(), k);
    byp = glide(byp0, targetBypass(), k);

    const bool steady = mix == mix0 && gain == gain0 && byp == byp0 && g1 == g0;
    const bool faulty = steady ? writeSteady(left, right, L, R, n, mix0, gain0, byp0, g0)
                               : writeGliding(left, right, L, R, n, { mix0, gain0, byp0, g0 },
                                              { mix, gain, byp, g1 });

    if (faulty)
        recoverFromFault();

    raise(holdIn, peakIn);
    raise(holdOut, peakOut);

    rendered(left, right != nullptr ? right : left, n);

    peakIn = peakOut = 0.0;
    chunkCount.fetch_add(1);
    sampleCount.fetch_add(n);
}

void Processor::readSideChain(int off, int n)
{
    hasSide = sideInL != nullptr;
    if (hasSide)
    {
        for (int i = 0; i < n; ++i)
        {
            sideL[i] = clean(sideInL[off + i]);
            sideR[i] = clean(sideInR[off + i]);
        }
    }
    else
    {
        std::fill(sideL, sideL + n, 0.0);
        std::fill(sideR, sideR + n, 0.0);
    }
}

// Changes the delay only in silence. A new want lowers the gate chunk by chunk; once a chunk
// starts at 0, the delay is swapped, and the gate stays shut until the line has filled again. At
// 48000 Hz a chunk of 128 moves the gate by 128 / 480, about 0.27, so four chunks close it and the
// fifth swaps. If want returns to lat before the swap, the gate simply opens again.
double Processor::fade(int n)
{
    const int32_t want = clampDelay(latencyFor());
    const double s = n / (fs * FADE_SECONDS);

    if (wait > 0)
        wait -= n;

    const double g0 = gate;
    double g1;
    if (want == lat && wait <= 0)
    {
        g1 = std::min(g0 + s, 1.0);
    }
    else
    {
        g1 = std::max(g0 - s, 0.0);
        if (want != lat && (g0 == 0.0 || !started))
        {
            lat = want;
            latencyReported.exchange(want);
            // The cleared line yields nothing but zeros for want samples, so opening sooner would
            // let the dry signal cut in abruptly.
            wait = started ? want : 0;
            reset();
            clearDry();
            g1 = started ? 0.0 : 1.0;
        }
    }

    gate = g1;
    started = true;
    return g1;
}

// All writes of the chunk come before its reads: a read only ever meets a cell written earlier
// in the same chunk (the delay is far shorter than the line), so this is the same as writing and
// reading sample by sample. Each side wraps at most once, so each is two straight runs.
QIRO_VECTOR_CLONES
void Processor::alignDry(const double* L, const double* R, int n)
{
    float* lineL = dry[0].data();
    float* lineR = dry[1].data();
    const int firstWrite = std::min(n, DLEN - dpos);
    for (int i = 0; i < firstWrite; ++i)
    {
        lineL[dpos + i] = static_cast<float>(L[i]);
        lineR[dpos + i] = static_cast<float>(R[i]);
    }
    for (int i = firstWrite; i < n; ++i)
    {
        lineL[i - firstWrite] = static_cast<float>(L[i]);
        lineR[i - firstWrite] = static_cast<float>(R[i]);
    }
    // Adding DLEN keeps the sum positive, since lat is at most MAX_DELAY. With dpos 100 and lat
    // 200, from is 130972: the first run reads 100 cells up to the end, the second goes on at cell
    // 0.
    const int32_t from = (dpos + DLEN - lat) & MASK;
    const int firstRead = std::min(n, DLEN - from);
    for (int i = 0; i < firstRead; ++i)
    {
        dryL[i] = lineL[from + i];
        dryR[i] = lineR[from + i];
    }
    for (int i = firstRead; i < n; ++i)
    {
        dryL[i] = lineL[i - firstRead];
        dryR[i] = lineR[i - firstRead];
    }
    dpos = (dpos + n) & MASK;
}

QIRO_VECTOR_CLONES
void Processor::cleanInput(const float* left, const float* right, double* L, double* R, int n) noexcept
{
    double peak = peakIn;
    int i = 0;
#if QIRO_LANES
    Doubles4 top = splat(0.0);
    for (; i + 4 <= n; i += 4)
    {
        const Doubles4 l = cleanFour(widen(loadFloats(left + i)));
        // Mono input feeds both sides, so run() always gets two channels.
        const Doubles4 r = right != nullptr ? cleanFour(widen(loadFloats(right + i))) : l;
        storeDoubles(L + i, l);
        storeDoubles(R + i, r);
        top = larger(top, larger(magnitude(l), magnitude(r)));
    }
    peak = largestOf(top, peak);
#endif
    if (right != nullptr)
    {
        for (; i < n; ++i)
        {
            L[i] = clean(left[i]);
            R[i] = clean(right[i]);
            peak = std::max(peak, std::max(std::abs(L[i]), std::abs(R[i])));
        }
    }
    else
    {
        for (; i < n; ++i)
        {
            L[i] = clean(left[i]);
            R[i] = L[i];
            peak = std::max(peak, std::abs(L[i]));
        }
    }
    peakIn = peak;
}

// The glide and fade expressions of writeGliding with every start equal to its end: each
// evaluates to the same value at every sample, so they are taken once.
QIRO_VECTOR_CLONES
bool Processor::writeSteady(float* left, float* right, const double* L, const double* R, int n, double mix0,
                            double gain0, double byp0, double g0) noexcept
{
    const double u = 1.0;
    const double b = byp0 + (byp0 - byp0) * u;
    // Bypass pulls wet to 0 and, in g below, the gain to 1. At b = 1 what remains is the delayed
    // dry signal at its own level, so bypassing does not shift the sound in time.
    const double wet = (mix0 + (mix0 - mix0) * u) * (1.0 - b);
    const double gn = gain0 + (gain0 - gain0) * u;
    const double g = gn + b * (1.0 - gn);
    const double e = g0 + (g0 - g0) * u;
    const double f = e * e * (3.0 - 2.0 * e);

    double peak = peakOut;
    bool faulty = false;
    int i = 0;
#if QIRO_LANES
    {
        const Doubles4 wetV = splat(wet), gV = splat(g), fV = splat(f);
        const Doubles4 hi = splat(OUTPUT_BOUND), lo = splat(-OUTPUT_BOUND);
        Doubles4 top = splat(0.0);
        Bits4 allOk = Bits4 { -1, -1, -1, -1 };
        for (; i + 4 <= n; i += 4)
        {
            const Doubles4 dl = loadDoubles(dryL + i), dr = loadDoubles(dryR + i);
            Doubles4 l = ((dl + wetV * (loadDoubles(L + i) - dl)) * gV) * fV;
            Doubles4 r = ((dr + wetV * (loadDoubles(R + i) - dr)) * gV) * fV;
            // Each comparison fills a lane with ones or zeros. Joining both sides in one mask
            // silences left and right together, as writePair() does.
            const Bits4 ok = (l > lo) & (l < hi) & (r > lo) & (r < hi);
            allOk &= ok;
            l = keep(ok, l);
            r = keep(ok, r);
            storeFloats(left + i, narrow(l));
            if (right != nullptr)
                storeFloats(right + i, narrow(r));
            top = larger(top, larger(magnitude(l), magnitude(r)));
        }
        faulty = !allSet(allOk);
        peak = largestOf(top, peak);
    }
#endif
    // Takes the last samples that do not fill four lanes, or all of them without lanes: of 50, the
    // lanes do 48 and this loop 2.
    for (; i < n; ++i)
        faulty |= writePair(left, right, i, blend(dryL[i], L[i], wet, g, f), blend(dryR[i], R[i], wet, g, f), peak);
    peakOut = peak;
    return faulty;
}

bool Processor::writeGliding(float* left, float* right, const double* L, const double* R, int n, Glides from,
                             Glides to) noexcept
{
    double peak = peakOut;
    bool faulty = false;
    for (int i = 0; i < n; ++i)
    {
        // Runs from 1/n to exactly 1, so the last sample sits on the end values from which the
        // next chunk starts.
        const double u = (i + 1) / static_cast<double>(n);
        const double b = from.byp + (to.byp - from.byp) * u;
        const double wet = (from.mix + (to.mix - from.mix) * u) * (1.0 - b);
        const double gn = from.gain + (to.gain - from.gain) * u;
        const double g = gn + b * (1.0 - gn);
        const double e = from.gate + (to.gate - from.gate) * u;
        // Bends the straight gate ramp into an S with no slope at either end: 0.25 becomes about
        // 0.156, 0.5 stays 0.5.
        const double f = e * e * (3.0 - 2.0 * e);
        faulty |= writePair(left, right, i, blend(dryL[i], L[i], wet, g, f), blend(dryR[i], R[i], wet, g, f), peak);
    }
    peakOut = peak;
    return faulty;
}

void Processor::clearDry()
{
    for (auto& line : dry)
        std::fill(line.begin(), line.end(), 0.0f);
}

void Processor::recoverFromFault()
{
    // Bad values may live on in the engine's own memory or in the dry line and would spoil later
    // chunks too, so both are emptied.
    reset();
    clearDry();
    // A glide starts from its last value, so a NaN here would never leave by itself.
    if (!std::isfinite(mix))
        mix = 1.0;
    if (!std::isfinite(gain))
        gain = 1.0;
    if (!std::isfinite(byp))
        byp = 0.0;
}

double Processor::setting(int32_t index, double absent) const noexcept
{
    return (index >= 0 && index < numSettings) ? static_cast<double>(p[index]) : absent;
}

double Processor::targetMix() const noexcept
{
    // An override of 0 counts as fully dry; only a negative one hands control back to MIX.
    return (mixOverride >= 0.0 ? mixOverride : setting(mixIndex, 100.0)) / 100.0;
}

double Processor::targetGain() const noexcept
{
    // Decibels to a factor: -20 gives 0.1, and an absent setting gives 1.
    return std::pow(10.0, setting(outIndex, 0.0) / 20.0);
}

double Processor::targetBypass() const noexcept
{
    return setting(bypassIndex, 0.0) > 0.5 ? 1.0 : 0.0;
}

double Processor::tailSeconds(const float*)
{
    return 0.0;
}

int Processor::latency()
{
    return latencyReported.load();
}

int Processor::latencyOf(const float* settings)
{
    // Borrows the array that process() works on, which is why audio has to be stopped. changed()
    // must run before latencyFor() so that the engine can work out its delay from these settings.
    if (settings != nullptr && numSettings > 0)
        std::memcpy(values.data(), settings, sizeof(float) * static_cast<size_t>(numSettings));
    p = values.data();
    changed();
    const int32_t d = clampDelay(latencyFor());
    std::fill(values.begin(), values.end(), 0.0f);
    latencyReported.store(d);
    return d;
}

int Processor::idle(const float*)
{
    return 0;
}

void Processor::meter(juce::DynamicObject& into)
{
    // Names made once: an Identifier made from text looks it up in JUCE's string pool under a lock.
    static const juce::Identifier type("type"), inPk("inPk"), outPk("outPk"), latencyKey("latency"),
        loadKey("load"), overruns("overruns"), sr("sr"), live("live"), span("span");
    static const juce::var meterType("meter");
    into.setProperty(type, meterType);
    // Exchanging with 0 makes each call report the highest peak since the call before; the chunk
    // and sample counts below work the same way.
    into.setProperty(inPk, static_cast<double>(holdIn.exchange(0.0f)));
    into.setProperty(outPk, static_cast<double>(holdOut.exchange(0.0f)));
    into.setProperty(latencyKey, static_cast<int>(latencyReported.load()));
    into.setProperty(loadKey, static_cast<double>(load.load()));
    into.setProperty(overruns, 0);
    into.setProperty(sr, fsShown.load());
    into.setProperty(live, chunkCount.exchange(0) > 0);
    into.setProperty(span, static_cast<int>(sampleCount.exchange(0)));
    report(into);
}

void Processor::watchScreen(bool open) noexcept
{
    // A close without an open leaves the count at zero.
    const int32_t n = screenWatchers.load(std::memory_order_relaxed);
    // A separate load and store will do because only the message thread writes the count.
    screenWatchers.store(open ? n + 1 : std::max(0, n - 1), std::memory_order_relaxed);
}

void Processor::setSideChain(const float* left, const float* right)
{
    sideInL = left;
    // A mono side chain serves both sides. The left pointer alone decides whether there is one.
    sideInR = right != nullptr ? right : left;
}

void Processor::receive(const juce::var& msg)
{
    static const juce::Identifier typeKey("type"), k("k"), v("v");
    // A message without a type gives an empty text here and goes to message() whole.
    const juce::String type = msg.getProperty(typeKey, juce::var()).toString();
    if (type == "set")
        setSwitch(msg.getProperty(k, juce::var()).toString(), msg.getProperty(v, juce::var()));
    else
        message(msg);
}

juce::String Processor::stateText()
{
    return {};
}

void Processor::restoreText(const juce::String&)
{
}

} // namespace qiro::fx
