#include "irc/dcc/dcctext.h"

#include <cinttypes>
#include <cstdio>

#include "res/stringtable.h"

std::string DccFormat1(UINT nID, const std::string& arg)
{
    std::string text = LoadString(nID);
    const std::size_t at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, arg);
    return text;
}

std::string DccDottedAddress(DWORD a)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", (a >> 24) & 0xFF, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
    return buf;
}

std::string DccNumber(std::uint64_t value)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%" PRIu64, value);
    return buf;
}
