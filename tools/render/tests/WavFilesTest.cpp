// Files as other tools write them: streamed and cut-short WAV headers, 64-bit float, and integer
// files that must come back bit for bit from a transparent render.

#include "CommandTest.h"
#include "SampleScaling.h"
#include "WavReader.h"
#include "WavWriter.h"

#include <cstring>
#include <optional>
#include <vector>

namespace qiro::render
{
namespace
{

using test::CommandTest;

// The size a streaming writer leaves when it can't go back to fill in the real one. RF64 files
// carry the same value in their 32-bit fields and state the real size elsewhere.
constexpr juce::uint32 UNKNOWN = 0xFFFFFFFFu;

// The stream writes little-endian, as WAV needs, and the casts keep the bits: 0xFFFE doesn't fit a
// signed short but still comes out as the bytes FE FF.
void putU16(juce::MemoryOutputStream& out, int v) { out.writeShort((short) v); }
void putU32(juce::MemoryOutputStream& out, juce::uint32 v) { out.writeInt((int) v); }

// A WAV file byte by byte, with the size fields as a writer that could not seek leaves them.
struct WavBytes
{
    int formatTag = 1; // 1 integer, 3 float, 0xFFFE extensible (with subFormat)
    int subFormat = 1;
    int channels = 1;
    int bits = 16;
    juce::MemoryBlock audio;
    // For an RF64 file this goes into the ds64 chunk, and riffSize is not used.
    std::optional<juce::uint32> dataSize; // unset: the real size
    std::optional<juce::uint32> riffSize;
    bool listAfterData = false;
    bool rf64 = false; // sizes in a ds64 chunk, 0xFFFFFFFF in the RIFF and data fields

    // Everything after the first eight bytes is built first, since its length is what the RIFF
    // field states by default: the file size less 8.
    juce::MemoryBlock make() const
    {
        juce::MemoryOutputStream body;
        body.write("WAVE", 4);
        if (rf64)
        {
            body.write("ds64", 4);
            // 28 bytes: three 64-bit numbers and the 32-bit length of a table, here empty.
            putU32(body, 28);
            body.writeInt64(0); // the RIFF size: not read
            body.writeInt64((juce::int64) dataSize.value_or((juce::uint32) audio.getSize()));
            body.writeInt64(0);
            putU32(body, 0);
        }
        body.write("fmt ", 4);
        // The extensible form adds 24 bytes to the basic 16: a 2-byte extension length and the 22
        // bytes it announces, which are the valid bits (2), the channel mask (4) and the
        // sub-format (4 + 12).
        putU32(body, formatTag == 0xFFFE ? 40u : 16u);
        putU16(body, formatTag);
        putU16(body, channels);
        putU32(body, 48000);
        putU32(body, (juce::uint32)(48000 * channels * bits / 8));
        putU16(body, channels * bits / 8);
        putU16(body, bits);
        if (formatTag == 0xFFFE)
        {
            static const juce::uint8 tail[12] = { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
            putU16(body, 22);
            putU16(body, bits);
            // The channel mask has one bit set for one channel and two bits for two, matching the
            // channel count.
            putU32(body, channels == 1 ? 4u : 3u);
            putU32(body, (juce::uint32) subFormat);
            body.write(tail, sizeof(tail));
        }
        body.write("data", 4);
        putU32(body, rf64 ? UNKNOWN : dataSize.value_or((juce::uint32) audio.getSize()));
        body.write(audio.getData(), audio.getSize());
        if (listAfterData)
        {
            // Chunks start at even offsets, so odd-sized audio is followed by a padding byte that
            // its size field doesn't count.
            if (audio.getSize() % 2 != 0)
                body.writeByte(0);
            body.write("LIST", 4);
            // 12 bytes: the two four-letter names and one 32-bit value. They follow the audio
            // directly, so a reader that runs past the data chunk would return them as samples.
            putU32(body, 12);
            body.write("INFOISFT", 8);
            putU32(body, 0x31307a71);
        }

        juce::MemoryOutputStream file;
        file.write(rf64 ? "RF64" : "RIFF", 4);
        putU32(file, rf64 ? UNKNOWN : riffSize.value_or((juce::uint32) body.getDataSize()));
        file.write(body.getData(), body.getDataSize());
        return file.getMemoryBlock();
    }
};

// Spreads values over the whole 16-bit range in a fixed order: the first is -32768, the second
// -24849. The multiplier is odd, so the first 65536 values all differ and a shifted or repeated
// sample is noticed. The product stays within an int up to about 271000 values; the tests use at
// most 6000.
juce::MemoryBlock int16Frames(int frames, int channels)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < frames * channels; ++i)
        out.writeShort((short) ((i * 7919) % 65536 - 32768));
    return out.getMemoryBlock();
}

juce::MemoryBlock float64Frames(int frames, int channels)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < frames * channels; ++i)
        out.writeDouble(std::sin(i * 0.01) * 0.9 + 1e-12); // more precision than a float holds
    return out.getMemoryBlock();
}

