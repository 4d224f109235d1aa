/*
 * Keeps one record for each nick seen on a connection and answers queries by nick. CIrcUserTable
 * owns the CIrcUser objects through raw pointers in its map, and every lookup goes through
 * MakeKey, so prefix and letter case don't matter. A record is made when its nick is first added
 * to a channel and deleted when its last channel is removed. Renaming moves the same object to a
 * new key. The setters that return bool mostly report whether something changed; channel pointers
 * are only remembered, not owned.
 */
#include "irc/ircuser.h"

#include "settings/strutil.h"
#include "irc/ircparse.h"

namespace {

bool SameNoCase(const std::string& a, const std::string& b)
{
    return MbCompareNoCase(a, b) == 0;
}

} // namespace

CIrcUser::CIrcUser(const std::string& nick, const std::string& address) : m_nick(nick), m_address(address) {}

CIrcUser::~CIrcUser() = default;

void CIrcUser::Reset(const std::string& nick, const std::string& address)
{
    m_nick = nick;
    m_address = address;
    m_realName.clear();
    m_server.clear();
    m_iconIndex = 0;
    // The same value as the initial one in the class, so a reset record looks like a new one.
    m_iconPath = "-";
    m_comment.clear();
}

void CIrcUser::AddChannel(CChannel* channel)
{
    // The pointer is both key and value, so the map serves as a set and adding a channel twice
    // changes nothing.
    m_channels[channel] = channel;
}

bool CIrcUser::RemoveChannel(CChannel* channel)
{
    // Erasing a channel that isn't there does nothing, yet the result is still true if the set is
    // empty.
    m_channels.erase(channel);
    return m_channels.empty();
}

void CIrcUser::SetNick(const std::string& nick)
{
    // Changes only the record. The table's key doesn't follow, so a record held in a table is
    // renamed through RenameUser.
    m_nick = nick;
}

// The address is user@host; a user part may itself hold '@', so the host starts after the last one.
std::string CIrcUser::GetUserId() const
{
    // "a@b@host" gives "a@b" here and "host" from GetHost. Without any '@' both return the whole
    // address.
    const std::size_t at = FindLastChar(m_address, '@');
    return at == std::string::npos ? m_address : m_address.substr(0, at);
}

std::string CIrcUser::GetHost() const
{
    const std::size_t at = FindLastChar(m_address, '@');
    return at == std::string::npos ? m_address : m_address.substr(at + 1);
}

bool CIrcUser::SetRealNameIfEmpty(const std::string& text)
{
    // The first value that isn't empty wins; later ones are refused. True therefore means that the
    // field has just been filled.
    if (text.empty() || !m_realName.empty())
        return false;
    m_realName = text;
    return true;
}

bool CIrcUser::SetAddressIfEmpty(const std::string& text)
{
    // Records made by AddUserChannel start with an empty address and get it through here once it
    // is known.
    if (text.empty() || !m_address.empty())
        return false;
    m_address = text;
    return true;
}

bool CIrcUser::SetServerIfEmpty(const std::string& text)
{
    if (text.empty() || !m_server.empty())
        return false;
    m_server = text;
    return true;
}

bool CIrcUser::SetIconIndex(int index)
{
    // Negative indexes are refused, and setting the current index again returns false, so the
    // caller sees only real changes.
    if (index < 0 || index == m_iconIndex)
        return false;
    m_iconIndex = index;
    return true;
}

bool CIrcUser::SetIconPath(const std::string& path)
{
    // Paths that differ only in letter case count as the same, and the old spelling is kept.
    if (path.empty() || SameNoCase(path, m_iconPath))
        return false;
    m_iconPath = path;
    return true;
}

void CIrcUser::SetComment(const std::string& text)
{
    m_comment = text;
}

CIrcUserTable::~CIrcUserTable()
{
    RemoveAll();
}

std::string CIrcUserTable::StripNickPrefix(const std::string& nick)
{
    // At most one character is taken off: "@bob" gives "bob", but "@+bob" gives "+bob".
    if (!nick.empty() && (nick[0] == '+' || nick[0] == '=' || nick[0] == '@'))
        return nick.substr(1);
    return nick;
}

std::string CIrcUserTable::MakeKey(const std::string& nick)
{
    // The prefix goes first, then the case: "@Bob" and "bob" share the key "BOB". All access by
    // nick must use this key.
    return IrcToUpper(StripNickPrefix(nick));
}

CIrcUser* CIrcUserTable::Lookup(const std::string& nick) const
{
    auto it = m_map.find(MakeKey(nick));
    // The record stays the table's. The pointer is good only until the record is removed or merged
    // away by a rename.
    return it == m_map.end() ? nullptr : it->second;
}

void CIrcUserTable::AddUserChannel(const std::string& nick, CChannel* channel)
{
    if (!channel)
        return;
    // A reference to the map slot: a key not yet present is inserted with a null pointer, which is
    // filled just below without a second search.
    CIrcUser*& user = m_map[MakeKey(nick)];
    if (!user)
        user = new CIrcUser(StripNickPrefix(nick), std::string());
    user->AddChannel(channel);
}

