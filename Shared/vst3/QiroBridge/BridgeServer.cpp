/*
 * One server thread polls a wake descriptor, the listening socket and the connections, and turns
 * bytes into answers. Input goes from readFrom through pump to serveRequests, which parses it, and
 * on to answer, which picks the session by the secret in the path; answers collect in a
 * connection's out buffer until writeTo sends them. Owners on other threads use addSession,
 * removeSession, emit and takeEvents, and share connections and sessions with the server thread
 * under one mutex. A failing connection is only marked dead; expireConnections closes and erases
 * it at the end of a round.
 */
#include "BridgeServer.h"

#include "BackendScript.h"
#include "Secret.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qiro::bridge
{

namespace
{
constexpr std::string_view eventsPath = "/__bridge/events";
constexpr std::string_view emitPath = "/__bridge/emit";

const char* reason(int status)
{
    switch (status)
    {
        case 200: return "OK";
        case 204: return "No Content";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 413: return "Content Too Large";
        case 431: return "Request Header Fields Too Large";
        case 501: return "Not Implemented";
        case 503: return "Service Unavailable";
        case 505: return "HTTP Version Not Supported";
        default: return "Error";
    }
}

// Ends with the blank line, so a body may follow directly. close only chooses the Connection
// header; the caller must also set closeAfterWrite for the socket to be closed. An empty mime
// leaves Content-Type out.
std::string head(int status, std::string_view mime, size_t length, bool close)
{
    std::string h = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
    if (!mime.empty())
        h += "Content-Type: " + std::string(mime) + "\r\n";
    h += "Content-Length: " + std::to_string(length) + "\r\n";
    h += "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n";
    h += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    return h;
}

void setNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// One event-stream frame; a payload that somehow holds line breaks becomes several data lines.
std::string streamFrame(const std::string& id, const std::string& json)
{
    std::string frame = "data: " + id + " ";
    for (const char c : json)
    {
        // A blank line ends an event, so raw breaks must not reach the stream. Id "a" with json
        // "1", a line break and "2" goes out as "data: a 1", then "data: 2", which the reader
        // joins with a line break again.
        if (c == '\n' || c == '\r')
            frame += "\ndata: ";
        else
            frame += c;
    }
    return frame + "\n\n";
}

std::string pathOf(const std::string& target)
{
    return target.substr(0, target.find('?'));
}

// Where the secret of "/SECRET/rest" ends (the second slash), or npos.
size_t secretEnd(std::string_view target)
{
    // For "/abc/x" this is 4: the secret is the 3 characters from index 1, and the page's own path
    // is "/x". "/abc" has no second slash and so names no session.
    return target.size() > 1 && target[0] == '/' ? target.find('/', 1) : std::string_view::npos;
}
} // namespace

// State of one accepted socket, guarded by the server's lock. It starts as a stranger, may become
// trusted once and never goes back, and may then turn into an event stream, after which no more
// requests are served on it.
struct BridgeServer::Connection
{
    int fd = -1;
    std::string in, out;
    // requestStarted is set when bytes arrive in an empty in, and again when a request is taken
    // out, so trickling bytes do not postpone its deadline. lastActive moves with input that is
    // kept and with each successful send.
    std::chrono::steady_clock::time_point accepted, lastActive, requestStarted, lastBeat;
    std::string streamSecret; // set once the connection carries an event stream
    bool trusted = false;     // a request of it has named a session
    bool closeAfterWrite = false;
    bool dead = false;
};

// One page's entry, found by its secret. The server thread fills inbox and takeEvents empties it,
// both under the lock.
struct BridgeServer::Session
{
    std::string secret;
    ResourceProvider provider;
    Wakeup wakeup;
    std::deque<PageEvent> inbox;
};

std::shared_ptr<BridgeServer> BridgeServer::shared()
{
    static std::mutex sharedLock;
    // A weak pointer, so this cache does not keep the server running once its holders are gone.
    // The mutex makes two simultaneous first callers get the same server.
    static std::weak_ptr<BridgeServer> current;
    const std::lock_guard<std::mutex> guard(sharedLock);
    if (auto server = current.lock())
        return server;
    auto server = std::make_shared<BridgeServer>(Config {});
    if (!server->start())
        return nullptr;
    current = server;
    return server;
}

BridgeServer::BridgeServer(Config c) : config(std::move(c)) {}

BridgeServer::~BridgeServer()
{
    stop();
}

bool BridgeServer::bindListener()
{
    // With the defaults this tries 47310 to 47318 in turn, then 0, which lets the system choose a
    // free port. A preferred port of 65530 stops at 65535 before the 0, and a preferred port of 0
    // leaves just the 0.
    std::vector<int> ports;
    for (int i = 0; i <= config.fallbackPorts; ++i)
        if (config.preferredPort != 0 && config.preferredPort + i <= 65535)
            ports.push_back(config.preferredPort + i);
    ports.push_back(0);

    for (const int port : ports)
    {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        const int one = 1;
        // Lets the same port be bound again while old connections of an earlier run are still in
        // TIME_WAIT.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons((uint16_t) port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(fd, (const sockaddr*) &address, sizeof(address)) == 0 && listen(fd, 128) == 0)
        {
            socklen_t size = sizeof(address);
            // Asks for the real port, since port 0 was only a request for one. hostAllowed and
            // originAllowed compare against this number.
            getsockname(fd, (sockaddr*) &address, &size);
            boundPort = ntohs(address.sin_port);
            setNonBlocking(fd);
            listenFd = fd;
            return true;
        }
        close(fd);
    }
    return false;
}

bool BridgeServer::start()
{
    if (running)
        return true;
    wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0 || !bindListener())
    {
        // stop also cleans up a half-made start: it closes whichever descriptors exist and skips
        // joining a thread that was never started.
        stop();
        return false;
    }
    // Set before the thread starts, or run could see false and return at once.
    running = true;
    thread = std::thread([this] { run(); });
    return true;
}

