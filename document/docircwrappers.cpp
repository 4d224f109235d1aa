// The document's IRC senders: channel aliases resolved, names the server sent kept as it sent
// them (CWireBytes), comma lists split and repeated targets dropped. Texts go to the session as
// text: it encodes them for the wire. Every one does nothing while the document has no session.
#include <QApplication>

#include "document/veloradoc.h"
#include "irc/ircparse.h"
#include "irc/ircsession.h"
#include "script/interp/scripttext.h"
#include "settings/setting.h"
#include "settings/strutil.h"

CWireBytes CVeloraDoc::GetWireChannelName(const CChannel* pChannel) const
{
    if (!pChannel)
        return CWireBytes(std::string());
    if (!pChannel->GetRawNameRef().empty())
        return CWireBytes(pChannel->GetRawNameRef());
    return m_pSession ? m_pSession->EncodeWire(pChannel->GetName()) : CWireBytes(pChannel->GetName());
}

void CVeloraDoc::JoinChannels(const std::string& channels, const std::string& keys)
{
    if (!m_pSession)
        return;
    const std::size_t first = channels.find_first_not_of(" \t");
    if (first == std::string::npos)
        return;
    CStringArray names;
    SplitStringToArray(channels.substr(first), names, ",");
    // Keys pair with the names by position, as the server pairs them: the whole key list
    // with every name would give the second channel the first key.
    CStringArray keyList;
    SplitStringToArray(keys, keyList, ",");
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string name = names[i];
        const std::string key = i < keyList.size() ? keyList[i] : std::string();
        ResolveChannelAlias(name);
        // A join may post events and run lines that end the session.
        if (!m_pSession)
            return;
        if (IsDccChatName(name) && !m_pSession->FindDccByName(name)) {
            // the offer goes out through the DCC layer; the key list ends here
            m_pSession->Join(name, std::string());
            return;
        }
        CChannel* pChannel = m_channels.Find(name);
        if (pChannel && pChannel->IsActive()) {
            if (!SetCurrentChannel(pChannel))
                return;
        } else
            m_pSession->Join(name, key);
    }
}

void CVeloraDoc::PartChannels(const std::string& channels, const std::string& message)
{
    if (!m_pSession)
        return;
    CStringArray names;
    SplitStringToArray(channels, names, ",");
    for (std::string name : names) {
        ResolveChannelAlias(name);
        if (!m_pSession)
            return;
        if (!IsChannelName(name)) {
            // A private talk or DCC chat window: the session closes it here, nothing is sent.
            m_pSession->Part(name, message);
            continue;
        }
        if (const CChannel* pChannel = m_channels.Find(name, std::string(), FIND_ACTIVE_ONLY))
            m_pSession->Part(GetWireChannelName(pChannel), message);
        else
            m_pSession->Part(name, message);
    }
}

void CVeloraDoc::SendInvite(const std::string& nick, const std::string& channel)
{
    if (!m_pSession)
        return;
    std::string name = channel;
    ResolveChannelAlias(name);
    m_pSession->Invite(nick, name);
}

void CVeloraDoc::SendQuit(const std::string& message)
{
    if (m_pSession)
        m_pSession->Quit(message);
}

void CVeloraDoc::SendAway(const std::string& message)
{
    if (!m_pSession)
        return;
    m_pSession->Away(message.empty() ? nullptr : &message);
}

void CVeloraDoc::SendKick(const std::string& channel, const std::string& nick, const std::string& comment)
{
    if (!m_pSession)
        return;
    std::string name = channel;
    ResolveChannelAlias(name);
    m_pSession->Kick(name, nick, comment);
}

void CVeloraDoc::SendList(const std::string& channels, const std::string& server)
{
    if (!m_pSession)
        return;
    std::string list = channels;
    if (const CSetting* pSetting = GetSettings())
        pSetting->ResolveChannelAliasList(list, ",");
    m_pSession->List(list, server);
}

void CVeloraDoc::SendMode(const std::string& target, const std::string& modes)
{
    if (!m_pSession)
        return;
    std::string name = target;
    ResolveChannelAlias(name);
    m_pSession->Mode(name, modes);
}

void CVeloraDoc::SendChannelMode(const CChannel* pChannel, const std::string& modes)
{
    if (m_pSession && pChannel)
        m_pSession->Mode(GetWireChannelName(pChannel), modes);
}

void CVeloraDoc::SendChannelTopic(const CChannel* pChannel, const std::string& topic)
{
    if (m_pSession && pChannel)
        m_pSession->Topic(GetWireChannelName(pChannel), topic);
}

bool CVeloraDoc::IsLinkUp() const
{
    return m_pSession && m_pSession->IsConnected();
}

bool CVeloraDoc::IsOnline() const
{
    return m_pSession && m_pSession->IsRegistered() && m_pSession->IsConnected();
}

void CVeloraDoc::Disconnect()
{
    if (m_pSession)
        m_pSession->Disconnect();
}

