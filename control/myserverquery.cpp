// The poke and query topics: settings added and passwords set by another program, and what it
// reads of the settings, the connections and the scripts it has run.
#include "control/myserver.h"

BOOL CMyServer::Request(UINT wFmt, const std::string& topic, const std::string& item, const void** ppData,
                        DWORD* pdwSize)
{
    return CDDEServer::Request(wFmt, topic, item, ppData, pdwSize);
}

BOOL CMyServer::Poke(UINT wFmt, const std::string& topic, const std::string& item, const void* pData, DWORD dwSize)
{
    return CDDEServer::Poke(wFmt, topic, item, pData, dwSize);
}