// Can be called repeatedly. The wake ends a poll that might otherwise last up to a minute, and the
// join comes before the closes so that the thread never polls a closed descriptor. It must not run
// on the server thread, which cannot join itself.
void BridgeServer::stop()
{
    running = false;
    wake();
    if (thread.joinable())
        thread.join();
    const std::lock_guard<std::mutex> guard(lock);
    for (auto& c : connections)
        close(c->fd);
    connections.clear();
    if (listenFd >= 0)
        close(listenFd);
    if (wakeFd >= 0)
        close(wakeFd);
    listenFd = wakeFd = -1;
}

void BridgeServer::wake()
{
    if (wakeFd >= 0)
    {
        // The eventfd adds these up, so several wakes before the next round merge into one, and a
        // single read in run resets them.
        const uint64_t one = 1;
        [[maybe_unused]] const auto n = write(wakeFd, &one, sizeof(one));
    }
}

std::string BridgeServer::addSession(ResourceProvider provider, Wakeup wakeup)
{
    auto secret = makeSecret();
    if (secret.empty())
        return {};
    auto session = std::make_unique<Session>();
    session->secret = secret;
    session->provider = std::move(provider);
    session->wakeup = std::move(wakeup);
    const std::lock_guard<std::mutex> guard(lock);
    sessions.push_back(std::move(session));
    return secret;
}

// The server thread calls provider and wakeup with the lock held, so taking it here waits for a
// running call to finish, and erasing the session rules out later ones. Calling this from inside
// either callback would block for ever on the same mutex.
void BridgeServer::removeSession(const std::string& secret)
{
    const std::lock_guard<std::mutex> guard(lock);
    sessions.erase(std::remove_if(sessions.begin(), sessions.end(),
                                  [&](const auto& s) { return sameSecret(s->secret, secret); }),
                   sessions.end());
    // Streams hold a copy of the secret and would outlive the session, so they are marked here;
    // the wake lets the server thread close them soon.
    for (auto& c : connections)
        if (!c->streamSecret.empty() && sameSecret(c->streamSecret, secret))
            c->dead = true;
    wake();
}

