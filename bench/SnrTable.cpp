// How much the renderer's settings improve the signal-to-noise ratio on generated material
// whose clean signal is known: speech-like and music-like signals in white, pink and tape-like
// noise at 0, 10 and 20 dB. Prints a Markdown table (improvement in dB, output SNR minus input
// SNR over the whole file, the output aligned to the input as the renderer writes it).
#include "EngineEdition.h"
#include "HostParameters.h"
#include "NoiseProfile.h"
#include "Renderer.h"

#include "denoise/engine/Settings.h"

#include <cmath>
#include <cstdio>
#include <random>

namespace
{

using qiro::render::EngineValues;
using qiro::render::Renderer;

// The test length is eight seconds, 384000 samples at this rate. LEARN_SECONDS adds a further
// stretch of pure noise that is never mixed into the material.
constexpr double FS = 48000.0;
constexpr double SECONDS = 8.0;
constexpr double LEARN_SECONDS = 2.0;
constexpr double PI = 3.14159265358979323846;

using Signal = std::vector<double>;

// Mean square, not a sum, so signals of different lengths compare directly. The signal must not be
// empty, or this divides zero by zero.
double power(const Signal& s)
{
    double sum = 0.0;
    for (double x : s)
        sum += x * x;
    return sum / (double) s.size();
}

// Brings the RMS to rmsDb relative to 1.0: -20 dB gives 0.1, a power of 0.01. An all-zero signal
// has no such gain, so s must contain something.
void scaleTo(Signal& s, double rmsDb)
{
    const double g = std::pow(10.0, rmsDb / 20.0) / std::sqrt(power(s));
    for (double& x : s)
        x *= g;
}

// Syllables of a voice: a gliding pitch with harmonics weighted by two formants, shaped by a
// smooth envelope, with pauses between them.
Signal speechLike(std::mt19937& rng)
{
    Signal s((size_t) (SECONDS * FS), 0.0);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    // The first 0.3 s (14400 samples) stay silent, so the noisy mix opens with noise alone.
    size_t at = (size_t) (0.3 * FS);
    while (at < s.size())
    {
        // Draws a syllable of 0.12 to 0.32 s at 100 to 220 Hz, whose pitch ends at 0.8 to 1.2
        // times its start.
        const double len = 0.12 + 0.2 * u(rng), f0 = 100.0 + 120.0 * u(rng), glide = 0.8 + 0.4 * u(rng);
        const double f1 = 400.0 + 500.0 * u(rng), f2 = 1100.0 + 1300.0 * u(rng);
        const size_t n = (size_t) (len * FS);
        double phase = 0.0;
        for (size_t i = 0; i < n && at + i < s.size(); ++i)
        {
            const double t = (double) i / (double) n;
            const double f = f0 * (1.0 + (glide - 1.0) * t);
            // The phase is accumulated because the pitch moves within the syllable; computing it
            // as frequency times time would bend the glide. Harmonics use multiples of this one
            // phase and so stay locked together.
            phase += 2.0 * PI * f / FS;
            double v = 0.0;
            for (int k = 1; k * f < 5000.0; ++k)
            {
                const double fk = k * f;
                // Each formant is a bell curve over frequency: a harmonic right on f1 gets weight
                // 1 from it, one 150 Hz away about 0.37. The 0.05 / k term keeps harmonics between
                // the formants from vanishing.
                const double w = std::exp(-std::pow((fk - f1) / 150.0, 2.0)) + 0.6 * std::exp(-std::pow((fk - f2) / 250.0, 2.0))
                                 + 0.05 / k;
                v += w * std::sin(k * phase);
            }
            // The squared sine is zero at both ends of the syllable, so it starts and stops
            // without a click.
            s[at + i] += v * std::sin(PI * t) * std::sin(PI * t);
        }
        // Skips the syllable and a pause of 0.05 to 0.13 s, or up to 0.45 s about three times in
        // ten. Since at moves past n, syllables never overlap.
        at += n + (size_t) ((0.05 + (u(rng) < 0.3 ? 0.4 : 0.08) * u(rng)) * FS);
    }
    return s;
}

// Chords of plucked-string tones, one a second, each ringing on under the next.
Signal musicLike(std::mt19937& rng)
{
    Signal s((size_t) (SECONDS * FS), 0.0);
    const double roots[] = { 130.81, 146.83, 174.61, 196.0, 220.0 };
    std::uniform_int_distribution<int> pick(0, 4);
    for (double start = 0.0; start < SECONDS; start += 1.0)
    {
        const double root = roots[pick(rng)];
        for (double ratio : { 1.0, 1.26, 1.5, 2.0 })
        {
            const double f = root * ratio;
            for (size_t i = (size_t) (start * FS); i < s.size(); ++i)
            {
                const double t = (double) i / FS - start;
                // A 4 ms attack times a 0.9 s decay, so each tone starts from zero without a step.
                const double env = std::exp(-t / 0.9) * (1.0 - std::exp(-t / 0.004));
                // The envelope is zero at t = 0, so without the t > 0.1 condition the loop would
                // end on its first sample.
                if (env < 1e-4 && t > 0.1)
                    break;
                double v = 0.0;
                // Higher harmonics start weaker and die sooner, as on a string: on top of the
                // envelope, the tenth decays with a time constant of 0.25 s against 2.5 s for the
                // first.
                for (int k = 1; k <= 10 && k * f < 16000.0; ++k)
                    v += std::exp(-t * k / 2.5) / k * std::sin(2.0 * PI * k * f * t);
                s[i] += env * v;
            }
        }
    }
    return s;
}

enum class Noise { white, pink, tape };
const char* name(Noise n) { return n == Noise::white ? "white" : n == Noise::pink ? "pink" : "tape-like"; }

// The level differs between kinds and is left as it falls; main scales the result to the wanted
// ratio. Each sample takes one draw from g whatever the kind.
Signal noise(Noise kind, size_t length, std::mt19937& rng)
{
    std::normal_distribution<double> g(0.0, 1.0);
    Signal s(length);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0, hp = 0, last = 0;
    for (size_t i = 0; i < length; ++i)
    {
        const double w = g(rng);
        // Pink: an economical filter with a -3 dB per octave slope across the audio band.
        b0 = 0.99886 * b0 + w * 0.0555179; b1 = 0.99332 * b1 + w * 0.0750759;
        b2 = 0.96900 * b2 + w * 0.1538520; b3 = 0.86650 * b3 + w * 0.3104856;
        b4 = 0.55000 * b4 + w * 0.5329522; b5 = -0.7616 * b5 - w * 0.0168980;
        const double pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362;
        // Set after pink is summed, so b6 contributes the previous sample's white noise. Moving
        // this line up would change the filter.
        b6 = w * 0.115926;
        // Tape: pinkish hiss with the highs lifted, breathing slowly with the tape's wow.
        hp = 0.75 * (hp + w - last);
        last = w;
        // The level swings between 0.88 and 1.12 times its mean, 0.7 times a second.
        const double tape = (0.25 * pink + hp) * (1.0 + 0.12 * std::sin(2.0 * PI * 0.7 * (double) i / FS));
        s[i] = kind == Noise::white ? w : kind == Noise::pink ? pink : tape;
    }
    return s;
}

juce::AudioBuffer<float> toBuffer(const Signal& s)
{
    juce::AudioBuffer<float> b(1, (int) s.size());
    for (size_t i = 0; i < s.size(); ++i)
        b.setSample(0, (int) i, (float) s[i]);
    return b;
}

// One column of the table. values overrides engine settings by index, while sensitivity goes in
// separately as a host parameter.
struct Setting
{
    const char* label;
    EngineValues values;
    double sensitivity = 4.0;
    bool warmUp = false;
    bool learned = false;
};

// Renders the input through a fresh processor, so no state carries over from one table cell to the
// next. noiseAlone is read only for a learned setting.
juce::AudioBuffer<float> process(const Setting& setting, const juce::AudioBuffer<float>& input,
                                 const juce::AudioBuffer<float>& noiseAlone)
{
    // Changed in a copy before either processor is made, so the learner and the renderer both
    // start in mode 0.
    auto values = setting.values;
    if (setting.learned)
        values[denoise::MODE] = 0.0f;
    auto processor = qiro::render::makeProductProcessor(values);
    juce::String error;
    qiro::render::setHostParameter(*processor, denoise::SETTINGS[denoise::THRESHOLD].id, setting.sensitivity, error);

    // The returned callback holds a reference to the buffer, not a copy, so the buffer must
    // outlive the learning or rendering that reads it.
    auto sourceOf = [](const juce::AudioBuffer<float>& from)
    {
        return [&from](juce::AudioBuffer<float>& block, juce::int64 start, int n)
        {
            block.copyFrom(0, 0, from, 0, (int) start, n);
            return true;
        };
    };
    if (setting.learned)
    {
        // Learning runs on a second processor and only the profile text crosses over, so the one
        // that renders has not heard the noise beforehand.
        auto learner = qiro::render::makeProductProcessor(values);
        const auto text = qiro::render::NoiseProfile::learn(*learner, { 1, FS, noiseAlone.getNumSamples() },
                                                            sourceOf(noiseAlone), 512, error);
        if (text.isEmpty() || ! qiro::render::NoiseProfile::apply(*processor, text, error))
            std::fprintf(stderr, "learning failed: %s\n", error.toRawUTF8());
    }

    juce::AudioBuffer<float> output(1, input.getNumSamples());
    int at = 0;
    // Appends each piece where the last one ended, so the pieces must arrive in order.
    auto sink = [&](const juce::AudioBuffer<float>& block, int offset, int n)
    {
        output.copyFrom(0, at, block, 0, offset, n);
        at += n;
        return true;
    };
    Renderer::Material material { 1, FS, input.getNumSamples() };
    // A learned setting is warmed up too, whatever its warmUp flag says: 96000 samples, against
    // none for the others.
    material.warmUp = setting.warmUp || setting.learned ? (juce::int64) (2.0 * FS) : 0;
    Renderer(*processor, 512).render(material, sourceOf(input), sink);
    return output;
}

// Everything that differs from the clean signal counts as noise, including damage to the signal
// itself. An error power of 0.001 against a clean power of 0.01 reads 10 dB. got must be at least
// as long as clean.
double snrDb(const Signal& clean, const juce::AudioBuffer<float>& got)
{
    double err = 0.0;
    for (size_t i = 0; i < clean.size(); ++i)
    {
        const double d = got.getSample(0, (int) i) - clean[i];
        err += d * d;
    }
    // The tiny term keeps the ratio finite when the output matches exactly.
    return 10.0 * std::log10(power(clean) * (double) clean.size() / (err + 1e-30));
}

} // namespace

