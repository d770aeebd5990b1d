/*
 * Drives a live server over loopback connections: the fixture starts one with small limits, opens
 * a link on it and cuts the secret path `base` out of the link's URL. The tests send raw request
 * text through TestClient and compare the bytes that come back, while the link shows the other
 * end, `takeEvents` for what a page posted and `emit` for what its streams receive. SetUp has to
 * start the server before it asks for the port, as port 0 leaves the choice to the system. The
 * last test builds servers of its own, since it is about how a port is chosen.
 */
#include "Shared/vst3/QiroBridge/BridgeLink.h"
#include "TestClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

using namespace qiro::bridge;
using bridgetest::TestClient;
using bridgetest::get;

namespace
{
// The title stands before the script on purpose: the two give a lower and an upper bound for the
// place where the backend is inserted.
const std::string page = "<!doctype html><html><head><title>t</title><script src=\"a.js\"></script></head><body></body></html>";

// A tiny resource table: the page, one script and one big file.
bool provide(const std::string& path, Resource& out)
{
    // Drops the leading slash and the query. For "/a.js?v=2" the '?' is at 5, so 4 characters from
    // index 1 give "a.js"; for "/" the result is empty and means the page. The path must hold at
    // least one character, because `substr(1)` throws on an empty string.
    const auto name = path.substr(1, path.find('?') == std::string::npos ? std::string::npos : path.find('?') - 1);
    if (name.empty() || name == "index.html")
        out = { page, "text/html" };
    else if (name == "a.js")
        out = { "var a = 1;", "text/javascript" };
    else if (name == "big.bin")
        out = { std::string(8 << 20, 'x'), "application/octet-stream" };
    else
        return false;
    return true;
}

// The limits are low so that the tests reach them quickly: 40 clients overrun 8 connections, and a
// request that never finishes outlives 600 ms within a short sleep.
BridgeServer::Config smallConfig()
{
    BridgeServer::Config config;
    config.preferredPort = 0; // any free port: tests run in parallel
    config.maxConnections = 8;
    config.requestTimeout = std::chrono::milliseconds(600);
    return config;
}

// The prefix "HTTP/1.1 " takes 9 characters and the code the next 3, hence the minimum of 12. An
// empty or cut-off answer gives -1, which equals no expected status, so a missing answer fails the
// comparison instead of throwing.
int statusOf(const std::string& response)
{
    return response.size() >= 12 && response.compare(0, 9, "HTTP/1.1 ") == 0 ? std::stoi(response.substr(9, 3)) : -1;
}

// An answer without the blank line also gives an empty text, so an empty body proves something
// only together with a check of the status.
std::string bodyOf(const std::string& response)
{
    const auto at = response.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : response.substr(at + 4);
}

class BridgeServerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Shared, because the link is handed the same server;
        // `AClosedLinkServesNothingAndEndsItsStreams` destroys the link and goes on asking the
        // server.
        server = std::make_shared<BridgeServer>(smallConfig());
        ASSERT_TRUE(server->start());
        port = server->port();
        link = std::make_unique<BridgeLink>(server, provide, [this] { ++wakeups; });
        ASSERT_TRUE(link->isOpen());
        base = "/" + link->url().substr(link->url().rfind('/', link->url().size() - 2) + 1);
    }

    // One request on a fresh connection; the whole answer.
    std::string fetch(const std::string& request)
    {
        // Requests that expect a 200 through here ask for "Connection: close"; otherwise HTTP/1.1
        // would leave the connection open after the answer while `readAll` waits for more.
        TestClient client(port);
        client.send(request);
        return client.readAll(1500);
    }

    std::shared_ptr<BridgeServer> server;
    std::unique_ptr<BridgeLink> link;
    // Atomic, so that the wake callback may run on another thread than the test that reads the
    // count.
    std::atomic<int> wakeups { 0 };
    int port = 0;
    std::string base; // "/SECRET/"
};
} // namespace

