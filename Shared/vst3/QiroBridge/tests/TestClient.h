#pragma once

#include <string>

namespace bridgetest
{

// A raw loopback TCP client for the server tests: what is sent is exactly what the test wrote.
class TestClient
{
public:
    explicit TestClient(int port);
    ~TestClient();

    bool connected() const { return fd >= 0; }
    // False when the connection failed before all of it was sent.
    bool send(const std::string& bytes);
    // Everything the server sends until it closes the connection or timeoutMs pass quietly.
    std::string readAll(int timeoutMs = 2000);
    // Reads until `marker` has arrived (or timeoutMs); returns what arrived so far.
    std::string readUntil(const std::string& marker, int timeoutMs = 2000);
    // True when the server has closed the connection (read gives end of file) within timeoutMs.
    bool closedByServer(int timeoutMs = 2000);
    // Ends the connection from this side at once, also while another thread is blocked sending.
    void hangUp();

private:
    int fd = -1;
    std::string pending;
};

// GET target with the given extra header lines (each ending in \r\n).
std::string get(const std::string& target, int port, const std::string& extra = {});

} // namespace bridgetest
