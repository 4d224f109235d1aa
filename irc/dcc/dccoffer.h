// DCC negotiation over the IRC connection: the offers this client sends, the DCC requests it
// receives and the list of the connection's DCC sessions. The connection (CIrcSession) owns one
// CDccList and serves it through the narrow CDccHost interface below.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "platform/wintypes.h"

class CDccDialogHost;
class CDccWnd;
class CIrcEvent;
struct HWND__;

// The DCC options of the connection's setting, as a snapshot.
struct CDccOptions
{
    std::string strSettingName;
    std::string strDccFolder;  // DCCReceiveDir (Shift-JIS); empty: the per-user default folder
    BOOL bIgnoreSend = FALSE;  // IgnoreCTCPDCCSEND
    BOOL bIgnoreChat = FALSE;  // IgnoreCTCPDCCCHAT
    BOOL bAutoIgnore = FALSE;  // UseDCCAutoIgnore
    BOOL bUseNat = FALSE;      // bUseNat
    DWORD dwNatAddress = 0;    // NatIP, host byte order
    int nNatPort = 0;          // NatPort
    BOOL bUseResume = FALSE;   // UseDCCRESUME of the setting list
    // The setting's SOCKS proxy, for the sessions' own sockets (connect and BIND).
    BOOL bUseSocks = FALSE;
    int nSocksVersion = 4; // 4 or 5
    std::string strSocksServer;
    std::string strSocksPort;
};

// What the DCC side needs of its IRC connection. CIrcSession implements it.
class CDccHost
{
public:
    virtual ~CDccHost() = default;
    // Sends body framed by 0x01 as a PRIVMSG text to the nick; TRUE when it was sent.
    virtual BOOL SendDccCtcp(const std::string& nick, const std::string& body) = 0;
    // A console line (text ends in CR LF), posted as code 3.
    virtual void PostDccText(const std::string& text) = 0;
    // The frame that receives WM_IRC_EVENT records (null without one); records posted to it
    // belong to the receiver.
    virtual HWND__* GetDccEventWindow() = 0;
    // FALSE when the connection has no setting; the options then keep their defaults.
    virtual BOOL GetDccOptions(CDccOptions& options) = 0;
    // The automatic ignore: turns IgnoreCTCPDCCSEND and IgnoreCTCPDCCCHAT on in the setting.
    virtual void SetDccIgnore() = 0;
    // The IRC connection's local IPv4 address, host byte order (0 when not connected).
    virtual DWORD GetDccLocalAddress() = 0;
    virtual std::string GetDccOwnNick() = 0;
};

// The DCC sessions of one connection, in the order they were added, and their negotiation.
class CDccList
{
public:
    explicit CDccList(CDccHost* pHost);
    ~CDccList(); // ends every session (EndAll)
    CDccList(const CDccList&) = delete;
    CDccList& operator=(const CDccList&) = delete;

    CDccHost* GetHost() const { return m_pHost; }
    // The dialogs of the sessions made from now on; null: none appear.
    void SetDialogHost(CDccDialogHost* pDialogs) { m_pDialogs = pDialogs; }
    CDccDialogHost* GetDialogHost() const { return m_pDialogs; }

    // A received CTCP DCC request: the arguments are the text after "DCC".
    void OnDccRequest(const std::string& nick, const std::string& target, const std::string& args,
                      const std::string& address);

    // Offers. An address of 0 is replaced by the connection's local address. TRUE when sent.
    BOOL OfferDccSend(const std::string& nick, const std::string& fileName, int nPort, std::uint64_t size,
                      DWORD dwAddress);
    BOOL OfferDccChat(const std::string& nick, int nPort, DWORD dwAddress);
    BOOL SendDccResume(const std::string& fileName, const std::string& nick, int nPort, std::uint64_t position);
    BOOL SendDccAccept(const std::string& nick, const std::string& fileName, const std::string& port,
                       const std::string& position);
    // Phase 0 remembers the nick and posts the offer event; any other phase sends the offer.
    void OfferIPhone(const std::string& nick, int nPhase);
    void OfferNetMeeting(const std::string& nick, int nPhase);

    // Sessions.
    CDccWnd* StartDccSend(const std::string& nick, const std::string& filePath);
    CDccWnd* FindDccByName(const std::string& name) const; // =nick -> its chat
    CDccWnd* FindDccByAddress(int nPort, int nRole) const;
    void DeleteDcc(CDccWnd* pDcc);           // removes and deletes (deferred when inside its handler)
    void RemoveDccChat(const std::string& nick); // removes without deleting
    void Forget(CDccWnd* pDcc);                  // removes this one without deleting
    void EndAll();

    // DCC chats by window name (=nick), for Join, Part and PrivMsg of the connection.
    void StartDccChat(const std::string& name);
    BOOL NewDccChat(const std::string& nick);
    void SendDccChatMessage(const std::string& name, const std::string& text);
    void CloseDcc(const std::string& name);
    void SetDccChatOptions(const std::string& name, BOOL bLfOnly, BOOL bRawReceive, BOOL bRawSend);

    // Used by the chat sessions: a received line, and the end of a chat (part event).
    void PostDccChatMessage(const std::string& nick, const std::string& text);
    void PostDccChatClosed(const std::string& nick);
    void PostDccChatJoin(const std::string& nick);

    const std::list<CDccWnd*>& GetSessions() const { return m_list; }
    void Append(CDccWnd* pDcc) { m_list.push_back(pDcc); }

private:
    void PostEvent(UINT code, CIrcEvent* pRecord); // the record is deleted when it cannot go
    void PostText(const std::string& text);
    void OfferCall(const std::string& nick, int nPhase, std::string& partner, UINT nOfferEvent, const char* pszOffer,
                   UINT nSentText);

    CDccHost* m_pHost;
    CDccDialogHost* m_pDialogs = nullptr;
    std::list<CDccWnd*> m_list;
    std::string m_strPhonePartner;
    std::string m_strNetMeetingPartner;
};

// The options of a connection setting and of the setting list's resume switch.
class CSetting;
void GetDccOptionsOf(const CSetting& setting, int useDccResume, CDccOptions& options);

// The per-user folder that receives files when the setting names none (created on demand).
std::string GetDefaultDccFolder();
