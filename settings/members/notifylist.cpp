/*
 * Maintains the list of watched nicks and stores it in the NOTIFY group of a setting. CNotifyList
 * holds the switch and the frequency and leaves the entries to CNotifyEntryList, which has each
 * entry read or write its own numbered values. One open key serves a whole load or save and is
 * handed down from CNotifyList. The online flag lives in memory only, so copied and loaded entries
 * start with it at 0.
 */
#include "settings/members/notifylist.h"

#include <cstdio>

#include "settings/registry/registrykey.h"
#include "settings/registry/registrylayout.h"
#include "settings/strutil.h"

CNotifyEntry::CNotifyEntry(const std::string& nick, int execWhois, const std::string& waveFile)
    : m_strNotifyNick(nick), m_bExecWhois(execWhois), m_strWaveFilePath(waveFile)
{
}

CNotifyEntry CNotifyEntry::CreateWith(const std::string& nick, int execWhois, const std::string& waveFile)
{
    return CNotifyEntry(nick, execWhois, waveFile);
}

CNotifyEntry CNotifyEntry::CreateCopy(const CNotifyEntry& other)
{
    return CNotifyEntry(other.m_strNotifyNick, other.m_bExecWhois, other.m_strWaveFilePath);
}

void CNotifyEntry::ReadFromRegistry(CRegistryKey& key, int index)
{
    key.QueryString(NumberedValueName("NotifyNick", index), m_strNotifyNick, std::string());
    key.QueryInt(NumberedValueName("bExecWhois", index), m_bExecWhois, 0);
    key.QueryString(NumberedValueName("WaveFilePath", index), m_strWaveFilePath, std::string());
}

void CNotifyEntry::WriteToRegistry(CRegistryKey& key, int index) const
{
    key.SetString(NumberedValueName("NotifyNick", index), m_strNotifyNick);
    key.SetDword(NumberedValueName("bExecWhois", index), static_cast<DWORD>(m_bExecWhois));
    key.SetString(NumberedValueName("WaveFilePath", index), m_strWaveFilePath);
}

CNotifyEntry* CNotifyEntryList::AddEntry(const std::string& nick, int execWhois, const std::string& waveFile)
{
    // Duplicates are not looked for; of two entries with the same nick, FindNick gives the first.
    m_entries.emplace_back(nick, execWhois, waveFile);
    return &m_entries.back();
}

CNotifyEntry* CNotifyEntryList::FindNick(const std::string& nick)
{
    for (CNotifyEntry& e : m_entries)
        if (IrcCompareNoCase(e.m_strNotifyNick, nick) == 0)
            return &e;
    return nullptr;
}

void CNotifyEntryList::RemoveAtPos(CNotifyEntry* pos)
{
    if (!pos)
        return;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        // Entries are told apart by address, so a pointer to an entry of another list removes
        // nothing.
        if (&*it == pos) {
            m_entries.erase(it);
            return;
        }
    }
}

void CNotifyEntryList::RemoveNick(const std::string& nick)
{
    // An unknown nick gives null, which RemoveAtPos ignores.
    RemoveAtPos(FindNick(nick));
}

void CNotifyEntryList::CopyFrom(const CNotifyEntryList& other)
{
    // Copying a list onto itself must not clear it, yet the online flags end up at 0 just as after
    // a real copy.
    if (&other == this) {
        for (CNotifyEntry& e : m_entries)
            e.ClearOnline();
        return;
    }
    m_entries.clear();
    for (const CNotifyEntry& e : other.m_entries)
        m_entries.push_back(CNotifyEntry::CreateCopy(e));
}

void CNotifyEntryList::LoadFromRegistry(CRegistryKey& key)
{
    m_entries.clear();
    int count = 0;
    // If the key is not open the count is 0, and the list ends up empty.
    key.QueryInt("nNotifyNickCount", count, 0);
    // As many as the count says, missing values read as empty; a damaged count is cut.
    count = key.BoundedCount(count);
    for (int i = 0; i < count; ++i) {
        m_entries.emplace_back();
        m_entries.back().ReadFromRegistry(key, i);
    }
}

void CNotifyEntryList::SaveToRegistry(CRegistryKey& key) const
{
    // Values of entries beyond this count are not deleted; the count keeps a later load from
    // reaching them.
    key.SetDword("nNotifyNickCount", static_cast<DWORD>(m_entries.size()));
    int i = 0;
    for (const CNotifyEntry& e : m_entries)
        e.WriteToRegistry(key, i++);
}

CNotifyEntry* CNotifyList::Add(const std::string& nick, int execWhois, const std::string& waveFile)
{
    return m_entries.AddEntry(nick, execWhois, waveFile);
}

void CNotifyList::GetNickLines(std::string& text) const
{
    text.clear();
    for (const CNotifyEntry& e : m_entries) {
        text += e.m_strNotifyNick;
        text += "\r\n";
    }
    // This takes off the last line end, and with it blanks at the end of the last nick and the
    // lines of empty nicks at the end.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
}

void CNotifyList::ResetOnlineState()
{
    for (CNotifyEntry& e : m_entries)
        e.ClearOnline();
}

void CNotifyList::CopyAll(const CNotifyList& other)
{
    bUseNotify = other.bUseNotify;
    nFrequency = other.nFrequency;
    m_entries.CopyFrom(other.m_entries);
}

void CNotifyList::LoadFromRegistry(const std::string& keyName)
{
    CRegistryKey key(HKEY_CURRENT_USER, SettingGroupPath(keyName, "NOTIFY"), KEY_READ);
    key.QueryInt("bUseNotify", bUseNotify, 0);
    // The fallback also applies when the whole group is missing, so a load then replaces the 30000
    // of a new object with 60000.
    key.QueryInt("nFrequency", nFrequency, 60000);
    m_entries.LoadFromRegistry(key);
}

void CNotifyList::SaveToRegistry(const std::string& keyName) const
{
    // KEY_WRITE includes KEY_SET_VALUE, which makes CRegistryKey create the group if it does not
    // exist.
    CRegistryKey key(HKEY_CURRENT_USER, SettingGroupPath(keyName, "NOTIFY"), KEY_WRITE);
    key.SetDword("bUseNotify", static_cast<DWORD>(bUseNotify));
    key.SetDword("nFrequency", static_cast<DWORD>(nFrequency));
    m_entries.SaveToRegistry(key);
}
