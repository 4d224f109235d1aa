// Handlers of the server's numeric replies. They reach the connection only through
// CNumericHost, which CIrcSession implements; tests give them a recording host.
#pragma once

#include <memory>
#include <string>

#include "irc/ircevent.h"
#include "irc/wirebytes.h"
#include "platform/wintypes.h"

// What a numeric handler needs of its connection.
class CNumericHost
{
public:
    virtual ~CNumericHost() = default;

    // Posts a console line (IRCEV_TEXT); the text ends in CR LF.
    virtual void PostText(const std::string& text) = 0;
    // Posts IRCEV_REPLY_TEXT with a CIrcReplyTextEvent for the window named channel (converted).
    virtual void PostReplyText(const std::string& channel, const std::string& rawChannel, const std::string& text) = 0;
    // Posts WM_IRC_EVENT with code and its record (null for the codes that carry none).
    virtual void PostEvent(WPARAM code, std::unique_ptr<CIrcEvent> record) = 0;
    // Posts IRCEV_LIST_ITEM with its row.
    virtual void PostListItem(std::unique_ptr<CIrcStringArray> row) = 0;
    // Whether the connection has a frame to post to.
    virtual bool HasOwner() const = 0;
    // ISO-2022-JP to Shift-JIS, unless the setting's SJIS switch is on or there is no setting.
    virtual std::string ConvertReceived(const std::string& text) = 0;
    // A network channel name becomes the name shown to the user (the setting's channel aliases).
    virtual void AliasToDisplay(std::string& channel) = 0;
    // Queues "whowas nick[ count[ server]]" for the nick as the server sent it; count < 0 leaves it out.
    virtual void Whowas(const CWireBytes& nick, int count, const std::string& server) = 0;
    // The nick the server registered (reply 001).
    virtual void SetOwnNick(const std::string& nick) = 0;
    // The away flag: 1 after 306, 0 after 305.
    virtual void SetAway(int away) = 0;
    // The user-mode and channel-mode letters of reply 004.
    virtual void SetServerModes(const std::string& userModes, const std::string& channelModes) = 0;
    // The wire-form channel of the previous NAMES reply (empty after 366 and after a reset).
    virtual std::string GetLastNamesChannel() const = 0;
    // Remembers the channel of a NAMES reply; 366 empties it.
    virtual void SetLastNamesChannel(const std::string& rawChannel) = 0;
    // 1 while the header line of the current STATS answer has been printed (cleared by a reset).
    virtual int IsStatsHeaderShown() const = 0;
    // Set by the first STATS line of an answer, cleared by 219.
    virtual void SetStatsHeaderShown(int shown) = 0;
};

// Handles one numeric reply: the replies that take their parameters as received first, then
// (when they declined) params are converted in place with host.ConvertReceived and the other
// replies are tried. prefix is the converted sender prefix; params are p0, p1, ...
// Returns 0 when handled, -1 otherwise (too few parameters, or a numeric without handler); the
// caller then shows the line as not understood. The caller posts IRCEV_NUMERIC before this.
int DispatchNumeric(CNumericHost& host, int numeric, const std::string& prefix, CStringArray& params);

// The two stages alone, for a caller that converts the parameters itself.
// Whether numeric is one of the replies whose handlers take the parameters as received.
bool IsRawNumeric(int numeric);
int HandleRawNumeric(CNumericHost& host, int numeric, const std::string& prefix, const CStringArray& params);
int HandleConvertedNumeric(CNumericHost& host, int numeric, const std::string& prefix, const CStringArray& params);
