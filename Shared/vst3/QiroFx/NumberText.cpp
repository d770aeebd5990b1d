/*
 * Walks over a number's sign, mantissa and exponent without converting it, so that a text with too
 * long an exponent can be turned away before it is parsed.
 */
#include "NumberText.h"

namespace qiro
{

bool overflowsNumberReader(const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    if (*p == '-' || *p == '+')
        ++p;
    bool mantissa = false, point = false;
    for (;; ++p)
    {
        if (p.isDigit())
            mantissa = true;
        else if (*p == '.' && !point)
            point = true;
        else
            break;
    }
    if (!mantissa || (*p != 'e' && *p != 'E'))
        return false;
    ++p;
    if (*p == '-' || *p == '+')
        ++p;
    // Leading zeros add nothing to the value: "1e0000000005" counts one digit.
    while (*p == '0')
        ++p;
    int digits = 0;
    for (; p.isDigit(); ++p)
        ++digits;
    return digits >= 10;
}

} // namespace qiro
