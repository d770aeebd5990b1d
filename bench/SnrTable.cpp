// How much the renderer's settings improve the signal-to-noise ratio on generated material
// whose clean signal is known: speech-like and music-like signals in white, pink and tape-like
// noise at 0, 10 and 20 dB. Prints a Markdown table (improvement in dB, output SNR minus input
// SNR over the whole file, the output aligned to the input as the renderer writes it).
//
// Then the factory presets, each on the material it is made for, against the engine's defaults,
// as improvement in scale-invariant SDR (which a level change such as OUTPUT does not move).
// `snr_table --tune KIND` searches the settings for one kind of material (default, music, room,
// tape, rescue), one setting at a time over a grid, and prints the best it finds for adaptive
// tracking and for a learned profile; `snr_table --presets` prints the presets' tables alone.
#include "EngineEdition.h"
#include "HostParameters.h"
#include "NoiseProfile.h"
#include "Renderer.h"

#include "denoise/Edition.h"
#include "denoise/FullPresets.h"
#include "denoise/engine/Settings.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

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

enum class Noise
{
    white,
    pink,
    tape,
    room
};
const char* name(Noise n)
{
    return n == Noise::white ? "white" : n == Noise::pink ? "pink"
                                     : n == Noise::tape   ? "tape-like"
                                                          : "room tone";
}

