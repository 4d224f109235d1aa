// Bytes in the wire encoding: a name as the server sent it, or a line already encoded. The
// session's senders pass them on untouched; a plain std::string there is always Shift-JIS text.
#pragma once

#include <string>
#include <utility>

struct CWireBytes
{
    explicit CWireBytes(std::string wire) : bytes(std::move(wire)) {}
    std::string bytes;
};
