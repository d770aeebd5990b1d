/*
 * Lays out and paints a one-line notice whose button appears only when show allows dismissal; a
 * click just calls onDismiss, leaving the hiding to its owner.
 */
#include "NoticeStrip.h"

namespace varnapp
{

NoticeStrip::NoticeStrip()
{
    setOpaque(true);
    message.setColour(juce::Label::textColourId, juce::Colours::black);
    addAndMakeVisible(message);
    addChildComponent(ok);
    ok.onClick = [this] {
        if (onDismiss)
            onDismiss();
    };
}

void NoticeStrip::show(const juce::String& text, bool dismissable)
{
    message.setText(text, juce::dontSendNotification);
    ok.setVisible(dismissable);
    // Changing the button's visibility doesn't resize the strip, so the label's width must be
    // recomputed here.
    resized();
}

void NoticeStrip::paint(juce::Graphics& g)
{
    auto r = getLocalBounds();
    g.setColour(juce::Colours::darkgoldenrod);
    g.fillRect(r.removeFromBottom(1));
    g.setColour(juce::Colours::lightgoldenrodyellow);
    g.fillRect(r);
}

void NoticeStrip::resized()
{
    auto r = getLocalBounds().reduced(5);
    if (ok.isVisible())
        ok.setBounds(r.removeFromRight(70));
    message.setBounds(r);
}

} // namespace varnapp
