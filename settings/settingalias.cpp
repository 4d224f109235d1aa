/*
 * Translates channel names between the short form shown to the user and the full network name, and
 * keeps the numbered slots of registered channels. HostChannel and NetworkChannel are parallel
 * lists read in opposite directions; DefaultMask serves the % shorthand when no pair matches.
 */
#include <iterator>

#include "settings/setting.h"
#include "settings/strutil.h"

void CSetting::ResolveChannelAlias(std::string& name) const
{
    auto net = NetworkChannel.begin();
    // Pairs go by position, the first match wins and the shorter list ends the search.
    for (auto host = HostChannel.begin(); host != HostChannel.end() && net != NetworkChannel.end(); ++host, ++net) {
        if (IrcCompareNoCase(*host, name) == 0) {
            name = *net;
            return;
        }
    }
    // With the mask *.jp, %abc becomes #abc:*.jp. A listed alias has already returned, so it wins
    // over this rule.
    if (!name.empty() && name[0] == '%')
        name = "#" + name.substr(1) + ":" + DefaultMask;
}

void CSetting::ResolveChannelAliasList(std::string& text, const std::string& separator) const
{
    CStringList pieces;
    SplitString(text, pieces, separator);
    // Without pieces the text stays as it was.
    if (pieces.empty())
        return;
    for (std::string& p : pieces)
        ResolveChannelAlias(p);
    JoinStringList(pieces, text, separator);
}

void CSetting::ToDisplayChannelName(std::string& name) const
{
    if (name.empty())
        return;
    std::string prefix;
    std::string rest = name;
    // A leading @ or ! is set aside for the comparison and put back in front of the result.
    if (rest[0] == '@' || rest[0] == '!') {
        prefix = rest.substr(0, 1);
        rest.erase(0, 1);
    }
    auto host = HostChannel.begin();
    for (auto net = NetworkChannel.begin(); net != NetworkChannel.end() && host != HostChannel.end(); ++net, ++host) {
        if (IrcCompareNoCase(*net, rest) == 0) {
            name = prefix + *host;
            return;
        }
    }
    // ':' lies below every trail byte, so the last one found is a real colon.
    const std::size_t colon = rest.rfind(':');
    // In #abc:*.jp the colon is at 4, so the mask is compared from 5 and characters 1 to 3 give
    // %abc.
    if (!rest.empty() && rest[0] == '#' && colon != std::string::npos &&
        MbCompareNoCase(rest.substr(colon + 1), DefaultMask) == 0)
        rest = "%" + rest.substr(1, colon - 1);
    name = prefix + rest;
}

void CSetting::ToDisplayChannelList(std::string& text, const std::string& separator) const
{
    CStringList pieces;
    SplitString(text, pieces, separator);
    for (std::string& p : pieces)
        ToDisplayChannelName(p);
    JoinStringList(pieces, text, separator);
}

int CSetting::FindRegisteredChannel(const std::string& name) const
{
    if (name.empty())
        return -1;
    // Slot 0 is passed over, so a result is 1 to 19, or -1.
    for (int i = 1; i < kRegisteredChannelSlots; ++i)
        if (!RegisteredChannels[i].empty() && IrcCompareNoCase(RegisteredChannels[i], name) == 0)
            return i;
    return -1;
}

bool CSetting::IsRegisteredSlotUsed(int slot) const
{
    if (slot < 0 || slot >= kRegisteredChannelSlots)
        return false;
    return !RegisteredChannels[slot].empty();
}

void CSetting::ClearRegisteredSlot(int slot)
{
    if (slot > 0 && slot < kRegisteredChannelSlots)
        RegisteredChannels[slot].clear();
}

void CSetting::UnregisterChannel(const std::string& name)
{
    const int slot = FindRegisteredChannel(name);
    if (slot > 0)
        RegisteredChannels[slot].clear();
}

void CSetting::RegisterChannel(int slot, const std::string& name)
{
    if (slot < 1 || slot >= kRegisteredChannelSlots)
        return;
    // Must come before the write: when a channel moves from slot 7 to 3, a later search would find
    // slot 3 first and clear the new entry.
    UnregisterChannel(name);
    RegisteredChannels[slot] = name;
}
