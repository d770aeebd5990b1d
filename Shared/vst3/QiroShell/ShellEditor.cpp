#include "ShellEditor.h"

#include "ShellProcessor.h"

#include <cmath>
#include <cstdlib>

namespace qiro
{

bool displayAvailable()
{
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != 0 && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

namespace
{
juce::WebBrowserComponent::Options webViewOptions()
{
    return juce::WebBrowserComponent::Options {}
        .withBackend(juce::WebBrowserComponent::Options::Backend::defaultBackend)
        .withKeepPageLoadedWhenBrowserIsHidden();
}
} // namespace

ShellEditor::ShellEditor(ShellProcessor& p) : AudioProcessorEditor(p), shell(p), protocol(p, *this)
{
    setOpaque(true);
    if (displayAvailable())
    {
        connection = std::make_unique<PageConnection>(p.descriptor.webResources, protocol);
        if (connection->isOpen())
        {
            webView = std::make_unique<PageView>(webViewOptions(), connection->url());
            addAndMakeVisible(*webView);
        }
    }

    const auto& d = p.descriptor;
    setResizable(true, false);
    if (auto* limits = getConstrainer())
    {
        limits->setFixedAspectRatio((double) d.designWidth / (double) d.designHeight);
        limits->setSizeLimits(2 * d.designWidth / 5, 2 * d.designHeight / 5, 2 * d.designWidth, 2 * d.designHeight);
    }
    const double scale = startScale();
    setSize(juce::roundToInt(d.designWidth * scale), juce::roundToInt(d.designHeight * scale));

    if (webView != nullptr)
        webView->goToURL(connection->url());
    // The engine keeps its screen data up to date while this window exists.
    shell.engine->watchScreen(true);
    shell.carryIdleWork(true);
    shell.watchParameters([this] { stir(); });
    repeats.stir(juce::Time::getMillisecondCounterHiRes());
    startTimer(SnapshotGate::TICK_MS);
}

ShellEditor::~ShellEditor()
{
    stopTimer();
    shell.watchParameters(nullptr);
    shell.carryIdleWork(false);
    shell.engine->watchScreen(false);
    protocol.endGestures();
    connection.reset();
    webView.reset();
}

double ShellEditor::startScale()
{
    const double s = shell.winScale.load();
    return std::min(fitScale(), s > 0.39 && s < 2.01 ? s : 1.0);
}

void ShellEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(BACKGROUND));
}

void ShellEditor::resized()
{
    stir();
    if (webView != nullptr)
        webView->setBounds(0, 0, juce::roundToInt(getWidth() * webViewScale), juce::roundToInt(getHeight() * webViewScale));
    if (getWidth() > 50)
        shell.winScale.store((double) getWidth() / (double) shell.descriptor.designWidth);
}

double ShellEditor::fitScale()
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const juce::Displays::Display* display = nullptr;
    if (isShowing())
        display = displays.getDisplayForRect(getScreenBounds());
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    if (display == nullptr)
        return 1.0;
    const auto& d = shell.descriptor;
    const double s = std::min(0.88 * display->userArea.getWidth() / d.designWidth,
                              0.86 * display->userArea.getHeight() / d.designHeight);
    return std::isfinite(s) ? std::max(s, 0.4) : 1.0;
}

void ShellEditor::timerCallback()
{
    shell.timerCallback();
    protocol.tick();
    keepPace(juce::Time::getMillisecondCounterHiRes());
}

// Each tick wakes the program (and with a changed snapshot the web view): while the page has
// nothing new to show the tick rests, and anything on the message thread that may change what
// it shows brings the quick tick back at once. Audio that starts is seen at the next resting
// tick, as its first live snapshot is a change.
void ShellEditor::keepPace(double nowMs)
{
    const int period = repeats.period(nowMs);
    if (getTimerInterval() != period)
        startTimer(period);
}

void ShellEditor::stir()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    repeats.stir(now);
    keepPace(now);
}

bool ShellEditor::pageShowing()
{
    // Whether a window shows is a question to the X server; a few times a second is soon enough.
    const auto now = juce::Time::getMillisecondCounterHiRes();
    if (!showingKnown || now - showingAskedAt >= SHOWING_MS)
    {
        showing = webView != nullptr && webView->isShowing();
        showingAskedAt = now;
        showingKnown = true;
    }
    return showing;
}

void ShellEditor::emitToPage(const juce::String& eventId, const juce::String& json)
{
    if (connection == nullptr)
        return;
    if (eventId == "qiroState")
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (!repeats.pass(json, now))
            return;
        keepPace(now);
    }
    connection->emit(eventId, json);
}

void ShellEditor::resizeTo(int width, int height)
{
    setBounds(getX(), getY(), width, height);
}

} // namespace qiro