// The sizes a finished WAV file states, read back from its bytes.
struct WavSizes
{
    juce::int64 fileSize = 0;
    juce::uint32 riffSize = 0, dataSize = 0;
};

// Finds the data chunk by walking the chunks rather than at a fixed offset, because a writer may
// put others before it. A file that can't be read or is shorter than 12 bytes gives zeros
// throughout, and a file without a data chunk gives a dataSize of 0.
WavSizes sizesOf(const juce::File& f)
{
    juce::MemoryBlock bytes;
    WavSizes s;
    if (!f.loadFileAsData(bytes) || bytes.getSize() < 12)
        return s;
    s.fileSize = (juce::int64) bytes.getSize();
    const auto* b = static_cast<const char*>(bytes.getData());
    s.riffSize = juce::ByteOrder::littleEndianInt(b + 4);
    // Chunks begin after the 12 bytes of RIFF, size and WAVE. The condition makes sure that the
    // name and size of the next chunk lie within the bytes before they are read.
    for (size_t pos = 12; pos + 8 <= bytes.getSize();)
    {
        const auto size = juce::ByteOrder::littleEndianInt(b + pos + 4);
        if (std::memcmp(b + pos, "data", 4) == 0)
        {
            s.dataSize = size;
            break;
        }
        // Past the 8-byte header, the content and the padding byte of an odd size: a chunk of 5
        // bytes moves the position by 14.
        pos += 8 + size + (size & 1);
    }
    return s;
}

class WavFiles : public CommandTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, so nothing it sets up can replace the factory chosen below.
        CommandTest::SetUp();
        // A gain of 1 with a real latency: samples must come back unchanged, but only if the
        // renderer also removes the delay.
        factory = [](const denoise::Edition&, const EngineValues&) { return std::make_unique<test::FakeProcessor>(test::LATENCY, 1.0f); }; // transparent
    }
};

// framesThere counts the whole frames really present, whatever the header claims; warns says
// whether the claim exceeds them.
struct LengthCase
{
    const char* name;
    WavBytes wav;
    int framesThere;
    bool warns;
};

// Builds a stereo 16-bit file of the given frames. A size left unset is stated truthfully; a given
// one is written as it is, however wrong.
LengthCase lengthCase(const char* name, int frames, std::optional<juce::uint32> dataSize,
                      std::optional<juce::uint32> riffSize, int framesThere, bool warns, bool listAfter = false,
                      int extraBytes = 0, bool rf64 = false)
{
    WavBytes w;
    w.rf64 = rf64;
    w.channels = 2;
    w.audio = int16Frames(frames, 2);
    // Adds zeroed bytes that don't make a whole frame: with 2 extra, 3000 frames take 12002 bytes
    // and the last two are half a frame.
    w.audio.setSize(w.audio.getSize() + (size_t) extraBytes, true);
    w.dataSize = dataSize;
    w.riffSize = riffSize;
    w.listAfterData = listAfter;
    return { name, w, framesThere, warns };
}

class WavLength : public WavFiles, public testing::WithParamInterface<LengthCase>
{
};

