/*
 * Keeps two fixed tables of what a host should find, one per edition, and picks one by an
 * environment variable. Each table is a function-local static, built on first use and kept at one
 * address for the whole process, which is how an edition recognises itself when asked for the
 * other one. Parameters that are alike in both editions are constants copied into each table.
 */
#include "HostEdition.h"

#include <cmath>
#include <cstdlib>

namespace varnhost
{

float ExpectedParameter::normalised(float value) const
{
    // The value is clamped first, so the result stays within 0 to 1. This needs max above min, or
    // the division is by zero.
    const float t = (juce::jlimit(min, max, value) - min) / (max - min);
    // Steps counts as linear: Quality 1 of 0 to 2 gives 0.5. For Square, Release at 120 of 500 ms
    // has t = 0.24 and sits at about 0.49.
    return curve == Curve::Square ? std::sqrt(t) : t;
}

// The match is exact, case included. The pointer leads into this edition's own vector, so it lasts
// only as long as the edition does.
const ExpectedParameter* ExpectedEdition::find(const juce::String& parameterName) const
{
    for (const auto& p : parameters)
        if (parameterName == p.name)
            return &p;
    return nullptr;
}

juce::String ExpectedEdition::componentClassId() const
{
    // JUCE's wrapper builds the audio module's class id from two fixed words, the maker's code
    // and the plug-in's code.
    juce::String hex("ABCDEF019182FAEB");
    // Sixteen fixed digits and two codes of eight digits make 32; "DnsV" adds 446E7356. Going
    // through unsigned char keeps a byte above 127 from turning negative and printing as eight
    // digits.
    for (const char* code : { "QiAu", pluginCode })
        for (int i = 0; i < 4; ++i)
            hex << juce::String::toHexString((int) (unsigned char) code[i]).paddedLeft('0', 2).toUpperCase();
    return hex;
}

const ExpectedEdition& ExpectedEdition::other() const
{
    // Compares addresses, not contents, so call it on the shared tables: a copy of the Varn table
    // would get Varn back.
    return this == &varnExpected() ? fullExpected() : varnExpected();
}

namespace
{
using Curve = ExpectedParameter::Curve;

const ExpectedParameter REDUCTION { "Reduction", "reduction", 0.0f, 40.0f, 12.0f, "dB" };
const ExpectedParameter SENSITIVITY { "Sensitivity", "threshold", -12.0f, 18.0f, 4.0f, "dB" };
// The full edition's own default: 0 dB spares more signal than it leaves noise.
const ExpectedParameter FULL_SENSITIVITY { "Sensitivity", "threshold", -12.0f, 18.0f, 0.0f, "dB" };
const ExpectedParameter BYPASS { "Bypass", "bypass", 0.0f, 1.0f, 0.0f, "", Curve::Steps };
} // namespace

// clang-format off
const ExpectedEdition& varnExpected()
{
    // The values follow the field order of ExpectedEdition, so a field added there needs its value
    // at the same place in both tables.
    static const ExpectedEdition e { "varn", "Ambrel Denoise Varn", "DnsV",
                                     "https://qiroaudios.com/lv2/ambrel-denoise-varn", "QIROPLUGIN",
                                     { REDUCTION, SENSITIVITY, BYPASS },
                                     { "Default" },
                                     nullptr };
    return e;
}

const ExpectedEdition& fullExpected()
{
    static const ExpectedEdition e { "full", "Ambrel Denoise", "DnsF",
                                     "https://qiroaudios.com/lv2/ambrel-denoise", "AMBRELDENOISE",
                                     { REDUCTION,
                                       FULL_SENSITIVITY,
                                       { "Smoothing", "smoothing", 0.0f, 100.0f, 50.0f, "%" },
                                       { "Release", "release", 0.0f, 500.0f, 120.0f, "ms", Curve::Square },
                                       { "Tilt", "tilt", -100.0f, 100.0f, 0.0f, "%" },
                                       { "Mix", "mix", 0.0f, 100.0f, 100.0f, "%" },
                                       { "Output", "out", -24.0f, 24.0f, 0.0f, "dB" },
                                       { "Noise", "mode", 0.0f, 1.0f, 0.0f, "", Curve::Steps },
                                       { "Quality", "quality", 0.0f, 2.0f, 1.0f, "", Curve::Steps },
                                       BYPASS },
                                     { "Default", "Gentle (music)", "Speech in room tone", "Tape hiss",
                                       "Strong (dialogue rescue)" },
                                     "full" };
    return e;
}
// clang-format on

const ExpectedEdition& editionUnderTest()
{
    const char* wanted = std::getenv("VARN_HOST_EDITION");
    // The comparison is exact, so "Full" selects Varn.
    return wanted != nullptr && juce::String(wanted) == "full" ? fullExpected() : varnExpected();
}

} // namespace varnhost
