// The numbered windows of one connection, kept in ascending order of their numbers; the list
// owns them. Member changes made through the list are mirrored into the user table.
#pragma once

#include <string>
#include <vector>

#include "document/channel.h"

class CIrcUserTable;
class CSetting;

// CChannelList::Find flags.
inline constexpr int FIND_NAME_MUST_MATCH = 1; // no candidate found by its raw name alone
inline constexpr int FIND_ACTIVE_ONLY = 2;

class CChannelList
{
public:
    CChannelList() = default;
    virtual ~CChannelList();
    CChannelList(const CChannelList&) = delete;
    CChannelList& operator=(const CChannelList&) = delete;

    // Set once; later calls are ignored.
    void SetUserTable(CIrcUserTable* pUsers);
    CIrcUserTable* GetUserTable() const { return m_pUsers; }

    CChannel* CreateChannel(const std::string& name, const std::string& rawName, CSetting* pSetting, int bConsole);
    // Made on first use.
    CChannel* GetConsole();
    CChannel* PeekConsole() const { return m_pConsole; }

    // With a raw name only windows of that raw name count: one whose name matches too at once,
    // else (unless FIND_NAME_MUST_MATCH) the last one found.
    CChannel* Find(const std::string& name, const std::string& rawName = std::string(), int nFlags = 0) const;
    CChannel* FindByNumber(int n) const; // 0 to 19 only, active or not
    CChannel* GetActiveByNumber(int n) const;
    CChannel* GetActiveAt(int i) const;
    int CountActiveChannels() const;
    bool IsOperatorIn(const std::string& channel, const std::string& nick) const;
    bool Contains(const CChannel* pChannel) const;

    void AddMember(CChannel* pChannel, const std::string& nick);
    void RemoveMember(CChannel* pChannel, const std::string& nick);
    // Deactivates the window; true when it was active. The setting, when given, remembers an
    // active window's modes and key. Never the console.
    bool RemoveChannel(CChannel* pChannel, CSetting* pSetting);

    // The next (previous) active window after (before) the named one, wrapping; false when
    // the name is unknown or no other window is active.
    bool GetNextChannelName(std::string& name) const;
    bool GetPrevChannelName(std::string& name) const;

    // A registered slot that is free, else the lowest number that is neither used nor a
    // registered slot; no upper bound.
    int AllocateNumber(const std::string& name, const CSetting* pSetting) const;
    bool IsNumberUsed(int n) const;
    // Takes ownership.
    void InsertByNumber(CChannel* pChannel);
    // Hands every window over to the caller and empties the list (the console pointer stays).
    std::vector<CChannel*> TakeAll();

    bool SetChannelIconIndex(const std::string& name, int index);
    bool SetChannelIconPath(const std::string& name, const std::string& path);
    std::string GetChannelColumnText(const std::string& name) const;
    bool SetChannelColumnText(const std::string& name, const std::string& text);

    int GetCount() const { return static_cast<int>(m_list.size()); }
    CChannel* GetAt(int i) const { return i >= 0 && i < GetCount() ? m_list[i] : nullptr; }
    // Read-only walk; hold no iterator across a call that may send hints.
    std::vector<CChannel*>::const_iterator begin() const { return m_list.begin(); }
    std::vector<CChannel*>::const_iterator end() const { return m_list.end(); }

private:
    bool StepChannelName(std::string& name, int direction) const;

    std::vector<CChannel*> m_list;
    CChannel* m_pConsole = nullptr;
    CIrcUserTable* m_pUsers = nullptr;
};