TEST_F(BridgeServerTest, SecretIsLongRandomHexAndEachLinkHasItsOwn)
{
    // Takes off the slash at either end: 34 characters of `base` leave the 32 hex digits.
    const auto secret = base.substr(1, base.size() - 2);
    EXPECT_EQ(secret.size(), 32u);
    EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos);
    // Both links are open on the same server at once, so the secret has to belong to the link and
    // not to the server.
    BridgeLink second(server, provide, {});
    EXPECT_NE(second.url(), link->url());
    EXPECT_EQ(link->url(), "http://127.0.0.1:" + std::to_string(port) + base);
}

TEST_F(BridgeServerTest, ServesThePageWithTheBackendBeforeItsFirstScript)
{
    const auto response = fetch(get(base, port, "Connection: close\r\n"));
    ASSERT_EQ(statusOf(response), 200) << response;
    EXPECT_NE(response.find("Content-Type: text/html"), std::string::npos);
    const auto body = bodyOf(response);
    // The backend must be in place before the page's first script runs, as that script may already
    // use it. The title, which comes earlier in `page`, shows that it was inserted in the head and
    // not put in front of the document.
    const auto backend = body.find("window.__JUCE__");
    ASSERT_NE(backend, std::string::npos);
    EXPECT_LT(backend, body.find("src=\"a.js\""));
    EXPECT_LT(body.find("<title>"), backend);

    const auto script = fetch(get(base + "a.js?v=2", port, "Connection: close\r\n"));
    EXPECT_EQ(statusOf(script), 200);
    EXPECT_EQ(bodyOf(script), "var a = 1;");
}