int main()
{
    // Declared first so that it is destroyed last, after everything in main that uses JUCE.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    const std::vector<Setting> settings = {
        { "defaults", {} },
        { "defaults, --warm-up", {}, 4.0, true },
        { "Sensitivity 0", {}, 0.0 },
        { "--quality fine", { { denoise::QUALITY, 2.0f } } },
        { "learned profile", {}, 4.0, false, true },
    };

    std::printf("| material | noise | input SNR |");
    for (const auto& s : settings)
        std::printf(" %s |", s.label);
    std::printf("\n|---|---|---|");
    for (size_t i = 0; i < settings.size(); ++i)
        std::printf("---|");
    std::printf("\n");

    std::vector<double> sums(settings.size(), 0.0);
    int rows = 0;
    for (int material = 0; material < 2; ++material)
        for (Noise kind : { Noise::white, Noise::pink, Noise::tape })
            for (double snr : { 0.0, 10.0, 20.0 })
            {
                // The seed depends only on the row, so a row keeps its material when others are
                // added or removed. Music-like, tape-like, 20 dB gives 1234 + 7 + 26 + 20 = 1287.
                std::mt19937 rng(1234u + (unsigned) material * 7u + (unsigned) kind * 13u + (unsigned) snr);
                auto clean = material == 0 ? speechLike(rng) : musicLike(rng);
                scaleTo(clean, -20.0);
                auto hiss = noise(kind, clean.size() + (size_t) (LEARN_SECONDS * FS), rng);
                // With the clean power at 0.01, a 10 dB row needs a noise power of 0.001, and g is
                // the amplitude factor that gets there.
                const double g = std::sqrt(power(clean) / (power(hiss) * std::pow(10.0, snr / 10.0)));
                Signal noisy(clean.size());
                for (size_t i = 0; i < clean.size(); ++i)
                    noisy[i] = clean[i] + g * hiss[i];
                // The tail that was not mixed in, at the same gain: the profile is learned from
                // the same kind of noise at the same level, but not from the very samples to be
                // removed.
                Signal alone(hiss.begin() + (long) clean.size(), hiss.end());
                for (double& x : alone)
                    x *= g;
                const auto input = toBuffer(noisy), noiseAlone = toBuffer(alone);
                // Measured rather than taken from snr, because g was set from the power of the
                // whole hiss, tail included.
                const double inSnr = snrDb(clean, input);

                std::printf("| %s | %s | %.0f dB |", material == 0 ? "speech-like" : "music-like", name(kind), snr);
                for (size_t s = 0; s < settings.size(); ++s)
                {
                    const double gain = snrDb(clean, process(settings[s], input, noiseAlone)) - inSnr;
                    sums[s] += gain;
                    std::printf(" %+.1f |", gain);
                }
                std::printf("\n");
                ++rows;
            }
    // Averages the decibel figures over all 18 rows: two materials, three noises, three ratios.
    std::printf("| **mean** | | |");
    for (double sum : sums)
        std::printf(" **%+.1f** |", sum / rows);
    std::printf("\n");
    return 0;
}
