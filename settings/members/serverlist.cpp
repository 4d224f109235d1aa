/*
 * Manages a rotation list of "host:port" strings and steps the current server through it.
 * FormatHostPort builds an entry, and SplitHostPort takes it apart again when NextServer makes it
 * the current server. AddServer and ReplaceAt check host and port first and then look for the same
 * entry in the list. The calls that take an index refuse a position outside the list.
 */
#include "settings/members/serverlist.h"

#include <cstdio>
#include <iterator>

#include "settings/strutil.h"

std::string FormatHostPort(const std::string& host, int port)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", port);
    return host + ":" + buf;
}

void SplitHostPort(const std::string& entry, std::string& host, int& port)
{
    // A ':' is ASCII and below every trail byte, so the last one found is a real separator.
    const std::size_t colon = entry.rfind(':');
    if (colon == std::string::npos) {
        host = entry;
        port = 0;
        return;
    }
    // Splitting at the last colon lets the host contain others: "::1:6667" gives "::1" and 6667.
    host = entry.substr(0, colon);
    port = static_cast<int>(ReadLeadingNumber(std::string_view(entry).substr(colon + 1)));
}

bool IsValidHostPort(const std::string& host, int port)
{
    if (port <= 0)
        return false;
    // The host is only tested, not trimmed; blanks around it go into the entry.
    const std::size_t first = host.find_first_not_of(" \t");
    return first != std::string::npos;
}

bool CServerList::Contains(const std::string& entry) const
{
    for (const std::string& s : *this)
        if (MbCompareNoCase(s, entry) == 0)
            return true;
    return false;
}

bool CServerList::AddUnique(const std::string& entry)
{
    if (entry.empty() || Contains(entry))
        return false;
    push_back(entry);
    return true;
}

bool CServerList::AddServer(const std::string& host, int port)
{
    if (!IsValidHostPort(host, port))
        return false;
    return AddUnique(FormatHostPort(host, port));
}

std::string CServerList::RemoveAtIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(size()))
        return std::string();
    auto it = std::next(begin(), index);
    // Copied out first, because erase destroys the entry.
    std::string removed = *it;
    erase(it);
    return removed;
}

bool CServerList::ReplaceAt(int index, const std::string& host, int port)
{
    if (index < 0 || index >= static_cast<int>(size()) || !IsValidHostPort(host, port))
        return false;
    const std::string entry = FormatHostPort(host, port);
    if (Contains(entry))
        return false;
    *std::next(begin(), index) = entry;
    return true;
}

bool CServerList::MoveDown(int index)
{
    // The last entry has nothing below it: with 2 entries, index 1 gives 2 >= 2 and is refused.
    if (index < 0 || index + 1 >= static_cast<int>(size()))
        return false;
    auto it = std::next(begin(), index);
    std::swap(*it, *std::next(it));
    return true;
}

bool CServerList::MoveUp(int index)
{
    if (index <= 0 || index >= static_cast<int>(size()))
        return false;
    auto it = std::next(begin(), index);
    std::swap(*it, *std::prev(it));
    return true;
}

std::string CServerList::GetAt(int index) const
{
    if (index < 0 || index >= static_cast<int>(size()))
        return std::string();
    return *std::next(begin(), index);
}

void CServerEntry::CopyFrom(const CServerEntry* source)
{
    // With itself as source, assign would get iterators into the very list it is replacing, which
    // the standard does not allow.
    if (!source || source == this)
        return;
    RotateServers = source->RotateServers;
    ServerList.assign(source->ServerList.begin(), source->ServerList.end());
    Name = source->Name;
    HostName = source->HostName;
    Port = source->Port;
    Nick = source->Nick;
    Password = source->Password;
    AutoJoinChannel = source->AutoJoinChannel;
    AutoConnectOnBoot = source->AutoConnectOnBoot;
}

void CServerEntry::NextServer()
{
    if (ServerList.empty())
        return;
    const std::string current = FormatHostPort(HostName, Port);
    auto it = ServerList.begin();
    // Stops at the current server or else at the last entry, so in a list that is not empty the
    // iterator always ends on a real entry.
    for (; it != ServerList.end(); ++it)
        if (MbCompareNoCase(*it, current) == 0 || std::next(it) == ServerList.end())
            break;
    // The first entry is the choice when the current server is the last one or not in the list.
    // With a:1, b:2 and c:3, b:2 leads to c:3, while c:3 and an unlisted x:9 both lead to a:1.
    const std::string* next = &ServerList.front();
    if (it != ServerList.end() && MbCompareNoCase(*it, current) == 0 && std::next(it) != ServerList.end())
        next = &*std::next(it);
    SplitHostPort(*next, HostName, Port);
}
