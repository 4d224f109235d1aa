/*
 * Handles the DCC requests that arrive as text, sends our own, and keeps the list of running
 * sessions. A received request passes the ignore options and the flood check, is split at blanks,
 * and then makes a session, reaches an existing one or opens a call dialog. Sessions are found
 * again by port and role or by chat name, and results go to the host's event window as posted
 * events or as text lines. Most paths need the host; without it the offers return FALSE or do
 * nothing.
 */
#include "irc/dcc/dccoffer.h"

#include <arpa/inet.h>
#include <vector>

#include "settings/setting.h"
#include "settings/strutil.h"
#include "irc/dcc/dccdialoghost.h"
#include "irc/dcc/dccfile.h"
#include "irc/dcc/dccwnd.h"
#include "irc/ircevent.h"
#include "platform/sjis.h"
#include "platform/userdirs.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "res/textformat.h"

namespace {

// A blank-separated piece of the request and where it begins in the text.
struct CPiece
{
    std::string text;
    std::size_t start;
    // Index just after the last character.
    std::size_t end;
};

// Several blanks in a row separate like one, and no empty piece is made: "a  b" gives a at 0 to 1
// and b at 3 to 4.
std::vector<CPiece> SplitPieces(const std::string& args)
{
    std::vector<CPiece> pieces;
    std::size_t i = 0;
    while (i < args.size()) {
        while (i < args.size() && args[i] == ' ')
            ++i;
        if (i >= args.size())
            break;
        const std::size_t start = i;
        while (i < args.size() && args[i] != ' ')
            ++i;
        pieces.push_back(CPiece{args.substr(start, i - start), start, i});
    }
    return pieces;
}

// The text of pieces first..last (blanks between them kept), without enclosing quotes.
std::string JoinPieces(const std::string& args, const std::vector<CPiece>& pieces, std::size_t first,
                       std::size_t last, bool unquote)
{
    // Cut from the original text, not glued from the pieces, so that two blanks in a file name
    // stay two. The caller makes sure that first and last are valid indexes.
    std::string text = args.substr(pieces[first].start, pieces[last].end - pieces[first].start);
    if (unquote && text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return text;
}

// A decimal number of digits only, at most max.
bool ParseNumber(const std::string& text, std::uint64_t max, std::uint64_t& value)
{
    // The largest 64-bit value has 20 digits, so a longer text is refused even if it begins with
    // zeros.
    if (text.empty() || text.size() > 20)
        return false;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
        // Tests for overflow before multiplying. With v at 1844674407370955161 a final 5 still
        // fits and gives the maximum; for a 6 the limit is 1844674407370955160, and the number is
        // refused.
        if (v > (UINT64_MAX - d) / 10)
            return false;
        v = v * 10 + d;
    }
    if (v > max)
        return false;
    // Written on success only; after a failure the caller's value is unchanged.
    value = v;
    return true;
}

bool IsNoCase(const std::string& a, const char* b)
{
    return MbCompareNoCase(a, b) == 0;
}

} // namespace

CDccList::CDccList(CDccHost* pHost) : m_pHost(pHost) {}

CDccList::~CDccList()
{
    EndAll();
}

void CDccList::EndAll()
{
    // Works on a copy with the member already emptied, so a session that calls Forget while it
    // ends can't upset the loop.
    const std::list<CDccWnd*> sessions = m_list;
    m_list.clear();
    for (CDccWnd* p : sessions)
        p->End();
}

void CDccList::PostEvent(UINT code, CIrcEvent* pRecord)
{
    // Owns the record from here on, so it is freed when there is no window to post to. A null
    // record is allowed: OfferCall posts its event without one.
    std::unique_ptr<CIrcEvent> record(pRecord);
    HWND hWnd = m_pHost ? m_pHost->GetDccEventWindow() : nullptr;
    if (hWnd)
        ::PostMessage(hWnd, WM_IRC_EVENT, code, std::move(record));
}

void CDccList::PostText(const std::string& text)
{
    if (m_pHost)
        m_pHost->PostDccText(text);
}

// ---------------------------------------------------------------------------------------------
// Received requests

