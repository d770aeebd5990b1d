/*
 * Draws random bytes into hex text and compares two such texts in a loop without early exit. An
 * empty text stands for failure in both: makeSecret returns one, and sameSecret matches none.
 */
#include "Secret.h"

#include <cerrno>
#include <cstdint>
#include <sys/random.h>

namespace qiro::bridge
{

std::string makeSecret()
{
    uint8_t bytes[16];
    size_t have = 0;
    while (have < sizeof(bytes))
    {
        const auto n = getrandom(bytes + have, sizeof(bytes) - have, 0);
        // A signal that interrupts the wait is no failure; the loop asks again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return {};
        have += (size_t) n;
    }
    std::string hex;
    for (const auto b : bytes)
    {
        hex += "0123456789abcdef"[b >> 4];
        hex += "0123456789abcdef"[b & 15];
    }
    return hex;
}

bool sameSecret(std::string_view a, std::string_view b)
{
    if (a.size() != b.size() || a.empty())
        return false;
    unsigned diff = 0;
    for (size_t i = 0; i < a.size(); ++i)
        diff |= (unsigned) (a[i] ^ b[i]);
    return diff == 0;
}

} // namespace qiro::bridge