// The output holds exactly the audio that is there, never invented silence, and states its own
// sizes correctly.
TEST_P(WavLength, OutputHoldsTheAudioThatIsThere)
{
    const auto& c = GetParam();
    ASSERT_TRUE(dir.getChildFile("in.wav").replaceWithData(c.wav.make().getData(), c.wav.make().getSize()));

    ASSERT_EQ(run("in.wav out.wav --json"), 0) << err;
    // A summary without any warnings member counts as 0 here too.
    EXPECT_EQ(juce::JSON::parse(out)["warnings"].size(), c.warns ? 1 : 0) << out;
    if (c.warns)
    {
        EXPECT_TRUE(err.startsWith("varn-render: warning: ")) << err;
        EXPECT_TRUE(err.contains("shorter than its header says")) << err;
        EXPECT_EQ(err.indexOfChar('\n'), err.length() - 1) << "one line: " << err;
    }
    else
    {
        EXPECT_TRUE(err.isEmpty()) << err;
    }

    const auto output = read("out.wav", nullptr);
    ASSERT_EQ(output.getNumSamples(), c.framesThere);
    // Compares the right channel, at the odd positions of the interleaved input. Dividing by 32768
    // is exact in a float, so equality can be demanded.
    const auto* in = static_cast<const juce::int16*>(c.wav.audio.getData());
    for (int i = 0; i < c.framesThere; i += 97)
        ASSERT_EQ(output.getSample(1, i), (float) in[2 * i + 1] / 32768.0f) << "frame " << i;

    const auto sizes = sizesOf(dir.getChildFile("out.wav"));
    // The program must correct the sizes and not copy them from the input: the RIFF field leaves
    // out its own name and size, 8 bytes, and the audio takes 4 bytes per frame, 12000 for 3000
    // frames.
    EXPECT_EQ((juce::int64) sizes.riffSize, sizes.fileSize - 8);
    EXPECT_EQ(sizes.dataSize, (juce::uint32)(c.framesThere * 4));
}

