/*
 * Ties one session on a server to an object's lifetime: the constructor registers it and keeps the
 * secret, the other methods pass that secret back to the server, and the destructor removes the
 * session.
 */
#include "BridgeLink.h"

namespace qiro::bridge
{

BridgeLink::BridgeLink(ResourceProvider provider, Wakeup wakeup)
    : BridgeLink(BridgeServer::shared(), std::move(provider), std::move(wakeup))
{
}

BridgeLink::BridgeLink(std::shared_ptr<BridgeServer> s, ResourceProvider provider, Wakeup wakeup)
    : server(std::move(s))
{
    if (server != nullptr)
        secret = server->addSession(std::move(provider), std::move(wakeup));
}

BridgeLink::~BridgeLink()
{
    if (isOpen())
        server->removeSession(secret);
}

std::string BridgeLink::url() const
{
    // On a closed link there is no address; emit does nothing and takeEvents returns nothing.
    if (!isOpen())
        return {};
    return "http://127.0.0.1:" + std::to_string(server->port()) + "/" + secret + "/";
}

void BridgeLink::emit(const std::string& id, const std::string& json)
{
    if (isOpen())
        server->emit(secret, id, json);
}

std::vector<PageEvent> BridgeLink::takeEvents()
{
    return isOpen() ? server->takeEvents(secret) : std::vector<PageEvent> {};
}

} // namespace qiro::bridge
