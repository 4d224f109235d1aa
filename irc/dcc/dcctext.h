// Small texts of the DCC side: string-table texts with %1, dotted addresses, 64-bit numbers.
#pragma once

#include <cstdint>
#include <string>

#include "platform/wintypes.h"

// The string-table text with its %1 filled in.
std::string DccFormat1(UINT nID, const std::string& arg);
// "a.b.c.d" of an IPv4 address in host byte order.
std::string DccDottedAddress(DWORD address);
std::string DccNumber(std::uint64_t value);
