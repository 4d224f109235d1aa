// The session's side of its DCC sessions: what it forwards to them and what they ask of it.
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "irc/ircsession.h"

// Forwards the session's DCC calls to the CDccList in m_pDcc, and answers what the DCC sessions
// ask back through CDccHost. Calls by nick or name go down unchanged, so m_pDcc must exist
// whenever one is made. The way back reads the session's own state: its socket, its owner window,
// its nick and the current setting, which is asked for anew each time and may be absent.
void CIrcSession::PostDccChatMessage(const std::string& nick, const std::string& text)
{
    m_pDcc->PostDccChatMessage(nick, text);
}

void CIrcSession::PostDccChatClosed(const std::string& nick)
{
    m_pDcc->PostDccChatClosed(nick);
}

void CIrcSession::OnDccRequest(const std::string& nick, const std::string& target, const std::string& args,
                               const std::string& address)
{
    m_pDcc->OnDccRequest(nick, target, args, address);
}

CDccWnd* CIrcSession::StartDccSend(const std::string& nick, const std::string& filePath)
{
    return m_pDcc->StartDccSend(nick, filePath);
}

CDccWnd* CIrcSession::FindDccByName(const std::string& name) const
{
    return m_pDcc->FindDccByName(name);
}

void CIrcSession::StartDccChat(const std::string& name)
{
    m_pDcc->StartDccChat(name);
}

void CIrcSession::SendDccChatMessage(const std::string& name, const std::string& text)
{
    m_pDcc->SendDccChatMessage(name, text);
}

void CIrcSession::CloseDcc(const std::string& name)
{
    m_pDcc->CloseDcc(name);
}

void CIrcSession::SetDccChatOptions(const std::string& name, BOOL bLfOnly, BOOL bRawReceive, BOOL bRawSend)
{
    m_pDcc->SetDccChatOptions(name, bLfOnly, bRawReceive, bRawSend);
}

void CIrcSession::OfferIPhone(const std::string& nick, int nPhase)
{
    m_pDcc->OfferIPhone(nick, nPhase);
}

void CIrcSession::OfferNetMeeting(const std::string& nick, int nPhase)
{
    m_pDcc->OfferNetMeeting(nick, nPhase);
}

// The \x01 on both sides makes the message a CTCP one. PrivMsg encodes the body, so it is passed
// as Shift-JIS text, and only its result 1 counts as sent.
BOOL CIrcSession::SendDccCtcp(const std::string& nick, const std::string& body)
{
    return PrivMsg(nick, "\x01" + body + "\x01") == 1;
}

void CIrcSession::PostDccText(const std::string& text)
{
    PostText(text);
}

HWND__* CIrcSession::GetDccEventWindow()
{
    return GetOwner() ? m_hOwner : nullptr;
}

BOOL CIrcSession::GetDccOptions(CDccOptions& options)
{
    const CSetting* s = GetSettings();
    if (!s)
        return FALSE;
    GetDccOptionsOf(*s, m_pSettingList && m_pSettingList->UseDCCRESUME, options);
    return TRUE;
}

// Writes into the setting itself, so the switches outlast this DCC session. Without a setting
// nothing is changed.
void CIrcSession::SetDccIgnore()
{
    if (CSetting* s = GetSettings()) {
        s->IgnoreCTCPDCCSEND = 1;
        s->IgnoreCTCPDCCCHAT = 1;
    }
}

// 0 means there is no connection; the stored address counts only while a socket exists.
DWORD CIrcSession::GetDccLocalAddress()
{
    return m_pSocket ? m_dwLocalAddress : 0;
}

std::string CIrcSession::GetDccOwnNick()
{
    return m_strOwnNick;
}
