#pragma once

#include "BridgeTypes.h"
#include "HttpRequest.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qiro::bridge
{

// The HTTP/1.1 server behind every open editor of this process, on 127.0.0.1 only. Each page
// lives below /SECRET/ of its own session; anything else is the same bare 404, whatever it
// asked or however it asked it. One thread serves every connection with non-blocking sockets,
// so a slow client never holds up another; emit() sends straight away when the socket takes it
// and leaves the rest to that thread. The server never calls into the owners of its sessions
// except through their resource provider and wakeup.
//
// Other users of the machine can connect too, so a connection is a stranger until a request
// line of it names a session. Strangers have a pool of their own, where a newcomer pushes out
// the oldest, and a short deadline; connections that showed a secret have the other slots, so
// no number of strangers can keep the page out. Each connection's buffers are bounded: it is
// not read from while its unsent answers or its unread requests pass their limits.
class BridgeServer
{
public:
    struct Config
    {
        uint16_t preferredPort = 47310;                      // the page's origin, so its storage survives restarts
        int fallbackPorts = 8;                               // then preferredPort + 1 .. + fallbackPorts, then any
        size_t maxConnections = 32;                          // that have shown a secret
        size_t maxStrangers = 16;                            // that have not (yet)
        std::chrono::milliseconds strangerDeadline { 1000 }; // to show a secret, from the accept
        std::chrono::milliseconds requestTimeout { 10000 };  // idle or unfinished request
        size_t maxUnsent = 256 << 10;                        // answers waiting to go out before requests wait
        std::chrono::milliseconds heartbeat { 15000 };       // on event streams
        size_t maxStreamBacklog = 1 << 20;                   // unsent event-stream bytes before it is dropped
        size_t maxQueuedEvents = 4096;                       // per session, not yet taken by its owner
        HttpLimits limits;
    };

    // The server all editors of this process share, started on first use; it stops when the
    // last holder lets go. Null when no port could be bound.
    static std::shared_ptr<BridgeServer> shared();

    explicit BridgeServer(Config config);
    ~BridgeServer();

    // Binds and starts the thread; false when no port could be bound.
    bool start();
    void stop();
    int port() const { return boundPort; }

    // Sessions. Thread-safe; after removeSession returns, its provider and wakeup are never
    // called again. An empty secret means the random source failed and nothing is served.
    std::string addSession(ResourceProvider provider, Wakeup wakeup);
    void removeSession(const std::string& secret);
    // Sends one event to every open event stream of the session.
    void emit(const std::string& secret, const std::string& id, const std::string& json);
    // The page events queued for the session, oldest first.
    std::vector<PageEvent> takeEvents(const std::string& secret);

private:
    using Clock = std::chrono::steady_clock;
    struct Connection;
    struct Session;

    bool bindListener();
    void run();
    void acceptAll();
    void admit(int fd);
    bool wantsInput(const Connection& c) const;
    bool readFrom(Connection& c);
    bool writeTo(Connection& c);
    void pump(Connection& c);
    void serveRequests(Connection& c);
    void refuse(Connection& c, int status);
    void answer(Connection& c, const HttpRequest& request);
    void answerStatus(Connection& c, int status, bool close);
    void answerNotFound(Connection& c);
    bool showsSecret(Connection& c, std::string_view target);
    void answerSession(Connection& c, const HttpRequest& request, Session& session, const std::string& path);
    void queuePageEvents(Connection& c, const HttpRequest& request, Session& session);
    void expireConnections();
    int pollTimeoutMs() const;
    bool hostAllowed(const HttpRequest& request) const;
    bool originAllowed(const HttpRequest& request) const;
    Session* findSession(std::string_view secret);
    Session* sessionNamedBy(std::string_view target);
    size_t countConnections(bool trusted) const;
    void wake();

    const Config config;
    int listenFd = -1;
    int wakeFd = -1;
    int boundPort = 0;
    std::thread thread;
    std::atomic<bool> running { false };

    std::mutex lock;                                      // everything below, between the server thread and owners
    std::vector<std::unique_ptr<Connection>> connections; // server thread adds and removes
    std::vector<std::unique_ptr<Session>> sessions;
};

} // namespace qiro::bridge
