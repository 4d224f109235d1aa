/*
 * Keeps the state of one text window: its names, modes, icon and member list. Operator status
 * lives in the member's entry as a leading "@", so lookups go through FindIn, which skips that
 * mark, while a change of status or nick replaces the entry at the end of the list. AddMembers and
 * Deactivate also report to a user table when one is passed; the other member methods touch this
 * window alone.
 */
#include "document/channel.h"

#include <algorithm>
#include <cstring>

#include "irc/ircuser.h"
#include "settings/setting.h"
#include "settings/strutil.h"

namespace {

// The view points into the entry and must not outlive it. Only the front is cut, so the entry's
// terminating NUL still follows, which FindIn needs when it hands data() to strlen.
std::string_view WithoutOperator(const std::string& entry)
{
    std::string_view nick(entry);
    if (!nick.empty() && nick[0] == '@')
        nick.remove_prefix(1);
    return nick;
}

template <class List>
auto FindIn(List& members, const std::string& nick)
{
    // Names that compare equal have the same length (a double-byte character never equals a
    // single byte), so most entries are passed over without the comparison.
    const std::size_t length = std::strlen(nick.c_str());
    // Only the entry loses its "@", not the nick sought: against the entry "@bob", "bob" matches
    // (3 bytes each) and "@bob" does not (3 against 4).
    for (auto it = members.begin(); it != members.end(); ++it) {
        const std::string_view entry = WithoutOperator(*it);
        if (!entry.empty() && std::strlen(entry.data()) == length && IrcCompareNoCase(entry.data(), nick.c_str()) == 0)
            return it;
    }
    return members.end();
}

} // namespace

// A channel starts with modes "+" and icon 0, another window with no modes and icon 1. The stored
// display name is translated once, here, while GetDisplayName translates at each call. The leading
// :: reaches the free function, which the member of the same name would hide.
CChannel::CChannel(const std::string& name, const std::string& rawName, CSetting* pSetting, int bConsole)
    : m_strModes(::IsChannelName(name) ? "+" : ""), m_strName(name), m_strRawName(rawName), m_bConsole(bConsole),
      m_strStoredDisplayName(name), m_pSetting(pSetting), m_nIcon(::IsChannelName(name) ? 0 : 1)
{
    if (pSetting)
        pSetting->ToDisplayChannelName(m_strStoredDisplayName);
}

void CChannel::Activate(int bActive, CSetting* pSetting)
{
    m_bActive = bActive;
    if (pSetting)
        m_pSetting = pSetting;
}

bool CChannel::IsName(const std::string& text) const
{
    return IrcCompareNoCase(m_strName, text) == 0;
}

bool CChannel::IsRawName(const std::string& text) const
{
    return IrcCompare(m_strRawName, text) == 0;
}

bool CChannel::IsChannelName() const
{
    return ::IsChannelName(m_strName);
}

bool CChannel::HasModes() const
{
    return IsChannelNameStrict(m_strName);
}

bool CChannel::IsDccChat() const
{
    return !m_strName.empty() && m_strName[0] == '=';
}

std::string CChannel::GetDisplayName() const
{
    std::string name = m_strName;
    if (m_pSetting)
        m_pSetting->ToDisplayChannelName(name);
    return name;
}

std::string CChannel::GetMenuLabel() const
{
    // Number 5 gives " 5-" and 12 gives "12-", so the prefix is three characters wide, like the
    // blanks below.
    if (m_nNumber >= 0 && m_nNumber < 20)
        return (m_nNumber < 10 ? " " : "") + std::to_string(m_nNumber) + "-" + GetDisplayName();
    return "   " + GetDisplayName();
}

std::string CChannel::GetModeString() const
{
    // Only letters are appended, not the limit or key themselves: "+nt" with both set gives
    // "+ntlk".
    std::string modes = m_strModes;
    if (!m_strLimit.empty())
        modes += 'l';
    if (!m_strKey.empty())
        modes += 'k';
    return modes;
}

bool CChannel::SetIconIndex(int index)
{
    if (m_nIcon == index)
        return false;
    m_nIcon = index;
    return true;
}

bool CChannel::SetIconPath(const std::string& path)
{
    // A path that differs only in case is not stored, so the old spelling stays.
    if (MbCompareNoCase(m_strIconPath, path) == 0)
        return false;
    m_strIconPath = path;
    return true;
}

bool CChannel::SetColumnText(const std::string& text)
{
    m_strColumnText = text;
    return true;
}

void CChannel::AddMembers(const std::string& names, CIrcUserTable* pUsers, int bReset)
{
    if (bReset)
        m_members.clear();
    CStringList pieces;
    SplitString(names, pieces, " ");
    for (std::string& piece : pieces) {
        // Voice is not kept.
        if (piece[0] == '+')
            piece.erase(0, 1);
        // Drops empty pieces as well as a lone "+", which the erase above has just emptied.
        if (piece.empty())
            continue;
        if (pUsers)
            pUsers->AddUserChannel(piece, this);
        AddMember(piece);
    }
}

void CChannel::AddMember(const std::string& text)
{
    if (text.empty())
        return;
    for (const std::string& entry : m_members)
        if (entry == text)
            return;
    if (text[0] == '@') {
        // The entry written exactly so is the one promoted (moved to the end).
        const auto it = std::find(m_members.begin(), m_members.end(), text.substr(1));
        if (it != m_members.end())
            m_members.erase(it);
    }
    m_members.push_back(text);
}

CStringList::iterator CChannel::FindMember(const std::string& nick)
{
    return FindIn(m_members, nick);
}

CStringList::const_iterator CChannel::FindMember(const std::string& nick) const
{
    return FindIn(m_members, nick);
}

bool CChannel::RemoveMember(const std::string& nick)
{
    const auto it = FindMember(nick);
    if (it == m_members.end())
        return false;
    m_members.erase(it);
    return true;
}

bool CChannel::HasMember(const std::string& nick) const
{
    return FindMember(nick) != m_members.end();
}

bool CChannel::IsOperator(const std::string& nick) const
{
    const auto it = FindMember(nick);
    return it != m_members.end() && (*it)[0] == '@';
}

void CChannel::RenameMember(const std::string& oldNick, const std::string& newNick)
{
    const auto it = FindMember(oldNick);
    if (it == m_members.end())
        return;
    // Read before the erase, which invalidates the iterator. AddMember appends, so a renamed
    // member moves to the end of the list.
    const bool op = (*it)[0] == '@';
    m_members.erase(it);
    AddMember(op ? "@" + newNick : newNick);
}

void CChannel::SetOperator(const std::string& nick, int bOn)
{
    const auto it = FindMember(nick);
    if (it == m_members.end())
        return;
    const bool op = (*it)[0] == '@';
    // When the status already fits, the member keeps its place. Otherwise the new entry takes the
    // caller's spelling of the nick, not the old entry's.
    if (bOn && !op) {
        m_members.erase(it);
        m_members.push_back("@" + nick);
    } else if (!bOn && op) {
        m_members.erase(it);
        m_members.push_back(nick);
    }
}

void CChannel::Deactivate(CIrcUserTable* pUsers)
{
    m_bActive = 0;
    m_strModes = "+";
    m_strKey.clear();
    m_strLimit.clear();
    m_strTopic.clear();
    // The user table comes first, because the loop needs the entries that clear() drops. It is
    // given the bare nick, without "@".
    if (pUsers)
        for (const std::string& entry : m_members)
            pUsers->RemoveUserChannel(std::string(WithoutOperator(entry)), this);
    m_members.clear();
}