TEST_F(BridgeServerTest, RefusesRequestsWithoutTheSecretOrFromElsewhere)
{
    struct Case
    {
        const char* what;
        std::string request;
        int status; // stranger: the bare 404, byte for byte
    };
    // 0 is no HTTP status, so it can mark the rows whose whole answer is compared, not just its
    // code.
    constexpr int stranger = 0;
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    // The reference answer for a client that does not name the secret. Comparing whole answers
    // with it makes sure that no header or body text tells such a client why it was refused.
    const auto bare = fetch(get("/", port));
    ASSERT_EQ(statusOf(bare), 404) << bare;
    EXPECT_EQ(bodyOf(bare), "");
    EXPECT_NE(bare.find("Connection: close"), std::string::npos);
    // The rows come in pairs of a kind: an oversize head, a chunked body or a foreign host gives
    // the bare 404 without the secret, but its own status, such as 501 or 403, once the request
    // line names the secret. The target therefore has to be judged before the reason for a failure
    // is told. "HELLO" has no target at all and counts as a stranger. The 9000 bytes exceed the
    // 8192 of `maxHead`, and 70000 the 65536 of `maxBody`.
    const Case cases[] = {
        { "index without secret", get("/index.html", port), stranger },
        { "wrong secret", get("/0123456789abcdef0123456789abcdef/", port), stranger },
        { "secret prefix", get(base.substr(0, 10) + "/", port), stranger },
        { "secret without slash", get(base.substr(0, base.size() - 1), port), stranger },
        { "absolute form", get("http://127.0.0.1" + base, port), stranger },
        { "no secret, other host", "GET / HTTP/1.1\r\nHost: evil.example\r\n\r\n", stranger },
        { "no secret, no host", "GET / HTTP/1.0\r\n\r\n", stranger },
        { "no secret, foreign origin", get("/", port, "Origin: null\r\n"), stranger },
        { "no secret, post", "POST /__bridge/emit HTTP/1.1\r\n" + host + "Content-Length: 8\r\n\r\nqiro {}\n", stranger },
        { "no secret, oversize head", get("/", port, "X: " + std::string(9000, 'a') + "\r\n"), stranger },
        { "no secret, oversize body", "POST / HTTP/1.1\r\n" + host + "Content-Length: 70000\r\n\r\n", stranger },
        { "no secret, chunked", "POST / HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n", stranger },
        { "other host", "GET " + base + " HTTP/1.1\r\nHost: evil.example:" + std::to_string(port) + "\r\n\r\n", 403 },
        { "host without port", "GET " + base + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 403 },
        { "no host", "GET " + base + " HTTP/1.0\r\n\r\n", 403 },
        { "localhost", "GET " + base + " HTTP/1.1\r\nHost: localhost:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n", 200 },
        { "foreign origin", get(base, port, "Origin: http://evil.example\r\n"), 403 },
        { "null origin", get(base, port, "Origin: null\r\n"), 403 },
        { "other port origin", get(base, port, "Origin: http://127.0.0.1:1\r\n"), 403 },
        { "own origin", get(base, port, "Origin: http://127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n"), 200 },
        { "foreign post", "POST " + base + "__bridge/emit HTTP/1.1\r\n" + host + "Origin: http://evil.example\r\nContent-Length: 8\r\n\r\nqiro {}\n", 403 },
        { "dot dot", get(base + "../index.html", port), 404 },
        { "encoded dot dot", get(base + "%2e%2e/index.html", port), 404 },
        { "encoded name", get(base + "a%2ejs", port), 404 },
        { "capitals", get(base + "A.JS", port), 404 },
        { "wrong method", "DELETE " + base + " HTTP/1.1\r\n" + host + "\r\n", 405 },
        { "get on emit", get(base + "__bridge/emit", port), 405 },
        { "garbage", "HELLO\r\n\r\n", stranger },
        { "line ends only", std::string(9000, '\n'), stranger },
        { "http2 preface", "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", stranger },
        { "bad header after the secret", "GET " + base + " HTTP/1.1\r\n" + host + "bad\r\n\r\n", 400 },
        { "http2 after the secret", "GET " + base + " HTTP/2.0\r\n\r\n", 505 },
        { "chunked after the secret", "POST " + base + "__bridge/emit HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n", 501 },
    };
    for (const auto& c : cases)
    {
        const auto response = fetch(c.request);
        if (c.status == stranger)
        {
            EXPECT_EQ(response, bare) << c.what;
        }
        else
        {
            EXPECT_EQ(statusOf(response), c.status) << c.what << ": " << response;
            // Even with the right secret, an unknown name gets no explanation in the body.
            if (c.status == 404)
            {
                EXPECT_EQ(bodyOf(response), "") << c.what;
            }
        }
    }
    // Some of the refused posts carried a well-formed event line; none of them may have reached
    // the owner.
    EXPECT_TRUE(link->takeEvents().empty());
}

TEST_F(BridgeServerTest, OversizeHeadAndBodyAreRefusedAndTheConnectionClosed)
{
    TestClient head(port);
    // There is no Host header here, yet 431 is expected and not 403: the size is judged before the
    // host.
    head.send("GET " + base + " HTTP/1.1\r\nX: " + std::string(9000, 'a') + "\r\n\r\n");
    EXPECT_EQ(statusOf(head.readUntil("\r\n\r\n")), 431);
    EXPECT_TRUE(head.closedByServer());

    TestClient endless(port);
    // The head never ends, so the refusal has to come from the bytes counted so far and not from
    // finding the blank line.
    endless.send("GET " + base + " HTTP/1.1\r\nX: " + std::string(20000, 'a'));
    EXPECT_EQ(statusOf(endless.readUntil("\r\n\r\n")), 431);

    TestClient body(port);
    body.send("POST " + base + "__bridge/emit HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port)
              + "\r\nContent-Length: 70000\r\n\r\n" + std::string(70000, 'a'));
    EXPECT_EQ(statusOf(body.readUntil("\r\n\r\n")), 413);
    EXPECT_TRUE(body.closedByServer());
    EXPECT_TRUE(link->takeEvents().empty());
}

