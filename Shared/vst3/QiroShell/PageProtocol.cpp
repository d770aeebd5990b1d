/*
 * Carries out what the page asks for and reports the plug-in's state back to it. Parsed messages
 * enter at handlePageMessage, which checks their types before changing a parameter, a gesture, the
 * UI text or the window size, or passing the value to the engine. In the other direction, tick and
 * the page's "ready" message lead to sendState, which sends a snapshot as JSON. Nothing is sent
 * until the page has reported ready.
 */
#include "PageProtocol.h"

#include "ShellProcessor.h"

#include <cmath>
#include <vector>

namespace qiro
{

namespace
{
// Booleans are left out on purpose: "set" accepts them separately, while "zoom" must refuse them.
bool isNumber(const juce::var& v)
{
    return v.isInt() || v.isInt64() || v.isDouble();
}
} // namespace

PageProtocol::PageProtocol(ShellProcessor& p, PageWindow& w) : processor(p), window(w) {}

void PageProtocol::handlePageMessage(const juce::var& payload)
{
    auto* message = payload.getDynamicObject();
    if (message == nullptr)
        return;
    const auto& type = message->getProperty("t");
    if (!type.isString())
        return;
    const auto t = type.toString();
    const auto& v = message->getProperty("v");
    const auto& idValue = message->getProperty("id");
    const auto id = idValue.isString() ? idValue.toString().substring(0, MAX_ID_LENGTH) : juce::String();

    if (t == "ready")
    {
        // Must come before sendState, which returns early while this is false. The page has just
        // loaded, so it gets the full state.
        pageReady = true;
        sendState(true);
    }
    else if (t == "set" && idValue.isString() && (isNumber(v) || v.isBool()))
        setParameter(id, v);
    else if (t == "grab" && idValue.isString() && v.isBool())
        grab(id, (bool) v);
    else if (t == "ui" && v.isString())
        processor.setUiText(v.toString());
    else if (t == "msg")
        processor.engine->receive(v);
    else if (t == "zoom" && isNumber(v))
        zoom((double) v);
}

void PageProtocol::setParameter(const juce::String& id, const juce::var& v)
{
    // The index finds the range in the descriptor and the tree gives the parameter to set; an id
    // missing from either is ignored.
    const int index = processor.indexOf(id);
    auto* parameter = processor.parameterTree.getParameter(id);
    if (index < 0 || parameter == nullptr)
        return;
    const double value = v.isBool() ? ((bool) v ? 1.0 : 0.0) : (double) v;
    if (!std::isfinite(value))
        return;
    const auto& spec = processor.descriptor.params[(size_t) index];
    // Limited in the parameter's own units before conversion: with a range of -60 to 0, a 5 from
    // the page becomes 0.
    const float clamped = juce::jlimit(spec.min, spec.max, (float) value);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(clamped));
}

void PageProtocol::grab(const juce::String& id, bool on)
{
    auto* parameter = processor.parameterTree.getParameter(id);
    if (parameter == nullptr)
        return;
    // The host expects each begin to be matched by one end. The list makes a repeated grab, or a
    // release without a grab, do nothing.
    if (on && !grabbedIds.contains(id))
    {
        grabbedIds.add(id);
        parameter->beginChangeGesture();
    }
    else if (!on && grabbedIds.contains(id))
    {
        grabbedIds.removeString(id);
        parameter->endChangeGesture();
    }
}

void PageProtocol::zoom(double v)
{
    // A request for 10 is cut to 4, and to 2.5 if that is all that fits. The fit comes last, so it
    // may go below 0.5. NaN passes both limits and is stopped by the next check.
    const double s = std::min(juce::jlimit(0.5, 4.0, v), window.fitScale());
    if (!std::isfinite(s))
        return;
    const auto& d = processor.descriptor;
    window.resizeTo(juce::roundToInt(d.designWidth * s), juce::roundToInt(d.designHeight * s));
}

void PageProtocol::endGestures()
{
    for (const auto& id : grabbedIds)
        if (auto* parameter = processor.parameterTree.getParameter(id))
            parameter->endChangeGesture();
    // Emptied so that a late release from the page can't end the same gesture twice.
    grabbedIds.clear();
}

juce::var PageProtocol::parameterValues() const
{
    const auto& params = processor.descriptor.params;
    std::vector<float> values(params.size());
    processor.getParameterValues(values.data());
    auto* p = new juce::DynamicObject();
    for (size_t i = 0; i < params.size(); ++i)
    {
        const auto& spec = params[i];
        if (spec.kind == ParamKind::Bool)
            p->setProperty(spec.id, values[i] > 0.5f);
        else if (spec.kind == ParamKind::Choice)
            p->setProperty(spec.id, juce::roundToInt(values[i]));
        else
            p->setProperty(spec.id, (double) values[i]);
    }
    return juce::var(p);
}

juce::var PageProtocol::makeSnapshot(bool full)
{
    auto* x = new juce::DynamicObject();
    // Holds a reference before meter sees the object; otherwise a temporary var made around it
    // there would delete it on release.
    const juce::var engineData(x);
    processor.engine->meter(*x);

    auto* s = new juce::DynamicObject();
    const juce::var snapshot(s);
    s->setProperty("p", parameterValues());
    s->setProperty("x", engineData);
    // Reading the peak also resets it, so every snapshot uses it up and an extra call would hide a
    // peak from the page.
    s->setProperty("peak", (double) processor.peak.exchange(0.0f));
    s->setProperty("rms", (double) processor.rms.load());
    s->setProperty("clip", window.visibleShare());
    s->setProperty("bpm", (double) processor.bpm.load());
    s->setProperty("playing", processor.playing.load());
    s->setProperty("ppq", processor.ppq.load());
    s->setProperty("hasPos", processor.hasPosition.load());
    if (full)
    {
        s->setProperty("ui", processor.getUiText());
        s->setProperty("sr", processor.getSampleRate());
        s->setProperty("standalone", processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone);
    }
    return snapshot;
}

void PageProtocol::sendState(bool full)
{
    // Tested before the snapshot is built, so a hidden page doesn't use up the peak.
    if (!pageReady || !window.pageShowing())
        return;
    window.emitToPage("qiroState", juce::JSON::toString(makeSnapshot(full), true));
}

void PageProtocol::tick()
{
    // Read once, so a change arriving during this tick still differs at the next. Going from 4 to
    // 5 asks for one full state, then light ones while it stays 5.
    const int serial = processor.stateSerial.load();
    const bool full = serial != lastStateSerial;
    lastStateSerial = serial;
    sendState(full);
}

} // namespace qiro
