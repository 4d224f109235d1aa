// One text window of a connection: a joined channel, a private talk, a DCC chat ("=" and the
// partner's nick) or the console ("*Console*"). A window that is left stays, inactive, with its
// number until the windows are renumbered.
#pragma once

#include <string>

#include "platform/wintypes.h"

class CIrcUserTable;
class CSetting;

inline constexpr const char* kConsoleName = "*Console*";

class CChannel
{
public:
    CChannel(const std::string& name, const std::string& rawName, CSetting* pSetting, int bConsole);
    virtual ~CChannel() = default;
    CChannel(const CChannel&) = delete;
    CChannel& operator=(const CChannel&) = delete;

    const std::string& GetName() const { return m_strName; }
    const std::string& GetTopic() const { return m_strTopic; }
    void SetTopic(const std::string& topic) { m_strTopic = topic; }
    int GetMemberCount() const { return static_cast<int>(m_members.size()); }
    CStringList& GetMemberList() { return m_members; }
    const CStringList& GetMemberList() const { return m_members; }
    const std::string& GetRawNameRef() const { return m_strRawName; }
    BOOL IsConsole() const { return m_bConsole; }
    BOOL IsActive() const { return m_bActive; }
    BOOL IsNamesPending() const { return m_bNamesPending; }
    void SetNamesPending(int pending) { m_bNamesPending = pending; }
    int GetIconIndex() const { return m_nIcon; }
    const std::string& GetIconPath() const { return m_strIconPath; }
    const std::string& GetColumnText() const { return m_strColumnText; }
    const std::string& GetStoredDisplayName() const { return m_strStoredDisplayName; }
    int GetNumber() const { return m_nNumber; }

    // The setting is kept only when one is given.
    void Activate(int bActive, CSetting* pSetting);

    // Under the IRC case mapping; the raw name byte by byte.
    bool IsName(const std::string& text) const;
    bool IsRawName(const std::string& text) const;
    bool IsChannelName() const;
    bool HasModes() const; // a strict channel name: only those carry modes
    bool IsDccChat() const;

    // Through the window's setting's aliases now (the name itself without a setting).
    std::string GetDisplayName() const;
    // "%2d-%s" for windows 0 to 19, three blanks before the name for the others.
    std::string GetMenuLabel() const;
    // The mode letters, then "l" with a limit and "k" with a key.
    std::string GetModeString() const;

    bool SetIconIndex(int index);    // true when it changed
    bool SetIconPath(const std::string& path); // false when equal ignoring case
    bool SetColumnText(const std::string& text);

    // Members: nicks in arrival order, an operator as "@" and the nick. Membership ignores the
    // "@" and compares under the IRC case mapping; adding compares the exact text.
    void AddMembers(const std::string& names, CIrcUserTable* pUsers, int bReset);
    void AddMember(const std::string& text);
    // The member's entry, or the list's end.
    CStringList::iterator FindMember(const std::string& nick);
    CStringList::const_iterator FindMember(const std::string& nick) const;
    bool RemoveMember(const std::string& nick);
    bool HasMember(const std::string& nick) const;
    bool IsOperator(const std::string& nick) const;
    void RenameMember(const std::string& oldNick, const std::string& newNick);
    // A changed entry moves to the end of the list.
    void SetOperator(const std::string& nick, int bOn);

    // Left or closed: no members, topic, key or limit, modes "+"; number, name and icon stay.
    void Deactivate(CIrcUserTable* pUsers);

    std::string m_strModes;   // after the leading "+", in the order the letters were set
    std::string m_strLimit;   // as received; empty for none
    std::string m_strKey;
    int m_nNumber = 0;
    std::string m_strName;
    int m_bNamesPending = 0;  // from an own join until its first NAMES reply was handled
    int m_bActive = 1;
    std::string m_strTopic;
    CStringList m_members;
    std::string m_strRawName; // as the server sent it; empty for windows opened here
    int m_bConsole;
    std::string m_strStoredDisplayName; // names the window's log folder
    CSetting* m_pSetting;     // of the frame at construction or last activation
    int m_nIcon;
    std::string m_strIconPath = "-"; // "-": the default icon
    std::string m_strColumnText;
};
