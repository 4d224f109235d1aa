// One line the client shows in a text window. Built on the stack by its producer, handed to the
// views with VH_ADD_LINE and gone when the broadcast returns: no view keeps it.
#pragma once

#include <string>

class CChannel;

// What a line reports. Message kinds (0, 1, 16) show a header before the body; every other
// kind, and any number outside the list, is an event line (body only).
enum DisplayLineKind : int {
    DL_PRIVMSG = 0,
    DL_ACTION = 1,   // "* nick action", body in italics
    DL_PLAIN = 2,    // console messages, numeric replies, the first line of a new window
    DL_JOIN = 3,
    DL_PART = 4,
    DL_NICK = 5,
    DL_QUIT = 6,
    DL_TOPIC = 7,
    DL_NAMES = 8,
    DL_MODE = 9,
    DL_KICK = 10,
    DL_INVITE = 11,
    DL_ISON = 12,
    DL_NOTIFY = 13,
    DL_ICON = 14,    // a channel's icon changed (addressed by name)
    DL_OPENED = 15,  // a window was opened
    DL_NOTICE = 16,
};

enum DisplayLineEmphasis : int {
    DL_ORDINARY = 0,
    DL_BOLD = 1,      // keyword hit, caught URL, invitation
    DL_HIDEABLE = 2,  // joins, parts, nick changes and quits, hidden by IsDisplayJoin
};

inline constexpr bool IsMessageKind(int kind) { return kind == DL_PRIVMSG || kind == DL_ACTION || kind == DL_NOTICE; }

class CDisplayLine
{
public:
    // Addressed to a window.
    CDisplayLine(CChannel* pChannel, int nKind, const std::string& text, int nEmphasis);
    // Addressed by name; the router finds the window.
    static CDisplayLine CDisplayLineByTarget(const std::string& target, int nKind, const std::string& text,
                                             int nEmphasis);
    virtual ~CDisplayLine() = default;

    // The window's name once the line has one, else the name it was addressed to.
    std::string GetTargetName() const;
    void SetChannel(CChannel* pChannel) { m_pChannel = pChannel; }

    int GetKind() const { return m_nKind; }
    const std::string& GetText() const { return m_strText; }
    CChannel* GetChannel() const { return m_pChannel; }
    int GetEmphasis() const { return m_nEmphasis; }

    // Message lines: the header in full (with the channel name where the producer puts one)
    // and without the channel name, for HideChannelName.
    std::string m_strHeader;
    std::string m_strShortHeader;

private:
    int m_nKind;
    std::string m_strTarget;
    std::string m_strText;
    CChannel* m_pChannel; // not owned
    int m_nEmphasis;
};