void BridgeServer::emit(const std::string& secret, const std::string& id, const std::string& json)
{
    const auto frame = streamFrame(id, json);
    const std::lock_guard<std::mutex> guard(lock);
    bool serverNeeded = false;
    for (auto& c : connections)
    {
        if (c->dead || c->streamSecret.empty() || !sameSecret(c->streamSecret, secret))
            continue;
        // The limit counts the new frame as well: with the default of 1048576 bytes, 1000000
        // waiting and a frame of 50000 drop the connection. Otherwise the frame joins the end of
        // out, which keeps events in the order they were emitted.
        if (c->out.size() + frame.size() > config.maxStreamBacklog)
            c->dead = true; // a reader this far behind is gone; the page reconnects
        else
            c->out += frame;
        // Non-blocking, so the caller never waits; the server thread sends whatever is left.
        if (!c->dead && !writeTo(*c))
            c->dead = true;
        // The server thread may be asleep in a poll that does not watch this socket for writing,
        // so it has to be woken to send a remainder or to close a dead connection. A frame sent in
        // full needs no wake.
        serverNeeded = serverNeeded || c->dead || !c->out.empty();
    }
    if (serverNeeded)
        wake();
}

std::vector<PageEvent> BridgeServer::takeEvents(const std::string& secret)
{
    const std::lock_guard<std::mutex> guard(lock);
    std::vector<PageEvent> events;
    if (auto* session = findSession(secret))
    {
        // Moves the events out and leaves the inbox empty, so each is handed over once. An unknown
        // secret gives an empty list.
        events.assign(std::make_move_iterator(session->inbox.begin()), std::make_move_iterator(session->inbox.end()));
        session->inbox.clear();
    }
    return events;
}

// Call with the lock held, and use the result only while holding it: removeSession may destroy the
// session afterwards. Null when nothing matches.
BridgeServer::Session* BridgeServer::findSession(std::string_view secret)
{
    Session* found = nullptr;
    for (auto& s : sessions) // every secret is compared, in constant time each
        if (sameSecret(s->secret, secret))
            found = s.get();
    return found;
}

BridgeServer::Session* BridgeServer::sessionNamedBy(std::string_view target)
{
    const auto end = secretEnd(target);
    return end == std::string_view::npos ? nullptr : findSession(target.substr(1, end - 1));
}

size_t BridgeServer::countConnections(bool trusted) const
{
    // Dead connections do not count, so their slots are free at once even though the sockets are
    // closed only at the end of the round.
    return (size_t) std::count_if(connections.begin(), connections.end(),
                                  [&](const auto& c) { return !c->dead && c->trusted == trusted; });
}

void BridgeServer::run()
{
    std::vector<pollfd> fds;
    std::vector<Connection*> polled;
    while (running)
    {
        int timeout = 0;
        {
            const std::lock_guard<std::mutex> guard(lock);
            // The wake and listening descriptors take slots 0 and 1, so polled[i] belongs to fds[i
            // + 2] below.
            fds.assign({ { wakeFd, POLLIN, 0 }, { listenFd, POLLIN, 0 } });
            polled.clear();
            for (auto& c : connections)
            {
                // A connection that may not read now asks for no input, which keeps poll from
                // returning over and over for bytes left in the socket. Hang-ups and errors are
                // reported regardless.
                short events = wantsInput(*c) ? POLLIN : 0;
                if (!c->out.empty())
                    events |= POLLOUT;
                fds.push_back({ c->fd, events, 0 });
                polled.push_back(c.get());
            }
            timeout = pollTimeoutMs();
        }

        // Waits without the lock, so owners can emit meanwhile. The pointers in polled stay valid
        // because only this thread erases connections while it runs. After EINTR the round goes on
        // with whatever revents hold.
        if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            break;

        const std::lock_guard<std::mutex> guard(lock);
        if (fds[0].revents & POLLIN)
        {
            uint64_t count = 0;
            [[maybe_unused]] const auto n = read(wakeFd, &count, sizeof(count));
        }
        for (size_t i = 0; i < polled.size(); ++i)
        {
            auto& c = *polled[i];
            const auto revents = fds[i + 2].revents;
            // emit or removeSession may have marked it during the wait.
            if (c.dead)
                continue;
            if ((revents & (POLLHUP | POLLERR)) || ((revents & POLLIN) && !readFrom(c)))
                c.dead = true;
            else
                pump(c);
        }
        // Runs after the loop above, as new connections have no slot in fds. They are read on
        // admission instead.
        if (fds[1].revents & POLLIN)
            acceptAll();
        // Frames emitted since the last round go out now, before the next wait.
        for (auto& c : connections)
            if (!c->dead && !c->out.empty() && !writeTo(*c))
                c->dead = true;
        // Comes last because it destroys connections that polled still points to; the next round
        // rebuilds the list.
        expireConnections();
    }
}

