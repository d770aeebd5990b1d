#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

namespace qiro
{

// The web view that stays on its page: loads below the page's own root are let through, a link
// to an http or https address elsewhere opens in the user's default browser instead, and any
// other navigation (another scheme, a new window for anything but such a link, an error page)
// is refused. Message thread.
class PageView : public juce::WebBrowserComponent
{
public:
    PageView(const Options& options, const juce::String& pageRoot);

    bool pageAboutToLoad(const juce::String& url) override;
    void newWindowAttemptingToLoad(const juce::String& url) override;
    bool pageLoadHadNetworkError(const juce::String& errorInfo) override;

private:
    const juce::String root; // "http://127.0.0.1:PORT/SECRET/"
    bool started = false;    // the root has been asked for; no blank page after it
};

} // namespace qiro
