/*
 * Builds the help text for the renderer's options. optionHelp joins an option's name and value
 * name, takes the setting's spec and the edition's default, has entryText phrase them, and passes
 * both halves to helpEntry, which wraps the words into columns. The setting number indexes both
 * denoise::SETTINGS and the edition's values, so those two must keep the same order.
 */
#include "SettingOptions.h"

namespace qiro::render
{
namespace
{
constexpr int TEXT_COLUMN = 22;
constexpr int LINE_WIDTH = 92;

juce::String number(float v)
{
    return juce::String((double) v);
}

juce::String choiceList(const juce::StringArray& choices)
{
    juce::String list;
    // The first item gets no separator and the last gets " or ", so A, B, C reads "a, b or c" and
    // a lone choice stands by itself.
    for (int i = 0; i < choices.size(); ++i)
        list << (i == 0 ? "" : i + 1 == choices.size() ? " or "
                                                       : ", ")
             << choices[i].toLowerCase();
    return list;
}

juce::String entryText(const SettingOption& option, const qiro::ParamSpec& spec, float def)
{
    if (spec.kind == qiro::ParamKind::Bool)
        return option.help;
    // A choice's default is stored as a float index into the choices, so it must be a valid index.
    if (spec.kind == qiro::ParamKind::Choice)
        return choiceList(spec.choices) + " (default " + spec.choices[(int) def].toLowerCase() + "; " + option.help + ")";
    const auto unit = spec.unit.isEmpty() || spec.unit == "%" ? juce::String() : " " + spec.unit;
    return juce::String(option.help) + ", " + number(spec.min) + " to " + number(spec.max) + unit
           + " (default " + number(def) + ")";
}
} // namespace

const SettingOption* optionFor(int setting)
{
    for (const auto& option : SETTING_OPTIONS)
        if (option.setting == setting)
            return &option;
    return nullptr;
}

juce::String helpEntry(const juce::String& head, const juce::String& text)
{
    juce::String out = "  " + head;
    int column = out.length();
    bool first = true;
    for (const auto& word : juce::StringArray::fromTokens(text, " ", ""))
    {
        if (first)
        {
            out << juce::String::repeatedString(" ", juce::jmax(2, TEXT_COLUMN - column)) << word;
            // Mirrors the padding just written: an 11-character head is padded to column 22, while
            // one of 21 or more gets two spaces and its first line starts further right.
            column = juce::jmax(column + 2, TEXT_COLUMN) + word.length();
            first = false;
        }
        else if (column + 1 + word.length() > LINE_WIDTH)
        {
            out << "\n"
                << juce::String::repeatedString(" ", TEXT_COLUMN) << word;
            column = TEXT_COLUMN + word.length();
        }
        else
        {
            out << " " << word;
            column += 1 + word.length();
        }
    }
    return out + "\n";
}

juce::String optionHelp(const SettingOption& option, const denoise::Edition& edition)
{
    const auto spec = qiro::specOf(denoise::SETTINGS[(size_t) option.setting]);
    const juce::String head = juce::String(option.name) + (*option.value != 0 ? " " + juce::String(option.value) : "");
    return helpEntry(head, entryText(option, spec, edition.values[(size_t) option.setting]));
}

} // namespace qiro::render
