/*
 * Moves page events from the bridge link to the protocol: the link's callback only schedules an
 * update, and handleAsyncUpdate later takes all the events gathered by then.
 */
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
        // Events with another id are dropped; a refused payload arrives as void, which the
        // protocol ignores.
        if (event.id == "qiro")
            protocol.handlePageMessage(parsePageJson(event.payload.data(), event.payload.size()));
    }
}

} // namespace qiro