TEST_F(BridgeServerTest, AStalledClientDoesNotHoldUpAnotherAndIsDroppedInTime)
{
    TestClient stalled(port);
    stalled.send("GET " + base + " HTTP/1.1\r\nHost: 127.0");
    TestClient trickle(port);
    trickle.send("G");

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(statusOf(fetch(get(base, port, "Connection: close\r\n"))), 200);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000));

    // Four sleeps of 200 ms take at least 800 ms, longer than the 600 ms a request is given, so
    // single bytes must not keep the connection alive for good.
    for (int i = 0; i < 4; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        trickle.send("E"); // bytes keep coming, the request never finishes
    }
    EXPECT_TRUE(stalled.closedByServer(1500));
    EXPECT_TRUE(trickle.closedByServer(1500));
}

TEST_F(BridgeServerTest, Http10ClosesAfterItsAnswerAndHttp11KeepsThePipeline)
{
    TestClient old(port);
    old.send("GET " + base + "a.js HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n");
    // Waiting for the close first and reading afterwards relies on the client keeping the bytes
    // that arrived in the meantime.
    EXPECT_TRUE(old.closedByServer());
    EXPECT_EQ(statusOf(old.readAll(100)), 200);

    TestClient pipelined(port);
    const auto emit = "POST " + base + "__bridge/emit HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port)
                      + "\r\nContent-Length: 13\r\n\r\nqiro {\"n\":1}\n";
    // Four requests go out in one write. The 404 in third place must not end the connection, or
    // the fourth answer would be missing; only the last request asks for the close.
    pipelined.send(get(base + "a.js", port) + emit + get(base + "nothing.js", port) + get(base + "a.js", port, "Connection: close\r\n"));
    EXPECT_TRUE(pipelined.closedByServer());
    const auto all = pipelined.readAll(100);
    size_t at = 0;
    for (const int status : { 200, 204, 404, 200 })
    {
        at = all.find("HTTP/1.1 ", at);
        ASSERT_NE(at, std::string::npos) << all;
        EXPECT_EQ(std::stoi(all.substr(at + 9, 3)), status);
        // Steps past the status line just found, so that the next search finds the following
        // answer and the order of the answers is checked too.
        at += 9;
    }
    const auto events = link->takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload, "{\"n\":1}");
}

TEST_F(BridgeServerTest, ManyConnectionsAtOnceAreBoundedAndTheServerRecovers)
{
    std::vector<std::unique_ptr<TestClient>> crowd;
    for (int i = 0; i < 40; ++i)
        crowd.push_back(std::make_unique<TestClient>(port));
    int refused = 0;
    for (auto& c : crowd)
        if (c->closedByServer(200))
            ++refused;
    // With 8 places for 40 clients at least 32 must be turned away. More is allowed, since those
    // let in send nothing and may time out while the loop waits on the others.
    EXPECT_GE(refused, 40 - 8);
    crowd.clear();
    // Gives the server time to notice the closed connections and free their places before the next
    // request.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(statusOf(fetch(get(base, port, "Connection: close\r\n"))), 200);
}

TEST_F(BridgeServerTest, PageEventsArriveInOrderAndWakeTheOwner)
{
    TestClient client(port);
    const auto post = [&](const std::string& body) {
        client.send("POST " + base + "__bridge/emit HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port)
                    + "\r\nOrigin: http://127.0.0.1:" + std::to_string(port) + "\r\nContent-Length: "
                    + std::to_string(body.size()) + "\r\n\r\n" + body);
        return statusOf(client.readUntil("\r\n\r\n"));
    };
    // One body holds several events, a line each. The empty line and "broken", which has no space
    // between id and payload, are skipped without spoiling the rest. The last line counts although
    // no line end follows it, and it is split at its first space only, so the payload "c d" stays
    // whole.
    EXPECT_EQ(post("qiro {\"t\":\"a\"}\nqiro {\"t\":\"b\"}\n\nbroken\nqiro \"c d\""), 204);
    const auto events = link->takeEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].payload, "{\"t\":\"a\"}");
    EXPECT_EQ(events[1].payload, "{\"t\":\"b\"}");
    EXPECT_EQ(events[2].id, "qiro");
    EXPECT_EQ(events[2].payload, "\"c d\"");
    EXPECT_GE(wakeups.load(), 1);
    EXPECT_TRUE(link->takeEvents().empty());
}