int BridgeServer::pollTimeoutMs() const
{
    // Finds the nearest deadline, using the same clocks as expireConnections; the two must stay in
    // step, or connections expire late or the loop wakes for nothing. A dead connection asks for
    // an immediate round to be closed in.
    const auto now = Clock::now();
    auto next = now + std::chrono::seconds(60);
    for (const auto& c : connections)
    {
        if (c->dead)
            return 0;
        if (!c->streamSecret.empty())
            next = std::min(next, c->lastBeat + config.heartbeat);
        else if (!c->trusted)
            next = std::min(next, c->accepted + config.strangerDeadline);
        else
            next = std::min(next, std::min(c->lastActive, c->in.empty() ? c->lastActive : c->requestStarted)
                                      + config.requestTimeout);
    }
    // The cast drops fractions, so 1 is added to wake just after the deadline instead of just
    // before it. A deadline 2.4 ms away gives 3, and one 5 ms past gives 0.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
    return (int) std::clamp<long long>(ms + 1, 0, 60000);
}

void BridgeServer::acceptAll()
{
    // A few a round, each read at once: strangers arriving together cannot push a newcomer out
    // before its request has been seen.
    for (size_t i = 0; i <= config.maxStrangers / 2; ++i)
    {
        // With the default 16 strangers this takes up to 9 sockets a round. Those still waiting
        // keep the listening socket readable, so the next poll returns at once.
        const int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        admit(fd);
    }
}

void BridgeServer::admit(int fd)
{
    if (countConnections(false) >= config.maxStrangers)
    {
        // Connections are appended on accept and erasing keeps their order, so the first stranger
        // found is the oldest.
        const auto oldest = std::find_if(connections.begin(), connections.end(),
                                         [](const auto& c) { return !c->dead && !c->trusted; });
        if (oldest != connections.end())
            (*oldest)->dead = true;
    }
    const int one = 1;
    // Sends small event frames at once instead of holding them back to be merged with later data.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    c->accepted = c->lastActive = c->requestStarted = c->lastBeat = Clock::now();
    connections.push_back(std::move(c));
    // Reading now may already turn it into a trusted connection, which frees its stranger slot
    // before the next one is admitted.
    auto& added = *connections.back();
    if (!readFrom(added))
        added.dead = true;
    else
        pump(added);
}

bool BridgeServer::wantsInput(const Connection& c) const
{
    // A full request with the most it may carry, and a little of the next one.
    const size_t cap = config.limits.maxHead + config.limits.maxBody + 4096;
    // The cap must exceed the largest permitted request: if reading stopped short of it, the
    // parser would report Incomplete for ever and the request would only end by timeout.
    return c.in.size() < cap && c.out.size() < config.maxUnsent;
}

