#pragma once

#include <cstdint>

namespace qiro::render
{

// A small 32-bit generator whose sequence for a seed is the same on every machine, so the demo
// sound is identical wherever it is made.
class Mulberry32
{
public:
    explicit Mulberry32(uint32_t seed) : state(seed) {}

    // Uniform in [0, 1).
    double next()
    {
        state += 0x6D2B79F5u;
        uint32_t t = state;
        t = (t ^ (t >> 15)) * (t | 1u);
        t ^= t + (t ^ (t >> 7)) * (t | 61u);
        return (double) (t ^ (t >> 14)) / 4294967296.0;
    }

private:
    uint32_t state;
};

} // namespace qiro::render
