// The connection of one frame to one IRC server: registration, the paced send queue,
// keep-alive, cutting received bytes into lines, parsing and dispatching them, the server
// commands, CTCP, and the DCC sessions of the connection.
//
// The wire rule of every sender, SendLine included: a std::string argument is Shift-JIS text
// and the session encodes it for the wire (ISO-2022-JP unless the setting's SJIS switch is on,
// as it is without a setting); a CWireBytes argument is already in wire form, a name as the
// server sent it, and goes out byte for byte. A caller never encodes for the session.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "irc/dcc/dccoffer.h"
#include "irc/ircevent.h"
#include "irc/ircnumerics.h"
#include "irc/ircparse.h"
#include "irc/wirebytes.h"
#include "platform/msgtarget.h"
#include "platform/wintypes.h"

class CAsyncTcpSocket;
class CSetting;
class CSettingList;

inline constexpr UINT_PTR TIMER_KEEPALIVE = 1;
inline constexpr UINT_PTR TIMER_FLOOD = 2;
inline constexpr UINT kKeepAliveMs = 60000;
inline constexpr UINT kFloodPaceMs = 2000;

// The longest received line kept; the rest up to its LF is dropped.
inline constexpr std::size_t kMaxReceivedLine = 8192;
// The longest peer text a CTCP reply echoes.
inline constexpr std::size_t kMaxCtcpEcho = 400;
// Lines waiting in the paced queue from which CTCP requests are no longer answered.
inline constexpr int kCtcpRefuseQueuedLines = 9;
// The most bytes the send queue holds; a line that would pass it is dropped. Under flood
// protection a server (or a paste) can queue lines faster than one per 2000 ms leaves.
inline constexpr std::size_t kMaxSendQueue = 64 * 1024;
// How long GetLocalHostName waits for the reverse look-up.
inline constexpr int kHostLookUpWaitMs = 3000;

class CIrcSession : public CMessageTarget, public CDccHost, public CNumericHost
{
public:
    // pOwner: the frame (or any message target standing for it) that receives the events.
    explicit CIrcSession(CMessageTarget* pOwner, UINT nNotifyMsg = WM_IRC_EVENT);
    ~CIrcSession() override;
    CIrcSession(const CIrcSession&) = delete;
    CIrcSession& operator=(const CIrcSession&) = delete;

    // Milliseconds since the epoch, for the flood pacing and the CTCP times; the system clock
    // unless a test sets one.
    void SetClock(std::function<std::uint64_t()> nowMs) { m_clock = std::move(nowMs); }
    std::uint64_t NowMs() const;
    // The reverse look-up of GetLocalHostName (address in host byte order; false when there is
    // no name) and how long it is waited for; getnameinfo and kHostLookUpWaitMs unless a test
    // sets others. The look-up runs on a thread of its own and may outlive the wait.
    using CHostNameResolver = std::function<bool(DWORD address, std::string& name)>;
    void SetHostNameResolver(CHostNameResolver resolver, int waitMs = kHostLookUpWaitMs);

    // The connection setting is not copied: it is asked for each time it is needed.
    void SetSettingsSource(std::function<CSetting*()> source) { m_settingsSource = std::move(source); }
    void SetSettings(CSetting* pSetting);
    CSetting* GetSettings() const;
    // The list's program-wide switches (DCC resume) are read from it.
    void SetSettingList(const CSettingList* pList) { m_pSettingList = pList; }

    // 0 under way (outcome as code 17 or 21), 1 no window, 2 socket failure, 431 no nick.
    int Connect(const std::string& host, int port, const std::string& nick, const std::string& userName,
                const std::string& fullName, const std::string& password);
    void Disconnect();
    // Queues a whole line (ending in CR LF) or a piece of one.
    void SendLine(const std::string& text);
    void SendLine(const CWireBytes& line);
    void FlushSendQueue();
    void Reset();

    void GetLocalAddressText(std::string& text) const;
    void GetLocalHostName(std::string& text) const;
    std::string ConvertReceived(const std::string& text) override { return ConvertWire(text); }
    std::string ConvertWire(std::string_view text) const;
    // The text as the senders put it on the wire.
    CWireBytes EncodeWire(const std::string& text) const { return CWireBytes(WireOf(text)); }
    void AliasToDisplay(std::string& channel) override;
    void DisplayToAlias(std::string& channel) const;
    void PostText(const std::string& text) override;
    void PostReplyText(const std::string& channel, const std::string& rawChannel, const std::string& text) override;

    void StartIdleTimer();
    void StopIdleTimer();
    void StopFloodTimer();

    // Bytes from the server, in any cut; and one line without its CR LF.
    void OnReceive(const char* data, std::size_t length);
    void ParseLine(const char* line, std::size_t length);

