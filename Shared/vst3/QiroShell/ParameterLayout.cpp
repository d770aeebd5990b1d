/*
 * Builds the host parameters from the descriptor's specs and supplies the Float ones with their
 * text and range conversions. makeParameter() picks the JUCE class by kind; for a Float it hands
 * over function objects that call valueToText(), textToValue() and the range from makeRange().
 * That range is either JUCE's plain linear one or a pair of curves, from0To1() and to0To1(), which
 * have to stay inverses of each other so that a value survives the trip through the host.
 */
#include "ParameterLayout.h"

#include "Shared/vst3/QiroFx/NumberText.h"
#include "Shared/vst3/QiroFx/ReadableText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace qiro
{

namespace
{
float limit(float x, float lo, float hi)
{
    // With an inverted range this returns hi, whereas std::clamp has no defined result when lo is
    // above hi.
    return std::min(std::max(x, lo), hi);
}

// The number at the start of already trimmed text: optional sign, digits with an optional
// decimal point and an optional exponent. "nan", "inf" and a number the framework's reader
// overflows on are not numbers here.
double leadingNumber(const juce::String& t)
{
    // Exponents are recognised by a small "e" only, so callers pass lower-case text.
    auto s = t.toStdString();
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    const auto digitsFrom = [&s](size_t at) {
        while (at < s.size() && s[at] >= '0' && s[at] <= '9')
            ++at;
        return at;
    };
    const auto intEnd = digitsFrom(i);
    auto end = intEnd;
    if (end < s.size() && s[end] == '.')
        end = digitsFrom(end + 1);
    // Without a digit there is no number: this catches empty text, a lone sign and a lone point,
    // while ".5" goes on.
    if (end == i || (end == i + 1 && s[i] == '.'))
        return 0.0;
    if (end < s.size() && s[end] == 'e')
    {
        auto e = end + 1;
        if (e < s.size() && (s[e] == '+' || s[e] == '-'))
            ++e;
        // An "e" counts only with digits after it: "1e3" is read whole as 1000, but "5e" stops at
        // 5.
        const auto expEnd = digitsFrom(e);
        if (expEnd > e)
            end = expEnd;
    }
    const juce::String number(s.substr(0, end));
    return overflowsNumberReader(number) ? 0.0 : number.getDoubleValue();
}

enum class RangeForm
{
    Linear,
    Log,
    Square
};

RangeForm rangeForm(const ParamSpec& spec)
{
    // The logarithmic form divides by the minimum, so a time range that starts at 0 takes the
    // square form instead.
    const auto style = spec.effectiveStyle();
    if (style == ParamStyle::Frequency || (style == ParamStyle::Time && spec.min > 0.0f))
        return RangeForm::Log;
    if (style == ParamStyle::Time)
        return RangeForm::Square;
    return RangeForm::Linear;
}

float from0To1(const ParamSpec& spec, RangeForm form, float proportion)
{
    // Halfway along, 20 to 20000 gives 20 * sqrt(1000), about 632, in the Log form; 0 to 100 gives
    // 25 in the Square form and 50 in the Linear one.
    const auto t = (double) limit(proportion, 0.0f, 1.0f);
    const double lo = spec.min, hi = spec.max;
    double v = 0.0;
    // clang-format off
    switch (form)
    {
        case RangeForm::Log:    v = lo * std::pow(hi / lo, t); break;
        case RangeForm::Square: v = lo + (hi - lo) * t * t; break;
        case RangeForm::Linear: v = lo + (hi - lo) * t; break;
    }
    // clang-format on
    return limit((float) v, spec.min, spec.max);
}

float to0To1(const ParamSpec& spec, RangeForm form, float value)
{
    // Answers an empty or inverted range before any form divides by its width or by log(hi / lo).
    if (spec.max <= spec.min)
        return 0.0f;
    const double lo = spec.min, hi = spec.max;
    const double v = limit(value, spec.min, spec.max);
    // clang-format off
    switch (form)
    {
        case RangeForm::Log:    return limit((float) (std::log(v / lo) / std::log(hi / lo)), 0.0f, 1.0f);
        case RangeForm::Square: return limit((float) std::sqrt((v - lo) / (hi - lo)), 0.0f, 1.0f);
        case RangeForm::Linear: break;
    }
    // clang-format on
    return (float) ((v - lo) / (hi - lo));
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter(const ParamSpec& spec)
{
    const juce::ParameterID pid { spec.id, 1 };
    const auto name = normaliseText(spec.name);

    if (spec.kind == ParamKind::Choice)
    {
        juce::StringArray choices;
        for (const auto& c : spec.choices)
            choices.add(normaliseText(c));
        // For a choice, def holds the index of the default entry.
        return std::make_unique<juce::AudioParameterChoice>(pid, name, choices, (int) spec.def);
    }

    if (spec.kind == ParamKind::Bool)
        return std::make_unique<juce::AudioParameterBool>(pid, name, spec.def > 0.5f);

    // Each lambda captures the spec by value, because the parameter may call it long after this
    // function has returned.
    auto attributes = juce::AudioParameterFloatAttributes()
                          .withLabel(normaliseText(spec.unit))
                          .withStringFromValueFunction([spec](float v, int) { return valueToText(spec, v); })
                          .withValueFromStringFunction([spec](const juce::String& t) { return textToValue(spec, t); });
    return std::make_unique<juce::AudioParameterFloat>(pid, name, makeRange(spec), spec.def, attributes);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout makeParameterLayout(const PluginDescriptor& descriptor)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& spec : descriptor.params)
        layout.add(makeParameter(spec));
    return layout;
}

juce::String normaliseText(const juce::String& text)
{
    bool high = false;
    std::string bytes;
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;
        // A character above 255 cannot be a single byte, so the text was decoded properly already.
        if (c >= 256)
            return text;
        high = high || c >= 128;
        bytes.push_back((char) (unsigned char) c);
    }
    // The two characters with codes C3 and A9 become one "é"; a lone E9 is not valid UTF-8 and
    // stays as it is.
    if (!high || !isStrictUtf8(bytes.data(), bytes.size()))
        return text;
    return juce::String::fromUTF8(bytes.data(), (int) bytes.size());
}

juce::String valueToText(const ParamSpec&, float value)
{
    // Precision drops as the magnitude grows: 0.5 gives "0.50", 12.34 gives "12.3" and 440 gives
    // "440". The unit is not part of the text.
    const auto a = std::abs(value);
    char text[64];
    if (a >= 100.0f)
        std::snprintf(text, sizeof(text), "%.0f", std::nearbyint((double) value));
    else if (a >= 10.0f)
        std::snprintf(text, sizeof(text), "%.1f", (double) value);
    else
        std::snprintf(text, sizeof(text), "%.2f", (double) value);
    return juce::String(text);
}

float textToValue(const ParamSpec& spec, const juce::String& text)
{
    const auto t = text.trim().toLowerCase();
    auto x = leadingNumber(t);

    // What follows the number may rescale it: "1.5k" becomes 1500, "2 s" becomes 2000 for a unit
    // of ms, and "250ms" becomes 0.25 for a unit of s.
    const auto suffix = t.trimCharactersAtStart("+-0123456789., ").trim();
    const auto u = spec.unit.trim().toLowerCase();
    if (suffix.startsWith("k"))
        x *= 1000.0;
    else if (u == "ms" && (suffix == "s" || suffix.startsWith("sec")))
        x *= 1000.0;
    else if (u == "s" && suffix.startsWith("ms"))
        x /= 1000.0;

    // Text without a number counts as 0 and is then moved into the range, so "abc" gives 20 where
    // the minimum is 20.
    return limit((float) x, spec.min, spec.max);
}

juce::NormalisableRange<float> makeRange(const ParamSpec& spec)
{
    const auto style = spec.effectiveStyle();
    const bool mapped = style == ParamStyle::Frequency || style == ParamStyle::Time;

    // An empty or inverted range would divide by zero in the linear form; the mapping functions
    // answer it safely.
    if (!mapped && spec.min < spec.max)
        return { spec.min, spec.max, 0.0f, 1.0f };

    const auto form = rangeForm(spec);
    // The functions ignore the bounds JUCE passes and use those of the captured spec; the last one
    // only limits, without snapping to steps.
    return { spec.min, spec.max,
             [spec, form](float, float, float p) { return from0To1(spec, form, p); },
             [spec, form](float, float, float v) { return to0To1(spec, form, v); },
             [spec](float, float, float v) { return limit(v, spec.min, spec.max); } };
}

} // namespace qiro
