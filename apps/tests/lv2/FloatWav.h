#pragma once

#include <string>
#include <vector>

namespace varnlv2
{

// Stereo 32-bit float WAV files, the exchange with the renderer.
struct StereoAudio
{
    double rate = 48000.0;
    std::vector<float> channel[2];
    size_t length() const { return channel[0].size(); }
};

bool writeFloatWav(const std::string& path, const StereoAudio& audio);
bool readFloatWav(const std::string& path, StereoAudio& audio);

} // namespace varnlv2