Signal noise(Noise kind, size_t length, std::mt19937& rng)
{
    std::normal_distribution<double> g(0.0, 1.0);
    Signal s(length);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0, hp = 0, last = 0, rumble = 0, air = 0;
    for (size_t i = 0; i < length; ++i)
    {
        const double w = g(rng);
        // Pink: an economical filter with a -3 dB per octave slope across the audio band.
        // clang-format off
        b0 = 0.99886 * b0 + w * 0.0555179; b1 = 0.99332 * b1 + w * 0.0750759;
        b2 = 0.96900 * b2 + w * 0.1538520; b3 = 0.86650 * b3 + w * 0.3104856;
        b4 = 0.55000 * b4 + w * 0.5329522; b5 = -0.7616 * b5 - w * 0.0168980;
        // clang-format on
        const double pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362;
        b6 = w * 0.115926;
        // Tape: pinkish hiss with the highs lifted, breathing slowly with the tape's wow.
        hp = 0.75 * (hp + w - last);
        last = w;
        const double tape = (0.25 * pink + hp) * (1.0 + 0.12 * std::sin(2.0 * PI * 0.7 * (double) i / FS));
        // Room: the rumble of ventilation (white noise, integrated with a leak), a dull pinkish
        // air above it, and a faint mains hum with two harmonics.
        rumble = 0.997 * rumble + 0.08 * w;
        air += 0.35 * (pink - air);
        const double t = (double) i / FS;
        // clang-format off
        const double hum = 0.05 * (std::sin(2.0 * PI * 50.0 * t) + 0.5 * std::sin(2.0 * PI * 100.0 * t)
                                   + 0.3 * std::sin(2.0 * PI * 150.0 * t));
        // clang-format on
        const double room = rumble + 0.5 * air + hum;
        s[i] = kind == Noise::white ? w : kind == Noise::pink ? pink
                                      : kind == Noise::tape   ? tape
                                                              : room;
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

struct Setting
{
    const char* label;
    EngineValues values;
    double sensitivity = 4.0;
    bool warmUp = false;
    bool learned = false;
    double reduction = 12.0;
};

// Every engine setting from a list of engine values; a learned Noise mode learns the profile.
Setting settingOf(const char* label, const std::array<float, denoise::NUM_SETTINGS>& v)
{
    Setting s { label, {} };
    for (int i = 0; i < denoise::NUM_SETTINGS; ++i)
        s.values[i] = v[(size_t) i];
    s.reduction = v[denoise::REDUCTION];
    s.sensitivity = v[denoise::THRESHOLD];
    s.learned = v[denoise::MODE] < 0.5f;
    return s;
}

juce::AudioBuffer<float> process(const Setting& setting, const juce::AudioBuffer<float>& input,
                                 const juce::AudioBuffer<float>& noiseAlone)
{
    auto values = setting.values;
    if (setting.learned)
        values[denoise::MODE] = 0.0f;
    auto processor = qiro::render::makeProductProcessor(values);
    juce::String error;
    qiro::render::setHostParameter(*processor, denoise::SETTINGS[denoise::REDUCTION].id, setting.reduction, error);
    qiro::render::setHostParameter(*processor, denoise::SETTINGS[denoise::THRESHOLD].id, setting.sensitivity, error);

    auto sourceOf = [](const juce::AudioBuffer<float>& from) {
        return [&from](juce::AudioBuffer<float>& block, juce::int64 start, int n) {
            block.copyFrom(0, 0, from, 0, (int) start, n);
            return true;
        };
    };
    if (setting.learned)
    {
        auto learner = qiro::render::makeProductProcessor(values);
        const auto text = qiro::render::NoiseProfile::learn(*learner, { 1, FS, noiseAlone.getNumSamples() },
                                                            sourceOf(noiseAlone), 512, error);
        if (text.isEmpty() || !qiro::render::NoiseProfile::apply(*processor, text, error))
            std::fprintf(stderr, "learning failed: %s\n", error.toRawUTF8());
    }

    juce::AudioBuffer<float> output(1, input.getNumSamples());
    int at = 0;
    auto sink = [&](const juce::AudioBuffer<float>& block, int offset, int n) {
        output.copyFrom(0, at, block, 0, offset, n);
        at += n;
        return true;
    };
    Renderer::Material material { 1, FS, input.getNumSamples() };
    material.warmUp = setting.warmUp || setting.learned ? (juce::int64)(2.0 * FS) : 0;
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

// Scale-invariant SDR: the output against the clean signal scaled to fit it best, so that only
// what differs in shape counts as error.
double siSdrDb(const Signal& clean, const juce::AudioBuffer<float>& got)
{
    double dot = 0.0, cc = 0.0;
    for (size_t i = 0; i < clean.size(); ++i)
    {
        dot += got.getSample(0, (int) i) * clean[i];
        cc += clean[i] * clean[i];
    }
    const double a = dot / (cc + 1e-30);
    double target = 0.0, err = 0.0;
    for (size_t i = 0; i < clean.size(); ++i)
    {
        const double t = a * clean[i];
        const double d = got.getSample(0, (int) i) - t;
        target += t * t;
        err += d * d;
    }
    return 10.0 * std::log10((target + 1e-30) / (err + 1e-30));
}

enum class Voice
{
    speech,
    music
};

// One piece of test material: the clean signal, it in noise at the given SNR, and a stretch of
// the same noise alone to learn from.
struct Case
{
    Signal clean;
    juce::AudioBuffer<float> input, noiseAlone;
};

Case makeCase(Voice voice, Noise kind, double snr)
{
    std::mt19937 rng(1234u + (unsigned) voice * 7u + (unsigned) kind * 13u + (unsigned) (int) snr);
    Case c;
    c.clean = voice == Voice::speech ? speechLike(rng) : musicLike(rng);
    scaleTo(c.clean, -20.0);
    auto hiss = noise(kind, c.clean.size() + (size_t) (LEARN_SECONDS * FS), rng);
    const double g = std::sqrt(power(c.clean) / (power(hiss) * std::pow(10.0, snr / 10.0)));
    Signal noisy(c.clean.size());
    for (size_t i = 0; i < c.clean.size(); ++i)
        noisy[i] = c.clean[i] + g * hiss[i];
    Signal alone(hiss.begin() + (long) c.clean.size(), hiss.end());
    for (double& x : alone)
        x *= g;
    c.input = toBuffer(noisy);
    c.noiseAlone = toBuffer(alone);
    return c;
}

void printSettingsTable()
{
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
    for (Voice voice : { Voice::speech, Voice::music })
        for (Noise kind : { Noise::white, Noise::pink, Noise::tape })
            for (double snr : { 0.0, 10.0, 20.0 })
            {
                const auto c = makeCase(voice, kind, snr);
                const double inSnr = snrDb(c.clean, c.input);

                std::printf("| %s | %s | %.0f dB |", voice == Voice::speech ? "speech-like" : "music-like", name(kind), snr);
                for (size_t s = 0; s < settings.size(); ++s)
                {
                    const double gain = snrDb(c.clean, process(settings[s], c.input, c.noiseAlone)) - inSnr;
                    sums[s] += gain;
                    std::printf(" %+.1f |", gain);
                }
                std::printf("\n");
                ++rows;
            }
    std::printf("| **mean** | | |");
    for (double sum : sums)
        std::printf(" **%+.1f** |", sum / rows);
    std::printf("\n");
}

// The material each preset is made for.
struct Kind
{
    const char* id;
    const char* preset;
    std::vector<Voice> voices;
    std::vector<Noise> noises;
    std::vector<double> snrs;
    // How far the search may go: a gentle preset stays gentle, and only post-production presets
    // may take the finest window and its longer latency.
    float maxReduction = 40.0f;
    std::vector<float> qualities = { 0, 1, 2 };
};

const std::vector<Kind>& kinds()
{
    // clang-format off
    static const std::vector<Kind> k = {
        { "default", "Default", { Voice::speech, Voice::music }, { Noise::white, Noise::pink }, { 0.0, 10.0, 20.0 },
          18.0f, { 1 } },
        { "music", "Gentle (music)", { Voice::music }, { Noise::white, Noise::pink }, { 10.0, 20.0, 30.0 }, 12.0f },
        { "room", "Speech in room tone", { Voice::speech }, { Noise::room }, { 5.0, 15.0, 25.0 }, 24.0f },
        { "tape", "Tape hiss", { Voice::speech, Voice::music }, { Noise::tape }, { 10.0, 20.0, 30.0 }, 24.0f },
        { "rescue", "Strong (dialogue rescue)", { Voice::speech }, { Noise::room, Noise::pink }, { -5.0, 0.0, 5.0 } },
    };
    // clang-format on
    return k;
}

const char* name(Voice v) { return v == Voice::speech ? "speech-like" : "music-like"; }

struct Scored
{
    std::vector<double> gains; // ΔSI-SDR per case, in the kind's order
    double mean = 0.0;
};

struct Material
{
    std::vector<Case> cases;
    std::vector<double> inputSiSdr;
};

Material materialOf(const Kind& kind)
{
    Material m;
    for (Voice v : kind.voices)
        for (Noise n : kind.noises)
            for (double snr : kind.snrs)
            {
                m.cases.push_back(makeCase(v, n, snr));
                m.inputSiSdr.push_back(siSdrDb(m.cases.back().clean, m.cases.back().input));
            }
    return m;
}

Scored score(const Setting& setting, const Material& m)
{
    Scored s;
    for (size_t i = 0; i < m.cases.size(); ++i)
    {
        const auto& c = m.cases[i];
        s.gains.push_back(siSdrDb(c.clean, process(setting, c.input, c.noiseAlone)) - m.inputSiSdr[i]);
        s.mean += s.gains.back();
    }
    s.mean /= (double) s.gains.size();
    return s;
}

std::array<float, denoise::NUM_SETTINGS> presetValues(const char* presetName)
{
    for (const auto& p : denoise::fullPresets())
        if (std::strcmp(p.name, presetName) == 0)
            return p.values;
    return denoise::defaultValues();
}

// Each preset on its own material, against the Varn edition's values (its held settings with
// its defaults), without and with a learned profile (a preset's Learned mode tracks the noise
// by itself until one is learned).
void printPresetTables()
{
    const auto varn = denoise::varnEdition().values;
    for (const auto& kind : kinds())
    {
        const auto m = materialOf(kind);
        const auto values = presetValues(kind.preset);
        auto learned = values;
        learned[denoise::MODE] = 0.0f;
        auto adaptive = values;
        adaptive[denoise::MODE] = 1.0f;
        const std::vector<Setting> settings = { settingOf("Varn edition", varn), settingOf("preset, adaptive", adaptive),
                                                settingOf("preset, learned profile", learned) };
        std::vector<Scored> scores;
        for (const auto& s : settings)
            scores.push_back(score(s, m));

        std::printf("\n**%s** (ΔSI-SDR, dB)\n\n| material | noise | input SNR |", kind.preset);
        for (const auto& s : settings)
            std::printf(" %s |", s.label);
        std::printf("\n|---|---|---|---|---|---|\n");
        size_t i = 0;
        for (Voice v : kind.voices)
            for (Noise n : kind.noises)
                for (double snr : kind.snrs)
                {
                    std::printf("| %s | %s | %.0f dB |", name(v), name(n), snr);
                    for (const auto& sc : scores)
                        std::printf(" %+.1f |", sc.gains[i]);
                    std::printf("\n");
                    ++i;
                }
        std::printf("| **mean** | | |");
        for (const auto& sc : scores)
            std::printf(" **%+.1f** |", sc.mean);
        std::printf("\n");
    }
}

// One setting at a time over its grid, keeping what helps, until a pass changes nothing. A
// release under 40 ms and a smoothing under 25 % score well here but make the gains flicker,
// which is heard as chirping ("musical noise") in the residue and which this measure does not
// see, so the grids start above them.
std::array<float, denoise::NUM_SETTINGS> tune(const Kind& kind, const Material& m, float mode)
{
    using denoise::Setting;
    const std::vector<std::pair<Setting, std::vector<float>>> grids = {
        { denoise::REDUCTION, { 6, 9, 12, 15, 18, 24, 30, 40 } },
        { denoise::THRESHOLD, { -6, -3, 0, 2, 4, 6, 9, 12 } },
        { denoise::SMOOTHING, { 25, 50, 75, 100 } },
        { denoise::RELEASE, { 40, 80, 120, 200, 350, 500 } },
        { denoise::TILT, { -50, -25, 0, 25, 50 } },
        { denoise::QUALITY, kind.qualities },
    };
    auto best = denoise::defaultValues();
    best[denoise::MODE] = mode;
    double bestScore = score(settingOf("", best), m).mean;
    for (int pass = 0; pass < 3; ++pass)
    {
        bool changed = false;
        for (const auto& [setting, grid] : grids)
            for (float value : grid)
            {
                if (value == best[(size_t) setting] || (setting == denoise::REDUCTION && value > kind.maxReduction))
                    continue;
                auto trial = best;
                trial[(size_t) setting] = value;
                const double s = score(settingOf("", trial), m).mean;
                if (s > bestScore + 0.05)
                {
                    bestScore = s;
                    best = trial;
                    changed = true;
                    std::fprintf(stderr, "%s: %s = %g gives %+.2f\n", kind.id, denoise::SETTINGS[(size_t) setting].id,
                                 (double) value, s);
                }
            }
        if (!changed)
            break;
    }
    std::printf("%s, %s: %+.2f dB with", kind.id, mode < 0.5f ? "learned" : "adaptive", bestScore);
    for (int i = 0; i < denoise::NUM_SETTINGS; ++i)
        std::printf(" %s %g", denoise::SETTINGS[(size_t) i].id, (double) best[(size_t) i]);
    std::printf("\n");
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    if (argc == 3 && std::string(argv[1]) == "--tune")
    {
        for (const auto& kind : kinds())
            if (std::string(argv[2]) == kind.id)
            {
                const auto m = materialOf(kind);
                tune(kind, m, 1.0f);
                tune(kind, m, 0.0f);
                return 0;
            }
        std::fprintf(stderr, "no such kind of material: %s\n", argv[2]);
        return 2;
    }
    if (argc == 2 && std::string(argv[1]) == "--presets")
    {
        printPresetTables();
        return 0;
    }
    printSettingsTable();
    printPresetTables();
    return 0;
}
