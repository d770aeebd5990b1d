// Prints a 64-bit digest of everything the product writes over a few scripted runs: the whole
// processBlock at four rates and uneven block sizes with the host parameters moving, and the
// denoiser alone through the frame with MIX, OUTPUT, bypass and quality moving, one- and
// two-channel. Two builds that print the same lines produce bit-identical audio and meters; a
// speed-up that only reorders arithmetic shows here as a changed digest.
//   output_digest --dump FILE     also writes every value digested, as raw floats, to FILE
//   output_digest --compare A B   the largest difference between two such dumps
#include "OpenEditor.h"
#include "Shared/vst3/QiroShell/ShellProcessor.h"
#include "denoise/Plugin.h"
#include "denoise/engine/DenoiseEngine.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{

// Every value digested, kept when the run dumps them.
std::vector<float>* dumped = nullptr;

class Digest
{
public:
    void add(const float* x, int n)
    {
        for (int i = 0; i < n; ++i)
            add(x[i]);
    }
    void add(float x)
    {
        if (dumped != nullptr)
            dumped->push_back(x);
        uint32_t b;
        std::memcpy(&b, &x, sizeof b);
        for (int k = 0; k < 4; ++k)
        {
            h ^= (b >> (8 * k)) & 0xFFu;
            h *= 1099511628211ULL;
        }
    }
    uint64_t value() const { return h; }

private:
    uint64_t h = 14695981039346656037ULL;
};

// Hiss under a tone, with a bad sample now and then (NaN, infinity, a tiny value, overload).
float source(std::mt19937& rng, int64_t i, double fs, int channel)
{
    std::normal_distribution<double> g(0.0, 0.03);
    const auto k = static_cast<uint32_t>(rng());
    if (k % 9973u == 0)
    {
        static const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(), 1e-25f, -70.0f };
        return bad[(k / 9973u) % 5u];
    }
    return static_cast<float>(g(rng) + 0.1 * std::sin(2.0 * M_PI * (1000.0 + 300.0 * channel) * i / fs));
}

uint64_t shellRun(double fs)
{
    qiro::ShellProcessor processor;
    auto& params = processor.getParameters();
    params[2]->setValue(1.0f); // bypass on before prepare: the shell's crossfade runs first
    const int sizes[] = { 512, 37, 300, 1, 512, 1024, 128 };
    processor.prepareToPlay(fs, 1024);
    juce::AudioBuffer<float> buffer(2, 1024);
    juce::MidiBuffer midi;
    std::mt19937 rng(7u);
    Digest d;
    int64_t t = 0;
    for (int b = 0; t < static_cast<int64_t>(fs * 12.0); ++b)
    {
        const int n = sizes[b % 7];
        const double sec = t / fs;
        params[2]->setValue(sec > 0.5 && sec < 3.0 ? 0.0f : (sec < 0.5 || (sec > 7.0 && sec < 7.5)) ? 1.0f
                                                                                                    : 0.0f);
        params[0]->setValue(sec < 4.0 ? 0.5f : sec < 8.0 ? 0.9f
                                                         : 0.0f);
        params[1]->setValue(sec < 6.0 ? 0.5f : 0.2f);
        juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), 2, n);
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 2; ++c)
                view.setSample(c, i, source(rng, t + i, fs, c));
        processor.processBlock(view, midi);
        d.add(view.getReadPointer(0), n);
        d.add(view.getReadPointer(1), n);
        d.add(processor.rms.load());
        d.add(processor.peak.exchange(0.0f));
        t += n;
    }
    return d.value();
}

void addScreen(Digest& d, denoise::Engine& engine)
{
    juce::DynamicObject meter;
    engine.meter(meter);
    d.add(static_cast<float>(static_cast<double>(meter.getProperty("reduction"))));
    for (const char* key : { "sIn", "sOut", "sNoise", "sGain" })
        if (const auto* list = meter.getProperty(key).getArray())
            for (const auto& v : *list)
                d.add(static_cast<float>(static_cast<double>(v)));
}

