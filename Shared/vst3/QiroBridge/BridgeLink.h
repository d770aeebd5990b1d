#pragma once

#include "BridgeServer.h"

#include <memory>
#include <string>
#include <vector>

namespace qiro::bridge
{

// One page's place on the bridge: a fresh secret on the process's shared server (or on a given
// one), the address the page loads from, and the two directions of its events. Owned on one
// thread (the message thread); the provider and wakeup are called on the server's thread until
// the link is destroyed, never after.
class BridgeLink
{
public:
    BridgeLink(ResourceProvider provider, Wakeup wakeup);
    BridgeLink(std::shared_ptr<BridgeServer> server, ResourceProvider provider, Wakeup wakeup);
    ~BridgeLink();

    // False when no server could be started or no secret made: the page cannot be served.
    bool isOpen() const { return server != nullptr && !secret.empty(); }
    // http://127.0.0.1:PORT/SECRET/
    std::string url() const;
    void emit(const std::string& id, const std::string& json);
    std::vector<PageEvent> takeEvents();

private:
    std::shared_ptr<BridgeServer> server;
    std::string secret;

    BridgeLink(const BridgeLink&) = delete;
    BridgeLink& operator=(const BridgeLink&) = delete;
};

} // namespace qiro::bridge
