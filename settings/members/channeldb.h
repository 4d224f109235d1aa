// The channels a setting remembers for a week: their secret and no-messages modes and their key.
#pragma once

#include <ctime>
#include <list>
#include <string>

class CProfileFile;
class CRegistryKey;

// The program's own scrambling of stored keys and passwords (base 64 with a table of its own).
std::string EncodeChannelKey(const std::string& text);
std::string DecodeChannelKey(const std::string& encoded);

inline constexpr long kChannelDBExpirySeconds = 604800;

class CChannelDBEntry
{
public:
    CChannelDBEntry() = default;
    virtual ~CChannelDBEntry() = default;

    // 0; -1 (nothing changed) when the entry already holds another channel.
    int Set(const std::string& name, const std::string& modes, const std::string& key);
    bool IsChannel(const std::string& name) const;
    bool IsWorthKeeping() const;
    bool IsWorthKeeping(std::time_t now) const;
    int GetMode(std::string& mode) const;
    int GetKey(std::string& key) const;
    // Entry `index` of an open ChannelDB key.
    void Read(CRegistryKey& key, int index);
    void Write(CRegistryKey& key, int index) const;
    // Entry `index` of the [ChannelDB] section of a preference file; false when the file
    // refuses a value.
    void ReadFromFile(const CProfileFile& file, int index);
    bool WriteToFile(CProfileFile& file, int index) const;

    std::string m_strName;
    std::string m_strMode;
    std::string m_strKey;
    long m_timeStamp = static_cast<long>(std::time(nullptr));  // a new entry is set now
};

// Positions are entry pointers; null is "none".
class CChannelDB
{
public:
    using Entries = std::list<CChannelDBEntry>;

    CChannelDB() = default;
    virtual ~CChannelDB() = default;

    CChannelDBEntry* Find(const std::string& name);
    int GetMode(const std::string& name, std::string& mode);
    int GetKey(const std::string& name, std::string& key);
    // Remembers a channel from its name, its mode letters and its key; -1 for a non-channel name.
    int Remember(const std::string& name, const std::string& modes, const std::string& key);
    // The same from a channel window's model (its m_strName, m_strModes and m_strKey); -1 for null.
    template <class Channel>
    int Remember(const Channel* channel)
    {
        return channel ? Remember(channel->m_strName, channel->m_strModes, channel->m_strKey) : -1;
    }
    void Expire();
    void RemoveAll() { m_entries.clear(); }
    void CopyFrom(const CChannelDB& other);

    // The ChannelDB group of a setting's key name, or a given group key path.
    void LoadFromRegistry(const std::string& keyName);
    void LoadFromKey(const std::string& groupKeyPath);
    void SaveToRegistry(const std::string& keyName);
    // The [ChannelDB] section of a preference file, entries as they are (no expiry); the
    // loader empties the list first. SaveToFile is false when the file refuses a value.
    bool SaveToFile(CProfileFile& file) const;
    void LoadFromFile(const CProfileFile& file);

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    bool IsEmpty() const { return m_entries.empty(); }
    Entries::iterator begin() { return m_entries.begin(); }
    Entries::iterator end() { return m_entries.end(); }
    Entries::const_iterator begin() const { return m_entries.begin(); }
    Entries::const_iterator end() const { return m_entries.end(); }

    int m_bDirty = 0;

private:
    Entries m_entries;
};
