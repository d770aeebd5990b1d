/*
 * Writes stereo float audio as a WAV file and reads such a file back. The writer lays down a fixed
 * 44-byte header and then the interleaved samples, while the reader walks the chunks and steps
 * over those it does not need. Header fields are put together byte by byte as little-endian, but
 * samples are copied in the machine's own order, so both directions expect a little-endian
 * machine.
 */
#include "FloatWav.h"

#include <cstdint>
#include <cstring>
#include <fstream>

namespace varnlv2
{
namespace
{
void put32(std::ofstream& out, uint32_t v)
{
    const char b[4] = { char(v), char(v >> 8), char(v >> 16), char(v >> 24) };
    out.write(b, 4);
}

void put16(std::ofstream& out, uint16_t v)
{
    const char b[2] = { char(v), char(v >> 8) };
    out.write(b, 2);
}

uint32_t get32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
} // namespace

bool writeFloatWav(const std::string& path, const StereoAudio& audio)
{
    std::ofstream out(path, std::ios::binary);
    // Channel 0 sets the length, so channel 1 must hold at least as many samples.
    const auto frames = static_cast<uint32_t>(audio.length());
    // Two channels of 4 bytes each: 144000 frames make 1152000 data bytes and a RIFF size of
    // 1152036.
    const uint32_t dataBytes = frames * 8;
    out.write("RIFF", 4);
    put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 3); // IEEE float
    put16(out, 2);
    put32(out, static_cast<uint32_t>(audio.rate));
    put32(out, static_cast<uint32_t>(audio.rate) * 8);
    put16(out, 8);
    put16(out, 32);
    out.write("data", 4);
    put32(out, dataBytes);
    for (uint32_t i = 0; i < frames; ++i)
        for (const auto& c : audio.channel)
            out.write(reinterpret_cast<const char*>(&c[i]), 4);
    // A failed open or write leaves the stream in a failed state, so this one check covers them.
    return static_cast<bool>(out.flush());
}

bool readFloatWav(const std::string& path, StereoAudio& audio)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(&bytes[8], "WAVE", 4) != 0)
        return false;

    // Set by the fmt chunk, which must come before the data chunk for the samples to be accepted.
    bool floatStereo = false;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const uint32_t size = get32(&bytes[at + 4]);
        const unsigned char* body = &bytes[at + 8];
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && size >= 16)
        {
            const unsigned format = body[0] | body[1] << 8;
            floatStereo = (format == 3 || format == 0xFFFE) && body[2] == 2 && body[14] == 32;
            audio.rate = get32(body + 4);
        }
        else if (std::memcmp(&bytes[at], "data", 4) == 0 && floatStereo)
        {
            // The declared size is capped to the bytes present and a partial frame is dropped: 20
            // bytes left give 2 frames.
            const size_t frames = std::min<size_t>(size, bytes.size() - at - 8) / 8;
            for (auto& c : audio.channel)
                c.resize(frames);
            for (size_t i = 0; i < frames; ++i)
                for (int c = 0; c < 2; ++c)
                    std::memcpy(&audio.channel[c][i], body + i * 8 + size_t(c) * 4, 4);
            return true;
        }
        // Chunks are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    return false;
}

} // namespace varnlv2
