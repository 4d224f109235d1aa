// The dotted form of an IPv4 address, for the DCC side and the connection's own address.
#pragma once

#include <string>

#include "platform/wintypes.h"

// "a.b.c.d" of an IPv4 address in host byte order (a in the top byte).
std::string DccDottedAddress(DWORD address);