void CDccList::OnDccRequest(const std::string& nick, const std::string& target, const std::string& args,
                            const std::string& address)
{
    const std::vector<CPiece> pieces = SplitPieces(args);
    if (pieces.empty() || !m_pHost)
        return;
    const std::string& type = pieces[0].text;
    CDccOptions options;
    // The result matters only to the flood check below; the two ignore flags are looked at either
    // way.
    const BOOL bSetting = m_pHost->GetDccOptions(options);

    if (IsNoCase(type, "SEND") && options.bIgnoreSend) {
        PostText(FormatText("DCC SEND from %s is ignored\r\n", {nick}));
        return;
    }
    if ((IsNoCase(type, "CHAT") || IsNoCase(type, "IPHONE") || IsNoCase(type, "NETMEETING")) && options.bIgnoreChat) {
        PostText(FormatText("DCC %s from %s is ignored\r\n", {type, nick}));
        return;
    }
    if (bSetting && options.bAutoIgnore) {
        int pending = 0;
        for (const CDccWnd* p : m_list)
            pending += p->IsPending() ? 1 : 0;
        // Without a dialog host no call dialog can be open, so the count is 0.
        const int phoneCalls = m_pDialogs ? m_pDialogs->GetCallDialogCount(DCCCALL_IPHONE) : 0;
        const int meetingCalls = m_pDialogs ? m_pDialogs->GetCallDialogCount(DCCCALL_NETMEETING) : 0;
        // Comes before the types are told apart, so while 10 sessions are pending a RESUME or
        // ACCEPT is dropped too, and not just a new offer. The host is told to ignore DCC, and the
        // request ends here.
        if (pending >= 10 || phoneCalls >= 3 || meetingCalls >= 3) {
            m_pHost->SetDccIgnore();
            PostText(LoadString(IDS_DCC_FLOOD));
            return;
        }
    }

    const std::size_t n = pieces.size();
    if (IsNoCase(type, "SEND")) {
        // Read from the end, so that a quoted name with blanks stays whole.
        if (n < 5)
            return;
        // For SEND "my file.txt" followed by address, port and size there are 6 pieces: the
        // numbers are pieces 3 to 5, and the name is pieces 1 to n - 4 = 2.
        std::uint64_t addr = 0, port = 0, size = 0;
        if (!ParseNumber(pieces[n - 3].text, 0xFFFFFFFFu, addr) || !ParseNumber(pieces[n - 2].text, 65535, port) ||
            !ParseNumber(pieces[n - 1].text, UINT64_MAX, size))
            return;
        if (addr == 0 || port == 0 || size == 0)
            return;
        // A port from 1 to 1023 is refused with a message, while a malformed or zero number is
        // dropped silently.
        if (port < 1024) {
            PostText(FormatString(IDS_DCC_LOW_PORT, {"SEND", nick, std::to_string(port)}));
            return;
        }
        std::string name;
        // The quotes go first; otherwise the closing one would end up in the file name.
        if (!MakeDccFileName(JoinPieces(args, pieces, 1, n - 4, true), name)) {
            PostText(FormatString(IDS_DCC_BAD_FILE_NAME, {nick}));
            return;
        }
        auto* pDcc = new CDccWnd(name, nick, static_cast<DWORD>(addr), static_cast<int>(port), size, this,
                                 options.strSettingName, address, m_pHost->GetDccEventWindow());
        // In the list before the event is posted, so the session counts as known by the time the
        // event is handled. The event carries only the bare pointer, and the list keeps its entry.
        m_list.push_back(pDcc);
        HWND hWnd = m_pHost->GetDccEventWindow();
        if (hWnd)
            ::PostMessage(hWnd, WM_IRC_EVENT, IRCEV_DCC_OFFER, reinterpret_cast<LPARAM>(pDcc));
    } else if (IsNoCase(type, "RESUME")) {
        if (n < 4)
            return;
        std::uint64_t port = 0, position = 0;
        if (!ParseNumber(pieces[n - 2].text, 65535, port) || !ParseNumber(pieces[n - 1].text, UINT64_MAX, position))
            return;
        // The port alone picks the send; the name in the request isn't compared. The nick is
        // handed to AcceptResume, which can turn the request down.
        CDccWnd* pDcc = FindDccByAddress(static_cast<int>(port), DCCROLE_SEND);
        if (!pDcc)
            return;
        // The reply repeats the peer's own text for name, port and position, quotes included, so
        // that the peer can match it to what it sent.
        if (pDcc->AcceptResume(nick, position))
            SendDccAccept(nick, JoinPieces(args, pieces, 1, n - 3, false), pieces[n - 2].text, pieces[n - 1].text);
        else
            PostText(FormatString(IDS_DCC_RESUME_IGNORED, {nick, pieces[n - 2].text}));
    } else if (IsNoCase(type, "ACCEPT")) {
        if (n < 4)
            return;
        std::uint64_t port = 0, position = 0;
        if (!ParseNumber(pieces[n - 2].text, 65535, port) || !ParseNumber(pieces[n - 1].text, UINT64_MAX, position))
            return;
        // Of the receives on that port, the one offered by this nick.
        for (CDccWnd* p : std::list<CDccWnd*>(m_list)) {
            // Different peers can offer the same port, so the nick is compared as well. If a
            // session turns the resume down, the next match is tried. The loop runs over a copy
            // because starting a receive may change m_list.
            if (p->GetRole() == DCCROLE_RECEIVE && p->GetPort() == static_cast<int>(port) &&
                IrcCompareNoCase(p->GetSenderNick(), nick) == 0) {
                if (p->StartResumedReceive(nick, position))
                    return;
            }
        }
        // Reached when no receive matched or none took the position.
        PostText(FormatString(IDS_DCC_ACCEPT_IGNORED, {nick, pieces[n - 2].text}));
    } else if (IsNoCase(type, "CHAT")) {
        if (n < 4)
            return;
        std::uint64_t addr = 0, port = 0;
        if (!ParseNumber(pieces[n - 2].text, 0xFFFFFFFFu, addr) || !ParseNumber(pieces[n - 1].text, 65535, port))
            return;
        if (addr == 0 || port == 0)
            return;
        if (port < 1024) {
            PostText(FormatString(IDS_DCC_LOW_PORT, {"CHAT", nick, std::to_string(port)}));
            return;
        }
        // A chat with this nick already exists, so it is pointed at the new address instead of
        // getting a second session. The "=" is there because FindDccByName drops the first
        // character.
        if (CDccWnd* pChat = FindDccByName("=" + nick)) {
            pChat->RetargetChat(static_cast<DWORD>(addr), static_cast<int>(port));
            return;
        }
        auto* pChat = new CDccWnd(nick, static_cast<DWORD>(addr), static_cast<int>(port), this);
        // Listed before the dialog is shown, so the chat can be found by name from then on.
        m_list.push_back(pChat);
        pChat->ShowChatAcceptDialog();
    } else if (IsNoCase(type, "IPHONE") || IsNoCase(type, "NETMEETING")) {
        if (n < 3)
            return;
        std::uint64_t addr = 0;
        // The address is the last piece; what stands between it and the type is not looked at.
        if (!ParseNumber(pieces[n - 1].text, 0xFFFFFFFFu, addr))
            return;
        if (!m_pDialogs)
            return;
        const bool bPhone = IsNoCase(type, "IPHONE");
        // The parsed number is in host byte order, while the dialog host wants network order,
        // hence htonl.
        m_pDialogs->ShowCallDialog(bPhone ? DCCCALL_IPHONE : DCCCALL_NETMEETING, m_pHost->GetDccEventWindow(), nick,
                                   htonl(static_cast<DWORD>(addr)), WM_IRC_EVENT,
                                   bPhone ? IRCEV_IPHONE_CALL : IRCEV_NETMEETING_CALL);
    }
}

