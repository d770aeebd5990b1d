/*
 * Feeds seeded noise through a delayed low-pass engine and checks the result twice: the render in
 * blocks of 4096 against a formula worked out sample by sample, then the renders in smaller blocks
 * against that first one. The formula is needed because agreement alone would not show an error
 * that all the renders share.
 */
#include "FakeEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace qiro::fx::test
{
namespace
{

// A one-pole low-pass whose output comes out `delay` samples late: its output depends on all
// of its history, so any slip in how blocks are cut shows.
class DelayedOnePole : public TableEngine
{
public:
    // More than two chunks and no multiple of one, so the ring wraps in the middle of a chunk.
    static constexpr int delay = 300;

protected:
    void start() override
    {
        ring[0].assign(delay, 0.0);
        ring[1].assign(delay, 0.0);
    }
    void reset() override
    {
        std::fill(ring[0].begin(), ring[0].end(), 0.0);
        std::fill(ring[1].begin(), ring[1].end(), 0.0);
        y[0] = y[1] = 0.0;
        pos = 0;
    }
    int latencyFor() override { return delay; }
    void run(double* L, double* R, int n) override
    {
        double* io[2] = { L, R };
        for (int i = 0; i < n; ++i)
        {
            for (int c = 0; c < 2; ++c)
            {
                y[c] += 0.05 * (io[c][i] - y[c]);
                // Read before the write below: this cell holds the value from `delay` samples ago.
                const double late = ring[c][pos];
                ring[c][pos] = y[c];
                io[c][i] = late;
            }
            pos = (pos + 1) % delay;
        }
    }

private:
    std::vector<double> ring[2];
    double y[2] {};
    int pos = 0;
};

std::vector<std::vector<float>> noise(size_t n)
{
    // The fixed seed gives every run the same input.
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> dist(-0.8f, 0.8f);
    std::vector<std::vector<float>> in(2, std::vector<float>(n));
    for (auto& channel : in)
        for (auto& x : channel)
            x = dist(gen);
    return in;
}

TEST(ProcessorBlockSize, OutputDoesNotDependOnHowTheHostCutsBlocks)
{
    const auto in = noise(20000);
    const auto s = settings(70.0f, -3.0f);
    auto render = [&](int block) {
        DelayedOnePole engine;
        engine.prepare(48000.0, block, 2);
        return processInBlocks(engine, in, block, s);
    };

    const auto reference = render(4096);
    // Wet and dry are both 300 samples late, blended 70/30 and 3 dB down.
    const double gain = std::pow(10.0, -3.0 / 20.0);
    for (size_t c = 0; c < 2; ++c)
    {
        double y = 0.0;
        std::vector<double> lowPassed;
        for (float x : in[c])
            lowPassed.push_back(y += 0.05 * (double(clean(x)) - y));
        for (size_t i = 0; i < in[c].size(); ++i)
        {
            const size_t d = DelayedOnePole::delay;
            // No fade or glide enters the formula, because the first chunk after prepare() takes
            // on the delay with the gate open and the settings start at their targets.
            const double expected = i < d ? 0.0 : gain * (0.3 * double(in[c][i - d]) + 0.7 * lowPassed[i - d]);
            ASSERT_NEAR(reference[c][i], expected, 1e-6) << "channel " << c << " sample " << i;
        }
    }
    // Blocks of 1 and 7 make short chunks, 128 makes exactly one, and 300 makes two full ones and
    // one of 44.
    for (int block : { 1, 7, 128, 300 })
    {
        const auto out = render(block);
        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < in[0].size(); ++i)
                ASSERT_EQ(out[c][i], reference[c][i]) << "block " << block << " channel " << c << " sample " << i;
    }
}

} // namespace
} // namespace qiro::fx::test