bool BridgeServer::readFrom(Connection& c)
{
    char buffer[16384];
    // A few reads a round, so that one fast sender cannot keep the thread to itself.
    for (int i = 0; i < 4 && wantsInput(c); ++i)
    {
        // Reads even from streams and closing connections, whose bytes are thrown away below,
        // because a result of 0 is how the client's close is noticed.
        const auto n = recv(c.fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (n == 0)
            return false;
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        if (!c.streamSecret.empty() || c.closeAfterWrite)
            continue; // nothing more is read from a stream or a closing line
        if (c.in.empty())
            c.requestStarted = Clock::now();
        c.in.append(buffer, (size_t) n);
        c.lastActive = Clock::now();
    }
    return true;
}

// Returns false when the connection is finished, be it a failed send or a last answer fully sent;
// callers then mark it dead. A full socket buffer returns true and leaves the rest in out.
bool BridgeServer::writeTo(Connection& c)
{
    while (!c.out.empty())
    {
        const auto n = send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        c.out.erase(0, (size_t) n);
        c.lastActive = Clock::now();
    }
    if (c.closeAfterWrite)
    {
        shutdown(c.fd, SHUT_WR);
        return false;
    }
    return true;
}

void BridgeServer::pump(Connection& c)
{
    for (;;)
    {
        // An unchanged size means that no request was taken, so another pass would do nothing.
        // Otherwise writing may have brought out below maxUnsent, and further requests already
        // read can be served without waiting for new input.
        const auto unread = c.in.size();
        serveRequests(c);
        if (!c.out.empty() && !writeTo(c))
        {
            c.dead = true;
            return;
        }
        // Requests held back by unsent answers go on as soon as those have left.
        if (c.in.size() == unread || c.out.size() >= config.maxUnsent)
            return;
    }
}

void BridgeServer::serveRequests(Connection& c)
{
    // Takes several requests from one buffer in order. It stops once a connection is closing or
    // has become a stream, and while too much output is waiting.
    while (!c.in.empty() && !c.closeAfterWrite && c.streamSecret.empty() && c.out.size() < config.maxUnsent)
    {
        HttpRequest request;
        const auto result = parseRequest(c.in, request, config.limits);
        switch (result.status)
        {
            case ParseStatus::Incomplete: return;
            case ParseStatus::Malformed: return refuse(c, 400);
            case ParseStatus::HeadTooLarge: return refuse(c, 431);
            case ParseStatus::BodyTooLarge: return refuse(c, 413);
            // The parser fills in method only after accepting the version. An empty one therefore
            // means an unsupported HTTP version, and a filled one a Transfer-Encoding header.
            case ParseStatus::Unsupported: return refuse(c, request.method.empty() ? 505 : 501);
            case ParseStatus::Complete: break;
        }
        c.in.erase(0, result.consumed);
        c.requestStarted = Clock::now();
        answer(c, request);
    }
}

// Why a request failed is told only to a client that has named a page; to anyone else the
// server is a closed door.
void BridgeServer::refuse(Connection& c, int status)
{
    // Failed requests are still in c.in at this point, so the target can be read from there. This
    // has to happen before answerStatus clears the buffer.
    if (c.trusted || sessionNamedBy(requestLineTarget(c.in)) != nullptr)
        answerStatus(c, status, true);
    else
        answerNotFound(c);
}

void BridgeServer::answerNotFound(Connection& c)
{
    answerStatus(c, 404, true);
}

void BridgeServer::answerStatus(Connection& c, int status, bool close)
{
    c.out += head(status, "", 0, close);
    if (close)
    {
        c.closeAfterWrite = true;
        // Drops requests sent behind this one, since no answer follows a closing one.
        c.in.clear();
    }
}

bool BridgeServer::hostAllowed(const HttpRequest& request) const
{
    const auto* host = request.header("host");
    const auto port = ":" + std::to_string(boundPort);
    // The match is exact and needs the port, so another name that resolves to this machine is
    // refused even with the right secret.
    return host != nullptr && (*host == "127.0.0.1" + port || *host == "localhost" + port);
}

bool BridgeServer::originAllowed(const HttpRequest& request) const
{
    const auto* origin = request.header("origin");
    const auto port = ":" + std::to_string(boundPort);
    // A missing Origin passes, as browsers leave it out of ordinary page loads; the literal "null"
    // does not.
    return origin == nullptr || *origin == "http://127.0.0.1" + port || *origin == "http://localhost" + port;
}

void BridgeServer::answer(Connection& c, const HttpRequest& request)
{
    // "/SECRET/rest": the secret names the session, the rest is the page's own path.
    Session* session = sessionNamedBy(request.target);
    if (session == nullptr)
        return answerNotFound(c);
    if (!c.trusted)
    {
        // Checked only when a stranger is about to change pools, so connections already trusted
        // keep working when the pool is full.
        if (countConnections(true) >= config.maxConnections)
            return answerStatus(c, 503, true);
        c.trusted = true;
    }
    if (!hostAllowed(request) || !originAllowed(request))
        return answerStatus(c, 403, true);
    answerSession(c, request, *session, request.target.substr(secretEnd(request.target)));
}

void BridgeServer::answerSession(Connection& c, const HttpRequest& request, Session& session, const std::string& path)
{
    const bool close = !request.keepAlive();
    const auto bare = pathOf(path);
    if (bare == eventsPath || bare == emitPath)
    {
        if (bare == emitPath)
            return request.method == "POST" ? queuePageEvents(c, request, session) : answerStatus(c, 405, close);
        if (request.method != "GET")
            return answerStatus(c, 405, close);
        // No Content-Length, as the stream has no set end. The ": open" line is a comment in the
        // event-stream format, which gives the client bytes at once without raising an event.
        c.out += "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\n"
                 "X-Content-Type-Options: nosniff\r\nConnection: keep-alive\r\n\r\n: open\n\n";
        // From here on emit finds this connection and serveRequests ignores it.
        c.streamSecret = session.secret;
        c.lastBeat = Clock::now();
        c.in.clear();
        return;
    }

    if (request.method != "GET" && request.method != "HEAD")
        return answerStatus(c, 405, close);
    Resource resource;
    // Runs with the lock held: a slow provider delays emit and takeEvents, and one that calls them
    // would deadlock. It gets the path with its query.
    if (!session.provider || !session.provider(path, resource))
        return answerStatus(c, 404, close);
    // Has to precede head, whose length must cover the inserted script. HEAD reports that same
    // length without sending the bytes.
    if (resource.mime == "text/html")
        resource.bytes = withBackendScript(resource.bytes, "/" + session.secret + "/__bridge/");
    c.out += head(200, resource.mime, resource.bytes.size(), close);
    if (request.method == "GET")
        c.out += resource.bytes;
    c.closeAfterWrite = close;
}

// The body holds one event a line, as id, space, payload. "ready {}" gives id "ready" and payload
// "{}"; later spaces belong to the payload. Lines without a space or starting with one are
// skipped.
void BridgeServer::queuePageEvents(Connection& c, const HttpRequest& request, Session& session)
{
    const bool close = !request.keepAlive();
    std::vector<PageEvent> events;
    size_t start = 0;
    while (start < request.body.size())
    {
        auto end = request.body.find('\n', start);
        if (end == std::string::npos)
            end = request.body.size();
        const auto line = std::string_view(request.body).substr(start, end - start);
        start = end + 1;
        const auto space = line.find(' ');
        if (space == 0 || space == std::string_view::npos)
            continue;
        events.push_back({ std::string(line.substr(0, space)), std::string(line.substr(space + 1)) });
    }
    // A batch is queued whole or not at all: with 4095 waiting and a limit of 4096, two new events
    // are answered 503 and neither is kept.
    if (session.inbox.size() + events.size() > config.maxQueuedEvents)
        return answerStatus(c, 503, close);
    for (auto& e : events)
        session.inbox.push_back(std::move(e));
    answerStatus(c, 204, close);
    // Called after the events are in the inbox, but with the lock still held, so the wakeup should
    // only signal its owner; calling takeEvents from within it would deadlock.
    if (!events.empty() && session.wakeup)
        session.wakeup();
}

void BridgeServer::expireConnections()
{
    const auto now = Clock::now();
    for (auto& c : connections)
    {
        if (c->dead)
            continue;
        if (!c->trusted)
        {
            // Counted from the accept, so sending bytes does not buy a stranger more time.
            c->dead = now - c->accepted >= config.strangerDeadline;
            continue;
        }
        if (!c->streamSecret.empty())
        {
            // The beat is a comment line that raises no event in the page. Sending it on a quiet
            // stream also brings a broken connection to light, as the send eventually fails.
            if (now - c->lastBeat >= config.heartbeat)
            {
                c->lastBeat = now;
                if (c->out.size() < config.maxStreamBacklog)
                    c->out += ": beat\n\n";
                if (!writeTo(*c))
                    c->dead = true;
            }
            continue;
        }
        // With a request partly read, the older time counts: one begun 10 seconds ago is dropped
        // by default even if bytes still arrive. With nothing unread, any progress in sending a
        // long answer keeps the connection.
        const auto since = c->in.empty() ? c->lastActive : std::min(c->lastActive, c->requestStarted);
        if (now - since >= config.requestTimeout || (!c->in.empty() && now - c->requestStarted >= config.requestTimeout))
            c->dead = true;
    }
    connections.erase(std::remove_if(connections.begin(), connections.end(),
                                     [](const auto& c) {
                                         // The only close while the server runs. The descriptor
                                         // stays open until its entry goes, so accept4 cannot hand
                                         // out the same number while an old entry still uses it.
                                         if (c->dead)
                                             close(c->fd);
                                         return c->dead;
                                     }),
                      connections.end());
}

} // namespace qiro::bridge
