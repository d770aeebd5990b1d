#pragma once

#include "PageProtocol.h"
#include "PluginDescriptor.h"
#include "Shared/vst3/QiroBridge/BridgeLink.h"

#include <juce_events/juce_events.h>

#include <memory>

namespace qiro
{

// One page's link over the bridge: serves the embedded files, hands the page's "qiro" events to
// the protocol on the message thread in the order they came, and carries events to the page.
// Created and destroyed on the message thread; once destroyed nothing of it runs.
class PageConnection : private juce::AsyncUpdater
{
public:
    PageConnection(const WebResources& resources, PageProtocol& protocol);
    ~PageConnection() override;

    bool isOpen() const { return link.isOpen(); }
    juce::String url() const { return juce::String(link.url()); }
    void emit(const juce::String& eventId, const juce::String& json);

private:
    void handleAsyncUpdate() override;

    PageProtocol& protocol;
    bridge::BridgeLink link;
};

} // namespace qiro
