// The server part of a setting: the current server and the rotation list of "host:port" entries.
#pragma once

#include <string>

#include "platform/wintypes.h"

// "%s:%d".
std::string FormatHostPort(const std::string& host, int port);
// Split at the last ':'; without one the host is the whole entry and the port 0.
void SplitHostPort(const std::string& entry, std::string& host, int& port);
// The host, trimmed of blanks, is not empty and the port is greater than 0.
bool IsValidHostPort(const std::string& host, int port);

// Entries are unique without regard to case and never empty.
class CServerList : public CStringList
{
public:
    bool Contains(const std::string& entry) const;
    bool AddUnique(const std::string& entry);
    bool AddServer(const std::string& host, int port);
    // The removed entry; empty for an index that is not in the list.
    std::string RemoveAtIndex(int index);
    bool ReplaceAt(int index, const std::string& host, int port);
    bool MoveDown(int index);
    bool MoveUp(int index);
    // The entry at the index, empty when there is none.
    std::string GetAt(int index) const;
};

class CServerEntry
{
public:
    CServerEntry() = default;
    virtual ~CServerEntry() = default;

    // Copies every field, the server list entry by entry; a null source changes nothing.
    void CopyFrom(const CServerEntry* source);
    // Moves HostName and Port on to the entry after the current one (or the first).
    void NextServer();

    int RotateServers = 0;
    CServerList ServerList;
    std::string Name;
    std::string HostName;
    int Port = 6667;
    std::string Nick;
    std::string Password;
    std::string AutoJoinChannel;  // CR LF list
    int AutoConnectOnBoot = 0;
};
