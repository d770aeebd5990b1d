#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace qiro
{

class ShellProcessor;

// The plug-in window where no web view can show the page (the Windows build, for now): the
// face's chassis and colours drawn with JUCE, a knob for every continuous parameter, a switch or
// a list for the others and the power button for bypass, each showing and taking the
// parameter's own text form. Created, used and deleted on the message thread.
class PlainEditor : public juce::AudioProcessorEditor
{
public:
    explicit PlainEditor(ShellProcessor& shell);
    ~PlainEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // The controls, for tests: one knob per Float parameter in host order, and the power button.
    const std::vector<std::unique_ptr<juce::Slider>>& knobs() const { return knobControls; }
    juce::Button& powerButton() { return power; }

private:
    class Look;
    struct Control;

    void addControls(ShellProcessor& shell);
    void attachPower(ShellProcessor& shell);
    juce::Rectangle<int> sceneArea() const;
    juce::Rectangle<int> plateArea() const;
    void paintScene(juce::Graphics& g, juce::Rectangle<float> area) const;

    std::unique_ptr<Look> look;
    std::vector<std::unique_ptr<juce::Slider>> knobControls;
    std::vector<std::unique_ptr<Control>> controls;
    juce::TextButton power;
    std::unique_ptr<juce::ParameterAttachment> powerAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PlainEditor)
};

} // namespace qiro