void CVeloraDoc::SetDccChatOptions(const std::string& name, BOOL bLfOnly, BOOL bRawReceive, BOOL bRawSend)
{
    if (m_pSession)
        m_pSession->SetDccChatOptions(name, bLfOnly, bRawReceive, bRawSend);
}

void CVeloraDoc::OfferIPhone(const std::string& nick, int nPhase)
{
    if (m_pSession)
        m_pSession->OfferIPhone(nick, nPhase);
}

void CVeloraDoc::OfferNetMeeting(const std::string& nick, int nPhase)
{
    if (m_pSession)
        m_pSession->OfferNetMeeting(nick, nPhase);
}

void CVeloraDoc::SendNamesList(const std::string& channels)
{
    if (!m_pSession)
        return;
    std::string list = channels;
    if (const CSetting* pSetting = GetSettings())
        pSetting->ResolveChannelAliasList(list, ",");
    m_pSession->Names(list);
}

void CVeloraDoc::SendNick(const std::string& nick)
{
    if (m_pSession)
        m_pSession->Nick(nick);
}

void CVeloraDoc::SendTopic(const std::string& channel, const std::string& topic)
{
    if (!m_pSession)
        return;
    // "topic #c :" with nothing after the colon clears the topic: an empty text only asks.
    if (topic.empty())
        m_pSession->AskTopic(channel);
    else
        m_pSession->Topic(channel, topic);
}

void CVeloraDoc::SendTextToTargets(const std::string& targets, const std::string& text, BOOL bNotice)
{
    if (!m_pSession)
        return;
    CStringArray names;
    SplitStringToArray(targets, names, ",");
    CStringArray kept;
    for (const std::string& name : names) {
        bool seen = false;
        for (const std::string& k : kept)
            seen = seen || IrcCompareNoCase(k, name) == 0;
        if (!seen)
            kept.push_back(name);
    }
    for (const std::string& name : kept) {
        // A sent line posts its echo; a receiver may end the session meanwhile.
        if (!m_pSession)
            return;
        if (bNotice)
            m_pSession->Notice(name, text);
        else
            m_pSession->PrivMsg(name, text);
    }
}

void CVeloraDoc::SendNotice(const std::string& targets, const std::string& text)
{
    SendTextToTargets(targets, text, TRUE);
}

int CVeloraDoc::ConnectServer(const std::string& host, int port, const std::string& nick, const std::string& userName,
                              const std::string& realName, const std::string& password)
{
    if (!m_pSession)
        return -1;
    return m_pSession->Connect(host, port, nick, userName, realName, password);
}

void CVeloraDoc::ShowError(const std::string& text)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
    AddConsoleLine("ERROR: " + text + "\r\n");
}

void CVeloraDoc::SetIgnoreMasks(BOOL bAdd, const CStringArray& masks)
{
    CSetting* pSetting = GetSettings();
    if (!pSetting)
        return;
    for (const std::string& text : masks) {
        std::string mask = TrimScriptText(text);
        if (mask.empty())
            continue;
        // "!" is below every trail byte: a plain search cannot land inside a character.
        if (mask.find('!') == std::string::npos)
            mask += "!*@*";
        const auto it = FindStringNoCasePos(pSetting->IgnoreMasks, mask);
        if (bAdd && it == pSetting->IgnoreMasks.end())
            pSetting->IgnoreMasks.push_back(mask);
        else if (!bAdd && it != pSetting->IgnoreMasks.end())
            pSetting->IgnoreMasks.erase(it);
    }
}

void CVeloraDoc::RestartNotify()
{
    CSetting* pSetting = GetSettings();
    if (!pSetting)
        return;
    CNotifyList& notify = pSetting->NotifyList;
    if (!notify.bUseNotify || notify.nFrequency == 0 || notify.m_entries.IsEmpty())
        return;
    notify.ResetOnlineState();
    if (!m_bIsonPending)
        SendIson();
}

CScriptHost* CVeloraDoc::OpenNewConnection()
{
    return m_pFrame ? m_pFrame->OpenNewConnection() : nullptr;
}

BOOL CVeloraDoc::ForceDisconnect()
{
    return m_pFrame ? m_pFrame->ForceDisconnect() : FALSE;
}

std::time_t CVeloraDoc::GetLocalTime()
{
    return m_clock ? m_clock() : std::time(nullptr);
}

int CVeloraDoc::ExecuteCommandLists(CStringList& lines, CStringList& services)
{
    if (lines.empty() || lines.size() != services.size())
        return 0;
    // The lists are the caller's; the document may go with any line.
    CLoopScope scope;
    scope.Watch(kLoopDocument, HostLife());
    while (!lines.empty() && !services.empty()) {
        // Copies: the line may run an event that hands lists of its own to this entry point.
        const std::string line = lines.front();
        const std::string service = services.front();
        lines.pop_front();
        services.pop_front();
        ExecuteCommand(line, service);
        if (scope.IsGone()) {
            lines.clear();
            services.clear();
            break;
        }
    }
    return 1;
}