uint64_t engineRun(double fs, int channels)
{
    denoise::Engine engine;
    engine.prepare(fs, 512, channels);
    openEditor(engine, 0);
    juce::AudioBuffer<float> buffer(channels, 512);
    qiro::HostInfo host;
    std::mt19937 rng(11u);
    Digest d;
    int64_t t = 0;
    std::array<float, denoise::NUM_SETTINGS> s {};
    const auto defaults = denoise::editionMap().defaults;
    std::copy(defaults.begin(), defaults.end(), s.begin());
    const int sizes[] = { 512, 100, 3, 256, 77 };
    for (int b = 0; t < static_cast<int64_t>(fs * 10.0); ++b)
    {
        const double sec = t / fs;
        s[denoise::MIX] = sec > 2.0 && sec < 3.0 ? 40.0f : 100.0f;
        s[denoise::OUT] = sec > 4.0 && sec < 5.0 ? -6.0f : 0.0f;
        s[denoise::BYPASS] = sec > 5.5 && sec < 6.0 ? 1.0f : 0.0f;
        s[denoise::QUALITY] = sec > 7.0 && sec < 8.5 ? 2.0f : 1.0f;
        s[denoise::SMOOTHING] = sec > 8.8 ? 0.0f : 50.0f;
        const int n = sizes[b % 5];
        juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), channels, n);
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                view.setSample(c, i, source(rng, t + i, fs, c));
        engine.process(view, s.data(), host);
        for (int c = 0; c < channels; ++c)
            d.add(view.getReadPointer(c), n);
        t += n;
        // The screen read as an open editor reads it, a few times a second.
        if (b % 16 == 15)
            addScreen(d, engine);
    }
    juce::DynamicObject meter;
    engine.meter(meter);
    d.add(static_cast<float>(static_cast<double>(meter.getProperty("inPk"))));
    d.add(static_cast<float>(static_cast<double>(meter.getProperty("outPk"))));
    return d.value();
}

std::vector<float> readDump(const char* path)
{
    std::vector<float> v;
    if (FILE* f = std::fopen(path, "rb"))
    {
        float x;
        while (std::fread(&x, sizeof x, 1, f) == 1)
            v.push_back(x);
        std::fclose(f);
    }
    return v;
}

int compareDumps(const char* a, const char* b)
{
    const auto x = readDump(a), y = readDump(b);
    if (x.empty() || x.size() != y.size())
    {
        std::printf("dumps differ in length (%zu, %zu)\n", x.size(), y.size());
        return 1;
    }
    double worst = 0.0;
    size_t at = 0, differing = 0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const bool bothNan = std::isnan(x[i]) && std::isnan(y[i]);
        const double d = bothNan ? 0.0 : std::isnan(x[i] - y[i]) ? (x[i] == y[i] ? 0.0 : INFINITY)
                                                                 : std::fabs((double) x[i] - (double) y[i]);
        differing += d > 0.0 ? 1 : 0;
        if (d > worst)
        {
            worst = d;
            at = i;
        }
    }
    std::printf("%zu values, %zu differ, largest difference %.3g (value %zu)\n", x.size(), differing, worst, at);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--compare") == 0)
        return compareDumps(argv[2], argv[3]);
    std::vector<float> dump;
    if (argc == 3 && std::strcmp(argv[1], "--dump") == 0)
        dumped = &dump;
    juce::ScopedJuceInitialiser_GUI juce;
    for (double fs : { 44100.0, 48000.0, 96000.0, 192000.0 })
        std::printf("processBlock %6.0f Hz  %016llx\n", fs, static_cast<unsigned long long>(shellRun(fs)));
    for (int channels : { 1, 2 })
        for (double fs : { 48000.0, 96000.0 })
            std::printf("engine %d ch %6.0f Hz  %016llx\n", channels, fs,
                        static_cast<unsigned long long>(engineRun(fs, channels)));
    if (dumped != nullptr)
        if (FILE* f = std::fopen(argv[2], "wb"))
        {
            std::fwrite(dump.data(), sizeof(float), dump.size(), f);
            std::fclose(f);
        }
    return 0;
}
