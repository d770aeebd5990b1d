// The LV2 bundle hosted through lilv, checked against the renderer: the same processor must give
// the same samples (after the latency the bundle reports) and the same state block.

#include "FloatWav.h"
#include "Lv2Plugin.h"
#include "StateText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

using namespace varnlv2;

namespace
{
constexpr double RATE = 48000.0;
constexpr uint32_t BLOCK = 300; // unlike the renderer's, and not a power of two

// An unset variable gives an empty string, because building a std::string from a null pointer is
// undefined.
std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// A file that cannot be opened gives an empty string, so callers must check for that.
std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Two tones and white noise, a little different per channel, three seconds.
StereoAudio noisyInput()
{
    StereoAudio audio;
    audio.rate = RATE;
    uint32_t seed = 12345;
    const auto n = static_cast<size_t>(3 * RATE);
    for (int c = 0; c < 2; ++c)
    {
        audio.channel[c].resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            // The unsigned arithmetic wraps at 32 bits, and seed carries on from the first channel
            // into the second, so their noise differs while each run of the test gets the same
            // input.
            seed = seed * 1664525u + 1013904223u;
            // The upper 24 bits scale to the range from -1 up to but not including 1: a shifted
            // value of 8388608 gives 0.5 * 2 - 1 = 0.
            const double noise = (seed >> 8) / double(1 << 24) * 2.0 - 1.0;
            const double t = double(i) / RATE;
            audio.channel[c][i] = float(0.25 * std::sin(2 * M_PI * (440.0 + 2 * c) * t)
                                        + 0.1 * std::sin(2 * M_PI * 1250.0 * t) + 0.05 * noise);
        }
    }
    return audio;
}

// The renderer's output and saved state for the input, made once for all cases.
struct Reference
{
    std::string folder;
    StereoAudio input, output;
    std::string stateBlock;
    std::string problem;
};

const Reference& reference()
{
    static const Reference made = [] {
        Reference r;
        char folder[] = "/tmp/varn-lv2-XXXXXX";
        if (mkdtemp(folder) == nullptr)
        {
            r.problem = "no temporary folder";
            return r;
        }
        r.folder = folder;
        r.input = noisyInput();
        const auto in = r.folder + "/noisy.wav", out = r.folder + "/rendered.wav",
                   state = r.folder + "/rendered.state";
        if (!writeFloatWav(in, r.input))
            r.problem = "cannot write " + in;
        const auto command = "'" + env("VARN_RENDER") + "' '" + in + "' '" + out
                             + "' --reduction 20 --sensitivity 2 --save-state '" + state + "' >/dev/null";
        if (r.problem.empty() && std::system(command.c_str()) != 0)
            r.problem = "the renderer failed: " + command;
        if (r.problem.empty() && !readFloatWav(out, r.output))
            r.problem = "cannot read the renderer's output " + out;
        r.stateBlock = readBytes(state);
        std::system(("rm -rf '" + r.folder + "'").c_str());
        return r;
    }();
    return made;
}

// Uses EXPECT because a fatal gtest assertion cannot return a value; the result can be null after
// a failure.
std::unique_ptr<Lv2Plugin> loadOrFail()
{
    std::string problem;
    auto plugin = Lv2Plugin::load(env("VARN_LV2_URI"), RATE, BLOCK, problem);
    EXPECT_NE(plugin, nullptr) << problem;
    return plugin;
}

// The one property the plug-in keeps its state block in.
std::string stateKeyOf(Lv2Plugin& plugin)
{
    // The key is learnt from a save, so the test need not know the plug-in's property URI.
    Lv2Plugin::State state;
    EXPECT_TRUE(plugin.save(state));
    EXPECT_EQ(state.size(), 1u);
    return state.empty() ? "" : state.begin()->first;
}

// Wraps a raw block in the text form the plug-in stores and restores it under the plug-in's own
// key. Saving first to find that key leaves the block to be restored untouched.
bool restoreBlock(Lv2Plugin& plugin, const std::string& block)
{
    const auto key = stateKeyOf(plugin);
    // The framework stores its text with the terminating zero.
    return plugin.restore({ { key, stateTextOf(block) + std::string(1, '\0') } });
}

