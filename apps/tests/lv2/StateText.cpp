/*
 * Packs bytes into printable text and unpacks them, both ways in the same bit order. The leading
 * count tells the decoder where the data ends, as the last character may carry unused bits.
 */
#include "StateText.h"

#include <cstring>

namespace varnlv2
{
namespace
{
constexpr char ALPHABET[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

bool bitAt(const std::string& bytes, size_t bit)
{
    return (static_cast<unsigned char>(bytes[bit / 8]) >> (bit % 8)) & 1;
}
} // namespace

std::string stateTextOf(const std::string& block)
{
    const size_t bits = block.size() * 8;
    std::string text = std::to_string(block.size()) + ".";
    for (size_t start = 0; start < bits; start += 6)
    {
        // A single byte 65 has bits 0 and 6 set: its low six bits give 1 and the other two give 1,
        // so the text is 1.AA.
        int value = 0;
        for (int k = 0; k < 6 && start + static_cast<size_t>(k) < bits; ++k)
            value |= bitAt(block, start + static_cast<size_t>(k)) << k;
        text += ALPHABET[value];
    }
    return text;
}

bool blockOfStateText(const std::string& text, std::string& block)
{
    const auto dot = text.find('.');
    if (dot == std::string::npos || dot == 0)
        return false;
    const size_t size = std::stoul(text.substr(0, dot));
    block.assign(size, '\0');
    size_t bit = 0;
    // strchr would match a zero byte to the alphabet's own terminator, so a zero ends the text.
    for (size_t i = dot + 1; i < text.size() && text[i] != '\0'; ++i)
    {
        const char* at = std::strchr(ALPHABET, text[i]);
        if (at == nullptr)
            return false;
        const int value = static_cast<int>(at - ALPHABET);
        for (int k = 0; k < 6 && bit < size * 8; ++k, ++bit)
            if ((value >> k) & 1)
                block[bit / 8] = static_cast<char>(block[bit / 8] | (1 << (bit % 8)));
    }
    return bit == size * 8;
}

} // namespace varnlv2