    // State.
    BOOL IsRegistered() const { return m_bRegistered; }
    BOOL IsConnected() const { return m_pSocket != nullptr; }
    BOOL IsQuitting() const { return m_bQuitting; }
    void SetQuitting(BOOL b) { m_bQuitting = b; }
    BOOL IsAway() const { return m_bAway; }
    void SetAway(int away) override { m_bAway = away ? TRUE : FALSE; }
    const std::string& GetHost() const { return m_strHost; }
    const std::string& GetOwnNick() const { return m_strOwnNick; }
    void SetOwnNick(const std::string& nick) override { m_strOwnNick = nick; }
    const char* GetNick() const { return m_szNick; }
    const std::string& GetUserName() const { return m_strUserName; }
    const std::string& GetFullName() const { return m_strFullName; }
    DWORD GetLocalAddress() const { return m_dwLocalAddress; }
    const std::string& GetSendQueue() const { return m_strSendQueue; }
    int CountQueuedLines() const;
    // Whether line (without its CR LF, cut as SendLine cuts it) waits in the send queue, whole.
    bool IsLineQueued(std::string_view line) const;
    // Whether a line of that many bytes (without its CR LF) still fits into the send queue.
    bool HasRoomFor(std::size_t lineBytes) const;
    CMessageTarget* GetOwner() const;
    const std::string& GetServerUserModes() const { return m_strServerUserModes; }
    const std::string& GetServerChannelModes() const { return m_strServerChannelModes; }

    // CNumericHost
    bool HasOwner() const override { return GetOwner() != nullptr; }
    void SetServerModes(const std::string& userModes, const std::string& channelModes) override
    {
        m_strServerUserModes = userModes;
        m_strServerChannelModes = channelModes;
    }
    std::string GetLastNamesChannel() const override { return m_strLastNamesChannel; }
    void SetLastNamesChannel(const std::string& rawChannel) override { m_strLastNamesChannel = rawChannel; }
    int IsStatsHeaderShown() const override { return m_bStatsHeaderShown; }
    void SetStatsHeaderShown(int shown) override { m_bStatsHeaderShown = shown; }

    // Server commands (the wire rule is at the top of this file).
    void Join(const std::string& channel, const std::string& key);
    void Nick(const std::string& nick);
    void Quit(const std::string& message);
    int PrivMsg(const std::string& target, const std::string& text);
    int Notice(const std::string& target, const std::string& text);
    // A notice that posts no echo of itself.
    bool NoticeWithoutEcho(const std::string& target, const std::string& text);
    void Part(const std::string& channel, const std::string& comment);
    void Part(const CWireBytes& channel, const std::string& comment);
    // An empty topic clears it; AskTopic only asks for it.
    void Topic(const std::string& channel, const std::string& topic);
    void Topic(const CWireBytes& channel, const std::string& topic);
    void AskTopic(const std::string& channel);
    void Names(const std::string& channels);
    void Names(const CWireBytes& channels);
    void List(const std::string& mask, const std::string& server);
    void Invite(const std::string& nick, const std::string& channel);
    void Kick(const std::string& channel, const std::string& nick, const std::string& comment);
    void Mode(const std::string& target, const std::string& modeText);
    void Mode(const CWireBytes& target, const std::string& modeText);
    void Who(const std::string* mask, BOOL bOperatorsOnly);
    void Whois(const std::string* nick, const std::string* server);
    // count < 0 leaves the count out; an empty server is none.
    void Whowas(const std::string& nick, int count, const std::string& server);
    void Whowas(const CWireBytes& nick, int count, const std::string& server) override;
    void Away(const std::string* text);
    void Ison(const std::string& nicks);

    // DCC chat sessions report their lines and their end here.
    void PostDccChatMessage(const std::string& nick, const std::string& text);
    void PostDccChatClosed(const std::string& nick);

    // CTCP.
    void OnCtcpRequest(const std::string& nick, const std::string& target, const std::string& text,
                       const std::string& address);
    void OnCtcpReply(const std::string& nick, const std::string& target, const std::string& text,
                     const std::string& address);
    void ReplyCtcpVersion(const std::string& nick, const std::string& target);
    void ReplyCtcpPing(const std::string& nick, const std::string& target, const std::string& args);
    void ReplyCtcpTime(const std::string& nick, const std::string& target);
    void ReplyCtcpClientInfo(const std::string& nick, const std::string& target);
    void ReplyCtcpUserInfo(const std::string& nick, const std::string& target);
    int SendCtcpReply(const std::string& nick, const std::string& reply);