std::string savedBlock(Lv2Plugin& plugin)
{
    Lv2Plugin::State state;
    std::string block;
    EXPECT_TRUE(plugin.save(state));
    EXPECT_TRUE(!state.empty() && blockOfStateText(state.begin()->second, block));
    return block;
}

// The input followed by latency samples of silence, so the whole delayed output comes out.
StereoAudio renderThrough(Lv2Plugin& plugin, const StereoAudio& input, int tail)
{
    StereoAudio output;
    const size_t length = input.length() + size_t(tail);
    std::vector<float> padded[2];
    for (int c = 0; c < 2; ++c)
    {
        padded[c] = input.channel[c];
        padded[c].resize(length, 0.0f);
        output.channel[c].resize(length);
    }
    for (size_t pos = 0; pos < length; pos += BLOCK)
    {
        const auto n = static_cast<uint32_t>(std::min<size_t>(BLOCK, length - pos));
        const float* in[2] = { padded[0].data() + pos, padded[1].data() + pos };
        float* out[2] = { output.channel[0].data() + pos, output.channel[1].data() + pos };
        plugin.run(in, out, n);
    }
    return output;
}
void runEmptyBlock(Lv2Plugin& plugin)
{
    std::vector<float> none(1, 0.0f);
    const float* in[2] = { none.data(), none.data() };
    float* out[2] = { none.data(), none.data() };
    plugin.run(in, out, 0);
}
} // namespace

TEST(Lv2Render, MatchesTheRendererAfterTheLatencyItReports)
{
    const auto& ref = reference();
    ASSERT_TRUE(ref.problem.empty()) << ref.problem;
    ASSERT_EQ(ref.output.length(), ref.input.length());
    auto plugin = loadOrFail();
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(restoreBlock(*plugin, ref.stateBlock));

    // The latency port is written by every block, an empty one included.
    runEmptyBlock(*plugin);
    const int latency = plugin->latency();
    EXPECT_EQ(latency, 2048) << "one window at 48 kHz";
    ASSERT_GT(latency, 0);

    const auto output = renderThrough(*plugin, ref.input, latency);
    ASSERT_EQ(plugin->latency(), latency);

    double worst = 0.0, changed = 0.0;
    size_t where = 0;
    for (int c = 0; c < 2; ++c)
        for (size_t i = 0; i < ref.output.length(); ++i)
        {
            const double d = std::abs(double(output.channel[c][i + size_t(latency)]) - ref.output.channel[c][i]);
            changed = std::max(changed, std::abs(double(ref.output.channel[c][i]) - ref.input.channel[c][i]));
            if (d > worst)
            {
                worst = d;
                where = i;
            }
        }
    EXPECT_LE(worst, 1e-6) << "largest difference at sample " << where;
    EXPECT_GT(changed, 0.01) << "the noise was taken down";
    std::cout << "largest difference from the renderer: " << worst << "\n";
}

// lilv's own command-line host, with nothing but audio and control ports: the settings given as
// control-port values sound as the renderer's options do, delayed by the latency.
TEST(Lv2Render, LilvsCommandLineHostRendersWithPortSettings)
{
    const auto& ref = reference();
    ASSERT_TRUE(ref.problem.empty()) << ref.problem;
    char folder[] = "/tmp/varn-lv2apply-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string in = std::string(folder) + "/noisy.wav", out = std::string(folder) + "/applied.wav";
    ASSERT_TRUE(writeFloatWav(in, ref.input));
    const auto command = "'" + env("LV2APPLY") + "' -i '" + in + "' -o '" + out
                         + "' -c reduction 20 -c threshold 2 '" + env("VARN_LV2_URI") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    StereoAudio applied;
    const bool read = readFloatWav(out, applied);
    std::system(("rm -rf '" + std::string(folder) + "'").c_str());
    ASSERT_TRUE(read);
    ASSERT_EQ(applied.length(), ref.input.length()) << "lv2apply writes as many samples as it reads";

    constexpr size_t latency = 2048;
    double worst = 0.0;
    for (int c = 0; c < 2; ++c)
        for (size_t i = 0; i + latency < applied.length(); ++i)
            worst = std::max(worst, std::abs(double(applied.channel[c][i + latency]) - ref.output.channel[c][i]));
    EXPECT_LE(worst, 1e-6);
    std::cout << "largest difference from the renderer: " << worst << "\n";
}

