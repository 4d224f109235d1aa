// The execute topics: joins, connections, setting changes, command lines and file installs that
// another program asks for.
#include "control/myserver.h"

BOOL CMyServer::Exec(const std::string& topic, const void* pData, DWORD dwSize)
{
    return CDDEServer::Exec(topic, pData, dwSize);
}