void CIrcUserTable::RemoveUserChannel(const std::string& nick, CChannel* channel)
{
    auto it = m_map.find(MakeKey(nick));
    if (it == m_map.end())
        return;
    // The last channel gone means the user can no longer be seen, so the record is deleted and
    // pointers to it become invalid.
    if (it->second->RemoveChannel(channel)) {
        delete it->second;
        m_map.erase(it);
    }
}

void CIrcUserTable::RemoveUser(const std::string& nick, CIrcUser* user)
{
    auto it = m_map.find(MakeKey(nick));
    if (it != m_map.end()) {
        // When a pointer is given, the record under the nick must be that very one; otherwise the
        // nick now belongs to another record, which must stay.
        if (!user || it->second == user) {
            delete it->second;
            m_map.erase(it);
            return;
        }
    }
    // A record given by pointer that is not (or no longer) under this nick's key: find it by value.
    if (!user)
        return;
    for (auto i = m_map.begin(); i != m_map.end(); ++i) {
        // Only addresses are compared, so nothing is deleted unless the table really holds this
        // pointer.
        if (i->second == user) {
            delete user;
            m_map.erase(i);
            return;
        }
    }
}

// A record already under the new nick is a stale one (its NICK or QUIT was missed): its
// channels join the renamed user, whom the channel model now lists there, and it goes.
void CIrcUserTable::RenameUser(const std::string& oldNick, const std::string& newNick)
{
    auto it = m_map.find(MakeKey(oldNick));
    if (it == m_map.end())
        return;
    CIrcUser* user = it->second;
    // Done before the keys are compared, so a change of case only, such as "bob" to "Bob", still
    // updates the shown nick although the key stays.
    user->SetNick(StripNickPrefix(newNick));
    std::string newKey = MakeKey(newNick);
    if (newKey == it->first)
        return;
    // Drops only the map entry; the object lives on in user until it is put into its new slot.
    m_map.erase(it);
    CIrcUser*& slot = m_map[newKey];
    if (slot && slot != user) {
        // The channels must be copied before the stale record is deleted, as the loop reads that
        // record's own map.
        for (const auto& [channel, same] : slot->GetChannels())
            user->AddChannel(channel);
        delete slot;
    }
    slot = user;
}

void CIrcUserTable::RemoveAll()
{
    for (auto& [key, user] : m_map)
        delete user;
    // The deleted pointers must not stay in the map, which can be filled again after this.
    m_map.clear();
}

// An unknown nick comes back unchanged. For a known one the prefix asked with is put before the
// stored spelling: "@BOB" gives "@Bob" when the record says "Bob". text must be a different string
// from nick, since it is cleared before nick is read again.
void CIrcUserTable::GetDisplayNick(const std::string& nick, std::string& text) const
{
    CIrcUser* user = Lookup(nick);
    if (!user) {
        text = nick;
        return;
    }
    text.clear();
    if (!nick.empty() && (nick[0] == '@' || nick[0] == '+' || nick[0] == '!' || nick[0] == '='))
        text += nick[0];
    text += user->GetNick();
}

void CIrcUserTable::GetUserId(const std::string& nick, std::string& text) const
{
    CIrcUser* user = Lookup(nick);
    // An unknown nick clears text, so no value from an earlier query stays in it. The other
    // getters of this kind do the same.
    text = user ? user->GetUserId() : std::string();
}

void CIrcUserTable::GetHost(const std::string& nick, std::string& text) const
{
    CIrcUser* user = Lookup(nick);
    text = user ? user->GetHost() : std::string();
}

void CIrcUserTable::GetRealName(const std::string& nick, std::string& text) const
{
    CIrcUser* user = Lookup(nick);
    text = user ? user->GetRealName() : std::string();
}

bool CIrcUserTable::SetRealNameIfEmpty(const std::string& nick, const std::string& text)
{
    CIrcUser* user = Lookup(nick);
    // False means either an unknown nick or a field left as it was; the two can't be told apart
    // here.
    return user && user->SetRealNameIfEmpty(text);
}

bool CIrcUserTable::SetAddressIfEmpty(const std::string& nick, const std::string& text)
{
    CIrcUser* user = Lookup(nick);
    return user && user->SetAddressIfEmpty(text);
}

void CIrcUserTable::GetServer(const std::string& nick, std::string& text) const
{
    CIrcUser* user = Lookup(nick);
    text = user ? user->GetServer() : std::string();
}

bool CIrcUserTable::SetServerIfEmpty(const std::string& nick, const std::string& text)
{
    CIrcUser* user = Lookup(nick);
    return user && user->SetServerIfEmpty(text);
}

bool CIrcUserTable::SetIconIndex(const std::string& nick, int index)
{
    CIrcUser* user = Lookup(nick);
    return user && user->SetIconIndex(index);
}

bool CIrcUserTable::SetIconPath(const std::string& nick, const std::string& path)
{
    CIrcUser* user = Lookup(nick);
    return user && user->SetIconPath(path);
}

void CIrcUserTable::GetUserComment(const std::string& nick, std::string& text) const
{
    CIrcUser* user = Lookup(nick);
    text = user ? user->GetComment() : std::string();
}

bool CIrcUserTable::SetUserComment(const std::string& nick, const std::string& text)
{
    CIrcUser* user = Lookup(nick);
    if (!user)
        return false;
    // Unlike the other setters this one always overwrites, and it returns true even when the text
    // is the same.
    user->SetComment(text);
    return true;
}
