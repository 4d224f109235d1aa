// The users known on one connection, keyed by nick under the IRC case mapping.
#pragma once

#include <map>
#include <string>

// Only pointers to channels are kept here, so the full class isn't needed.
class CChannel;

// What is known about one user: names, address, icon, comment and the channels shared with them.
// Fields start empty and fill up as replies arrive, which is why several setters only take a first
// value.
class CIrcUser
{
public:
    CIrcUser() = default;
    CIrcUser(const std::string& nick, const std::string& address);
    virtual ~CIrcUser();
    CIrcUser(const CIrcUser&) = delete;
    CIrcUser& operator=(const CIrcUser&) = delete;

    // Sets nick and address and clears the rest; the channel set is kept.
    void Reset(const std::string& nick, const std::string& address);

    void AddChannel(CChannel* channel);
    bool RemoveChannel(CChannel* channel); // true when the set is then empty
    // A reference to the live set: adding or removing channels while walking it affects the walk.
    const std::map<CChannel*, CChannel*>& GetChannels() const { return m_channels; }

    void SetNick(const std::string& nick);
    const std::string& GetNick() const { return m_nick; }
    std::string GetUserId() const;
    std::string GetHost() const;
    const std::string& GetAddress() const { return m_address; }
    const std::string& GetRealName() const { return m_realName; }
    bool SetRealNameIfEmpty(const std::string& text);
    bool SetAddressIfEmpty(const std::string& text);
    const std::string& GetServer() const { return m_server; }
    bool SetServerIfEmpty(const std::string& text);
    int GetIconIndex() const { return m_iconIndex; }
    bool SetIconIndex(int index);
    const std::string& GetIconPath() const { return m_iconPath; }
    bool SetIconPath(const std::string& path);
    const std::string& GetComment() const { return m_comment; }
    void SetComment(const std::string& text);

private:
    std::string m_nick;
    std::string m_server;
    // Used as a set, with key and value the same pointer. The channels aren't owned, so each must
    // be removed from here before it goes away.
    std::map<CChannel*, CChannel*> m_channels;
    std::string m_realName;
    // In the form user@host, or empty while not known; GetUserId and GetHost split it on each
    // call.
    std::string m_address;
    int m_iconIndex = 0;
    // "-" stands in this field until a path is set.
    std::string m_iconPath = "-";
    std::string m_comment;
};

// Owns its records: they are created in AddUserChannel and deleted by the remove methods, by a
// merge in RenameUser or by the destructor.
class CIrcUserTable
{
public:
    using Map = std::map<std::string, CIrcUser*>;

    CIrcUserTable() = default;
    virtual ~CIrcUserTable();
    // Copying is barred because two tables would hold, and delete, the same records.
    CIrcUserTable(const CIrcUserTable&) = delete;
    CIrcUserTable& operator=(const CIrcUserTable&) = delete;

    static std::string StripNickPrefix(const std::string& nick); // one leading + = @
    static std::string MakeKey(const std::string& nick);

    CIrcUser* Lookup(const std::string& nick) const;
    void AddUserChannel(const std::string& nick, CChannel* channel);
    void RemoveUserChannel(const std::string& nick, CChannel* channel);
    // Without a pointer, removes whatever stands under the nick; with one, removes only that
    // record, wherever it is found.
    void RemoveUser(const std::string& nick, CIrcUser* user = nullptr);
    void RenameUser(const std::string& oldNick, const std::string& newNick);
    void RemoveAll();

    void GetDisplayNick(const std::string& nick, std::string& text) const;
    void GetUserId(const std::string& nick, std::string& text) const;
    void GetHost(const std::string& nick, std::string& text) const;
    void GetRealName(const std::string& nick, std::string& text) const;
    bool SetRealNameIfEmpty(const std::string& nick, const std::string& text);
    bool SetAddressIfEmpty(const std::string& nick, const std::string& text);
    void GetServer(const std::string& nick, std::string& text) const;
    bool SetServerIfEmpty(const std::string& nick, const std::string& text);
    bool SetIconIndex(const std::string& nick, int index);
    bool SetIconPath(const std::string& nick, const std::string& path);
    void GetUserComment(const std::string& nick, std::string& text) const;
    bool SetUserComment(const std::string& nick, const std::string& text);

    // Read-only walk over key -> user.
    std::size_t GetCount() const { return m_map.size(); }
    // The order is that of the folded keys. Removing or renaming users during the walk can
    // invalidate the iterator.
    Map::const_iterator begin() const { return m_map.begin(); }
    Map::const_iterator end() const { return m_map.end(); }

private:
    // Each key is MakeKey of the record's nick, and outside a running method no slot holds null.
    Map m_map;
};
