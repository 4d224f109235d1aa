/*
 * Writes the four bytes of an address, top byte first: 0x7F000001 becomes 127.0.0.1.
 */
#include "irc/dcc/dcctext.h"

#include "res/textformat.h"

std::string DccDottedAddress(DWORD a)
{
    return FormatText("%s.%s.%s.%s", {std::to_string((a >> 24) & 0xFF), std::to_string((a >> 16) & 0xFF),
                                      std::to_string((a >> 8) & 0xFF), std::to_string(a & 0xFF)});
}