// ---------------------------------------------------------------------------------------------
// Offers

BOOL CDccList::OfferDccSend(const std::string& nick, const std::string& fileName, int nPort, std::uint64_t size,
                            DWORD dwAddress)
{
    if (!m_pHost)
        return FALSE;
    // 0 means that the caller has no address of its own to offer, and the host's local one is
    // used.
    if (dwAddress == 0)
        dwAddress = m_pHost->GetDccLocalAddress();
    std::string name = fileName;
    // The request is split at blanks on the other side, so "my file.txt" is sent as "my_file.txt"
    // and stays one piece.
    for (char& c : name) {
        if (c == ' ')
            c = '_';
    }
    return m_pHost->SendDccCtcp(nick, FormatText("DCC SEND %s %s %s %s", {name, std::to_string(dwAddress),
                                                                          std::to_string(nPort), std::to_string(size)}));
}

BOOL CDccList::OfferDccChat(const std::string& nick, int nPort, DWORD dwAddress)
{
    if (!m_pHost)
        return FALSE;
    if (dwAddress == 0)
        dwAddress = m_pHost->GetDccLocalAddress();
    // The notice below is posted only when the request could be sent.
    if (!m_pHost->SendDccCtcp(nick, FormatText("DCC CHAT chat %s %s", {std::to_string(dwAddress),
                                                                        std::to_string(static_cast<unsigned>(nPort))})))
        return FALSE;
    PostText(FormatString(IDS_DCC_CHAT_REQUEST, {nick}));
    return TRUE;
}

