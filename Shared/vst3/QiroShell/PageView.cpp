#include "PageView.h"

#include "ExternalLink.h"

namespace qiro
{

PageView::PageView(const Options& options, const juce::String& pageRoot) : WebBrowserComponent(options), root(pageRoot) {}

bool PageView::pageAboutToLoad(const juce::String& url)
{
    if (root.isNotEmpty() && url.startsWith(root))
    {
        started = true;
        return true;
    }
    // The web view starts on a blank page before it is sent to the page's root.
    if (url == "about:blank")
        return !started;
    openExternalLink(url);
    return false;
}

void PageView::newWindowAttemptingToLoad(const juce::String& url)
{
    if (!url.startsWith(root))
        openExternalLink(url);
}

bool PageView::pageLoadHadNetworkError(const juce::String&)
{
    return false; // no error page in its place: it would be a navigation
}

} // namespace qiro
