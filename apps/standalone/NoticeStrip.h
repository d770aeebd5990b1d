#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace varnapp
{

// A notice across the top of the window, in the look of the wrapper's feedback notice: one line
// of text and, when it may be put away, an "OK" button that calls onDismiss. Message thread.
class NoticeStrip : public juce::Component
{
public:
    static constexpr int HEIGHT = 30;

    NoticeStrip();

    void show(const juce::String& text, bool dismissable);
    juce::String text() const { return message.getText(); }

    std::function<void()> onDismiss;

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    juce::Label message;
    juce::TextButton ok { "OK" };
};

} // namespace varnapp