BOOL CDccList::SendDccResume(const std::string& fileName, const std::string& nick, int nPort, std::uint64_t position)
{
    if (!m_pHost)
        return FALSE;
    // The peer finds its send by the port: the name is a fixed one.
    return m_pHost->SendDccCtcp(nick, FormatText("DCC RESUME filename.ext %s %s",
                                                 {std::to_string(nPort), std::to_string(position)}));
}

BOOL CDccList::SendDccAccept(const std::string& nick, const std::string& fileName, const std::string& port,
                             const std::string& position)
{
    if (!m_pHost)
        return FALSE;
    return m_pHost->SendDccCtcp(nick, "DCC ACCEPT " + fileName + " " + port + " " + position);
}

void CDccList::OfferIPhone(const std::string& nick, int nPhase)
{
    OfferCall(nick, nPhase, m_strPhonePartner, IRCEV_IPHONE_OFFER, "DCC IPHONE iphone ", IDS_DCC_IPHONE_REQUEST);
}

void CDccList::OfferNetMeeting(const std::string& nick, int nPhase)
{
    OfferCall(nick, nPhase, m_strNetMeetingPartner, IRCEV_NETMEETING_OFFER, "DCC NETMEETING netmeeting ", IDS_DCC_NETMEETING_REQUEST);
}

// Works in two steps. Phase 0 notes the partner and posts the offer event; a call with another
// phase sends the request to the noted partner and doesn't look at nick. Each kind of call passes
// its own partner member, so an iPhone offer doesn't disturb a NetMeeting one, but a second phase
// 0 of the same kind replaces the partner.
void CDccList::OfferCall(const std::string& nick, int nPhase, std::string& partner, UINT nOfferEvent,
                         const char* pszOffer, UINT nSentText)
{
    if (!m_pHost)
        return;
    if (nPhase == 0) {
        partner = nick;
        PostEvent(nOfferEvent, nullptr);
        return;
    }
    CDccOptions o;
    m_pHost->GetDccOptions(o);
    // The NAT address counts only when it is switched on and not 0; otherwise the local address is
    // sent.
    const DWORD addr = (o.bUseNat && o.dwNatAddress != 0) ? o.dwNatAddress : m_pHost->GetDccLocalAddress();
    if (m_pHost->SendDccCtcp(partner, pszOffer + std::to_string(addr)))
        PostText(FormatString(nSentText, {partner}));
}

// ---------------------------------------------------------------------------------------------
// Sessions

CDccWnd* CDccList::StartDccSend(const std::string& nick, const std::string& filePath)
{
    auto* pDcc = new CDccWnd(filePath, nick, this, m_pHost ? m_pHost->GetDccEventWindow() : nullptr);
    // Listed before the dialog appears, so lookups by port already see this send.
    m_list.push_back(pDcc);
    pDcc->ShowSendDialog();
    return pDcc;
}

CDccWnd* CDccList::FindDccByName(const std::string& name) const
{
    if (name.empty())
        return nullptr;
    // Drops the first character without checking it: "=nick" looks for nick. An empty name has to
    // be caught above, since there is nothing to drop.
    const std::string nick = name.substr(1);
    for (CDccWnd* p : m_list) {
        if (p->GetRole() == DCCROLE_CHAT && IrcCompareNoCase(p->GetChatNick(), nick) == 0)
            return p;
    }
    return nullptr;
}

CDccWnd* CDccList::FindDccByAddress(int nPort, int nRole) const
{
    // Entries are added at the end, so of several matches the oldest one is returned.
    for (CDccWnd* p : m_list) {
        if (p->GetRole() == nRole && p->GetPort() == nPort)
            return p;
    }
    return nullptr;
}

void CDccList::DeleteDcc(CDccWnd* pDcc)
{
    if (!pDcc)
        return;
    // Taken out first, so that lookups made while the session ends no longer find it.
    m_list.remove(pDcc);
    pDcc->End();
}

// Only takes the entry out of the list; unlike DeleteDcc it doesn't end the session. It stops at
// the first match, as the iterator can't be used after the erase.
void CDccList::RemoveDccChat(const std::string& nick)
{
    for (auto it = m_list.begin(); it != m_list.end(); ++it) {
        if (IrcCompareNoCase((*it)->GetChatNick(), nick) == 0) {
            m_list.erase(it);
            return;
        }
    }
}

void CDccList::Forget(CDccWnd* pDcc)
{
    // For a pointer that isn't in the list this does nothing, so it may follow DeleteDcc or
    // EndAll.
    m_list.remove(pDcc);
}

