// What another user of the machine can do to the server without the page's secret, or with it
// from a client that never reads, while the page's own requests and knob turns must still be
// answered within 100 ms and the server's memory must not grow with the attack.
#include "Shared/vst3/QiroBridge/BridgeLink.h"
#include "tests/support/Sanitized.h"
#include "TestClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace qiro::bridge;
using bridgetest::TestClient;
using bridgetest::get;
using Clock = std::chrono::steady_clock;

namespace
{
// Sanitizers slow every byte down and keep freed memory, so they check behaviour, not figures.
constexpr auto pageBound = std::chrono::milliseconds(QIRO_SANITIZED ? 1000 : 100);
constexpr size_t memoryBound = 16 << 20;

bool provide(const std::string& path, Resource& out)
{
    if (path == "/" || path == "/index.html")
        out = { "<!doctype html><html><head></head><body></body></html>", "text/html" };
    else if (path == "/a.js")
        out = { "var a = 1;", "text/javascript" };
    else
        return false;
    return true;
}

size_t residentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return (size_t) resident * (size_t) sysconf(_SC_PAGESIZE);
}

int statusOf(const std::string& response)
{
    return response.size() >= 12 && response.compare(0, 9, "HTTP/1.1 ") == 0 ? std::stoi(response.substr(9, 3)) : -1;
}

// Runs `attack` on threads of its own until the page's traffic is done.
class Attack
{
public:
    Attack(int threads, const std::function<void(const std::atomic<bool>& going)>& attack)
    {
        for (int i = 0; i < threads; ++i)
            workers.emplace_back([this, attack] { attack(going); });
    }
    ~Attack()
    {
        going = false;
        for (auto& w : workers)
            w.join();
    }

private:
    std::atomic<bool> going { true };
    std::vector<std::thread> workers;
};

class BridgeAttackTest : public testing::Test
{
protected:
    void SetUp() override
    {
        BridgeServer::Config config; // the product's limits
        config.preferredPort = 0;
        server = std::make_shared<BridgeServer>(config);
        ASSERT_TRUE(server->start());
        port = server->port();
        link = std::make_unique<BridgeLink>(server, provide, [] {});
        ASSERT_TRUE(link->isOpen());
        base = "/" + link->url().substr(link->url().rfind('/', link->url().size() - 2) + 1);
    }

    // The page at work for about a second: a script fetched and a knob turn posted, each on a
    // fresh connection, twenty times. Every answer must come, and every turn reach the owner
    // in order; returns the slowest answer and notes the largest resident size on the way.
    std::chrono::microseconds pageAtWork()
    {
        std::chrono::microseconds slowest { 0 };
        for (int i = 0; i < 20; ++i)
        {
            auto started = Clock::now();
            TestClient script(port);
            script.send(get(base + "a.js", port, "Connection: close\r\n"));
            const auto answer = script.readAll(3000);
            EXPECT_EQ(statusOf(answer), 200) << "script " << i << ": " << answer;
            slowest = std::max(slowest, std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started));

            const auto body = "qiro {\"turn\":" + std::to_string(i) + "}\n";
            started = Clock::now();
            TestClient knob(port);
            knob.send("POST " + base + "__bridge/emit HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port)
                      + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
            const auto posted = knob.readUntil("\r\n\r\n", 3000);
            EXPECT_EQ(statusOf(posted), 204) << "turn " << i << ": " << posted;
            slowest = std::max(slowest, std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started));
            const auto events = link->takeEvents();
            EXPECT_EQ(events.size(), 1u) << "turn " << i;
            if (!events.empty())
            {
                EXPECT_EQ(events[0].payload, "{\"turn\":" + std::to_string(i) + "}");
            }
            peakResident = std::max(peakResident, residentBytes());
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        return slowest;
    }

    void report(const char* what, std::chrono::microseconds slowest, size_t before)
    {
        std::printf("%s: slowest page answer %.2f ms, resident size grew by %.1f MB\n", what, slowest.count() / 1000.0,
                    (double) (peakResident - std::min(peakResident, before)) / (1 << 20));
        EXPECT_LT(slowest, pageBound) << what;
        if (!QIRO_SANITIZED)
        {
            EXPECT_LT(peakResident - std::min(peakResident, before), memoryBound) << what;
        }
    }

    std::shared_ptr<BridgeServer> server;
    std::unique_ptr<BridgeLink> link;
    int port = 0;
    std::string base; // "/SECRET/"
    size_t peakResident = 0;
};
} // namespace

TEST_F(BridgeAttackTest, SixtyFourHeldConnectionsDoNotKeepThePageOut)
{
    // Each holds an unfinished request and opens again as soon as it is closed.
    std::atomic<int> opened { 0 };
    const auto before = residentBytes();
    std::chrono::microseconds slowest;
    {
        Attack attack(2, [&](const std::atomic<bool>& going) {
            std::vector<std::unique_ptr<TestClient>> held(32);
            while (going)
            {
                for (auto& h : held)
                {
                    if (h != nullptr && !h->closedByServer(0))
                        continue;
                    h = std::make_unique<TestClient>(port);
                    h->send("GET / HTTP/1.1\r\nHost: 127.0");
                    ++opened;
                }
                // Paced, so that the test leaves loopback ports for the machine's other work.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        slowest = pageAtWork();
    }
    std::printf("%d hostile connections opened\n", opened.load());
    EXPECT_GT(opened.load(), 64);
    report("64 held connections", slowest, before);
}

TEST_F(BridgeAttackTest, LineEndFloodsAreCutOffAndCostNoMemory)
{
    const std::string lineEnds(64 << 10, '\n');
    std::atomic<long> floods { 0 };
    const auto before = residentBytes();
    std::chrono::microseconds slowest;
    {
        Attack attack(8, [&](const std::atomic<bool>& going) {
            const std::string crlf(16 << 10, '\r');
            while (going)
            {
                TestClient flood(port);
                while (going && flood.send(crlf) && flood.send(lineEnds))
                {
                }
                ++floods;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        slowest = pageAtWork();
    }
    std::printf("%ld line-end floods cut off\n", floods.load());
    EXPECT_GT(floods.load(), 8);
    report("8 line-end floods", slowest, before);
}

TEST_F(BridgeAttackTest, APipelineWhoseAnswersAreNeverReadIsHeldBackAndCostsNoMemory)
{
    // 8 MiB of requests with the secret, the answers left unread.
    std::string requests;
    while (requests.size() < (8u << 20))
        requests += get(base + "a.js", port);
    TestClient flood(port);
    const auto before = residentBytes();
    std::chrono::microseconds slowest;
    {
        std::thread sender([&] { flood.send(requests); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        slowest = pageAtWork();
        // It still gets its answers, as fast as it reads them.
        EXPECT_EQ(statusOf(flood.readUntil("var a = 1;", 1000)), 200);
        flood.hangUp();
        sender.join();
    }
    report("8 MiB pipeline unread", slowest, before);
}
