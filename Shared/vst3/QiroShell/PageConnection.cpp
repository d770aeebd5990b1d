#include "PageConnection.h"

#include "PageJson.h"
#include "PageResources.h"

namespace qiro
{

PageConnection::PageConnection(const WebResources& resources, PageProtocol& p)
    : protocol(p),
      link([resources](const std::string& path, bridge::Resource& out) { return serveResource(resources, path, out); },
           [this] { triggerAsyncUpdate(); })
{
}

PageConnection::~PageConnection()
{
    cancelPendingUpdate();
}

void PageConnection::emit(const juce::String& eventId, const juce::String& json)
{
    link.emit(eventId.toStdString(), json.toStdString());
}

void PageConnection::handleAsyncUpdate()
{
    for (const auto& event : link.takeEvents())
    {
        const auto* text = event.payload.data();
        const auto size = (int) event.payload.size();
        if (event.id == "qiro" && juce::CharPointer_UTF8::isValidString(text, size))
            protocol.handlePageMessage(parsePageJson(juce::String::fromUTF8(text, size)));
    }
}

} // namespace qiro