// A zero data size is ambiguous. With 3000 frames behind it, it means a streamed file, even if the
// RIFF size of 36 (4 + 24 + 8) fits a header with no audio; in HonestAndEmpty a chunk follows at
// once and the RIFF size covers it, so the file really is empty. The cut files claim more than
// they hold: 48000 frames against 3000, or 12004 bytes against 12002, where the broken frame is
// dropped.
INSTANTIATE_TEST_SUITE_P(
    Headers, WavLength,
    testing::Values(lengthCase("StreamedWithUnknownSizes", 3000, UNKNOWN, UNKNOWN, 3000, false),
                    lengthCase("StreamedWithZeroSizes", 3000, 0u, 0u, 3000, false),
                    lengthCase("StreamedWithAnEmptyLookingHeader", 3000, 0u, 36u, 3000, false),
                    lengthCase("CutShort", 3000, 48000u * 4, std::nullopt, 3000, true),
                    lengthCase("CutInTheMiddleOfAFrame", 3000, 3001u * 4, std::nullopt, 3000, true, false, 2),
                    lengthCase("HonestWithAChunkAfterTheAudio", 3000, std::nullopt, std::nullopt, 3000, false, true),
                    lengthCase("HonestAndEmpty", 0, std::nullopt, std::nullopt, 0, false, true),
                    lengthCase("Rf64", 3000, std::nullopt, std::nullopt, 3000, false, true, 0, true),
                    lengthCase("Rf64CutShort", 3000, 5000u * 4, std::nullopt, 3000, true, false, 0, true)),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(WavFiles, CutShortAiffEndsWhereItsAudioEnds)
{
    SampleFormat format { 48000.0, 1, 16, false };
    const auto input = writeInput("full.aiff", format, 3000);
    juce::MemoryBlock bytes;
    ASSERT_TRUE(dir.getChildFile("full.aiff").loadFileAsData(bytes));
    // Takes 2000 mono samples of 2 bytes off the end while the header goes on stating 3000, which
    // leaves 1000.
    ASSERT_TRUE(dir.getChildFile("in.aiff").replaceWithData(bytes.getData(), bytes.getSize() - 2000 * 2));

    ASSERT_EQ(run("in.aiff out.aiff"), 0) << err;
    EXPECT_TRUE(err.contains("shorter than its header says (1000 of 3000 samples")) << err;
    const auto output = read("out.aiff", nullptr);
    ASSERT_EQ(output.getNumSamples(), 1000);
    // The last sample before the cut is the one an error of one frame would lose or replace with
    // silence.
    EXPECT_EQ(output.getSample(0, 999), input.getSample(0, 999));
}

class CutShort : public WavFiles, public testing::WithParamInterface<const char*>
{
};

// Whatever the format, a file that stops before its header's length is processed as far as its
// audio goes, said once on stderr and in the JSON summary.
TEST_P(CutShort, EndsWhereItsAudioEndsWithAWarning)
{
    const juce::String ext = GetParam();
    constexpr int LENGTH = 30000;
    const auto input = writeInput("full." + ext, { 48000.0, 1, 16, false }, LENGTH);
    juce::MemoryBlock bytes;
    ASSERT_TRUE(dir.getChildFile("full." + ext).loadFileAsData(bytes));
    // Halving the bytes leaves the header at the start intact, so it still states the full length.
    ASSERT_TRUE(dir.getChildFile("in." + ext).replaceWithData(bytes.getData(), bytes.getSize() / 2));

    ASSERT_EQ(run("in." + ext + " out." + ext + " --json"), 0) << err;
    EXPECT_TRUE(err.startsWith("varn-render: warning: ")) << err;
    EXPECT_TRUE(err.contains(" of 30000 samples per channel are there)")) << err;
    EXPECT_EQ(err.indexOfChar('\n'), err.length() - 1) << "one line: " << err;
    const auto summary = juce::JSON::parse(out);
    ASSERT_TRUE(summary["warnings"].isArray()) << out;
    ASSERT_EQ(summary["warnings"].size(), 1) << out;
    // The summary carries the same text as stderr, which only adds its prefix and the line break.
    EXPECT_TRUE(err.contains(summary["warnings"][0].toString())) << out;

    const auto output = read("out." + ext, nullptr);
    const int n = output.getNumSamples();
    // The bounds are wide, 7500 to 22500, because half the bytes of a compressed file need not
    // hold half the samples, and a frame cut in two can't be decoded.
    EXPECT_GT(n, LENGTH / 4);
    EXPECT_LT(n, LENGTH * 3 / 4);
    // The duration must follow the audio found, not the 30000 samples the header states.
    EXPECT_EQ((double) summary["seconds"], n / 48000.0);
    for (int i = 0; i < n; i += 7)
        ASSERT_EQ(output.getSample(0, i), input.getSample(0, i)) << "sample " << i;
    // Steps of 7 can miss the last sample, and that is where a wrong end would show.
    EXPECT_EQ(output.getSample(0, n - 1), input.getSample(0, n - 1));
}

#if JUCE_USE_FLAC
// The cut FLAC case exists only where the framework is built with FLAC; otherwise the suite runs
// with AIFF alone.
INSTANTIATE_TEST_SUITE_P(Formats, CutShort, testing::Values("aiff", "flac"));
#else
INSTANTIATE_TEST_SUITE_P(Formats, CutShort, testing::Values("aiff"));
#endif

struct Float64Case
{
    const char* name;
    int formatTag;
    int channels;
};

class Float64Wav : public WavFiles, public testing::WithParamInterface<Float64Case>
{
};

TEST_P(Float64Wav, IsReadAndWrittenAs32BitFloat)
{
    WavBytes w;
    w.formatTag = GetParam().formatTag;
    // Used only by the extensible form, whose tag doesn't say that the samples are floating point;
    // the plain form says so in the tag itself.
    w.subFormat = 3;
    w.channels = GetParam().channels;
    w.bits = 64;
    w.audio = float64Frames(5000, w.channels);
    ASSERT_TRUE(dir.getChildFile("in.wav").replaceWithData(w.make().getData(), w.make().getSize()));

    ASSERT_EQ(run("in.wav out.wav"), 0) << err;
    SampleFormat got;
    const auto output = read("out.wav", &got);
    EXPECT_EQ(got.bitsPerSample, 32);
    EXPECT_TRUE(got.isFloat);
    ASSERT_EQ(output.getNumSamples(), 5000);
    const auto* in = static_cast<const double*>(w.audio.getData());
    // The input holds more digits than a float can, so the expected value is the double rounded
    // once to float. The last channel is compared: index i for mono, 2i + 1 for stereo.
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(output.getSample(w.channels - 1, i), (float) in[w.channels * i + w.channels - 1]) << i;
}

INSTANTIATE_TEST_SUITE_P(Layouts, Float64Wav,
                         testing::Values(Float64Case { "Plain", 3, 1 }, Float64Case { "Extensible", 0xFFFE, 2 }),
                         [](const auto& p) { return std::string(p.param.name); });

// Integer samples exactly as stored, left-justified in 32 bits, read by the framework's own
// readers (independent of the renderer's).
std::vector<std::vector<int>> integersOf(const juce::File& file, SampleFormat& format)
{
    juce::AudioFormatManager manager;
    manager.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(manager.createReaderFor(file));
    // A file that no reader opens gives no channels and leaves the format untouched; the caller's
    // checks on the channel count then fail.
    if (reader == nullptr)
        return {};
    format = AudioFiles::formatOf(*reader);
    std::vector<std::vector<int>> channels((size_t) reader->numChannels,
                                           std::vector<int>((size_t) reader->lengthInSamples));
    // The pointers lead into the vectors, which must not be resized until the read is done.
    std::vector<int*> pointers;
    for (auto& c : channels)
        pointers.push_back(c.data());
    reader->read(pointers.data(), (int) pointers.size(), 0, (int) reader->lengthInSamples, false);
    return channels;
}

struct IntegerCase
{
    const char* name;
    const char* extension;
    int bits;
};

class IntegerFile : public WavFiles, public testing::WithParamInterface<IntegerCase>
{
};

// Full scale both ways, every value above half scale that used to come back one step low, and
// noise; 32-bit files with the 24 significant bits a float holds.
TEST_P(IntegerFile, TransparentRenderNullsExactlyAndKeepsTheDepth)
{
    const auto c = GetParam();
    // The distance between neighbouring values when samples are left-justified in 32 bits: 2^24
    // for 8 bits, 65536 for 16, and 256 for both 24 and 32, since a float can't carry more than 24
    // significant bits.
    const int step = 1 << (32 - juce::jmin(c.bits, 24));
    // Kept in 64 bits because 2^31 itself doesn't fit an int.
    const juce::int64 full = (juce::int64) 1 << 31;
    std::vector<int> left, right;
    juce::Random random(11);
    for (int i = 0; i < 6000; ++i)
    {
        // Climbs from -2^31 in steps of 715827 and ends at 2146762525, so each value still fits an
        // int.
        const juce::int64 ramp = -full + (juce::int64) i * (2 * full / 6000);
        // Dividing and multiplying clears the bits the depth can't store. At 16 bits the second
        // ramp value, -2146767821, becomes -32757 * 65536.
        left.push_back((int) (ramp / step * step));
        right.push_back(random.nextInt() / step * step);
    }
    left[0] = (int) -full;
    // The ramp stops short of the top, so the highest value is set by hand: 32767 * 65536 at 16
    // bits.
    left[1] = (int) ((full - 1) / step * step);
    const int* channels[] = { left.data(), right.data(), nullptr };

    const auto in = dir.getChildFile(juce::String("in.") + c.extension);
    {
        // The writer and its stream end with this scope, which completes the file before the
        // program opens it.
        juce::AudioFormatManager manager;
        manager.registerBasicFormats();
        auto* format = manager.findFormatForFileExtension(c.extension);
        ASSERT_NE(format, nullptr);
        auto stream = in.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer(format->createWriterFor(stream.get(), 44100.0, 2,
                                                                                c.bits, {}, 0));
        ASSERT_NE(writer, nullptr);
        // The writer owns the stream once it has been created. Letting go only after the check
        // means that a failed creation still leaves the stream with an owner to delete it.
        stream.release();
        if (c.bits == 32)
        {
            // The framework writes 32 bits only as float: the integer file is made by hand.
            writer.reset();
            // The writer has been closed by now, so nothing it writes on closing can land in the
            // bytes that replace its file.
            WavBytes w;
            w.channels = 2;
            w.bits = 32;
            juce::MemoryOutputStream audio;
            for (size_t i = 0; i < left.size(); ++i)
            {
                audio.writeInt(left[i]);
                audio.writeInt(right[i]);
            }
            w.audio = audio.getMemoryBlock();
            ASSERT_TRUE(in.replaceWithData(w.make().getData(), w.make().getSize()));
        }
        else
        {
            ASSERT_TRUE(writer->write(channels, (int) left.size()));
        }
    }

    const auto outName = juce::String("out.") + c.extension;
    ASSERT_EQ(run(in.getFileName() + " " + outName), 0) << err;
    SampleFormat inFormat, outFormat;
    const auto expected = integersOf(in, inFormat);
    const auto got = integersOf(dir.getChildFile(outName), outFormat);
    ASSERT_EQ(expected.size(), 2u);
    // Checks the test material itself: without full scale in the input, the comparison below would
    // prove less than it claims.
    ASSERT_EQ(expected[0][0], (int) -full) << "the input holds full scale";
    EXPECT_EQ(outFormat.bitsPerSample, c.bits);
    EXPECT_FALSE(outFormat.isFloat);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t ch = 0; ch < got.size(); ++ch)
    {
        ASSERT_EQ(got[ch].size(), expected[ch].size());
        for (size_t i = 0; i < got[ch].size(); ++i)
            ASSERT_EQ(got[ch][i], expected[ch][i]) << "channel " << ch << " sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, IntegerFile,
                         testing::Values(IntegerCase { "Wav8", "wav", 8 }, IntegerCase { "Wav16", "wav", 16 },
                                         IntegerCase { "Wav24", "wav", 24 }, IntegerCase { "Wav32", "wav", 32 },
                                         IntegerCase { "Aiff16", "aiff", 16 }, IntegerCase { "Aiff24", "aif", 24 },
                                         IntegerCase { "Flac16", "flac", 16 }, IntegerCase { "Flac24", "flac", 24 }),
                         [](const auto& p) { return std::string(p.param.name); });

// Results are left-justified in 32 bits. At 16 bits, 1.0 would be 32768, one more than the format
// holds, so it becomes 32767, whereas -1.0 is exactly -32768 and needs no limiting. NaN has no
// integer value and gives 0.
TEST(SampleScaling, FullScaleAndBeyondAreHeldToTheIntegerRange)
{
    EXPECT_EQ(SampleScaling::toInteger(1.0f, 16), 32767 << 16);
    EXPECT_EQ(SampleScaling::toInteger(2.0f, 16), 32767 << 16);
    // Written as a product because shifting a negative number left is not defined in every version
    // of the language.
    EXPECT_EQ(SampleScaling::toInteger(-1.0f, 16), -32768 * 65536);
    EXPECT_EQ(SampleScaling::toInteger(-5.0f, 24), -8388608 * 256);
    EXPECT_EQ(SampleScaling::toInteger(std::numeric_limits<float>::quiet_NaN(), 24), 0);
    EXPECT_EQ(SampleScaling::toInteger(0.75f, 16), 24576 << 16);
}

// A damaged input may state any 32-bit rate, and its output keeps it: the header holds it
// unwrapped (the bytes per second held to their field), and a rate past the field is held to it.
TEST(WavWriterHeader, StatesAnyRateTheFieldHolds)
{
    struct Case
    {
        double rate;
        double stated;
        juce::uint32 bytesPerSecond;
    };
    // Two channels of 16 bits take 4 bytes per frame: 48000 gives 192000 bytes per second, while
    // 3.0e9 would give 12.0e9, past the 32-bit field, which then holds its maximum although the
    // rate itself still fits. In the last case the rate is limited as well.
    for (const auto& c : { Case { 48000.0, 48000.0, 192000u }, Case { 3.0e9, 3.0e9, 0xFFFFFFFFu },
                           Case { 1.0e12, 4294967295.0, 0xFFFFFFFFu } })
    {
        juce::MemoryBlock bytes;
        {
            // The writer owns the stream, and the end of this scope destroys both, so header and
            // block are complete before they are read back.
            WavWriter writer(new juce::MemoryOutputStream(bytes, false), c.rate, 2, 16, false);
            juce::AudioBuffer<float> audio(2, 8);
            audio.clear();
            ASSERT_TRUE(SampleScaling::write(writer, audio, 0, 8));
        }
        std::unique_ptr<juce::InputStream> stream = std::make_unique<juce::MemoryInputStream>(bytes, false);
        auto reader = WavReader::open(stream);
        ASSERT_NE(reader, nullptr) << c.rate;
        EXPECT_EQ(reader->sampleRate, c.stated);
        EXPECT_EQ(reader->lengthInSamples, 8);
        const auto* b = static_cast<const char*>(bytes.getData());
        // Looks for the format chunk by name. Its bytes per second lie 16 bytes in: 8 of chunk
        // header, then tag and channels at 2 bytes each and the rate at 4.
        for (size_t pos = 12; pos + 8 <= bytes.getSize(); pos += 8 + juce::ByteOrder::littleEndianInt(b + pos + 4))
        {
            if (std::memcmp(b + pos, "fmt ", 4) == 0)
            {
                EXPECT_EQ(juce::ByteOrder::littleEndianInt(b + pos + 16), c.bytesPerSecond) << c.rate;
            }
        }
    }
}

// Headers whose counts no reader takes, however they multiply, give no reader.
TEST(WavReaderHeader, AbsurdChannelAndBitCountsAreRefused)
{
    struct Case
    {
        int channels, bits;
    };
    // The first two products, about 4.16 and 4.29 thousand million, exceed a signed 32-bit int and
    // would turn negative in one; the other two give frames of zero bytes, by which no length can
    // be divided.
    for (const auto& c : { Case { 63490, 65511 }, Case { 65535, 65535 }, Case { 2, 0 }, Case { 0, 16 } })
    {
        WavBytes wav;
        wav.audio = int16Frames(16, 2);
        auto bytes = wav.make();
        auto* b = static_cast<juce::uint8*>(bytes.getData());
        // Overwrites the counts in a finished file, low byte first. The offsets hold because the
        // format chunk comes directly after the first 12 bytes: 12 + 8 + 2 = 22 and 12 + 8 + 14 =
        // 34.
        b[22] = (juce::uint8) c.channels; // the format chunk's channel and bit counts
        b[23] = (juce::uint8)(c.channels >> 8);
        b[34] = (juce::uint8) c.bits;
        b[35] = (juce::uint8)(c.bits >> 8);
        std::unique_ptr<juce::InputStream> stream = std::make_unique<juce::MemoryInputStream>(bytes, false);
        EXPECT_EQ(WavReader::open(stream), nullptr) << c.channels << " channels of " << c.bits << " bits";
        // On refusal the stream stays with the caller, who can then offer it to another reader.
        EXPECT_NE(stream, nullptr);
    }
}
// An RF64 file whose data chunk comes before its format and whose 64-bit data size, read as an
// offset, points back into the file: the chunk walk must end at once (found by fuzzing: it walked
// on from the start again, over two seconds in a release build and a timeout under ASan).
TEST(WavReaderHeader, DataSizeBeyondTheFileBeforeTheFormatIsRefused)
{
    const juce::String base64 = "UkY2NP///f9XQVZFZHM2NBwAAAAAAAAAAAAAAGAAAAAAAAD55wAAAAAAAAAAAABtAGZ0IBAAAAABAAIHgLsAAADuAgAEABAAZGF0Yf////8AAPhB6WRlWE4iAICc2MQAAAA4m3GZCFBIBGY=";
    juce::MemoryOutputStream decoded;
    ASSERT_TRUE(juce::Base64::convertFromBase64(decoded, base64));
    // The stream keeps its own copy, because the block it is given is a temporary that is gone
    // after this statement.
    std::unique_ptr<juce::InputStream> stream = std::make_unique<juce::MemoryInputStream>(decoded.getMemoryBlock(), true);
    EXPECT_EQ(WavReader::open(stream), nullptr);
    EXPECT_NE(stream, nullptr);
}
} // namespace
} // namespace qiro::render
