#pragma once

#include <cstdint>

namespace qiro
{

// What the song is doing during a block, as the host's play head tells it.
struct HostInfo
{
    double bpm = 120.0;
    bool hasBpm = false;
    bool playing = false;
    bool hasPosition = false;
    double ppq = 0.0; // position in quarter notes of the block's first sample
    int32_t timeSigNum = 4;
    int32_t timeSigDen = 4;
};

} // namespace qiro