// A host keeps the control ports' values and hands them over with every block: a port that
// stands still leaves the parameter as a restored state or the plug-in itself set it, and a
// port the host moves moves it.
TEST(Lv2State, ControlPortsMoveParametersOnlyWhenTheHostChangesThem)
{
    const auto& ref = reference();
    ASSERT_TRUE(ref.problem.empty()) << ref.problem;
    auto plugin = loadOrFail();
    ASSERT_NE(plugin, nullptr);
    for (const auto& [symbol, value] : { std::pair { "reduction", 12.0f }, { "threshold", 4.0f }, { "bypass", 0.0f } })
        ASSERT_TRUE(plugin->setControl(symbol, value)) << symbol;

    // A session saved before the parameters had ports: the host restores the state string and
    // no port values, its ports stay at their defaults, and the state's settings hold.
    ASSERT_TRUE(restoreBlock(*plugin, ref.stateBlock));
    runEmptyBlock(*plugin);
    ASSERT_EQ(plugin->latency(), 2048);
    const auto latency = size_t(plugin->latency());
    auto output = renderThrough(*plugin, ref.input, int(latency));
    double worst = 0.0;
    for (int c = 0; c < 2; ++c)
        for (size_t i = 0; i < ref.output.length(); ++i)
            worst = std::max(worst, std::abs(double(output.channel[c][i + latency]) - ref.output.channel[c][i]));
    EXPECT_LE(worst, 1e-6) << "the restored settings were overwritten by ports that did not move";
    EXPECT_EQ(savedBlock(*plugin), ref.stateBlock);

    // The host's bypass control, switched on: the output is the input, delayed.
    plugin->setControl("bypass", 1.0f);
    output = renderThrough(*plugin, ref.input, int(latency));
    const size_t settled = size_t(RATE / 2);
    worst = 0.0;
    for (int c = 0; c < 2; ++c)
        for (size_t i = settled; i < ref.input.length(); ++i)
            worst = std::max(worst, std::abs(double(output.channel[c][i + latency]) - ref.input.channel[c][i]));
    EXPECT_LE(worst, 1e-6) << "bypass from its port";
    EXPECT_NE(savedBlock(*plugin), ref.stateBlock) << "the state holds the bypass the port set";
}

// Checks the state in three steps: the renderer's block survives a restore and a save, a second
// instance saves the same properties it was given, and an instance left alone saves a different
// block.
TEST(Lv2State, SavedAndRestoredBlocksAreByteEqual)
{
    const auto& ref = reference();
    ASSERT_TRUE(ref.problem.empty()) << ref.problem;
    ASSERT_FALSE(ref.stateBlock.empty());

    auto plugin = loadOrFail();
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(restoreBlock(*plugin, ref.stateBlock));
    const auto saved = savedBlock(*plugin);
    EXPECT_EQ(saved, ref.stateBlock) << "the renderer's state through LV2 state and back";

    auto fresh = loadOrFail();
    ASSERT_NE(fresh, nullptr);
    Lv2Plugin::State text;
    ASSERT_TRUE(plugin->save(text));
    ASSERT_TRUE(fresh->restore(text));
    Lv2Plugin::State again;
    ASSERT_TRUE(fresh->save(again));
    // Compares whole maps, so keys and the stored text must match as well as the decoded block.
    EXPECT_EQ(again, text) << "a second instance saves what it was given";

    // Without this check, a plug-in that ignored restore could pass if the renderer's block
    // happened to equal the default one.
    const auto defaults = savedBlock(*loadOrFail());
    EXPECT_NE(defaults, ref.stateBlock) << "the settings made in the renderer reached the plug-in";
}