TEST_F(BridgeServerTest, EventStreamCarriesEmittedEventsToItsOwnSessionOnly)
{
    BridgeLink other(server, provide, {});
    TestClient stream(port);
    stream.send(get(base + "__bridge/events", port));
    // Waits for the opening comment, because an event emitted before the stream is attached could
    // be missed.
    ASSERT_NE(stream.readUntil(": open\n\n").find("text/event-stream"), std::string::npos);

    // Emitted before the link's own events, so that a stray copy would probably stand ahead of the
    // text `readUntil` waits for.
    other.emit("qiroState", "{\"other\":1}");
    link->emit("qiroState", "{\"p\":{}}");
    link->emit("qiroState", "{\"a\":\"line\nbreak\"}");
    const auto got = stream.readUntil("break\"}\n\n");
    EXPECT_NE(got.find("data: qiroState {\"p\":{}}\n\n"), std::string::npos) << got;
    // A line break inside a payload would end the field in an event stream, so each further line
    // needs a "data: " of its own.
    EXPECT_NE(got.find("data: qiroState {\"a\":\"line\ndata: break\"}\n\n"), std::string::npos) << got;
    EXPECT_EQ(got.find("other"), std::string::npos);
}

TEST_F(BridgeServerTest, AClosedLinkServesNothingAndEndsItsStreams)
{
    TestClient stream(port);
    stream.send(get(base + "__bridge/events", port));
    stream.readUntil(": open\n\n");
    link.reset();
    EXPECT_TRUE(stream.closedByServer());
    EXPECT_EQ(statusOf(fetch(get(base, port))), 404);
}

TEST_F(BridgeServerTest, AClientThatLeavesMidAnswerRaisesNoSignal)
{
    // Without MSG_NOSIGNAL the default action of SIGPIPE ends this test program.
    const auto previous = std::signal(SIGPIPE, SIG_DFL);
    // Each client goes away after the first few bytes of an 8 MiB answer, while the server is
    // still writing.
    for (int i = 0; i < 3; ++i)
    {
        TestClient leaver(port);
        leaver.send(get(base + "big.bin", port));
        leaver.readUntil("xxxx", 500);
    }
    TestClient stream(port);
    stream.send(get(base + "__bridge/events", port));
    stream.readUntil(": open\n\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(statusOf(fetch(get(base + "a.js", port, "Connection: close\r\n"))), 200);
    // The signal's action belongs to the whole process, so it is put back for the tests that
    // follow. The checks above are EXPECT and not ASSERT, which would return early and skip this
    // line.
    std::signal(SIGPIPE, previous);
}

TEST(BridgeServerPorts, PrefersItsPortAndFallsBackWhenTaken)
{
    BridgeServer::Config config;
    config.preferredPort = 0;
    BridgeServer probe(config);
    ASSERT_TRUE(probe.start());
    // A port the system has just handed out, and which `probe` still holds, is sure to be taken
    // for `second`.
    const int taken = probe.port();

    config.preferredPort = (uint16_t) taken;
    config.fallbackPorts = 2;
    BridgeServer second(config);
    ASSERT_TRUE(second.start());
    EXPECT_NE(second.port(), taken);
    EXPECT_GT(second.port(), 0);

    // Once `probe` lets go, the same config must get the preferred port again; `second` still
    // runs, but on another port.
    probe.stop();
    BridgeServer again(config);
    ASSERT_TRUE(again.start());
    EXPECT_EQ(again.port(), taken);
}
