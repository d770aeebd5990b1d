/*
 * Talks to a server on this machine over one blocking socket, with a deadline on every read. The
 * constructor connects and leaves fd at -1 on failure, which makes the later calls return without
 * touching a socket. readUntil() and closedByServer() both append what arrives to pending, which
 * is not emptied, so a read returns everything received since the connection opened. get() builds
 * the request text to pass to send().
 */
#include "TestClient.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bridgetest
{

TestClient::TestClient(int port)
{
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons((uint16_t) port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, (const sockaddr*) &address, sizeof(address)) != 0)
    {
        close(fd);
        fd = -1;
    }
}

TestClient::~TestClient()
{
    if (fd >= 0)
        close(fd);
}

bool TestClient::send(const std::string& bytes)
{
    size_t done = 0;
    while (fd >= 0 && done < bytes.size())
    {
        // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise SIGPIPE
        // and by default end the test process. A partial send carries on from done.
        const auto n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += (size_t) n;
    }
    return fd >= 0;
}

void TestClient::hangUp()
{
    // fd stays open until the destructor, so its number cannot be reused while another thread
    // still sends on it.
    if (fd >= 0)
        shutdown(fd, SHUT_RDWR);
}

std::string TestClient::readUntil(const std::string& marker, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The whole of pending is searched, so a marker split over two recv calls is found, and one
    // that came earlier returns without waiting.
    while (fd >= 0 && (marker.empty() || pending.find(marker) == std::string::npos))
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        pollfd p { fd, POLLIN, 0 };
        if (poll(&p, 1, (int) left) <= 0)
            break;
        char buffer[65536];
        const auto n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0)
            break;
        pending.append(buffer, (size_t) n);
    }
    return pending;
}

std::string TestClient::readAll(int timeoutMs)
{
    return readUntil({}, timeoutMs);
}

bool TestClient::closedByServer(int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (fd >= 0)
    {
        // A timeout of 0 still looks once.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        pollfd p { fd, POLLIN, 0 };
        if (poll(&p, 1, (int) std::max<long long>(left, 0)) <= 0)
            return false;
        char buffer[4096];
        const auto n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0)
            return true;
        // Unread data comes before the end of file, so it has to be drained, and is kept for later
        // reads.
        pending.append(buffer, (size_t) n);
    }
    return true;
}

std::string get(const std::string& target, int port, const std::string& extra)
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + extra + "\r\n";
}

} // namespace bridgetest