    // DCC: the sessions of this connection and their negotiation.
    CDccList& GetDccList() { return *m_pDcc; }
    // The dialogs of the DCC sessions, installed by the owner of the connection (null: none).
    void SetDccDialogHost(CDccDialogHost* pDialogs) { m_pDcc->SetDialogHost(pDialogs); }
    void OnDccRequest(const std::string& nick, const std::string& target, const std::string& args,
                      const std::string& address);
    CDccWnd* StartDccSend(const std::string& nick, const std::string& filePath);
    CDccWnd* FindDccByName(const std::string& name) const;
    void StartDccChat(const std::string& name);
    void SendDccChatMessage(const std::string& name, const std::string& text);
    void CloseDcc(const std::string& name);
    void SetDccChatOptions(const std::string& name, BOOL bLfOnly, BOOL bRawReceive, BOOL bRawSend);
    void OfferIPhone(const std::string& nick, int nPhase);
    void OfferNetMeeting(const std::string& nick, int nPhase);

    // CDccHost
    BOOL SendDccCtcp(const std::string& nick, const std::string& body) override;
    void PostDccText(const std::string& text) override;
    HWND__* GetDccEventWindow() override;
    BOOL GetDccOptions(CDccOptions& options) override;
    void SetDccIgnore() override;
    DWORD GetDccLocalAddress() override;
    std::string GetDccOwnNick() override;

    // Posts one event to the frame with its record (null for none); a record that cannot go is freed.
    void PostEvent(WPARAM code, std::unique_ptr<CIrcEvent> record) override;
    void PostListItem(std::unique_ptr<CIrcStringArray> row) override;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnSocketNotify(WPARAM code, LPARAM lParam);
    void OnTimer(UINT_PTR id);
    void OnLinkUp();

private:
    // One received line as its handler gets it: the prefix decoded, the parameters as received.
    struct CReceivedLine
    {
        const std::string& prefix;
        const CStringArray& params;
        std::string_view paramText; // everything after the command
    };
    // Received commands: 0 handled, -1 the line is shown as not understood.
    int DispatchCommand(std::string_view command, const CReceivedLine& line);
    int DispatchNumericLine(std::string_view command, const CIrcLineParts& parts, const std::string& prefix,
                            CStringArray& params);
    int OnPing(const CReceivedLine& line);
    int OnPong(const CReceivedLine& line);
    int OnJoin(const CReceivedLine& line);
    int OnMode(const CReceivedLine& line);
    int OnNick(const CReceivedLine& line);
    int OnQuit(const CReceivedLine& line);
    int OnPart(const CReceivedLine& line);
    int OnTopic(const CReceivedLine& line);
    int OnInvite(const CReceivedLine& line);
    int OnKick(const CReceivedLine& line);
    int OnError(const CReceivedLine& line);
    int OnKill(const CReceivedLine& line);
    int OnPrivMsg(const CReceivedLine& line);
    int OnNotice(const CReceivedLine& line);

    // ISO-2022-JP to Shift-JIS whatever the setting says.
    static std::string DecodeWire(std::string_view text);
    std::string WireOf(const std::string& text) const;
    void QueueLine(const std::string& text, bool encode);
    void DropSocket();
    bool FloodProtectionOn() const;
    bool ConvertsWire() const; // a setting with its SJIS switch off
    void ShowUnparsed(std::string_view line);
    bool SenderIgnored(const std::string& nick, const std::string& address) const;
    void PostCtcpLine(const std::string& target, const std::string& line);
    std::string DisplayTarget(const std::string& target);

    BOOL m_bRegistered = FALSE;
    BOOL m_bQuitting = FALSE;
    BOOL m_bAway = FALSE;
    std::string m_strHost;
    std::string m_strOwnNick;
    HWND m_hOwner = nullptr;
    UINT m_nNotifyMsg;
    std::unique_ptr<CDccList> m_pDcc;
    CAsyncTcpSocket* m_pSocket = nullptr;
    UINT_PTR m_nKeepAliveTimer = 0;
    DWORD m_dwLocalAddress = 0;
    std::uint64_t m_nLastSend = 0; // ms since the epoch
    char m_szNick[25] = {};
    std::string m_strUserName;
    std::string m_strFullName;
    std::string m_strPassword;
    std::string m_receiveBuffer;
    bool m_bDroppingLine = false; // the rest of an over-long line is being dropped
    std::string m_strSendQueue;
    bool m_bDroppingSend = false;   // the rest of a line refused by the full queue is being dropped
    bool m_bQueueFullShown = false; // the console was told; again only after the queue drained
    std::string m_strLastNamesChannel;
    UINT_PTR m_nFloodTimer = 0;
    BOOL m_bStatsHeaderShown = FALSE;
    std::string m_strServerUserModes;
    std::string m_strServerChannelModes;
    std::function<CSetting*()> m_settingsSource;
    std::function<std::uint64_t()> m_clock;
    CHostNameResolver m_resolver;
    int m_nHostLookUpWaitMs = kHostLookUpWaitMs;
    const CSettingList* m_pSettingList = nullptr;
    int m_nParseDepth = 0;
    CIrcLineParts m_lineParts;
    std::string m_prefix;
    CStringArray m_params;
};
