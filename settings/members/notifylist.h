// The nicks a setting watches for coming on and going off line.
#pragma once

#include <list>
#include <string>

class CRegistryKey;

class CNotifyEntry
{
public:
    CNotifyEntry() = default;
    CNotifyEntry(const std::string& nick, int execWhois, const std::string& waveFile);
    virtual ~CNotifyEntry() = default;
    static CNotifyEntry CreateWith(const std::string& nick, int execWhois, const std::string& waveFile);
    // Nick, WHOIS flag and sound file; the copy starts off line.
    static CNotifyEntry CreateCopy(const CNotifyEntry& other);

    void ClearOnline() { m_bOnline = 0; }
    // The three stored values of entry `index` in an open NOTIFY key.
    void ReadFromRegistry(CRegistryKey& key, int index);
    void WriteToRegistry(CRegistryKey& key, int index) const;

    std::string m_strNotifyNick;
    int m_bExecWhois = 0;
    std::string m_strWaveFilePath;
    int m_bOnline = 0;  // never stored
};

// Positions are entry pointers (stable while the entry lives); null is "none".
class CNotifyEntryList
{
public:
    using Entries = std::list<CNotifyEntry>;

    CNotifyEntry* AddEntry(const std::string& nick, int execWhois, const std::string& waveFile);
    CNotifyEntry* FindNick(const std::string& nick);
    void RemoveAtPos(CNotifyEntry* pos);
    void RemoveNick(const std::string& nick);
    void CopyFrom(const CNotifyEntryList& other);
    void CopyFromList(const CNotifyEntryList& other) { CopyFrom(other); }
    void RemoveAll() { m_entries.clear(); }
    // The entries of an open NOTIFY key.
    void LoadFromRegistry(CRegistryKey& key);
    void SaveToRegistry(CRegistryKey& key) const;

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    bool IsEmpty() const { return m_entries.empty(); }
    Entries::iterator begin() { return m_entries.begin(); }
    Entries::iterator end() { return m_entries.end(); }
    Entries::const_iterator begin() const { return m_entries.begin(); }
    Entries::const_iterator end() const { return m_entries.end(); }

private:
    Entries m_entries;
};

class CNotifyList
{
public:
    CNotifyList() = default;
    virtual ~CNotifyList() = default;

    CNotifyEntry* Add(const std::string& nick, int execWhois, const std::string& waveFile);
    CNotifyEntry* FindNick(const std::string& nick) { return m_entries.FindNick(nick); }
    void RemoveAtPos(CNotifyEntry* pos) { m_entries.RemoveAtPos(pos); }
    void RemoveNick(const std::string& nick) { m_entries.RemoveNick(nick); }
    CNotifyEntry* GetEntryAt(CNotifyEntry* pos) const { return pos; }
    // Every nick followed by CR LF, without the line end after the last one.
    void GetNickLines(std::string& text) const;
    void ResetOnlineState();
    void CopyAll(const CNotifyList& other);
    void Assign(const CNotifyList& other) { CopyAll(other); }
    void CopyFrom(const CNotifyList& other) { CopyAll(other); }
    // The NOTIFY group of a setting's key (an empty key name: the old location).
    void LoadFromRegistry(const std::string& keyName);
    void SaveToRegistry(const std::string& keyName) const;

    int bUseNotify = 0;
    int nFrequency = 30000;
    CNotifyEntryList m_entries;
};