void CDccList::StartDccChat(const std::string& name)
{
    CDccWnd* pChat = FindDccByName(name);
    if (!pChat) {
        // A name of one character has no nick after the prefix, so no chat is made for it.
        if (name.size() > 1)
            NewDccChat(name.substr(1));
        return;
    }
    // The state decides who opens the connection: when the peer has offered, we connect; when the
    // offer is ours, we listen. A chat already connected only has its join event posted again, and
    // in other states nothing happens.
    switch (pChat->GetChatState()) {
    case DCCCHAT_ASKING: pChat->ConnectChat(); break;
    case DCCCHAT_OFFERED: pChat->ListenChat(); break;
    case DCCCHAT_CONNECTED: PostDccChatJoin(pChat->GetChatNick()); break;
    default: break;
    }
}

BOOL CDccList::NewDccChat(const std::string& nick)
{
    auto* pChat = new CDccWnd(nick, this);
    // The session enters the list only once it listens, so after a failure it can be ended without
    // touching the list.
    if (!pChat->ListenChat()) {
        pChat->End();
        return FALSE;
    }
    m_list.push_back(pChat);
    return TRUE;
}

void CDccList::SendDccChatMessage(const std::string& name, const std::string& text)
{
    CDccWnd* pChat = FindDccByName(name);
    if (!pChat)
        return;
    if (pChat->IsConnected()) {
        pChat->SendChatLine(text);
        // Our own line is posted as a message event too, carrying the chat's name with the "=", so
        // it takes the same way to the event window as received lines.
        PostEvent(IRCEV_PRIVMSG, new CIrcMessageEvent("", "", 0, name, "", text, 0));
    } else {
        // A known chat without a connection gives an error event, while an unknown name is
        // silently ignored above.
        PostEvent(IRCEV_ERROR, new CIrcErrorEvent(CIrcErrorEvent::DccChatNotConnected, "", "", ""));
    }
}

void CDccList::CloseDcc(const std::string& name)
{
    if (CDccWnd* pChat = FindDccByName(name))
        pChat->CloseChat();
}

void CDccList::SetDccChatOptions(const std::string& name, BOOL bLfOnly, BOOL bRawReceive, BOOL bRawSend)
{
    if (CDccWnd* pChat = FindDccByName(name))
        pChat->SetChatOptions(bLfOnly, bRawReceive, bRawSend);
}

void CDccList::PostDccChatMessage(const std::string& nick, const std::string& text)
{
    PostEvent(IRCEV_PRIVMSG, new CIrcMessageEvent("=" + nick, "", 0, "", "", text, 0));
}

void CDccList::PostDccChatClosed(const std::string& nick)
{
    // The end of a chat is reported as a part from "=nick", just as its start is reported as a
    // join, so the chat is treated like a channel of that name.
    PostEvent(IRCEV_PART, new CIrcPartEvent("=" + nick, "", "", "=" + nick, "", 1));
}

void CDccList::PostDccChatJoin(const std::string& nick)
{
    PostEvent(IRCEV_JOIN, new CIrcJoinEvent("", "", 0, 0, "", "=" + nick));
}

// ---------------------------------------------------------------------------------------------

void GetDccOptionsOf(const CSetting& setting, int useDccResume, CDccOptions& o)
{
    o.strSettingName = setting.Name;
    o.strDccFolder = setting.DCCReceiveDir;
    o.bIgnoreSend = setting.IgnoreCTCPDCCSEND;
    o.bIgnoreChat = setting.IgnoreCTCPDCCCHAT;
    o.bAutoIgnore = setting.UseDCCAutoIgnore;
    o.bUseNat = setting.bUseNat;
    o.dwNatAddress = setting.NatIP;
    o.nNatPort = static_cast<int>(setting.NatPort);
    // The resume flag comes from the caller, not from the setting.
    o.bUseResume = useDccResume;
    o.bUseSocks = setting.bUseSocks;
    // The setting holds a choice, not the protocol number: 1 means version 5, and other values
    // mean version 4.
    o.nSocksVersion = setting.SocksVersion == 1 ? 5 : 4;
    o.strSocksServer = setting.SocksServer;
    o.strSocksPort = setting.SocksPortNum;
}

std::string GetDefaultDccFolder()
{
    const std::string folder = GetDefaultDccFolderPath();
    // Converted for the file system only here; the caller gets the Shift-JIS path, the form that
    // DccJoinPath and CDccFile::Open work with.
    MakeUserFolder(SjisPathToLocal(folder));
    return folder;
}
